#include "factura.h"

#include "archivoregistros.h"
#include "archivos.h"
#include "cerrojo.h"
#include "cp1252.h"
#include "diario.h"
#include "impresora.h"
#include "registros.h"

#include <QFile>
#include <algorithm>
#include <cstring>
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

bool CrearHFC(const QString& ruta)
{
    const Cerrojo cerrojo = Cerrojo::DeArchivo(ruta);
    if (!cerrojo || !Archivos::NoExiste(ruta))
        return false;
    QFile f;
    return Archivos::Abrir(f, ruta, QIODevice::ReadWrite, true);
}

FormatosImpresion::ResultadoFTA Emitir(const QString& carpetaPrograma, const RegistroFTA& memoria,
                                       const std::function<QString(const RegistroFTA&)>& entrada)
{
    using Estado = FormatosImpresion::ResultadoFTA::Estado;
    const QString recursos = carpetaPrograma + QStringLiteral("/Recursos");
    const QString fta = FormatosImpresion::RutaFTA(carpetaPrograma);
    const QString hfc = FormatosImpresion::RutaHFC(carpetaPrograma);
    Caida::Paso(kOperacionFactura, QStringLiteral("Recursos"));
    FormatosImpresion::ResultadoFTA r;
    {
        const Cerrojo cerrojo(recursos);
        if (!cerrojo)
            return {Estado::Ocupado, {}};
        const auto formato = FormatosImpresion::FormatoAEmitir(fta, memoria);
        if (!formato)
            return {Estado::Ilegible, {}};
        for (const QString& ruta : {fta, hfc}) {
            if (Archivos::NoExiste(ruta))
                continue;
            if (!Archivos::EsRegular(ruta))
                return {Estado::NoGuardado, {}};
            ArchivoRegistros::atributosNormales(ruta);
        }
        Diario::Operacion op(recursos, kOperacionFactura);
        if (!op.Escribir(QStringLiteral("Quiveral.FTA"), 0, formato->codificar()) ||
            !op.Anexar(QStringLiteral("Quiveral.HFC"), Cp1252::codificar(entrada(*formato))))
            return {Estado::NoGuardado, {}};
        if (!op.Ejecutar())
            return {op.Ocupada() ? Estado::Ocupado : Estado::NoGuardado, {}};
        r = {Estado::Hecho, *formato};
    }
    Caida::Paso(kOperacionFactura, QStringLiteral("Impresora"));
    return r;
}

namespace {

// Empty lines between two entries: the six that end one and the three that
// begin the next.
constexpr int kSeparacion = 9;
constexpr int kInicio = 3;
constexpr int kFinEntrada = 6;
// The log is read in blocks of this size, and turned in pieces of about it.
constexpr qint64 kBloque = 1 << 20;
// No line of an entry is longer (a header or footer holds at most 5000
// characters), and no entry: a longer one is damage.
constexpr qsizetype kLineaMaxima = 64 * 1024;
constexpr qint64 kEntradaMaxima = 512 * 1024;

// One line of the log: where it begins in the file, and its bytes without
// the line end. A damaged line (longer than any entry's, or holding a zero
// byte) comes with its start only.
struct Linea {
    qint64 inicio = 0;
    QByteArrayView texto;
    bool danada = false;
};

bool esDanada(QByteArrayView t)
{
    return t.size() > kLineaMaxima || (!t.isEmpty() && std::memchr(t.data(), 0, t.size()) != nullptr);
}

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

// A line as the finders take it: a damaged one without its bytes.
Linea marcada(const Linea& l)
{
    return esDanada(l.texto) ? Linea{l.inicio, {}, true} : l;
}

// Gives `linea` each line of bytes [desde, hasta) of the open file, read in
// blocks, until it answers false. A damaged line is given once and its
// bytes are not kept nor read again: memory holds one block and at most one
// unfinished line of kLineaMaxima. False when the file could not be read.
template <class F> bool leerLineas(QFile& f, qint64 desde, qint64 hasta, F&& linea)
{
    if (!f.seek(desde))
        return false;
    QByteArray b;          // the unfinished line, then the block after it
    qint64 base = desde;   // where `b` begins in the file
    qint64 leido = desde;  // where the next block begins
    bool saltando = false; // the first line of `b` ends a damaged line already given
    bool seguir = true;
    const auto dar = [&](const Linea& l) {
        if (seguir && !std::exchange(saltando, false))
            seguir = linea(marcada(l));
    };
    for (;;) {
        const qint64 n = qMin(kBloque, hasta - leido);
        if (n > 0) {
            const qsizetype antes = b.size();
            b.resize(antes + n);
            if (f.read(b.data() + antes, n) != n)
                return false;
            leido += n;
        }
        const bool final = leido >= hasta;
        const qsizetype tomados = partirLineas(b, base, final, dar);
        if (final || !seguir)
            return true;
        b.remove(0, tomados);
        base += tomados;
        if (b.size() > kLineaMaxima) {
            // A line that goes on past any entry's: given once, then passed
            // over up to its end (a CR kept, for the LF that may follow).
            if (!saltando && !(seguir = linea(Linea{base, {}, true})))
                return true;
            saltando = true;
            const bool cr = b.endsWith('\r');
            base += b.size() - (cr ? 1 : 0);
            b = cr ? QByteArray("\r") : QByteArray();
        }
    }
}

bool esGuiones(QByteArrayView l)
{
    return l.size() == Guiones.size() && std::all_of(l.begin(), l.end(), [](char c) { return c == '-'; });
}

// Whether a line is the time line that follows an entry's number line,
// "HORA/FECHA  hh:mm  (dd/MM/yyyy)".
bool esLineaHora(QByteArrayView l)
{
    static constexpr char kForma[] = "HORA/FECHA  99:99  (99/99/9999)";
    constexpr qsizetype kLargo = sizeof(kForma) - 1;
    if (l.size() != kLargo)
        return false;
    for (qsizetype i = 0; i < kLargo; ++i) {
        const char c = l[i];
        if (kForma[i] == '9' ? (c < '0' || c > '9') : c != kForma[i])
            return false;
    }
    return true;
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

// An entry of the log: where it begins, its number, and how the entry
// before it ends (its empty lines at the end, and its last line that is
// not empty).
struct Entrada {
    qint64 inicio = 0;   // the byte its first line begins at
    qsizetype linea = 0; // the index of its first line
    qint64 numero = -1;  // -1: its number line holds none
    qsizetype colaPrevia = -1;
    QByteArray ultimaPrevia;
};

// `e` was issued before `previa`: its number comes before, counted round
// from 999999 to 1 (the nearer way round). The stamps never tell: the
// clock may have gone back.
bool anterior(const Entrada& e, const Entrada& previa)
{
    if (e.numero < 0 || previa.numero < 0)
        return false;
    constexpr qint64 kVuelta = FormatosImpresion::kNumeroMaximo;
    const qint64 d = ((previa.numero - e.numero) % kVuelta + kVuelta) % kVuelta;
    return d > 0 && d < kVuelta / 2;
}

// Finds the entries in the lines given to it in order. An entry's number
// line is followed by its time line and a separator; the entry begins three
// lines (and as many as its header begins with) before the end of the last
// run of at least nine empty lines (and those) above its number line (of
// three, at the first line), after the entry before. How many empty lines
// the headers begin with is told by the first run of the log, when it is
// read from its start; the entries of one log share their header.
class Buscador {
public:
    // `encabezado`: the empty lines each header begins with; none: told by
    // the first run, the lines given from the log's start.
    explicit Buscador(std::optional<int> encabezado = std::nullopt)
        : aprender_(!encabezado), extra_(encabezado.value_or(0))
    {}
    int encabezado() const { return extra_; }

    // Takes the next line; true when it completes an entry, then in `hallada`.
    bool tomar(const Linea& l)
    {
        const qsizetype i = lineas_++;
        const bool vacia = !l.danada && l.texto.isEmpty();
        if (vacia) {
            if (corrida_++ == 0)
                inicioCorrida_ = i;
        } else {
            if (std::exchange(aprender_, false) && inicioCorrida_ == 0 && corrida_ > kInicio)
                extra_ = int(qMin<qsizetype>(corrida_ - kInicio, kExtraMaximo));
            const qsizetype antes = kInicio + extra_;
            if (corrida_ >= kSeparacion + extra_ || (corrida_ >= antes && inicioCorrida_ == 0))
                candidato_ =
                    Entrada{inicios_[(i - antes) % kRecordadas], i - antes, -1, corrida_ - antes, ultima_};
            corrida_ = 0;
            // The last line that is not empty, in a buffer kept for it.
            ultima_.resize(l.texto.size());
            if (!l.texto.isEmpty())
                std::memcpy(ultima_.data(), l.texto.data(), l.texto.size());
        }
        inicios_[i % kRecordadas] = l.inicio;
        bool completa = false;
        if (i >= 2 && hora_ && esGuiones(l.texto)) {
            if (candidato_) {
                hallada = *candidato_;
                hallada.numero = numeroPrevio_;
                completa = true;
            }
            candidato_.reset();
        }
        numeroPrevio_ = numero_;
        numero_ = vacia ? -1 : numeroDe(l.texto);
        hora_ = esLineaHora(l.texto);
        return completa;
    }
    Entrada hallada;

private:
    static constexpr int kExtraMaximo = 8;
    static constexpr int kRecordadas = 16; // more than kInicio + kExtraMaximo
    bool aprender_;
    int extra_;
    qsizetype lineas_ = 0;
    qsizetype corrida_ = 0; // empty lines in a row up to here
    qsizetype inicioCorrida_ = 0;
    qint64 inicios_[kRecordadas] = {}; // where the last lines begin
    QByteArray ultima_;
    std::optional<Entrada> candidato_;
    bool hora_ = false;        // the line before is a time line
    qint64 numero_ = -1;       // the number in the line before
    qint64 numeroPrevio_ = -1; // the number in the line before that
};

// The entries that begin in `bytes`: the offsets of their first bytes.
// `cortada`: the first line is the end of one cut by the read, passed over.
QList<qsizetype> entradasEn(QByteArrayView bytes, bool cortada, int encabezado)
{
    QList<qsizetype> inicios;
    Buscador buscador(encabezado);
    partirLineas(bytes, 0, true, [&](const Linea& l) {
        if (!std::exchange(cortada, false) && buscador.tomar(marcada(l)))
            inicios.append(buscador.hallada.inicio);
    });
    return inicios;
}

// The head of the log that was written newest first: its entries from the
// first on, each issued before the one above it.
struct Cabeza {
    enum class Fin {
        Archivo, // the log ends
        Entrada, // an entry not issued before the one above it: this program's
        Danada,  // a damaged line
        Larga,   // an entry longer than any invoice's, left where it is
    };
    qint64 primera = 0;   // where the first entry begins
    qint64 fin = 0;       // where the head ends
    qint64 cuantas = 0;   // entries from `primera` to `fin`
    QList<qint64> cortes; // entry starts from `primera` on, about a block apart
    Fin hasta = Fin::Archivo;
    int encabezado = 0; // empty lines each header begins with
    // How the entry before the last of the head ends.
    qsizetype colaPenultima = -1;
    QByteArray ultimaPenultima;
};

// Reads the head of the log; with `toda` false, no further than its second
// entry within its first 64 KiB, which is enough to know whether there is
// anything to turn (the log begins with an entry, of a few hundred bytes).
// Stops at the first damaged line.
std::optional<Cabeza> leerCabeza(QFile& f, bool toda)
{
    constexpr qint64 kVistazo = 64 * 1024;
    Cabeza c;
    c.fin = f.size();
    Buscador buscador;
    Entrada previa, antePrevia; // the last two entries of the head
    const auto terminar = [&c](qint64 fin, Cabeza::Fin hasta) {
        c.fin = fin;
        c.hasta = hasta;
        return false;
    };
    const bool leida = leerLineas(f, 0, toda ? c.fin : qMin(c.fin, kVistazo), [&](const Linea& l) {
        if (c.cuantas > 0 && l.inicio - previa.inicio > kEntradaMaxima) {
            // The last entry found goes on past any invoice: it stays out.
            const qint64 larga = previa.inicio;
            if (c.cortes.last() == larga)
                c.cortes.removeLast();
            --c.cuantas;
            previa = antePrevia;
            return terminar(larga, Cabeza::Fin::Larga);
        }
        if (l.danada)
            return terminar(l.inicio, Cabeza::Fin::Danada);
        if (!buscador.tomar(l))
            return true;
        const Entrada& e = buscador.hallada;
        if (c.cuantas == 0) {
            c.primera = e.inicio;
            c.cortes.append(e.inicio);
        } else if (!anterior(e, previa)) {
            return terminar(e.inicio, Cabeza::Fin::Entrada);
        } else if (e.inicio - c.cortes.last() >= kBloque) {
            c.cortes.append(e.inicio);
        }
        antePrevia = std::exchange(previa, e);
        ++c.cuantas;
        return toda || c.cuantas < 2;
    });
    if (!leida)
        return std::nullopt;
    c.encabezado = buscador.encabezado();
    c.colaPenultima = previa.colaPrevia;
    c.ultimaPenultima = previa.ultimaPrevia;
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

// Where the last entry of the head ends, given its bytes (from its start to
// the head's end): after the empty lines that end it, which are as many as
// end the entry before it when both end with the same line (the same
// footer); else all but those the earlier program added, one per invoice,
// when they are all there. What follows is those added line ends.
qsizetype finPropio(QByteArrayView bytes, const Cabeza& c)
{
    QByteArrayView ultima;
    QList<qsizetype> vacias; // where each empty line after it begins
    partirLineas(bytes, 0, true, [&](const Linea& l) {
        if (l.texto.isEmpty()) {
            vacias.append(l.inicio);
        } else {
            ultima = l.texto;
            vacias.clear();
        }
    });
    const qsizetype t = vacias.size();
    qsizetype propias = t;
    if (c.colaPenultima >= 0 && t >= c.colaPenultima && ultima == QByteArrayView(c.ultimaPenultima))
        propias = c.colaPenultima;
    else if (t >= kFinEntrada + c.cuantas)
        propias = t - c.cuantas;
    return propias < t ? vacias[propias] : bytes.size();
}

// Text of `bytes` without the line end it ends with.
QByteArrayView sinFinal(QByteArrayView b)
{
    if (b.endsWith('\n'))
        b.chop(1);
    if (b.endsWith('\r'))
        b.chop(1);
    return b;
}

// The text of an entry as the view shows it: its lines but damaged ones,
// without the line end after the last.
QByteArray textoEntrada(QByteArrayView b)
{
    bool limpia = true;
    partirLineas(b, 0, true, [&](const Linea& l) { limpia = limpia && !esDanada(l.texto); });
    if (limpia)
        return sinFinal(b).toByteArray();
    QByteArray t;
    partirLineas(b, 0, true, [&](const Linea& l) {
        if (!esDanada(l.texto)) {
            t += l.texto;
            t += "\r\n";
        }
    });
    return sinFinal(t).toByteArray();
}

// Bytes [desde, hasta) of the open file; nothing when they cannot be read.
std::optional<QByteArray> leerTramo(QFile& f, qint64 desde, qint64 hasta)
{
    if (!f.seek(desde))
        return std::nullopt;
    QByteArray b(hasta - desde, Qt::Uninitialized);
    if (f.read(b.data(), b.size()) != b.size())
        return std::nullopt;
    return b;
}

// Reads the log backwards from a point, one block at a time, each byte
// once: for passing over the damaged lines it ends with.
class LectorAtras {
public:
    LectorAtras(QFile& f, qint64 desde) : f_(f), desde_(desde) {}

    // Where the readable part of the log from `desde` to `hasta` ends:
    // before the damaged lines (longer than any entry's, or holding a zero
    // byte) it ends with, after the line end before them. Such a stretch
    // longer than kRestoMaximo is not read through: `hasta` then. Nothing
    // when the log could not be read.
    std::optional<qint64> finLegible(qint64 hasta)
    {
        tope_ = qMax(desde_, hasta - kRestoMaximo);
        qint64 p = hasta;
        while (p > desde_) {
            // The last line before `p`: [s, q), its line end [q, p).
            qint64 q = p;
            const auto c = byteEn(q - 1);
            if (!c)
                return std::nullopt;
            if (*c == '\n' || *c == '\r') {
                --q;
                const auto cr = q > desde_ && *c == '\n' ? byteEn(q - 1) : std::optional<char>();
                if (cr && *cr == '\r')
                    --q;
            }
            const auto s = inicioLinea(q);
            if (!s)
                return std::nullopt;
            if (*s < tope_)
                return hasta;
            const auto cero = q - *s <= kLineaMaxima ? conCero(*s, q) : std::optional<bool>(true);
            if (!cero)
                return std::nullopt;
            if (!*cero)
                return p;
            p = *s;
        }
        return p;
    }

private:
    // Makes the block hold byte `p`, reading the block that ends just after it.
    bool cubrir(qint64 p)
    {
        if (p >= a_ && p < a_ + b_.size())
            return true;
        const qint64 z = qMin(f_.size(), p + 1);
        a_ = qMax(desde_, z - kBloque);
        b_.resize(z - a_);
        return f_.seek(a_) && f_.read(b_.data(), b_.size()) == b_.size();
    }
    std::optional<char> byteEn(qint64 p)
    {
        if (!cubrir(p))
            return std::nullopt;
        return b_[p - a_];
    }
    // Just after the last line end before `q`, or `desde`; below `tope_`
    // when it is further back than that.
    std::optional<qint64> inicioLinea(qint64 q)
    {
        for (qint64 s = q; s > desde_;) {
            if (s < tope_)
                return s;
            if (!cubrir(s - 1))
                return std::nullopt;
            const qsizetype n = s - a_;
            const auto* d = static_cast<const char*>(b_.constData());
            const auto* lf = static_cast<const char*>(memrchr(d, '\n', n));
            const auto* cr = static_cast<const char*>(memrchr(d, '\r', n));
            const char* m = !lf ? cr : !cr ? lf : std::max(lf, cr);
            if (m)
                return a_ + (m - d) + 1;
            s = a_;
        }
        return desde_;
    }
    // Whether bytes [s, q), at most a block, hold a zero byte.
    std::optional<bool> conCero(qint64 s, qint64 q)
    {
        if (s == q)
            return false;
        if (!cubrir(q - 1) || s < a_) {
            a_ = s;
            b_.resize(q - s);
            if (!f_.seek(s) || f_.read(b_.data(), b_.size()) != b_.size())
                return std::nullopt;
        }
        return std::memchr(b_.constData() + (s - a_), 0, q - s) != nullptr;
    }

    QFile& f_;
    qint64 desde_;
    QByteArray b_;
    qint64 a_ = 0;    // where the block begins in the file
    qint64 tope_ = 0; // not read back past this
};

// The newest entries of an oldest-first stretch [desde, hasta) of the log,
// as far as `maximo` bytes from its end, newest first, each whole. The text
// before the first entry read is added when the read began at `desde` and
// `conPrevio`. Answers the bytes of text given (-1: not readable).
qint64 recientesPrimero(QFile& f, qint64 desde, qint64 hasta, qint64 maximo, bool conPrevio, int encabezado,
                        QList<QByteArray>& partes)
{
    const qint64 inicio = qMax(desde, hasta - maximo);
    // With the byte before the read: whether the read begins a line.
    const qint64 antes = inicio > desde ? 1 : 0;
    const auto bytes = leerTramo(f, inicio - antes, hasta);
    if (!bytes)
        return -1;
    const QList<qsizetype> inicios = entradasEn(*bytes, antes > 0, encabezado);
    qint64 dados = 0;
    const auto dar = [&](QByteArrayView b) {
        partes.append(textoEntrada(b));
        dados += partes.last().size();
    };
    for (qsizetype k = inicios.size() - 1; k >= 0; --k) {
        const qsizetype z = k + 1 < inicios.size() ? inicios[k + 1] : bytes->size();
        dar(QByteArrayView(*bytes).sliced(inicios[k], z - inicios[k]));
    }
    const qsizetype primero = inicios.isEmpty() ? bytes->size() : inicios.first();
    if (conPrevio && antes == 0 && primero > 0)
        dar(QByteArrayView(*bytes).first(primero));
    return dados;
}

} // namespace

std::optional<QString> LeerHFC(const QString& ruta, qint64 maximo)
{
    QFile f;
    if (!Archivos::Abrir(f, ruta, QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 tamano = f.size();
    QList<QByteArray> partes;
    auto c = leerCabeza(f, false);
    if (c && c->cuantas >= 2)
        c = leerCabeza(f, true);
    if (!c)
        return std::nullopt;
    // A damaged stretch at the end is passed over, once: the newest
    // invoices stand before it.
    const bool enOrden = c->cuantas < 2;
    const auto legible = LectorAtras(f, enOrden ? 0 : c->fin).finLegible(tamano);
    if (!legible)
        return std::nullopt;
    if (enOrden) {
        // In this program's order: the newest at the end.
        if (recientesPrimero(f, 0, *legible, maximo, true, c->encabezado, partes) < 0)
            return std::nullopt;
    } else {
        // A head still newest first: the entries after it newest first,
        // then the head from its start, as far as the rest of the read.
        const qint64 dados = recientesPrimero(f, c->fin, *legible, maximo, false, c->encabezado, partes);
        if (dados < 0)
            return std::nullopt;
        const qint64 hasta = qMin(c->fin, c->primera + qMax<qint64>(0, maximo - dados));
        const auto bytes = leerTramo(f, c->primera, hasta);
        if (!bytes)
            return std::nullopt;
        const QList<qsizetype> inicios = entradasEn(*bytes, false, c->encabezado);
        // An entry is whole when the next begins in the read, or the read
        // reaches the head's end.
        const qsizetype enteras = hasta == c->fin ? inicios.size() : qMax<qsizetype>(0, inicios.size() - 1);
        for (qsizetype k = 0; k < enteras; ++k) {
            const qsizetype z = k + 1 < inicios.size() ? inicios[k + 1] : bytes->size();
            partes.append(textoEntrada(QByteArrayView(*bytes).sliced(inicios[k], z - inicios[k])));
        }
        if (enteras == inicios.size() && c->primera > 0 && c->primera <= maximo) {
            if (const auto previo = leerTramo(f, 0, c->primera))
                partes.append(textoEntrada(*previo));
        }
    }
    if (partes.isEmpty())
        return QString();
    // The line end that closes the log (before a damaged end: there is one)
    // closes what is shown.
    char ultimo = 0;
    const bool cerrado = *legible < tamano || (tamano > 0 && f.seek(tamano - 1) && f.getChar(&ultimo) &&
                                               (ultimo == '\n' || ultimo == '\r'));
    QByteArray t = partes.join(QByteArrayLiteral("\r\n"));
    if (cerrado)
        t += "\r\n";
    return Cp1252::decodificar(t);
}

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
    if (tamano - c->fin > kRestoMaximo)
        return OrdenHFC::Dejado;
    ArchivoRegistros::atributosNormales(ruta);
    // Memory: one piece of about a block at a time (no entry of the head is
    // longer than kEntradaMaxima), and one cut per block of the head; never
    // the whole log. What follows the head is copied in blocks.
    const bool hecho = Archivos::Reemplazar(ruta, [&](const Archivos::EscribirPieza& escribir) {
        // Whatever stands before the first entry stays before it.
        if (!copiar(f, 0, c->primera, escribir))
            return false;
        // The pieces from the last to the first, and the entries of each
        // from its last to its first.
        qint64 escritas = 0;
        qint64 finUltima = c->fin;
        for (qsizetype k = c->cortes.size() - 1; k >= 0; --k) {
            const qint64 desde = c->cortes[k];
            const qint64 hasta = k + 1 < c->cortes.size() ? c->cortes[k + 1] : c->fin;
            const auto pieza = leerTramo(f, desde, hasta);
            if (!pieza)
                return false;
            QList<qsizetype> inicios = entradasEn(*pieza, false, c->encabezado);
            if (inicios.value(0, -1) != 0)
                return false;
            qsizetype fin = pieza->size();
            if (k + 1 == c->cortes.size()) {
                fin = inicios.last() + finPropio(QByteArrayView(*pieza).sliced(inicios.last()), *c);
                finUltima = desde + fin;
            }
            for (qsizetype i = inicios.size() - 1; i >= 0; --i) {
                const qsizetype z = i + 1 < inicios.size() ? inicios[i + 1] : fin;
                if (!escribir(QByteArrayView(*pieza).sliced(inicios[i], z - inicios[i])))
                    return false;
            }
            escritas += inicios.size();
        }
        if (escritas != c->cuantas)
            return false;
        // The line ends the earlier program added after its last invoice
        // are left out where the log ended there or this program went on;
        // before a damaged stretch they stay, as it does.
        const bool sinAgregadas = c->hasta == Cabeza::Fin::Archivo || c->hasta == Cabeza::Fin::Entrada;
        return copiar(f, sinAgregadas ? c->fin : finUltima, tamano, escribir);
    });
    return hecho ? OrdenHFC::Ordenado : OrdenHFC::Fallido;
}

} // namespace Factura
