#include "factura.h"

#include "archivoregistros.h"
#include "archivos.h"
#include "cerrojo.h"
#include "cp1252.h"
#include "impresora.h"
#include "registros.h"

#include <QFile>
#include <algorithm>
#include <utility>

namespace Factura {

using namespace Impresion;

namespace {

constexpr QChar kEsc = QChar(27);

Importe dosDecimales(double v)
{
    return Importe::DesdeDouble(v).value_or(Importe()).Centesimas();
}

QString lineaHora(const DatosFactura& d)
{
    return QStringLiteral("HORA/FECHA  ") + d.hora + QStringLiteral("  (") + d.fecha + u')';
}

QString lineaTotal(const DatosFactura& d)
{
    return LineaTotal(d.moneda, d.total.FormatoDosDecimales(d.marca));
}

bool esEstancia(const DatosFactura& d)
{
    return d.cuerpo.contains(kEsc);
}

} // namespace

QString BloqueImpuesto(Importe total, float tasa, QChar marca)
{
    if (!(tasa > 0))
        return QString();
    const Importe base = dosDecimales(total.ADouble() / (1.0 + static_cast<double>(tasa) / 100.0));
    const Importe impuesto = (total.Centesimas() - base).Centesimas();
    const QString textoBase = base.FormatoDosDecimales(marca);
    const QString textoImpuesto = impuesto.FormatoDosDecimales(marca);
    return Iguales + FinLinea + QStringLiteral("     BASE ") + textoBase + FinLinea +
           QStringLiteral(" IMPUESTO ") + Alinear(textoBase, textoImpuesto) + QStringLiteral(" (") +
           dosDecimales(static_cast<double>(tasa)).FormatoDosDecimales(marca) + QStringLiteral("%)");
}

QString LineaNumero(const QString& prefijo, qint32 numero, const QString& porteria)
{
    const QString n = QString::number(numero);
    return prefijo + QStringLiteral("  ") + n +
           QString(qMax<qsizetype>(0, 26 - prefijo.size() - n.size()), u' ') + u'P' + porteria;
}

bool Imprimir(Hoja& hoja, const DatosFactura& d)
{
    hoja.imprimir(SinBlancosDerecha(d.formato.Encabezado));
    hoja.negrita(true);
    hoja.imprimir(
        LineaNumero(FormatosImpresion::PrefijoLeido(d.formato.Prefijo), d.formato.Numero, d.porteria));
    hoja.imprimir(lineaHora(d));
    hoja.negrita(false);
    hoja.imprimir(Guiones);

    const QString cuerpo = SinBlancosDerecha(d.cuerpo);
    if (!esEstancia(d)) {
        hoja.imprimir(Encabezado);
        hoja.imprimir(Guiones);
        hoja.imprimir(cuerpo);
    } else {
        const qsizetype marca = cuerpo.indexOf(kEsc);
        QString antes = cuerpo.left(marca);
        if (antes.endsWith(FinLinea))
            antes.chop(2);
        const qsizetype fin = antes.indexOf(FinLinea);
        ImprimirNegrita(hoja, fin < 0 ? antes : antes.left(fin));
        if (fin >= 0)
            hoja.imprimir(antes.mid(fin + 2));
        ImprimirNegrita(hoja, cuerpo.mid(marca + 1));
    }

    const QString impuesto = BloqueImpuesto(d.total, d.tasa, d.marca);
    if (!impuesto.isEmpty())
        hoja.imprimir(impuesto);
    hoja.imprimir(Iguales);
    ImprimirNegrita(hoja, lineaTotal(d));
    if (d.conCambio) {
        const QString efectivo = d.efectivo.FormatoDosDecimales(d.marca);
        hoja.imprimir(QStringLiteral(" EFECTIVO ") + efectivo);
        hoja.imprimir(QStringLiteral("   CAMBIO ") +
                      Alinear(efectivo, d.cambio.FormatoDosDecimales(d.marca)));
    }
    hoja.imprimir(Guiones);
    return Terminar(hoja, SinBlancosDerecha(d.formato.Pie));
}

QString EntradaHFC(const DatosFactura& d)
{
    const QString& n = FinLinea;
    QString t = n + n + n;
    t += SinBlancosDerecha(d.formato.Encabezado) + n;
    t += LineaNumero(FormatosImpresion::PrefijoLeido(d.formato.Prefijo), d.formato.Numero, d.porteria) + n;
    t += lineaHora(d) + n;
    t += Guiones + n;
    if (!esEstancia(d))
        t += Encabezado + n + Guiones + n;
    QString cuerpo = d.cuerpo;
    cuerpo.remove(kEsc);
    t += SinBlancos(cuerpo) + n;
    const QString impuesto = BloqueImpuesto(d.total, d.tasa, d.marca);
    if (!impuesto.isEmpty())
        t += impuesto + n;
    t += Iguales + n + lineaTotal(d) + n + Guiones + n;
    t += SinBlancosDerecha(d.formato.Pie) + n + n + n + n;
    t += n + n + n;
    return t;
}

bool AgregarHFC(const QString& ruta, const QString& entrada)
{
    const Cerrojo cerrojo = Cerrojo::DeArchivo(ruta);
    if (!cerrojo)
        return false;
    const bool existia = !Archivos::NoExiste(ruta);
    if (existia) {
        if (!Archivos::EsRegular(ruta))
            return false;
        ArchivoRegistros::atributosNormales(ruta);
    }
    QFile f;
    if (!Archivos::Abrir(f, ruta, QIODevice::ReadWrite, true))
        return false;
    // The size is taken on the open file, right before the write.
    const qint64 antes = f.size();
    if (f.seek(antes) && Archivos::Escribir(f, ruta, Cp1252::codificar(entrada)) && Archivos::Vaciar(f, ruta))
        return true;
    f.resize(antes);
    f.flush();
    f.close();
    if (!existia)
        QFile::remove(ruta);
    return false;
}

bool CrearHFC(const QString& ruta)
{
    const Cerrojo cerrojo = Cerrojo::DeArchivo(ruta);
    if (!cerrojo || !Archivos::NoExiste(ruta))
        return false;
    QFile f;
    return Archivos::Abrir(f, ruta, QIODevice::ReadWrite, true);
}

namespace {

// Empty lines between two entries: the six that end one and the three that
// begin the next.
constexpr int kSeparacion = 9;
constexpr int kInicio = 3;
constexpr int kFinEntrada = 6;
// The log is read in blocks of this size, and turned in pieces of about it.
constexpr qint64 kBloque = 1 << 20;

// One line of the log: where it begins in the file, and its bytes without
// the line end.
struct Linea {
    qint64 inicio = 0;
    QByteArrayView texto;
};

// Gives `linea` each line of `bytes`, which begin at `base` in the file;
// a line ends with CR LF, LF or CR. Unless `final`, a last line whose end
// is not known yet (none, or a CR that a LF may follow) is left for the
// next block. Answers how many bytes were taken.
template <class F> qsizetype partirLineas(QByteArrayView bytes, qint64 base, bool final, F&& linea)
{
    const qsizetype n = bytes.size();
    qsizetype desde = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r')
            continue;
        qsizetype fin = i + 1;
        if (c == '\r') {
            if (fin == n && !final)
                break;
            if (fin < n && bytes[fin] == '\n')
                ++fin;
        }
        linea(Linea{base + desde, bytes.sliced(desde, i - desde)});
        desde = fin;
        i = fin - 1;
    }
    if (final && desde < n) {
        linea(Linea{base + desde, bytes.sliced(desde)});
        desde = n;
    }
    return desde;
}

// Gives `linea` each line of bytes [desde, hasta) of the open file, read in
// blocks, until it answers false. False when the file could not be read.
template <class F> bool leerLineas(QFile& f, qint64 desde, qint64 hasta, F&& linea)
{
    if (!f.seek(desde))
        return false;
    QByteArray resto;     // what the last block left
    qint64 base = desde;  // where `resto` begins in the file
    qint64 leido = desde; // where the next block begins
    bool seguir = true;
    for (;;) {
        const qint64 n = qMin(kBloque, hasta - leido);
        if (n > 0) {
            const qsizetype antes = resto.size();
            resto.resize(antes + n);
            if (f.read(resto.data() + antes, n) != n)
                return false;
            leido += n;
        }
        const bool final = leido >= hasta;
        const qsizetype tomados = partirLineas(resto, base, final, [&](const Linea& l) {
            if (seguir)
                seguir = linea(l);
        });
        if (final || !seguir)
            return true;
        resto.remove(0, tomados);
        base += tomados;
    }
}

bool esGuiones(QByteArrayView l)
{
    return l.size() == Guiones.size() && std::all_of(l.begin(), l.end(), [](char c) { return c == '-'; });
}

// The time line that follows an entry's number line, "HORA/FECHA  hh:mm
// (dd/MM/yyyy)", as the number yyyyMMddhhmm; -1 for any other line.
qint64 selloDe(QByteArrayView l)
{
    static constexpr char kForma[] = "HORA/FECHA  99:99  (99/99/9999)";
    constexpr qsizetype kLargo = sizeof(kForma) - 1;
    if (l.size() != kLargo)
        return -1;
    for (qsizetype i = 0; i < kLargo; ++i) {
        const char c = l[i];
        if (kForma[i] == '9' ? (c < '0' || c > '9') : c != kForma[i])
            return -1;
    }
    const auto n = [&l](int desde, int cuantos) {
        qint64 v = 0;
        for (int i = desde; i < desde + cuantos; ++i)
            v = v * 10 + (l[i] - '0');
        return v;
    };
    return ((n(26, 4) * 100 + n(23, 2)) * 100 + n(20, 2)) * 10000 + n(12, 2) * 100 + n(15, 2);
}

// The invoice number of a number line: the digits before the blanks that
// stand before "P" and the gate; -1 when there are none.
qint64 numeroDe(QByteArrayView l)
{
    qsizetype p = l.size();
    while (p > 0 && l[p - 1] != 'P')
        --p;
    if (p == 0)
        return -1;
    qsizetype fin = p - 1;
    while (fin > 0 && l[fin - 1] == ' ')
        --fin;
    qsizetype inicio = fin;
    while (inicio > 0 && fin - inicio < 18 && l[inicio - 1] >= '0' && l[inicio - 1] <= '9')
        --inicio;
    if (inicio == fin)
        return -1;
    qint64 v = 0;
    for (qsizetype i = inicio; i < fin; ++i)
        v = v * 10 + (l[i] - '0');
    return v;
}

// An entry of the log: where it begins, and what places it among the
// others (its stamp, and its number within one minute).
struct Entrada {
    qint64 inicio = 0;   // the byte its first line begins at
    qsizetype linea = 0; // the index of its first line
    qint64 sello = -1;   // yyyyMMddhhmm
    qint64 numero = -1;  // -1: its number line holds none
};

// `a` was written before `b`.
bool anterior(const Entrada& a, const Entrada& b)
{
    return a.sello < b.sello || (a.sello == b.sello && a.numero < b.numero);
}

// Finds the entries in the lines given to it in order. An entry's number
// line is followed by its time line and a separator; the entry begins three
// lines before the end of the last run of at least nine empty lines above
// its number line (of three, at the first line), after the entry before.
class Buscador {
public:
    // Takes the next line; true when it completes an entry, then in `hallada`.
    bool tomar(const Linea& l)
    {
        const qsizetype i = lineas_++;
        const bool vacia = l.texto.isEmpty();
        if (vacia) {
            if (corrida_++ == 0)
                inicioCorrida_ = i;
        } else {
            if (corrida_ >= kSeparacion || (corrida_ >= kInicio && inicioCorrida_ == 0))
                candidato_ = Entrada{inicios_[(i - kInicio) % 4], i - kInicio};
            corrida_ = 0;
        }
        inicios_[i % 4] = l.inicio;
        bool completa = false;
        if (i >= 2 && sello_ >= 0 && esGuiones(l.texto)) {
            if (candidato_) {
                hallada = *candidato_;
                hallada.sello = sello_;
                hallada.numero = numeroPrevio_;
                completa = true;
            }
            candidato_.reset();
        }
        numeroPrevio_ = numero_;
        numero_ = vacia ? -1 : numeroDe(l.texto);
        sello_ = selloDe(l.texto);
        return completa;
    }
    Entrada hallada;

private:
    qsizetype lineas_ = 0;
    qsizetype corrida_ = 0; // empty lines in a row up to here
    qsizetype inicioCorrida_ = 0;
    qint64 inicios_[4] = {}; // where the last four lines begin
    std::optional<Entrada> candidato_;
    qint64 sello_ = -1;        // the stamp of the line before, if a time line
    qint64 numero_ = -1;       // the number in the line before
    qint64 numeroPrevio_ = -1; // the number in the line before that
};

} // namespace

std::optional<QString> LeerHFC(const QString& ruta, qint64 maximo)
{
    QFile f;
    if (!Archivos::Abrir(f, ruta, QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 tamano = f.size();
    const qint64 desde = qMax<qint64>(0, tamano - maximo);
    // With the byte before the read: whether the read begins a line.
    const qint64 antes = desde > 0 ? 1 : 0;
    if (!f.seek(desde - antes))
        return std::nullopt;
    const QByteArray bytes = f.read(tamano - desde + antes);
    if (bytes.size() != tamano - desde + antes)
        return std::nullopt;

    QList<QByteArrayView> lineas;
    QList<qsizetype> inicios; // the first line of each entry
    Buscador buscador;
    bool cortada = antes > 0; // the line that byte belongs to, cut by the read (or ended by it)
    partirLineas(bytes, 0, true, [&](const Linea& l) {
        if (std::exchange(cortada, false))
            return;
        lineas.append(l.texto);
        if (buscador.tomar(l))
            inicios.append(buscador.hallada.linea);
    });
    // The line end that closes the file closes what is shown.
    const bool cerrado = !lineas.isEmpty() && (bytes.endsWith('\n') || bytes.endsWith('\r'));
    const auto texto = [&lineas](qsizetype desde, qsizetype hasta) {
        QStringList l;
        for (qsizetype i = desde; i < hasta; ++i)
            l.append(Cp1252::decodificar(lineas[i]));
        return l.join(FinLinea);
    };
    QStringList partes;
    for (qsizetype k = inicios.size() - 1; k >= 0; --k)
        partes.append(texto(inicios[k], k + 1 < inicios.size() ? inicios[k + 1] : lineas.size()));
    // What stands before the first whole entry read: older text, or an
    // entry cut by the start of the read.
    const qsizetype primero = inicios.isEmpty() ? lineas.size() : inicios.first();
    if (desde == 0 && primero > 0)
        partes.append(texto(0, primero));
    if (partes.isEmpty())
        return QString();
    return partes.join(FinLinea) + (cerrado ? FinLinea : QString());
}

namespace {

// The head of the log that was written newest first: its entries from the
// first on, each older than the one above it.
struct Cabeza {
    qint64 primera = 0;   // where the first entry begins
    qint64 fin = 0;       // where the first entry not older than the one above it begins, or the end
    qint64 cuantas = 0;   // entries from `primera` to `fin`
    QList<qint64> cortes; // entry starts from `primera` on, about a block apart
};

// Reads the head of the log; with `toda` false, no further than its second
// entry within its first 64 KiB, which is enough to know whether there is
// anything to turn (the log begins with an entry, of a few hundred bytes).
std::optional<Cabeza> leerCabeza(QFile& f, bool toda)
{
    constexpr qint64 kVistazo = 64 * 1024;
    Cabeza c;
    c.fin = f.size();
    Buscador buscador;
    Entrada previa;
    const bool leida = leerLineas(f, 0, toda ? c.fin : qMin(c.fin, kVistazo), [&](const Linea& l) {
        if (!buscador.tomar(l))
            return true;
        const Entrada& e = buscador.hallada;
        if (c.cuantas == 0) {
            c.primera = e.inicio;
            c.cortes.append(e.inicio);
        } else if (!anterior(e, previa)) {
            c.fin = e.inicio;
            return false;
        } else if (e.inicio - c.cortes.last() >= kBloque) {
            c.cortes.append(e.inicio);
        }
        previa = e;
        ++c.cuantas;
        return toda || c.cuantas < 2;
    });
    if (!leida)
        return std::nullopt;
    return c;
}

// Bytes [desde, hasta) of the open file, in blocks.
bool copiar(QFile& f, qint64 desde, qint64 hasta, const Archivos::EscribirPieza& escribir)
{
    if (!f.seek(desde))
        return false;
    QByteArray b;
    for (qint64 p = desde; p < hasta; p += b.size()) {
        b.resize(qMin(kBloque, hasta - p));
        if (f.read(b.data(), b.size()) != b.size() || !escribir(b))
            return false;
    }
    return true;
}

// How many bytes of the line ends the earlier program added at the end of
// its log, one per invoice, stand at the end of `bytes` (its last entry):
// those beyond the empty lines that end an entry. Only when all of them are
// there; otherwise none.
qsizetype sobrante(QByteArrayView bytes, qint64 facturas)
{
    qint64 vacias = -1; // the line end of the last line that is not empty comes first
    for (qsizetype i = bytes.size(); i >= 2 && bytes[i - 2] == '\r' && bytes[i - 1] == '\n'; i -= 2)
        ++vacias;
    return vacias >= kFinEntrada + facturas ? 2 * facturas : 0;
}

} // namespace

OrdenHFC OrdenarHFC(const QString& ruta)
{
    // A look without the lock: a log that begins oldest first is left alone.
    {
        QFile f;
        if (!Archivos::Abrir(f, ruta, QIODevice::ReadOnly))
            return OrdenHFC::EnOrden;
        const auto c = leerCabeza(f, false);
        if (c && c->cuantas < 2)
            return OrdenHFC::EnOrden;
    }
    const Cerrojo cerrojo = Cerrojo::DeArchivo(ruta);
    if (!cerrojo)
        return OrdenHFC::Ocupado;
    // Read again under the lock: another copy may have turned it meanwhile.
    QFile f;
    if (!Archivos::Abrir(f, ruta, QIODevice::ReadOnly))
        return OrdenHFC::Fallido;
    const auto c = leerCabeza(f, true);
    if (!c)
        return OrdenHFC::Fallido;
    if (c->cuantas < 2)
        return OrdenHFC::EnOrden;
    const qint64 tamano = f.size();
    ArchivoRegistros::atributosNormales(ruta);
    // Memory: one piece of about a block at a time, and one cut per block
    // of the head; never the whole log.
    const bool hecho = Archivos::Reemplazar(ruta, [&](const Archivos::EscribirPieza& escribir) {
        // Whatever stands before the first entry stays before it.
        if (!copiar(f, 0, c->primera, escribir))
            return false;
        // The pieces from the last to the first, and the entries of each
        // from its last to its first.
        qint64 escritas = 0;
        for (qsizetype k = c->cortes.size() - 1; k >= 0; --k) {
            const qint64 desde = c->cortes[k];
            const qint64 hasta = k + 1 < c->cortes.size() ? c->cortes[k + 1] : c->fin;
            QByteArray pieza(hasta - desde, Qt::Uninitialized);
            if (!f.seek(desde) || f.read(pieza.data(), pieza.size()) != pieza.size())
                return false;
            QList<qint64> inicios;
            Buscador buscador;
            partirLineas(pieza, desde, true, [&](const Linea& l) {
                if (buscador.tomar(l))
                    inicios.append(buscador.hallada.inicio);
            });
            if (inicios.value(0, -1) != desde)
                return false;
            const qint64 fin = hasta - (k + 1 == c->cortes.size() ? sobrante(pieza, c->cuantas) : 0);
            for (qsizetype i = inicios.size() - 1; i >= 0; --i) {
                const qint64 a = inicios[i];
                const qint64 z = i + 1 < inicios.size() ? inicios[i + 1] : fin;
                if (!escribir(QByteArrayView(pieza).sliced(a - desde, z - a)))
                    return false;
            }
            escritas += inicios.size();
        }
        // The same entries as the head read before; then the rest as it stands.
        return escritas == c->cuantas && copiar(f, c->fin, tamano, escribir);
    });
    return hecho ? OrdenHFC::Ordenado : OrdenHFC::Fallido;
}

} // namespace Factura
