#include "registrofacturas.h"

#include "archivoregistros.h"
#include "archivos.h"
#include "cerrojo.h"
#include "cp1252.h"
#include "formatos_impresion.h"
#include "impresora.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <utility>

namespace Factura {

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
// No header is longer: damage further on is not inside one.
constexpr qint64 kEncabezadoMaximo = 16 * 1024;
// The start of a log read to tell whether it begins newest first.
constexpr qint64 kVistazo = 64 * 1024;
// The pieces of a head a turn keeps (8 bytes each).
constexpr qsizetype kPiezasMaximas = qsizetype(1) << 22;

// The file open for reading on a descriptor, closed with it.
class Abierto {
public:
    explicit Abierto(const QString& ruta) : fd_(Archivos::AbrirDescriptor(ruta, false, false)) {}
    ~Abierto()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Abierto(const Abierto&) = delete;
    Abierto& operator=(const Abierto&) = delete;
    int fd() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    qint64 tamano() const
    {
        struct stat st {};
        return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? qint64(st.st_size) : 0;
    }

private:
    int fd_;
};

std::optional<QByteArray> leerTramo(int fd, qint64 desde, qint64 hasta)
{
    QByteArray b(hasta - desde, Qt::Uninitialized);
    if (!Archivos::LeerEnDescriptor(fd, b.data(), b.size(), desde))
        return std::nullopt;
    return b;
}

// The first byte at or after `p` that holds data, not a hole (bytes never
// written, which read as zeros); `hasta` when there is none before it, `p`
// when the file system cannot tell.
qint64 siguienteDato(int fd, qint64 p, qint64 hasta)
{
    const off_t d = ::lseek(fd, off_t(p), SEEK_DATA);
    if (d < 0)
        return errno == ENXIO ? hasta : p;
    return std::min<qint64>(d, hasta);
}

// One line of the log: where it begins, where its text ends and where the
// next line begins, its text and its line end (CR LF, LF, CR or none). A
// damaged line (longer than any entry's, or holding a zero byte) comes
// without its bytes.
struct Linea {
    qint64 inicio = 0;
    qint64 fin = 0;
    qint64 siguiente = 0;
    QByteArrayView texto;
    QByteArrayView final;
    bool danada = false;
};

bool esDanada(QByteArrayView t)
{
    return t.size() > kLineaMaxima || (!t.isEmpty() && std::memchr(t.data(), 0, t.size()) != nullptr);
}

// A line as the readers take it: a damaged one without its bytes.
Linea marcada(Linea l)
{
    if (esDanada(l.texto)) {
        l.danada = true;
        l.texto = {};
    }
    return l;
}

// Gives `linea` each line of `bytes`, which begin at `base` in the file.
// Unless `final`, a last line whose end is not known yet (none, or a CR
// that a LF may follow) is left for the next block. Answers how many bytes
// were taken.
template <class F> qsizetype partirLineas(QByteArrayView bytes, qint64 base, bool final, F&& linea)
{
    const qsizetype n = bytes.size();
    const char* d = bytes.data();
    // The next LF and the next CR from where the search stands (n: none).
    const auto siguiente = [&](char c, qsizetype desde) {
        const void* p = desde < n ? std::memchr(d + desde, c, size_t(n - desde)) : nullptr;
        return p ? qsizetype(static_cast<const char*>(p) - d) : n;
    };
    qsizetype lf = siguiente('\n', 0), cr = siguiente('\r', 0);
    qsizetype desde = 0;
    while (desde < n) {
        if (lf < desde)
            lf = siguiente('\n', desde);
        if (cr < desde)
            cr = siguiente('\r', desde);
        const qsizetype i = qMin(lf, cr);
        if (i == n)
            break;
        qsizetype fin = i + 1;
        if (i == cr) {
            if (fin == n && !final)
                break;
            if (fin < n && d[fin] == '\n')
                ++fin;
        }
        linea(Linea{base + desde, base + i, base + fin, bytes.sliced(desde, i - desde),
                    bytes.sliced(i, fin - i)});
        desde = fin;
    }
    if (final && desde < n) {
        linea(Linea{base + desde, base + n, base + n, bytes.sliced(desde), {}});
        desde = n;
    }
    return desde;
}

// Splits bytes given to it block by block, from a line's start, into
// lines for `linea`, until it answers false. A damaged line is given once,
// and its bytes are not kept: memory holds the last block and at most one
// unfinished line of kLineaMaxima.
template <class F> class Partidor {
public:
    Partidor(qint64 desde, F& linea) : base_(desde), linea_(linea) {}
    bool sigue() const { return sigue_; }

    // The next bytes.
    void dar(QByteArrayView bytes)
    {
        if (!sigue_)
            return;
        b_.append(bytes);
        const qsizetype tomados = partirLineas(b_, base_, false, [this](const Linea& l) { dar(l); });
        b_.remove(0, tomados);
        base_ += tomados;
        if (danada_ >= 0 || esDanada(b_)) {
            // The unfinished line is damaged: passed over up to its end (a
            // CR kept, for the LF that may follow).
            if (danada_ < 0)
                danada_ = base_;
            const bool cr = b_.endsWith('\r');
            base_ += b_.size() - (cr ? 1 : 0);
            b_ = cr ? QByteArray("\r") : QByteArray();
        }
    }
    // The next `n` bytes are zeros never written (a hole): the line they
    // are in is damaged. A CR before them ends its line (no LF follows).
    void hueco(qint64 n)
    {
        if (b_.endsWith('\r')) {
            terminar();
            danada_ = base_;
        } else if (danada_ < 0) {
            danada_ = base_;
        }
        base_ += b_.size() + n;
        b_.clear();
    }
    // No more bytes: the last line, when one is unfinished.
    void terminar()
    {
        const qint64 fin = base_ + b_.size();
        partirLineas(b_, base_, true, [this](const Linea& l) { dar(l); });
        base_ = fin;
        b_.clear();
        if (danada_ >= 0) // a damaged line with no line end
            dar(Linea{danada_, fin, fin, {}, {}, true});
    }

private:
    void dar(Linea l)
    {
        if (!sigue_)
            return;
        if (danada_ >= 0) {
            l.inicio = std::exchange(danada_, -1);
            l.texto = {};
            l.danada = true;
        } else {
            l = marcada(l);
        }
        sigue_ = linea_(l);
    }

    QByteArray b_;       // the unfinished line, then the block after it
    qint64 base_;        // where `b_` begins
    qint64 danada_ = -1; // the unfinished line is damaged and began here (`b_` holds at most its CR)
    F& linea_;
    bool sigue_ = true;
};

// Gives `linea` each line of bytes [desde, hasta) of the file, in order,
// until it answers false; `desde` is a line's start. A damaged line is
// given once, and its bytes are neither kept nor read twice; a hole is
// passed without being read. False when the file could not be read.
template <class F> bool leerLineas(int fd, qint64 desde, qint64 hasta, F&& linea)
{
    Partidor<std::remove_reference_t<F>> partidor(desde, linea);
    QByteArray bloque;
    for (qint64 leido = desde; leido < hasta && partidor.sigue();) {
        const qint64 dato = siguienteDato(fd, leido, hasta);
        if (dato > leido) {
            partidor.hueco(dato - leido);
            leido = dato;
            continue;
        }
        bloque.resize(qMin(kBloque, hasta - leido));
        if (!Archivos::LeerEnDescriptor(fd, bloque.data(), bloque.size(), leido))
            return false;
        partidor.dar(bloque);
        leido += bloque.size();
    }
    partidor.terminar();
    return true;
}

// Reads the log's lines backwards from a line's start, each byte once,
// passing a hole without reading it.
class LectorAtras {
public:
    LectorAtras(int fd, qint64 tope, qint64 tamano) : fd_(fd), tope_(tope), tamano_(tamano) {}

    // The line that ends at `p` (a line's start, or the log's end), its
    // text valid until the next call; nothing at `tope` or when the log
    // could not be read (then `fallo`).
    std::optional<Linea> anterior(qint64 p)
    {
        if (p <= tope_)
            return std::nullopt;
        qint64 q = p;
        const auto c = byteEn(p - 1);
        if (!c)
            return std::nullopt;
        if (*c == '\n' || *c == '\r') {
            --q;
            if (*c == '\n' && q > tope_) {
                const auto cr = byteEn(q - 1);
                if (!cr)
                    return std::nullopt;
                if (*cr == '\r')
                    --q;
            }
        }
        const auto s = inicioLinea(q);
        if (!s)
            return std::nullopt;
        Linea l{*s, q, p, {}, {}, true};
        if (q == *s) {
            l.danada = false;
        } else if (q - *s <= kLineaMaxima) {
            if (!cubrir(q - 1, *s)) // the line's bytes all in the block
                return std::nullopt;
            l = marcada(Linea{*s, q, p, QByteArrayView(b_).sliced(*s - a_, q - *s), {}});
        }
        return l;
    }
    bool fallo() const { return fallo_; }

private:
    // Makes the block hold bytes [desde, x], reading the block that ends
    // just after x (and reaches back to `desde`).
    bool cubrir(qint64 x, qint64 desde)
    {
        if (x >= a_ && desde >= a_ && x < a_ + b_.size())
            return true;
        const qint64 z = qMin(tamano_, x + 1);
        a_ = qMax(tope_, qMin(desde, z - kBloque));
        b_.resize(z - a_);
        if (!Archivos::LeerEnDescriptor(fd_, b_.data(), b_.size(), a_)) {
            fallo_ = true;
            b_.clear();
            return false;
        }
        return true;
    }
    std::optional<char> byteEn(qint64 x)
    {
        if (!cubrir(x, x))
            return std::nullopt;
        return b_[x - a_];
    }
    // Just after the last line end before `q`, or `tope`; a hole is passed.
    std::optional<qint64> inicioLinea(qint64 q)
    {
        for (qint64 s = q; s > tope_;) {
            if (s <= a_ || s > a_ + b_.size()) {
                // A new block: a hole that ends at `s` is passed to its start.
                const qint64 vistazo = qMax(tope_, s - 4096);
                if (siguienteDato(fd_, vistazo, s) >= s) {
                    qint64 bajo = tope_, alto = vistazo; // [alto, s) is a hole
                    while (bajo < alto) {
                        const qint64 medio = bajo + (alto - bajo) / 2;
                        if (siguienteDato(fd_, medio, s) >= s)
                            alto = medio;
                        else
                            bajo = medio + 1;
                    }
                    s = alto;
                    continue;
                }
                if (!cubrir(s - 1, s - 1))
                    return std::nullopt;
            }
            const qsizetype n = s - a_;
            const auto* d = b_.constData();
            const auto* lf = static_cast<const char*>(memrchr(d, '\n', n));
            const auto* cr = static_cast<const char*>(memrchr(d, '\r', n));
            const char* m = !lf ? cr : !cr ? lf : std::max(lf, cr);
            if (m)
                return a_ + (m - d) + 1;
            s = a_;
        }
        return tope_;
    }

    int fd_;
    qint64 tope_, tamano_;
    QByteArray b_;
    qint64 a_ = 0; // where the block begins in the file
    bool fallo_ = false;
};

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

// An entry of the log: where its piece begins, the damaged stretch just
// before it (a piece of its own), its number, and how the entry before it
// ends (its empty lines at the end and its last line that is not empty).
struct Entrada {
    qint64 inicio = 0;
    qint64 danado = -1; // where that stretch begins; -1: none
    qint64 numero = -1; // -1: its number line holds none
    qsizetype colaPrevia = -1;
    QByteArray ultimaPrevia;

    qint64 grupo() const { return danado >= 0 ? danado : inicio; }
};

// `numero` was issued before `previo`: it comes before, counted round from
// 999999 to 1 (the nearer way round). The stamps never tell: the clock may
// have gone back.
bool anterior(qint64 numero, qint64 previo)
{
    if (numero < 0 || previo < 0)
        return false;
    constexpr qint64 kVuelta = FormatosImpresion::kNumeroMaximo;
    const qint64 d = ((previo - numero) % kVuelta + kVuelta) % kVuelta;
    return d > 0 && d < kVuelta / 2;
}

// Finds the entries in the lines given to it in order. An entry's number
// line and its time line ("HORA/FECHA  hh:mm  (dd/MM/yyyy)") complete it,
// or its number line and a damaged line right after it.
// The entry begins three lines (and as many as its header begins with)
// before the end of the last run of at least nine empty lines (and those)
// above its number line, after the entry before (at the log's start, a
// run of three). Right after a damaged stretch (only empty lines between)
// an entry begins where the stretch's last line ends, whatever lines it
// took; unless the stretch lies inside an entry's header. How many empty
// lines the headers begin with
// is told by the first run of the log, when it is read from its start; the
// entries of one log share their header. Given the lines from just after
// an entry's time line on, it finds what it finds given the whole log.
class Buscador {
public:
    // `encabezado`: the empty lines each header begins with; none: told by
    // the first run. `alInicio`: the lines begin at the log's start (or at
    // a piece's start).
    Buscador(std::optional<int> encabezado, bool alInicio)
        : aprender_(!encabezado), alInicio_(alInicio), extra_(encabezado.value_or(0))
    {}
    int encabezado() const { return extra_; }
    // Where the damaged stretch the lines end with begins; -1: none.
    qint64 danadoAlFinal() const { return danado_; }

    // Takes the next line; true when it completes an entry, then in `hallada`.
    bool tomar(const Linea& l)
    {
        const qsizetype i = lineas_++;
        inicios_[i % kRecordadas] = l.inicio;
        if (l.danada) {
            // A number line cut short by damage (its time line lost)
            // completes its entry.
            const bool completa = numero_ >= 0 && completar(l.inicio);
            if (danado_ < 0)
                danado_ = l.inicio;
            finDanado_ = l.fin;
            corrida_ = 0;
            numero_ = -1;
            return completa;
        }
        const bool vacia = l.texto.isEmpty();
        if (vacia) {
            if (corrida_++ == 0)
                inicioCorrida_ = i;
        } else {
            if (std::exchange(aprender_, false) && alInicio_ && inicioCorrida_ == 0 && corrida_ > kInicio)
                extra_ = int(qMin<qsizetype>(corrida_ - kInicio, kExtraMaximo));
            const qsizetype antes = kInicio + extra_;
            // A stretch inside a header just begun (after its run of empty
            // lines) stays in its entry.
            const bool enEncabezado =
                candidato_ && candidato_->danado < 0 && l.inicio - candidato_->inicio <= kEncabezadoMaximo;
            const bool trasDano = danado_ >= 0 && !enEncabezado;
            if (trasDano)
                candidato_ = Entrada{finDanado_, danado_, -1, -1, {}};
            else if (corrida_ >= kSeparacion + extra_ ||
                     (alInicio_ && corrida_ >= antes && inicioCorrida_ == 0))
                candidato_ = Entrada{inicios_[(i - antes) % kRecordadas], -1, -1, corrida_ - antes, ultima_};
            danado_ = -1;
            corrida_ = 0;
            // The last line that is not empty, in a buffer kept for it.
            ultima_.resize(l.texto.size());
            if (!l.texto.isEmpty())
                std::memcpy(ultima_.data(), l.texto.data(), size_t(l.texto.size()));
        }
        const bool completa = esLineaHora(l.texto) && completar(-1);
        numero_ = vacia ? -1 : numeroDe(l.texto);
        return completa;
    }
    Entrada hallada;

private:
    // The entry whose number line came last is complete: true when it has
    // a start (within a header's length of the damage at `en`, when given).
    bool completar(qint64 en)
    {
        if (!candidato_ || (en >= 0 && en - candidato_->inicio > kEncabezadoMaximo))
            return false;
        hallada = *std::exchange(candidato_, std::nullopt);
        hallada.numero = numero_;
        return true;
    }

    static constexpr int kExtraMaximo = 8;
    static constexpr int kRecordadas = 16; // more than kInicio + kExtraMaximo
    bool aprender_;
    bool alInicio_;
    int extra_;
    qsizetype lineas_ = 0;
    qsizetype corrida_ = 0; // empty lines in a row up to here
    qsizetype inicioCorrida_ = 0;
    qint64 inicios_[kRecordadas] = {}; // where the last lines begin
    qint64 danado_ = -1;               // the damaged stretch the lines since are in or after
    qint64 finDanado_ = 0;             // where its last line's text ends
    QByteArray ultima_;                // the last line that is not empty
    std::optional<Entrada> candidato_;
    qint64 numero_ = -1; // the number in the line before
};

// Where the pieces of bytes [desde, hasta) of the log begin: each entry's
// (and the damaged stretch's before it), and a damaged end's when `hasta`
// is the log's end. `desde` lies just after an entry's time line, or is
// the start of the log or of a piece (`alInicio`).
std::optional<QList<qint64>> piezasEn(int fd, qint64 desde, qint64 hasta, int encabezado, bool alInicio,
                                      bool alFinal)
{
    QList<qint64> piezas;
    Buscador buscador(encabezado, alInicio);
    if (!leerLineas(fd, desde, hasta, [&](const Linea& l) {
            if (buscador.tomar(l)) {
                if (buscador.hallada.danado >= 0)
                    piezas.append(buscador.hallada.danado);
                piezas.append(buscador.hallada.inicio);
            }
            return true;
        }))
        return std::nullopt;
    if (alFinal && buscador.danadoAlFinal() >= 0)
        piezas.append(buscador.danadoAlFinal());
    return piezas;
}

// What a piece of the head is when it is a damaged stretch.
constexpr qint64 kDanada = -2;

// The head of the log that was written newest first: its entries from the
// first on, each issued before the numbered one above it (an entry whose
// number cannot be read goes along when a numbered one follows).
struct Cabeza {
    int encabezado = 0;       // empty lines each header begins with
    qint64 primera = -1;      // where its first piece begins; -1: no entry
    qint64 fin = 0;           // where the piece after it begins, or the log's end
    qint64 numeradas = 0;     // its entries with a number
    QList<qint64> piezas;     // where its pieces begin (kept for a turn)
    QList<qsizetype> danadas; // which of them are damaged stretches
    QList<qint64> marcas;     // what each is: kDanada, or an entry's number (-1: none)
    bool finDanado = false;   // `fin` begins the damaged stretch that ends the log
    qint64 ultima = 0;        // where its last entry's piece begins
    // How the entry before its last ends.
    qsizetype colaPenultima = -1;
    QByteArray ultimaPenultima;
    qint64 danados = 0;   // damaged bytes passed
    bool completa = true; // read to its end (false: it stopped at a bound)

    bool recienteArriba() const { return numeradas >= 2; }
};

// How far the head is read: its first two numbered entries, within the
// log's first kVistazo bytes of text and kRestoMaximo of damage (is there
// anything to turn?); all of it (the view); all of it with its pieces,
// within kRestoMaximo of damage and kPiezasMaximas pieces (a turn).
enum class Alcance { Vistazo, Vista, Giro };

std::optional<Cabeza> leerCabeza(int fd, qint64 tamano, Alcance alcance)
{
    Cabeza c;
    c.fin = tamano;
    Buscador buscador(std::nullopt, true);
    QList<Entrada> sueltas; // entries without a number after the last numbered one
    qint64 ultimoNumero = -1;
    qint64 legibles = 0;
    bool cerrada = false; // the head ended before the log
    const auto agregar = [&](const Entrada& e) {
        if (alcance != Alcance::Giro)
            return;
        if (e.danado >= 0) {
            c.danadas.append(c.piezas.size());
            c.piezas.append(e.danado);
            c.marcas.append(kDanada);
        }
        c.piezas.append(e.inicio);
        c.marcas.append(e.numero);
    };
    if (!leerLineas(fd, 0, tamano, [&](const Linea& l) {
            if (l.danada)
                c.danados += l.fin - l.inicio;
            else
                legibles += l.siguiente - l.inicio;
            if (alcance != Alcance::Vista && c.danados > kRestoMaximo) {
                c.completa = false;
                return false;
            }
            if (alcance == Alcance::Vistazo && legibles > kVistazo)
                return false;
            if (!buscador.tomar(l))
                return true;
            const Entrada& e = buscador.hallada;
            if (c.primera < 0)
                c.primera = e.grupo();
            if (e.numero < 0) {
                sueltas.append(e);
                return true;
            }
            if (ultimoNumero >= 0 && !anterior(e.numero, ultimoNumero)) {
                c.fin = sueltas.isEmpty() ? e.grupo() : sueltas.first().grupo();
                cerrada = true;
                return false;
            }
            for (const Entrada& s : std::as_const(sueltas))
                agregar(s);
            sueltas.clear();
            agregar(e);
            ultimoNumero = e.numero;
            ++c.numeradas;
            c.ultima = e.inicio;
            c.colaPenultima = e.colaPrevia;
            c.ultimaPenultima = e.ultimaPrevia;
            if (c.piezas.size() > kPiezasMaximas) {
                c.completa = false;
                return false;
            }
            return alcance != Alcance::Vistazo || c.numeradas < 2;
        }))
        return std::nullopt;
    c.encabezado = buscador.encabezado();
    if (!cerrada && c.completa) {
        if (!sueltas.isEmpty())
            c.fin = sueltas.first().grupo();
        else if (buscador.danadoAlFinal() >= 0)
            c.fin = buscador.danadoAlFinal();
        c.finDanado = sueltas.isEmpty() && buscador.danadoAlFinal() >= 0;
    }
    return c;
}

// Bytes [desde, hasta) of the log, in blocks.
bool copiar(int fd, qint64 desde, qint64 hasta, const Archivos::EscribirPieza& escribir)
{
    QByteArray b;
    for (qint64 p = desde; p < hasta; p += b.size()) {
        b.resize(qMin(kBloque, hasta - p));
        if (!Archivos::LeerEnDescriptor(fd, b.data(), b.size(), p) || !escribir(b))
            return false;
    }
    return true;
}

// The line end that begins at `p` (CR LF, LF or CR; empty: none there).
std::optional<QByteArray> finalEn(int fd, qint64 p, qint64 tamano)
{
    char b[2] = {};
    const qint64 n = qMin<qint64>(2, tamano - p);
    if (n > 0 && !Archivos::LeerEnDescriptor(fd, b, n, p))
        return std::nullopt;
    if (n >= 1 && b[0] == '\n')
        return QByteArray("\n");
    if (n >= 1 && b[0] == '\r')
        return n == 2 && b[1] == '\n' ? QByteArray("\r\n") : QByteArray("\r");
    return QByteArray();
}

// Where the last entry of the head ends, given its piece's bytes: after the
// first line that ends the entry before it (its footer's last line) with at
// least as many empty lines after it as end that one; else after the empty
// lines that end the piece, all but those the earlier program added, one
// per invoice, when they are all there. What follows (those line ends, and
// whatever stood after the entry) stays where it is.
qsizetype finPropio(QByteArrayView bytes, const Cabeza& c)
{
    struct L {
        qsizetype inicio;
        bool vacia;
        QByteArrayView texto;
    };
    QList<L> lineas;
    partirLineas(bytes, 0, true, [&](const Linea& l) {
        lineas.append({qsizetype(l.inicio), l.texto.isEmpty(), l.texto});
    });
    const auto inicioDe = [&](qsizetype k) {
        return k < lineas.size() ? lineas[k].inicio : bytes.size();
    };
    if (c.colaPenultima >= 0 && !c.ultimaPenultima.isEmpty()) {
        for (qsizetype k = 0; k < lineas.size(); ++k) {
            if (lineas[k].texto != QByteArrayView(c.ultimaPenultima))
                continue;
            qsizetype vacias = 0;
            while (k + 1 + vacias < lineas.size() && lineas[k + 1 + vacias].vacia)
                ++vacias;
            if (vacias >= c.colaPenultima)
                return inicioDe(k + 1 + c.colaPenultima);
        }
    }
    qsizetype t = 0; // the empty lines that end the piece
    while (t < lineas.size() && lineas[lineas.size() - 1 - t].vacia)
        ++t;
    const qsizetype propias = t >= kFinEntrada + c.numeradas ? t - c.numeradas : t;
    return inicioDe(lineas.size() - t + propias);
}

// What the view says of a damaged stretch of `n` bytes.
QByteArray marcador(qint64 n)
{
    return "<<< " + QByteArray::number(n) + " bytes ilegibles >>>";
}

// The view being made: the pieces shown, newest first, and how much of
// `maximo` their text has taken.
struct Vista {
    explicit Vista(qint64 m) : maximo(m) {}
    qint64 maximo;
    qint64 usados = 0;
    QList<QByteArray> partes;
    bool llena = false;

    // Adds piece [desde, hasta) when its text fits: its lines as they
    // stand, a damaged one as a marker (so is all of the piece past
    // kEntradaMaxima), without the line end after the last. False when the
    // log could not be read.
    bool agregar(int fd, qint64 desde, qint64 hasta)
    {
        if (llena)
            return true;
        QByteArray t;
        qint64 legibles = 0, resto = 0;
        if (!leerLineas(fd, desde, hasta, [&](const Linea& l) {
                if (resto > 0 || t.size() > kEntradaMaxima) {
                    resto += l.siguiente - l.inicio;
                    return true;
                }
                if (l.danada) {
                    t += marcador(l.fin - l.inicio);
                } else {
                    t += l.texto;
                    legibles += l.siguiente - l.inicio;
                }
                t += l.final;
                return true;
            }))
            return false;
        if (resto > 0)
            t += marcador(resto);
        else if (t.endsWith('\n'))
            t.chop(t.endsWith("\r\n") ? 2 : 1);
        else if (t.endsWith('\r'))
            t.chop(1);
        if (usados + legibles > maximo) {
            llena = true;
            return true;
        }
        usados += legibles;
        partes.append(std::move(t));
        return true;
    }
};

// The pieces of bytes [tope, hasta) of the log, a stretch in this
// program's order, newest first into `vista`: read back from `hasta` to a
// point after which the entries are found as from the log's start (just
// after an entry's time line, two entries back at least), then forward
// from there. `tope` is the log's start or a piece's.
bool recientesPrimero(int fd, qint64 tope, qint64 hasta, qint64 tamano, int encabezado, Vista& vista)
{
    constexpr qint64 kTramo = 256 * 1024;
    LectorAtras atras(fd, tope, tamano);
    qint64 b = hasta; // the pieces from here on are in the view
    qint64 s = hasta; // the lines from here on have been read back
    while (b > tope && !vista.llena) {
        // Back past the time lines of two entries at least, and a stretch
        // of text; then from just after the last time line passed.
        int horas = 0;
        qint64 leidas = 0;
        while (s > tope) {
            const auto l = atras.anterior(s);
            if (!l)
                return !atras.fallo();
            if (esLineaHora(l->texto) && ++horas >= 2 && leidas >= kTramo) {
                s = l->siguiente;
                break;
            }
            leidas += l->danada ? 0 : l->siguiente - l->inicio;
            s = l->inicio;
        }
        const auto piezas = piezasEn(fd, s, b, encabezado, s == tope, b == tamano);
        if (!piezas)
            return false;
        // A piece that reaches further back than the lines read: on back.
        if (piezas->isEmpty() && s > tope)
            continue;
        for (qsizetype k = piezas->size() - 1; k >= 0 && !vista.llena; --k) {
            if (!vista.agregar(fd, (*piezas)[k], b))
                return false;
            b = (*piezas)[k];
        }
        // What stands before the first entry, at the log's start.
        if (s == tope && b > tope && !vista.llena) {
            if (!vista.agregar(fd, tope, b))
                return false;
            b = tope;
        }
    }
    return true;
}

// The turn of a head: the log as it is to be written.
struct Giro {
    int fd;
    const Cabeza& c;
    qint64 propio; // where the head's last entry's own lines end
    qint64 tamano;

    qint64 finDe(qsizetype k) const { return k + 1 < c.piezas.size() ? c.piezas[k + 1] : propio; }

    // Gives the turned log to `escribir`, piece by piece: whatever stands
    // before the head, the head's pieces from the last to the first (read
    // a block of them at a time; one longer than a block copied alone),
    // then what follows the head. False when a read failed or `escribir`
    // answered false.
    bool escribir(const Archivos::EscribirPieza& escribir) const
    {
        const QList<qint64>& p = c.piezas;
        if (!copiar(fd, 0, c.primera, escribir))
            return false;
        for (qsizetype k = p.size() - 1; k >= 0;) {
            qsizetype j = k;
            while (j > 0 && finDe(k) - p[j - 1] <= kBloque)
                --j;
            if (finDe(k) - p[j] > kBloque) {
                if (!copiar(fd, p[k], finDe(k), escribir))
                    return false;
                --k;
                continue;
            }
            const auto bloque = leerTramo(fd, p[j], finDe(k));
            if (!bloque)
                return false;
            for (qsizetype i = k; i >= j; --i)
                if (!escribir(QByteArrayView(*bloque).sliced(p[i] - p[j], finDe(i) - p[i])))
                    return false;
            k = j - 1;
        }
        return copiar(fd, propio, tamano, escribir);
    }

    // Whether the turned log, read as the view reads it, holds the head's
    // pieces where they go, in the opposite order, and what follows the
    // head begins where it began. Nothing when the log could not be read.
    std::optional<bool> fiel() const
    {
        QList<std::pair<qint64, qint64>> esperadas; // where each piece begins, and what it is
        for (qsizetype k = c.piezas.size() - 1, x = c.primera; k >= 0; x += finDe(k) - c.piezas[k], --k)
            esperadas.append({x, c.marcas[k]});
        QList<std::pair<qint64, qint64>> halladas;
        qint64 despues = -1; // where the first piece after the head begins
        Buscador buscador(std::nullopt, true);
        const auto linea = [&](const Linea& l) {
            if (!buscador.tomar(l))
                return true;
            const Entrada& e = buscador.hallada;
            if (e.grupo() >= propio) {
                despues = e.grupo();
                return false;
            }
            if (e.danado >= 0)
                halladas.append({e.danado, kDanada});
            halladas.append({e.inicio, e.numero});
            return true;
        };
        Partidor<decltype(linea)> partidor(0, linea);
        const bool leido = escribir([&](QByteArrayView pieza) {
            partidor.dar(pieza);
            return partidor.sigue();
        });
        if (!leido && partidor.sigue())
            return std::nullopt;
        partidor.terminar();
        if (halladas != esperadas)
            return false;
        if (c.fin >= tamano)
            return despues < 0;
        if (c.finDanado)
            return despues < 0 && buscador.danadoAlFinal() == c.fin;
        return despues == c.fin;
    }
};

} // namespace

bool CrearHFC(const QString& ruta)
{
    const Cerrojo cerrojo = Cerrojo::DeArchivo(ruta);
    if (!cerrojo || !Archivos::NoExiste(ruta))
        return false;
    QFile f;
    return Archivos::Abrir(f, ruta, QIODevice::ReadWrite, true);
}

std::optional<QString> LeerHFC(const QString& ruta, qint64 maximo)
{
    const Abierto f(ruta);
    if (!f)
        return std::nullopt;
    const qint64 tamano = f.tamano();
    auto c = leerCabeza(f.fd(), tamano, Alcance::Vistazo);
    if (c && c->recienteArriba())
        c = leerCabeza(f.fd(), tamano, Alcance::Vista);
    if (!c)
        return std::nullopt;
    Vista vista(maximo);
    if (!c->recienteArriba()) {
        // In this program's order: the newest at the end.
        if (!recientesPrimero(f.fd(), 0, tamano, tamano, c->encabezado, vista))
            return std::nullopt;
    } else {
        // A head still newest first: what follows it newest first, then
        // the head from its start, then what stands before it.
        if (!recientesPrimero(f.fd(), c->fin, tamano, tamano, c->encabezado, vista))
            return std::nullopt;
        qint64 desde = c->primera;
        bool bien = true;
        Buscador buscador(c->encabezado, true);
        const auto dar = [&](qint64 hasta) {
            if (hasta > desde && !vista.llena)
                bien = bien && vista.agregar(f.fd(), desde, hasta);
            desde = hasta;
        };
        if (!leerLineas(f.fd(), c->primera, c->fin, [&](const Linea& l) {
                if (buscador.tomar(l)) {
                    if (buscador.hallada.danado >= 0)
                        dar(buscador.hallada.danado);
                    dar(buscador.hallada.inicio);
                }
                return bien && !vista.llena;
            }))
            return std::nullopt;
        dar(c->fin);
        if (c->primera > 0)
            bien = bien && vista.agregar(f.fd(), 0, c->primera);
        if (!bien)
            return std::nullopt;
    }
    if (vista.partes.isEmpty())
        return QString();
    // The line end (or the damage) that closes the log closes what is shown.
    char ultimo = 0;
    const auto linea = LectorAtras(f.fd(), 0, tamano).anterior(tamano);
    const bool cerrado = tamano > 0 && Archivos::LeerEnDescriptor(f.fd(), &ultimo, 1, tamano - 1) &&
                         (ultimo == '\n' || ultimo == '\r' || (linea && linea->danada));
    QByteArray t = vista.partes.join(QByteArrayLiteral("\r\n"));
    if (cerrado)
        t += "\r\n";
    return Cp1252::decodificar(t);
}

OrdenHFC OrdenarHFC(const QString& ruta)
{
    // A look without the lock: a log that begins oldest first is left alone.
    {
        const Abierto f(ruta);
        if (!f)
            return OrdenHFC::EnOrden;
        const auto c = leerCabeza(f.fd(), f.tamano(), Alcance::Vistazo);
        if (c && !c->recienteArriba())
            return c->completa ? OrdenHFC::EnOrden : OrdenHFC::Dejado;
    }
    const Cerrojo cerrojo = Cerrojo::DeArchivo(ruta);
    if (!cerrojo)
        return OrdenHFC::Ocupado;
    // Read again under the lock: another copy may have turned it meanwhile.
    const Abierto f(ruta);
    if (!f)
        return OrdenHFC::Fallido;
    const qint64 tamano = f.tamano();
    const auto c = leerCabeza(f.fd(), tamano, Alcance::Giro);
    if (!c)
        return OrdenHFC::Fallido;
    if (!c->completa)
        return OrdenHFC::Dejado;
    if (!c->recienteArriba())
        return OrdenHFC::EnOrden;
    if (tamano - c->fin + c->danados > kRestoMaximo)
        return OrdenHFC::Dejado;
    // The last entry's own lines; what follows them stays.
    qint64 propio = c->fin;
    if (c->fin - c->ultima <= kEntradaMaxima) {
        const auto ultima = leerTramo(f.fd(), c->ultima, c->fin);
        if (!ultima)
            return OrdenHFC::Fallido;
        propio = c->ultima + finPropio(*ultima, *c);
    }
    const QList<qint64>& p = c->piezas;
    const auto finDe = [&](qsizetype k) {
        return k + 1 < p.size() ? p[k + 1] : propio;
    };
    // A damaged stretch leaves its line end to the entry after it and ends
    // its line with the first line end of what comes after it turned (the
    // piece before it, or what follows the head): both must be alike, or
    // the lines would not stay as they are.
    for (const qsizetype k : c->danadas) {
        const auto suyo = finalEn(f.fd(), finDe(k), tamano);
        const auto nuevo = finalEn(f.fd(), k > 0 ? p[k - 1] : propio, tamano);
        if (!suyo || !nuevo)
            return OrdenHFC::Fallido;
        if (suyo->isEmpty() || *suyo != *nuevo)
            return OrdenHFC::Dejado;
    }
    // The turned log gives the same pieces, read as the view reads it, in
    // the opposite order, and what follows the head where it stood: else
    // (damage that took what told an entry from the next) it is left.
    const Giro giro{f.fd(), *c, propio, tamano};
    const auto fiel = giro.fiel();
    if (!fiel)
        return OrdenHFC::Fallido;
    if (!*fiel)
        return OrdenHFC::Dejado;
    ArchivoRegistros::atributosNormales(ruta);
    const bool hecho = Archivos::Reemplazar(
        ruta, [&](const Archivos::EscribirPieza& escribir) { return giro.escribir(escribir); });
    return hecho ? OrdenHFC::Ordenado : OrdenHFC::Fallido;
}

} // namespace Factura
