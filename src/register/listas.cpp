#include "listas.h"

#include "almacen.h"
#include "archivoregistros.h"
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

// Opens a regular file for reading without ever blocking (a FIFO or a
// device in its place is refused); -1 when it cannot be read.
int abrirRegular(const QString& ruta)
{
    const QByteArray nombre = QFile::encodeName(ruta);
    const int fd = ::open(nombre.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

qint64 tamano(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : 0;
}

// Reads exactly `n` bytes at `desde`; false on an error or a short file.
bool leerEn(int fd, char* destino, qint64 n, qint64 desde)
{
    while (n > 0) {
        const ssize_t r = ::pread(fd, destino, size_t(n), off_t(desde));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        destino += r;
        desde += r;
        n -= r;
    }
    return true;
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
    return leerEn(fd_, destino, (ultimo - primero + 1) * kLongitud, (primero - 1) * kLongitud);
}

std::optional<QByteArray> LeerFichas(const QString& ruta, qint32 ultimaFicha)
{
    const int fd = abrirRegular(ruta);
    if (fd < 0)
        return std::nullopt;
    const qint64 cuenta = std::min<qint64>(tamano(fd) / kLongitud, std::max(ultimaFicha, 0));
    QByteArray b(qsizetype(cuenta * kLongitud), Qt::Uninitialized);
    const bool ok = leerEn(fd, b.data(), b.size(), 0);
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
    if (!Existe(ruta))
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

constexpr qint64 kPorBloqueMonitor = 2048; // records of a block the monitor reads (385,024 bytes)
// A run of unreadable stamps shorter than this is read again at each scan:
// cheaper than keeping it.
constexpr qint64 kMinimoTramo = 1024;
constexpr qsizetype kMaximoTramos = 256;

bool salidaIlegible(const char* p)
{
    return fechaBytes(p + kSalida + 8) < 0 || horaBytes(p + kSalida) < 0;
}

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

} // namespace

struct MonitorSalidas::Escaneo {
    int fd = -1;
    qint64 siguiente = 0; // the next record to read, counting down; 0: no more
    qint64 corrida = 0;   // top record of the run of unreadable stamps the scan is in; 0: none
    bool alPrincipio = true;
    bool terminado = false;
    int hoy = 0;
    qint64 segundos = 0, minutos = 0;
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

MonitorSalidas::MonitorSalidas() = default;
MonitorSalidas::~MonitorSalidas() = default;

bool MonitorSalidas::empezar(const QString& compartida, qint64 minutos, const QDateTime& ahora)
{
    escaneo_.reset();
    const QString ruta = Almacen::En(compartida, Almacen::HST);
    if (!Existe(ruta))
        return false;
    auto e = std::make_unique<Escaneo>();
    e->hoy = clave(ahora.date());
    e->segundos = segundosDelDia(ahora);
    e->minutos = minutos;
    e->fd = abrirRegular(ruta);
    struct stat st {};
    if (e->fd >= 0 && ::fstat(e->fd, &st) == 0) {
        e->siguiente = qint64(st.st_size) / kLongitud;
        if (ruta != ruta_ || quint64(st.st_dev) != dispositivo_ || quint64(st.st_ino) != nodo_) {
            tramos_.clear();
            ruta_ = ruta;
            dispositivo_ = quint64(st.st_dev);
            nodo_ = quint64(st.st_ino);
        }
        // A file cut back into a run: what lies there now is read again.
        while (!tramos_.isEmpty() && tramos_.last().hasta > e->siguiente)
            tramos_.removeLast();
    }
    escaneo_ = std::move(e);
    return true;
}

void MonitorSalidas::recordar(qint64 desde, qint64 hasta)
{
    if (hasta - desde + 1 < kMinimoTramo)
        return;
    Tramo nuevo{desde, hasta};
    QList<Tramo> quedan;
    for (const Tramo& t : std::as_const(tramos_)) {
        if (t.hasta + 1 < nuevo.desde || nuevo.hasta + 1 < t.desde) {
            quedan.append(t);
        } else {
            nuevo.desde = std::min(nuevo.desde, t.desde);
            nuevo.hasta = std::max(nuevo.hasta, t.hasta);
        }
    }
    const auto donde =
        std::find_if(quedan.begin(), quedan.end(), [&](const Tramo& t) { return t.desde > nuevo.hasta; });
    quedan.insert(donde, nuevo);
    if (quedan.size() > kMaximoTramos)
        quedan.removeFirst(); // the oldest part of the file: the last a scan reaches
    tramos_ = std::move(quedan);
}

void MonitorSalidas::cerrarCorrida(qint64 desde)
{
    if (escaneo_->corrida != 0)
        recordar(desde, escaneo_->corrida);
    escaneo_->corrida = 0;
}

std::optional<MonitorSalidas::Tramo> MonitorSalidas::tramoEn(qint64 n)
{
    for (qsizetype k = 0; k < tramos_.size(); ++k) {
        const Tramo t = tramos_[k];
        if (n < t.desde || n > t.hasta)
            continue;
        char extremo[2][kLongitud];
        const bool sigue = leerEn(escaneo_->fd, extremo[0], kLongitud, (n - 1) * kLongitud) &&
                           leerEn(escaneo_->fd, extremo[1], kLongitud, (t.desde - 1) * kLongitud) &&
                           salidaIlegible(extremo[0]) && salidaIlegible(extremo[1]);
        leidos_ += 2;
        if (sigue)
            return Tramo{t.desde, n};
        tramos_.removeAt(k);
        return std::nullopt;
    }
    return std::nullopt;
}

bool MonitorSalidas::avanzar(std::chrono::nanoseconds presupuesto)
{
    if (!escaneo_)
        return true;
    Escaneo& e = *escaneo_;
    const auto inicio = std::chrono::steady_clock::now();
    for (;;) {
        if (e.terminado)
            return true;
        if (e.siguiente <= 0 || e.fd < 0) {
            cerrarCorrida(1);
            e.cerrar();
            e.lista.ajustar();
            e.terminado = true;
            return true;
        }
        if (const auto t = tramoEn(e.siguiente)) {
            e.corrida = e.corrida ? e.corrida : e.siguiente;
            e.siguiente = t->desde - 1;
        } else if (const qint64 hueco =
                       (e.alPrincipio || e.corrida) ? inicioHueco(e.fd, e.siguiente) : e.siguiente + 1;
                   hueco <= e.siguiente) {
            e.corrida = e.corrida ? e.corrida : e.siguiente;
            e.siguiente = hueco - 1;
        } else {
            // A block, up to the remembered run below it.
            qint64 primero = std::max<qint64>(1, e.siguiente - kPorBloqueMonitor + 1);
            for (const Tramo& t : std::as_const(tramos_))
                if (t.hasta < e.siguiente && t.hasta >= primero)
                    primero = t.hasta + 1;
            const qint64 n = e.siguiente - primero + 1;
            if (e.bloque.isEmpty())
                e.bloque.resize(qsizetype(kPorBloqueMonitor * kLongitud));
            if (!leerEn(e.fd, e.bloque.data(), n * kLongitud, (primero - 1) * kLongitud)) {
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
                if (s.fecha != e.hoy) {
                    primero = 1; // the first exit of an earlier day ends the scan
                    break;
                }
                if (e.segundos - qint64(s.minutos) * 60 >= e.minutos * 60)
                    e.lista.agregar(QByteArrayView(p, kLongitud));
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

ListaRegistros MonitorSalidas::tomar()
{
    ListaRegistros l;
    if (escaneo_)
        l = std::move(escaneo_->lista);
    escaneo_.reset();
    return l;
}

void MonitorSalidas::cancelar()
{
    escaneo_.reset();
}

bool CargarMonitorHST(const QString& compartida, qint64 minutos, const QDateTime& ahora,
                      ListaRegistros& lista)
{
    MonitorSalidas m;
    if (!m.empezar(compartida, minutos, ahora))
        return false;
    while (!m.avanzar(std::chrono::nanoseconds::max())) {
    }
    lista = m.tomar();
    return true;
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

bool CargarArchivoHST(const QString& compartida, qint32 ultimaFicha, const Criterios& c,
                      ListaRegistros& lista)
{
    const QString rutaACT = Almacen::En(compartida, Almacen::ACT);
    if (!Existe(rutaACT))
        return false;
    const Filtro filtro(c);
    lista.vaciar();
    LectorEstampas estampa;
    auto probar = [&](const char* p, const Estampa& e) {
        if (e.fecha >= filtro.fechaMin && e.fecha <= filtro.fechaMax && filtro.pasa(p, e))
            lista.agregar(QByteArrayView(p, kLongitud));
    };

    if (c.incluirActivas) {
        if (const auto todo = LeerFichas(rutaACT, ultimaFicha)) {
            for (qint64 i = 0; i < todo->size() / kLongitud; ++i) {
                const char* p = todo->constData() + i * kLongitud;
                if (p[kOcupada] == 0 && p[kOcupada + 1] == 0)
                    continue;
                const Estampa e = estampa(p + kEntrada);
                if (e.fecha >= 0 && e.minutos >= 0)
                    probar(p, e);
            }
        }
    }

    const QString rutaHST = Almacen::En(compartida, Almacen::HST);
    if (Existe(rutaHST)) {
        LectorHistorial h(rutaHST);
        h.recorrer([&](qint64 n, const char* p) {
            if (n == 1)
                return false;
            const Estampa e = estampa(p + kSalida);
            if (e.fecha < 0 || e.minutos < 0)
                return true; // unreadable exit stamp: skipped
            if (e.fecha < filtro.fechaMin)
                return false;
            probar(p, e);
            return true;
        });
    }
    lista.ajustar();
    return true;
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
