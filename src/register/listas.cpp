#include "listas.h"

#include "almacen.h"
#include "archivoregistros.h"
#include "archivos.h"
#include "ayudantes.h"
#include "cp1252.h"
#include "fichas.h"
#include "formatos.h"
#include "movimientos.h"
#include "numeros.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Listas {

namespace {

constexpr int kLongitud = RegistroACT::kLongitud;
// Byte offsets of the fields the scans test.
constexpr int kOcupada = 0, kEntrada = 2, kSalida = 22, kFicha = 42, kCampos = 46, kCategoria = 146,
              kPS = 168;
constexpr int kMinimoBloque = 64 * 1024;

// Opens a regular file for reading without ever blocking, never through a
// link at its name (the file layer's open); -1 when it cannot be read.
int abrirRegular(const QString& ruta)
{
    return Archivos::AbrirDescriptor(ruta, false, false);
}

qint64 tamano(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : 0;
}

int digito(char c)
{
    return (c >= '0' && c <= '9') ? c - '0' : -1;
}

int dosDigitos(const char* p)
{
    const int a = digito(p[0]), b = digito(p[1]);
    return (a < 0 || b < 0) ? -1 : a * 10 + b;
}

// "hh:mm" at p: minutes of the day, or -1.
int horaBytes(const char* p)
{
    const int h = dosDigitos(p), m = dosDigitos(p + 3);
    if (p[2] != ':' || h < 0 || h > 23 || m < 0 || m > 59)
        return -1;
    return h * 60 + m;
}

// "dd/MM/yyyy" at p: yyyymmdd, or -1.
int fechaBytes(const char* p)
{
    const int d = dosDigitos(p), m = dosDigitos(p + 3), a1 = dosDigitos(p + 6), a2 = dosDigitos(p + 8);
    if (p[2] != '/' || p[5] != '/' || d < 1 || m < 1 || m > 12 || a1 < 0 || a2 < 0)
        return -1;
    const int a = a1 * 100 + a2;
    static constexpr int kDias[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool bisiesto = (a % 4 == 0 && a % 100 != 0) || a % 400 == 0;
    if (a == 0 || d > kDias[m - 1] || (m == 2 && d == 29 && !bisiesto))
        return -1;
    return a * 10000 + m * 100 + d;
}

int clave(const QDate& d)
{
    return d.year() * 10000 + d.month() * 100 + d.day();
}

// The stamp of a record: time at characters 1..5, date at 9..18.
struct Estampa {
    int minutos;
    int fecha;
};

// Reads stamps; a date that repeats the previous one's bytes (the usual case
// in a history kept in exit order) is not parsed again.
class LectorEstampas {
public:
    Estampa operator()(const char* campo)
    {
        if (std::memcmp(campo + 8, previa_, 10) != 0) {
            std::memcpy(previa_, campo + 8, 10);
            fecha_ = fechaBytes(campo + 8);
        }
        return {horaBytes(campo), fecha_};
    }

private:
    char previa_[10] = {};
    int fecha_ = fechaBytes(previa_);
};

// A typed criterion: trimmed, upper-cased, in Windows-1252.
QByteArray criterio(const QString& texto)
{
    return Cp1252::codificar(Cp1252::mayusculas(SinBlancos(texto)));
}

// A text to look for inside fields, letter case ignored: its upper-case
// bytes and every byte that upper-cases to its first one.
struct Subcadena {
    QByteArray texto;
    char primeros[8] = {};
    int nPrimeros = 0;

    Subcadena() = default;
    explicit Subcadena(const QByteArray& mayus) : texto(mayus)
    {
        if (texto.isEmpty())
            return;
        const auto& t = Fichas::TablaMayusculas();
        for (int b = 0; b < 256 && nPrimeros < 8; ++b)
            if (t[b] == texto[0])
                primeros[nPrimeros++] = char(b);
    }
    bool vacia() const { return texto.isEmpty(); }

    // True when the field (its blanks trimmed or not: the text has none at
    // its ends) contains the text; a zero byte in the field is a blank.
    bool en(const char* p, int ancho) const
    {
        const int n = int(texto.size());
        const int posiciones = ancho - n + 1;
        if (posiciones <= 0)
            return false;
        const auto& t = Fichas::TablaMayusculas();
        const char* b = texto.constData();
        for (int v = 0; v < nPrimeros; ++v) {
            const char* q = p;
            int quedan = posiciones;
            while (quedan > 0) {
                const auto* h = static_cast<const char*>(std::memchr(q, primeros[v], size_t(quedan)));
                if (!h)
                    break;
                int k = 1;
                while (k < n && t[quint8(h[k])] == b[k])
                    ++k;
                if (k == n)
                    return true;
                quedan -= int(h - q) + 1;
                q = h + 1;
            }
        }
        return false;
    }
};

bool adentroBytes(const char* p)
{
    return p[kPS] == '?' && p[kPS + 1] == '?';
}

int segundosDelDia(const QDateTime& ahora)
{
    return ahora.time().msecsSinceStartOfDay() / 1000;
}

// An unreadable time is 00:00.
int minutosDelDia(const std::optional<QTime>& t)
{
    return t ? t->hour() * 60 + t->minute() : 0;
}

// One or two ASCII digits (blanks, signs and other digits refused); -1 otherwise.
int numeroCorto(QStringView s, int maximoDigitos)
{
    if (s.isEmpty() || s.size() > maximoDigitos)
        return -1;
    int v = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

// The search's criteria, read once, tested on record bytes.
struct Filtro {
    int fechaMin = 0, fechaMax = 0, horaMin = 0, horaMax = 0;
    QByteArray ficha;
    Subcadena campos[5];
    QByteArray categoria;

    explicit Filtro(const Criterios& c)
    {
        // An unreadable limit is the zero moment: 00:00 or 30/12/1899.
        const QDate cero(1899, 12, 30);
        fechaMin = clave(LeerFechaEscrita(c.fechaInicial).value_or(cero));
        fechaMax = clave(LeerFechaEscrita(c.fechaFinal).value_or(cero));
        horaMin = minutosDelDia(LeerHoraEscrita(c.horaInicial));
        horaMax = minutosDelDia(LeerHoraEscrita(c.horaFinal));
        const QString f = SinBlancos(c.ficha);
        if (!f.isEmpty())
            ficha = Cp1252::codificar(f.rightJustified(4, u'0'));
        for (int i = 0; i < 5; ++i)
            campos[i] = Subcadena(criterio(c.campos[i]));
        categoria = criterio(c.categoria);
    }

    bool pasaFecha(const Estampa& e) const { return e.fecha >= fechaMin && e.fecha <= fechaMax; }
    // The tests after the date, which the caller checks first.
    bool pasa(const char* p, const Estampa& e) const
    {
        if (e.minutos < horaMin || e.minutos > horaMax)
            return false;
        if (!ficha.isEmpty() && std::memcmp(p + kFicha, ficha.constData(), 4) != 0)
            return false;
        if (!categoria.isEmpty() &&
            !Fichas::CampoEsClave(Fichas::TablaMayusculas(), p + kCategoria, categoria))
            return false;
        for (int i = 0; i < 5; ++i)
            if (!campos[i].vacia() && !campos[i].en(p + kCampos + 20 * i, 20))
                return false;
        return true;
    }
};

} // namespace

// ---- Readers ---------------------------------------------------------------------------

LectorHistorial::LectorHistorial(const QString& ruta, int registrosPorBloque)
    : porBloque_(std::max(registrosPorBloque, (kMinimoBloque + kLongitud - 1) / kLongitud))
{
    fd_ = abrirRegular(ruta);
    if (fd_ >= 0)
        cuenta_ = tamano(fd_) / kLongitud;
}

LectorHistorial::~LectorHistorial()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool LectorHistorial::leer(char* destino, qint64 primero, qint64 ultimo)
{
    return Archivos::LeerEnDescriptor(fd_, destino, (ultimo - primero + 1) * kLongitud,
                                      (primero - 1) * kLongitud);
}

bool Legible(const QString& ruta)
{
    return Archivos::EsRegular(ruta);
}

std::optional<QByteArray> LeerFichas(const QString& ruta, qint32 ultimaFicha)
{
    const int fd = abrirRegular(ruta);
    if (fd < 0)
        return std::nullopt;
    const qint64 cuenta = std::min<qint64>(tamano(fd) / kLongitud, std::max(ultimaFicha, 0));
    QByteArray b(qsizetype(cuenta * kLongitud), Qt::Uninitialized);
    const bool ok = Archivos::LeerEnDescriptor(fd, b.data(), b.size(), 0);
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return b;
}

// ---- Monitors ---------------------------------------------------------------------------

qint64 MinutosMonitor(const QString& textoMinutos)
{
    const double n = NumeroInicial(textoMinutos);
    if (!std::isfinite(n) || std::fabs(n) > 1e12)
        return 0;
    return qint64(std::nearbyint(n));
}

bool CargarArchivoACT(const QString& compartida, qint32 ultimaFicha, Monitor monitor, qint64 minutos,
                      const QDateTime& ahora, ListaRegistros& lista)
{
    const QString ruta = Almacen::En(compartida, Almacen::ACT);
    if (!Legible(ruta))
        return false;
    lista.vaciar();
    if (monitor == Monitor::Salida)
        return true;
    const auto todo = LeerFichas(ruta, ultimaFicha);
    if (!todo)
        return true;
    const QByteArray hoy = FechaLarga(ahora.date()).toLatin1();
    const qint64 segundos = segundosDelDia(ahora);
    // Monitor 7: now minus N minutes, cut to the minute; 00:00 when that lies before midnight.
    const qint64 umbral = std::max<qint64>(0, segundos - minutos * 60) / 60;
    for (qint64 i = 0; i < todo->size() / kLongitud; ++i) {
        const char* p = todo->constData() + i * kLongitud;
        if (!adentroBytes(p))
            continue;
        bool pasa = monitor == Monitor::Ninguno;
        if (!pasa && std::memcmp(p + kEntrada + 8, hoy.constData(), 10) == 0) {
            const int entrada = horaBytes(p + kEntrada);
            if (entrada >= 0)
                pasa = monitor == Monitor::Ingreso ? entrada >= umbral
                                                   : segundos - qint64(entrada) * 60 >= minutos * 60;
        }
        if (pasa)
            lista.agregar(QByteArrayView(p, kLongitud));
    }
    lista.ajustar();
    return true;
}

namespace {

constexpr qint64 kPorBloqueHistorial = 2048; // records of a block a stepped scan reads (385,024 bytes)
// A run of unreadable stamps shorter than this is read again at each scan:
// cheaper than keeping it.
constexpr qint64 kMinimoTramo = 1024;
constexpr qsizetype kMaximoTramos = 256;

// The lowest record r such that records r..n all lie in a hole of the file
// (bytes never written, read as zeros); n + 1 when record n holds data or
// the file system cannot tell.
qint64 inicioHueco(int fd, qint64 n)
{
    const auto vacio = [&](qint64 r) {
        const off_t d = ::lseek(fd, off_t((r - 1) * kLongitud), SEEK_DATA);
        if (d < 0)
            return errno == ENXIO; // no data from there on
        return qint64(d) >= n * kLongitud;
    };
    if (!vacio(n))
        return n + 1;
    qint64 bajo = 1, alto = n; // vacio(alto) holds; it holds for every record above one where it does
    while (bajo < alto) {
        const qint64 medio = bajo + (alto - bajo) / 2;
        if (vacio(medio))
            alto = medio;
        else
            bajo = medio + 1;
    }
    return alto;
}

// What tells that nothing has written a file since: its identity, length,
// and modification and change times.
struct Huella {
    quint64 dispositivo = 0, nodo = 0;
    qint64 tamano = 0;
    qint64 modificado[2] = {}, cambiado[2] = {}; // seconds, nanoseconds
    bool operator==(const Huella&) const = default;
};

std::optional<Huella> huellaDe(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return std::nullopt;
    return Huella{quint64(st.st_dev),
                  quint64(st.st_ino),
                  qint64(st.st_size),
                  {qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)},
                  {qint64(st.st_ctim.tv_sec), qint64(st.st_ctim.tv_nsec)}};
}

// Whether the change time lies before the clock's current coarse tick, the
// one a file system stamps a write with: any write from now on moves it.
bool asentada(const Huella& h)
{
    struct timespec t {};
    if (::clock_gettime(CLOCK_REALTIME_COARSE, &t) != 0)
        return false;
    return h.cambiado[0] < qint64(t.tv_sec) ||
           (h.cambiado[0] == qint64(t.tv_sec) && h.cambiado[1] < qint64(t.tv_nsec));
}

} // namespace

struct RecorridoHistorial::Escaneo {
    int fd = -1;
    qint64 siguiente = 0; // the next record to read, counting down; below `piso`: no more
    qint64 piso = 1;
    qint64 corrida = 0; // top record of the run of unreadable stamps the scan is in; 0: none
    bool alPrincipio = true;
    bool terminado = false;
    Prueba prueba;
    LectorEstampas estampa;
    ListaRegistros lista;
    QByteArray bloque;

    ~Escaneo() { cerrar(); }
    void cerrar()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

struct RecorridoHistorial::Memoria {
    QString ruta; // the history the runs were found in
    // The history as it was when the scan that found the runs began;
    // nothing: no run found meanwhile may be trusted later.
    std::optional<Huella> huella;
    QList<std::pair<qint64, qint64>> tramos; // record numbers, both ends included; ascending, apart
};

RecorridoHistorial::RecorridoHistorial() : memoria_(std::make_unique<Memoria>()) {}
RecorridoHistorial::~RecorridoHistorial() = default;

void RecorridoHistorial::empezarEn(const QString& ruta, qint64 piso, Prueba prueba, ListaRegistros lista)
{
    escaneo_.reset();
    auto e = std::make_unique<Escaneo>();
    e->piso = piso;
    e->prueba = std::move(prueba);
    e->lista = std::move(lista);
    e->fd = Legible(ruta) ? abrirRegular(ruta) : -1;
    const std::optional<Huella> h = huellaDe(e->fd);
    Memoria& m = *memoria_;
    if (h)
        e->siguiente = h->tamano / kLongitud;
    // Whatever may have been written since the runs were read is read again.
    if (ruta != m.ruta || !h || !m.huella || *h != *m.huella)
        m.tramos.clear();
    m.ruta = ruta;
    m.huella = h && asentada(*h) ? h : std::nullopt;
    escaneo_ = std::move(e);
}

void RecorridoHistorial::recordar(qint64 desde, qint64 hasta)
{
    if (hasta - desde + 1 < kMinimoTramo)
        return;
    std::pair<qint64, qint64> nuevo{desde, hasta};
    QList<std::pair<qint64, qint64>> quedan;
    for (const auto& t : std::as_const(memoria_->tramos)) {
        if (t.second + 1 < nuevo.first || nuevo.second + 1 < t.first) {
            quedan.append(t);
        } else {
            nuevo.first = std::min(nuevo.first, t.first);
            nuevo.second = std::max(nuevo.second, t.second);
        }
    }
    const auto donde =
        std::find_if(quedan.begin(), quedan.end(), [&](const auto& t) { return t.first > nuevo.second; });
    quedan.insert(donde, nuevo);
    if (quedan.size() > kMaximoTramos)
        quedan.removeFirst(); // the oldest part of the file: the last a scan reaches
    memoria_->tramos = std::move(quedan);
}

void RecorridoHistorial::cerrarCorrida(qint64 desde)
{
    if (escaneo_->corrida != 0)
        recordar(desde, escaneo_->corrida);
    escaneo_->corrida = 0;
}

std::optional<std::pair<qint64, qint64>> RecorridoHistorial::tramoEn(qint64 n)
{
    Memoria& m = *memoria_;
    const auto t = std::find_if(m.tramos.cbegin(), m.tramos.cend(),
                                [n](const auto& t) { return n >= t.first && n <= t.second; });
    if (t == m.tramos.cend())
        return std::nullopt;
    // Written since the scan began (while it went on): nothing remembered holds.
    if (!m.huella || huellaDe(escaneo_->fd) != m.huella) {
        m.tramos.clear();
        m.huella.reset();
        return std::nullopt;
    }
    return std::pair{t->first, n};
}

bool RecorridoHistorial::avanzar(std::chrono::nanoseconds presupuesto)
{
    if (!escaneo_)
        return true;
    Escaneo& e = *escaneo_;
    const auto inicio = std::chrono::steady_clock::now();
    for (;;) {
        if (e.terminado)
            return true;
        if (e.siguiente < e.piso || e.fd < 0) {
            cerrarCorrida(e.siguiente + 1);
            e.cerrar();
            e.lista.ajustar();
            e.terminado = true;
            return true;
        }
        if (const auto t = tramoEn(e.siguiente)) {
            e.corrida = e.corrida ? e.corrida : e.siguiente;
            e.siguiente = t->first - 1;
        } else if (const qint64 hueco =
                       (e.alPrincipio || e.corrida) ? inicioHueco(e.fd, e.siguiente) : e.siguiente + 1;
                   hueco <= e.siguiente) {
            e.corrida = e.corrida ? e.corrida : e.siguiente;
            e.siguiente = hueco - 1;
        } else {
            // A block, up to the remembered run below it.
            qint64 primero = std::max(e.piso, e.siguiente - kPorBloqueHistorial + 1);
            for (const auto& t : std::as_const(memoria_->tramos))
                if (t.second < e.siguiente && t.second >= primero)
                    primero = t.second + 1;
            const qint64 n = e.siguiente - primero + 1;
            if (e.bloque.isEmpty())
                e.bloque.resize(qsizetype(kPorBloqueHistorial * kLongitud));
            if (!Archivos::LeerEnDescriptor(e.fd, e.bloque.data(), n * kLongitud,
                                            (primero - 1) * kLongitud)) {
                cerrarCorrida(e.siguiente + 1);
                e.cerrar();
                e.siguiente = 0;
                continue; // the scan ends with what it found
            }
            leidos_ += n;
            for (qint64 i = e.siguiente; i >= primero; --i) {
                const char* p = e.bloque.constData() + (i - primero) * kLongitud;
                const Estampa s = e.estampa(p + kSalida);
                if (s.fecha < 0 || s.minutos < 0) {
                    e.corrida = e.corrida ? e.corrida : i; // unreadable exit stamp: skipped
                    continue;
                }
                cerrarCorrida(i + 1);
                if (!e.prueba(p, s.fecha, s.minutos, e.lista)) {
                    primero = e.piso; // the scan ends here
                    break;
                }
            }
            e.siguiente = primero - 1;
        }
        e.alPrincipio = false;
        if (std::chrono::steady_clock::now() - inicio >= presupuesto)
            break;
    }
    // The run the scan is in, as far as it has been read: a scan started
    // again passes it.
    if (e.corrida != 0)
        recordar(e.siguiente + 1, e.corrida);
    return false;
}

ListaRegistros RecorridoHistorial::tomar()
{
    ListaRegistros l;
    if (escaneo_)
        l = std::move(escaneo_->lista);
    escaneo_.reset();
    return l;
}

void RecorridoHistorial::cancelar()
{
    escaneo_.reset();
}

bool MonitorSalidas::empezar(const QString& compartida, qint64 minutos, const QDateTime& ahora)
{
    cancelar();
    const QString ruta = Almacen::En(compartida, Almacen::HST);
    if (!Legible(ruta))
        return false;
    const int hoy = clave(ahora.date());
    const qint64 segundos = segundosDelDia(ahora);
    empezarEn(ruta, 1,
              [=](const char* p, int fecha, int minutosSalida, ListaRegistros& lista) {
                  if (fecha != hoy)
                      return false; // the first exit of an earlier day ends the scan
                  if (segundos - qint64(minutosSalida) * 60 >= minutos * 60)
                      lista.agregar(QByteArrayView(p, kLongitud));
                  return true;
              },
              {});
    return true;
}

namespace {

// A stepped scan run to its end at once; false when it did not start.
template <class Recorrido, class... Datos> bool deUnaVez(ListaRegistros& lista, const Datos&... datos)
{
    Recorrido r;
    if (!r.empezar(datos...))
        return false;
    while (!r.avanzar(std::chrono::nanoseconds::max())) {
    }
    lista = r.tomar();
    return true;
}

} // namespace

bool CargarMonitorHST(const QString& compartida, qint64 minutos, const QDateTime& ahora,
                      ListaRegistros& lista)
{
    return deUnaVez<MonitorSalidas>(lista, compartida, minutos, ahora);
}

// ---- Search ------------------------------------------------------------------------------

std::optional<QDate> LeerFechaEscrita(const QString& texto)
{
    const QString t = SinBlancos(texto);
    // The separator is the first character that is not a digit.
    const auto separador = std::find_if(t.begin(), t.end(), [](QChar c) { return c < u'0' || c > u'9'; });
    if (separador == t.end() || !QStringView(u"/-.").contains(*separador))
        return std::nullopt;
    const QList<QStringView> partes = QStringView(t).split(*separador);
    if (partes.size() != 3 || (partes[2].size() != 2 && partes[2].size() != 4))
        return std::nullopt;
    const int dia = numeroCorto(partes[0], 2), mes = numeroCorto(partes[1], 2);
    int anio = numeroCorto(partes[2], 4);
    if (dia < 0 || mes < 0 || anio < 0)
        return std::nullopt;
    if (partes[2].size() == 2)
        anio += 2000;
    const QDate d(anio, mes, dia);
    return d.isValid() ? std::optional(d) : std::nullopt;
}

std::optional<QTime> LeerHoraEscrita(const QString& texto)
{
    const QString t = SinBlancos(texto);
    const QList<QStringView> partes = QStringView(t).split(u':');
    if (partes.size() != 2)
        return std::nullopt;
    const int h = numeroCorto(partes[0], 2), m = numeroCorto(partes[1], 2);
    if (h < 0 || h > 23 || m < 0 || m > 59)
        return std::nullopt;
    return QTime(h, m);
}

bool BusquedaRegistros::empezar(const QString& compartida, qint32 ultimaFicha, const Criterios& c)
{
    cancelar();
    const QString rutaACT = Almacen::En(compartida, Almacen::ACT);
    if (!Legible(rutaACT))
        return false;
    const auto filtro = std::make_shared<const Filtro>(c);
    ListaRegistros lista;
    if (c.incluirActivas) {
        if (const auto todo = LeerFichas(rutaACT, ultimaFicha)) {
            LectorEstampas estampa;
            for (qint64 i = 0; i < todo->size() / kLongitud; ++i) {
                const char* p = todo->constData() + i * kLongitud;
                if (p[kOcupada] == 0 && p[kOcupada + 1] == 0)
                    continue;
                const Estampa e = estampa(p + kEntrada);
                if (e.fecha >= 0 && e.minutos >= 0 && filtro->pasaFecha(e) && filtro->pasa(p, e))
                    lista.agregar(QByteArrayView(p, kLongitud));
            }
        }
    }
    // The ended visits, down to record 2 (record 1 never).
    empezarEn(
        Almacen::En(compartida, Almacen::HST), 2,
        [filtro](const char* p, int fecha, int minutos, ListaRegistros& l) {
            if (fecha < filtro->fechaMin)
                return false;
            const Estampa e{minutos, fecha};
            if (filtro->pasaFecha(e) && filtro->pasa(p, e))
                l.agregar(QByteArrayView(p, kLongitud));
            return true;
        },
        std::move(lista));
    return true;
}

bool CargarArchivoHST(const QString& compartida, qint32 ultimaFicha, const Criterios& c,
                      ListaRegistros& lista)
{
    return deUnaVez<BusquedaRegistros>(lista, compartida, ultimaFicha, c);
}

// ---- The list -----------------------------------------------------------------------------

std::optional<RegistroACT> ListaRegistros::registro(qint64 n) const
{
    if (n < 1 || n > cuenta())
        return std::nullopt;
    return RegistroACT::decodificar(bytes(n));
}

QByteArrayView ListaRegistros::bytes(qint64 n) const
{
    return QByteArrayView(bloques_[qsizetype((n - 1) / kPorBloque)])
        .sliced((n - 1) % kPorBloque * kLongitud, kLongitud);
}

void ListaRegistros::agregar(QByteArrayView registro)
{
    if (cuenta_ % kPorBloque == 0) {
        bloques_.append(QByteArray());
        bloques_.last().reserve(kPorBloque * kLongitud);
    }
    bloques_.last().append(registro.first(kLongitud));
    ++cuenta_;
}

qint64 ListaRegistros::capacidad() const
{
    return bloques_.isEmpty() ? 0
                              : (bloques_.size() - 1) * kPorBloque + bloques_.last().capacity() / kLongitud;
}

void ListaRegistros::ajustar()
{
    if (!bloques_.isEmpty())
        bloques_.last().squeeze();
}

void ListaRegistros::vaciar()
{
    bloques_ = QList<QByteArray>();
    cuenta_ = 0;
}

qint32 ContarCategoria(const ListaRegistros& lista, const QString& categoria)
{
    const QByteArray buscada = criterio(categoria);
    const auto& mayus = Fichas::TablaMayusculas();
    qint32 n = 0;
    for (qint32 i = 1; i <= lista.cuenta(); ++i)
        n += Fichas::CampoEsClave(mayus, lista.bytes(i).data() + kCategoria, buscada) ? 1 : 0;
    return n;
}

QString TextoPagina(qint32 numRegistros, qint32 inicioPagina)
{
    const qint32 paginas = numRegistros / 50 + ((numRegistros % 50 != 0 || numRegistros == 0) ? 1 : 0);
    return QString::number(numRegistros) + QStringLiteral(" ( ") + QString::number(inicioPagina / 50 + 1) +
           u'/' + QString::number(paginas) + QStringLiteral(" )  ");
}

bool Adentro(const RegistroACT& r)
{
    return SinBlancos(r.PS) == QStringLiteral("??");
}

QString RutaFoto(const QString& compartida, const RegistroACT& r)
{
    return Adentro(r) ? Fichas::RutaFotoACT(compartida, r.Registro)
                      : Movimientos::RutaFotoHST(compartida, r.Registro);
}

void BorrarReportes(const QString& carpetaPrograma)
{
    for (const char* nombre : {"Recursos/Quiveral.HTML", "Recursos/Quiveral.RGT"}) {
        const QString ruta = carpetaPrograma + u'/' + QLatin1String(nombre);
        ArchivoRegistros::atributosNormales(ruta);
        QFile::remove(ruta);
    }
}

} // namespace Listas
