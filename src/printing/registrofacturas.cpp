#include "registrofacturas.h"

#include "archivoregistros.h"
#include "archivos.h"
#include "cerrojo.h"
#include "cp1252.h"
#include "diario.h"
#include "formatos_impresion.h"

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
#include <variant>

namespace Factura {

namespace {

// Empty lines an entry begins with, ends with, and so stands apart from
// the one before by (a header or footer may add some of its own).
constexpr int kInicio = 3;
constexpr int kFinEntrada = 6;
constexpr int kSeparacion = kFinEntrada + kInicio;
// A header begins with at most this many empty lines of its own, as far as
// the log's first entry tells.
constexpr int kExtraMaximo = 8;
// The log is read in blocks of this size, and turned in pieces of about it.
constexpr qint64 kBloque = 1 << 20;
// No line of an entry is longer (a header or footer holds at most 5000
// characters).
constexpr qsizetype kLineaMaxima = 64 * 1024;
// No entry's lines from its number line to its footer take more: what
// goes on further without the empty lines that end it is not the entry's.
// Nor does the view show more of one piece.
constexpr qint64 kEntradaMaxima = 512 * 1024;
// No header's text is longer: text further before a number line is not
// its header's.
constexpr qint64 kEncabezadoMaximo = 16 * 1024;
// Text set apart from an entry's end by empty lines, with no damage and no
// more than a footer holds, is the rest of its footer.
constexpr qint64 kPieMaximo = 5000;
// Two invoices one after the other on disk whose numbers differ by at most
// this (counted round from 999999 to 1) were written in that order or the
// opposite one; a greater jump (a number typed in the format window) tells
// nothing.
constexpr qint64 kPaso = 10;
// The pieces a turn keeps (32 bytes each).
constexpr qsizetype kPiezasMaximas = qsizetype(1) << 22;
// What a view says of a log whose order its numbers contradict.
const QString kIncierto =
    QStringLiteral("<<< El orden de emisión de estas facturas no se pudo establecer: se muestran como "
                   "están en el registro >>>");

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

// The first byte at or after `p` (which holds data) that lies in a hole;
// `hasta` when none does before it or the file system cannot tell.
qint64 siguienteHueco(int fd, qint64 p, qint64 hasta)
{
    const off_t h = ::lseek(fd, off_t(p), SEEK_HOLE);
    return h <= p ? hasta : std::min<qint64>(h, hasta);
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
    qint64 hueco = 0; // of a damaged line: the bytes of holes in it
};

// A line no entry holds: longer than any, or with a control character
// that no text typed or composed for an invoice has (a zero byte, a hole,
// random bytes); a tab is text. CR and LF end lines, and a CR that a LF
// may follow is not yet a line's end.
bool esDanada(QByteArrayView t)
{
    if (t.size() > kLineaMaxima)
        return true;
    const auto control = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 && u != '\t' && u != '\r' && u != '\n';
    };
    // Eight bytes at a time: a word with no byte below 0x20 holds none.
    constexpr quint64 kUnos = 0x0101010101010101ULL, kAltos = 0x8080808080808080ULL;
    const char* d = t.data();
    qsizetype i = 0;
    for (; i + 8 <= t.size(); i += 8) {
        quint64 x;
        std::memcpy(&x, d + i, 8);
        if (((x - kUnos * 0x20) & ~x & kAltos) != 0 && std::any_of(d + i, d + i + 8, control))
            return true;
    }
    return std::any_of(d + i, d + t.size(), control);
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
        huecos_ += n;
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
            l.hueco = std::exchange(huecos_, 0);
        } else {
            l = marcada(l);
        }
        sigue_ = linea_(l);
    }

    QByteArray b_;       // the unfinished line, then the block after it
    qint64 base_;        // where `b_` begins
    qint64 danada_ = -1; // the unfinished line is damaged and began here (`b_` holds at most its CR)
    qint64 huecos_ = 0;  // the bytes of holes in it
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
        bloque.resize(qMin(kBloque, siguienteHueco(fd, leido, hasta) - leido));
        if (!Archivos::LeerEnDescriptor(fd, bloque.data(), bloque.size(), leido))
            return false;
        partidor.dar(bloque);
        leido += bloque.size();
    }
    partidor.terminar();
    return true;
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

// The invoice number of a number line as invoices print it: the prefix,
// two blanks, the number, blanks up to the 26th column after the prefix's
// two blanks, "P" and the gate's code; -1 when the line is none.
qint32 numeroDe(QByteArrayView l)
{
    if (l.size() < 4 || l.size() > 64)
        return -1;
    qsizetype p = l.lastIndexOf('P');
    if (p < 3 || l.size() - p - 1 > 3)
        return -1;
    qsizetype fin = p;
    while (fin > 0 && l[fin - 1] == ' ')
        --fin;
    qsizetype inicio = fin;
    while (inicio > 0 && fin - inicio < 9 && l[inicio - 1] >= '0' && l[inicio - 1] <= '9')
        --inicio;
    const qsizetype cifras = fin - inicio;
    if (cifras == 0 || inicio < 2 || l[inicio - 1] != ' ' || l[inicio - 2] != ' ')
        return -1;
    const qsizetype prefijo = inicio - 2;
    if (p - fin != qMax<qsizetype>(0, 26 - prefijo - cifras))
        return -1;
    qint32 v = 0;
    for (qsizetype i = inicio; i < fin; ++i)
        v = v * 10 + (l[i] - '0');
    return v;
}

// How far invoice `numero` stands from `previo` in issue order, counted
// round from 999999 to 1 the nearer way (positive: issued after it).
qint64 paso(qint64 previo, qint64 numero)
{
    constexpr qint64 kVuelta = FormatosImpresion::kNumeroMaximo;
    const qint64 d = ((numero - previo) % kVuelta + kVuelta) % kVuelta;
    return d > kVuelta / 2 ? d - kVuelta : d;
}

// The last items of a sequence, in order, the first ones let go of as
// it goes (a queue kept in one array, moved back now and then).
template <class T> class Ultimas {
public:
    qsizetype size() const { return v_.size() - primera_; }
    bool empty() const { return size() == 0; }
    T& operator[](qsizetype i) { return v_[primera_ + i]; }
    const T& operator[](qsizetype i) const { return v_[primera_ + i]; }
    T& front() { return v_[primera_]; }
    T& back() { return v_.back(); }
    void agregar(const T& x) { v_.append(x); }
    void quitarPrimera()
    {
        if (++primera_ >= 4096 && primera_ * 2 >= v_.size()) {
            v_.remove(0, primera_);
            primera_ = 0;
        }
    }

private:
    QList<T> v_;
    qsizetype primera_ = 0;
};

// What a piece of the log is, when it is no invoice (an invoice: its number).
constexpr qint32 kDanada = -2; // a stretch that does not read as invoices
constexpr qint32 kSuelta = -3; // line ends an earlier program left after its last invoice
constexpr qint32 kVacia = -4;  // empty lines before damage at the log's start, or a log with nothing else

// The log is read as pieces, each up to where the next begins: invoices
// (each with the empty lines it begins and ends with), damaged stretches,
// and empty lines that belong to neither. An invoice's core runs from its
// first line that is not empty to the end of its last one; so does a
// damaged stretch's (without the last line's end).
struct Pieza {
    qint64 inicio = 0;
    qint64 nucleoIni = 0;
    qint64 nucleoFin = 0;
    qint32 numero = kVacia;
    qint32 cola = 0; // the empty lines after an invoice's core

    bool factura() const { return numero >= 0; }
};

// Finds the pieces in the lines given to it in order.
//
// An invoice is found by its own lines: its number line followed by its
// time line (or by damage that took it). Its header is the text before the
// number line, up to a run of three empty lines or more, damage, the
// invoice before, or a header's length (where text too long for a header
// runs up to it, at the furthest two empty lines within that length: the
// text took the first of the three line ends the invoice begins with). It
// ends with its first run of six empty lines after its number line, or
// within an entry's length. Between two invoices only empty lines stand
// (the six that end the one and the three that begin the other, and what a
// footer and a header add): the later one takes three of them and as many
// as the log's first header begins with, as far as there are more than
// nine. Text with no damage, no longer than a footer, set apart from a
// header by three empty lines or more, is still that header's at the log's
// start or after nine empty lines that end the invoice before, else the
// rest of that invoice's footer. Whatever else stands between two invoices
// does not read as an invoice and is a damaged stretch, whatever its
// bytes: it takes the empty lines after the invoice before it; the invoice
// after it begins where its last line ends.
class Lector {
public:
    // Reading stops (`sigue` false) past `maxDanos` damaged bytes or
    // `maxPiezas` pieces (-1: never).
    explicit Lector(qint64 maxDanos = -1, qsizetype maxPiezas = -1)
        : maxDanos_(maxDanos), maxPiezas_(maxPiezas)
    {}
    bool sigue() const { return sigue_; }

    void tomar(const Linea& l)
    {
        if (!sigue_)
            return;
        const char clase = l.danada ? 'd' : l.texto.isEmpty() ? 'v' : 't';
        if (l.danada) {
            danos += l.fin - l.inicio;
            sigue_ = maxDanos_ < 0 || danos <= maxDanos_;
        }
        const bool ancla = numeroPrevio_ >= 0 && (clase == 'd' || esLineaHora(l.texto));
        if (ancla)
            anclar();
        if (estado_ == Estado::Cola && clase != 'v' &&
            l.siguiente - colaDesde_ - colaHuecos_ - l.hueco > kEntradaMaxima)
            terminarCola();
        colaHuecos_ += l.hueco;
        agregar(l, clase);
        if (estado_ == Estado::Cola) {
            if (clase == 'v' && vacias_ == kFinEntrada)
                terminarCola();
        } else if (clase == 'v') {
            if (primerNoVacia_ < 0)
                ++vaciasIniciales_;
        } else {
            if (primerNoVacia_ < 0)
                primerNoVacia_ = l.inicio;
            limpio_ = limpio_ && clase == 't';
        }
        if (ancla && estado_ == Estado::Cola)
            barrera_ = l.siguiente;
        numeroPrevio_ = clase == 't' ? numeroDe(l.texto) : -1;
        cerrado = clase == 'd' || !l.final.isEmpty();
        leido = l.siguiente;
        if (maxPiezas_ >= 0 && piezas.size() > maxPiezas_)
            sigue_ = false;
    }

    // The log ended at `tamano`.
    void terminar(qint64 tamano)
    {
        Pieza* a = abierta_ >= 0 ? &piezas[abierta_] : nullptr;
        if (estado_ == Estado::Cola) {
            a->nucleoFin = ultimoSig_;
            a->cola = qint32(vacias_);
        } else if (primerNoVacia_ < 0) {
            if (a)
                a->cola = qint32(vaciasIniciales_);
            else if (tamano > 0)
                piezas.append(Pieza{0, 0, 0, kVacia, 0});
        } else if (a && limpio_ && ultimoFin_ - primerNoVacia_ <= kPieMaximo) {
            a->nucleoFin = ultimoSig_;
            a->cola = qint32(vacias_);
        } else {
            danada(a, primerNoVacia_, ultimoFin_);
        }
        abierta_ = -1;
    }

    QList<Pieza> piezas;
    qint64 danos = 0;     // damaged bytes, holes included
    bool cerrado = false; // the last line has its end, or is damaged
    qint64 leido = 0;     // where the line after the last one taken begins

    // The pieces that no later line changes: all but the invoice still open.
    qsizetype finales() const { return abierta_ < 0 ? piezas.size() : abierta_; }
    // Forgets the first `n` of them.
    void olvidar(qsizetype n)
    {
        piezas.remove(0, n);
        if (abierta_ >= 0)
            abierta_ -= n;
    }

private:
    enum class Estado {
        Libre, // no invoice yet
        Cola,  // in an invoice's lines after its number line
        Hueco  // after an invoice's end
    };
    // A line kept for the search of a header back from its number line.
    struct Previa {
        qint64 inicio, fin, siguiente;
        char clase;
    };

    // Keeps the line, and what the search and the pieces need of it.
    void agregar(const Linea& l, char clase)
    {
        // Damaged lines one after the other are kept as one: a header's
        // search stops at the last.
        if (clase == 'd' && !lineas_.empty() && lineas_.back().clase == 'd') {
            lineas_.back().fin = l.fin;
            lineas_.back().siguiente = l.siguiente;
        } else {
            lineas_.agregar({l.inicio, l.fin, l.siguiente, clase});
        }
        while (lineas_.size() > 128 && lineas_[1].inicio + kEncabezadoMaximo + 1024 < l.inicio)
            lineas_.quitarPrimera();
        if (clase == 'v') {
            if (vacias_ == 0) {
                corridaIni_ = l.inicio;
                corridaAntesFin_ = ultimoFin_;
                corridaAntesSig_ = ultimoSig_;
            }
            if (++vacias_ == kInicio)
                larga_ = {corridaIni_, corridaAntesFin_, corridaAntesSig_, 0};
            return;
        }
        if (vacias_ >= kInicio)
            larga_.largo = vacias_;
        if (vacias_ >= kSeparacion)
            separacion_ = {corridaAntesSig_, vacias_, l.inicio};
        if (clase == 'd') {
            if (!enDano_)
                dano_ = {l.inicio, ultimoTextoSig_, vacias_};
            enDano_ = true;
        } else {
            enDano_ = false;
            ultimoTextoSig_ = l.siguiente;
        }
        vacias_ = 0;
        ultimoFin_ = l.fin;
        ultimoSig_ = l.siguiente;
    }

    // The open invoice's lines end where its last line that is not empty
    // ends; what follows is a gap, up to the next invoice.
    void terminarCola()
    {
        piezas[abierta_].nucleoFin = ultimoSig_;
        estado_ = Estado::Hueco;
        barrera_ = ultimoSig_;
        vaciasIniciales_ = vacias_;
        primerNoVacia_ = -1;
        limpio_ = true;
    }

    // The empty lines an invoice takes of the `r` before it.
    qsizetype cabeza(qsizetype r) const
    {
        return r <= kInicio ? r : kInicio + std::clamp<qsizetype>(r - kSeparacion, 0, encabezado_);
    }

    // The `r` empty lines that end at line `k` (kept) lie between invoice
    // `a` and the one that begins with the last of them it takes: where it
    // begins.
    qint64 separar(Pieza& a, qsizetype r, qsizetype k)
    {
        const qsizetype suyas = cabeza(r);
        a.cola = qint32(r - suyas);
        return lineas_[std::max<qsizetype>(0, k - suyas)].inicio;
    }

    // A damaged stretch whose core is [desde, hasta), after the invoice `a`
    // (when there is one) and what empty lines follow it.
    void danada(Pieza* a, qint64 desde, qint64 hasta)
    {
        if (a)
            a->cola = qint32(vaciasIniciales_);
        else if (desde > barrera_)
            piezas.append(Pieza{barrera_, barrera_, barrera_, kVacia, 0});
        piezas.append(Pieza{desde, desde, hasta, kDanada, 0});
    }

    // The line before the last one kept is the number line of an invoice:
    // where its header begins, and so what stands between it and what went
    // before.
    void anclar()
    {
        const qsizetype n = lineas_.size() - 1;
        const Previa numero = lineas_[n];
        // Back from the number line over the header's text and its empty
        // lines, up to what ends it.
        enum class Tope { Barrera, Dano, Corrida, Corte, Limite } tope = Tope::Barrera;
        qsizetype nucleo = n; // its first text line (the number line when none)
        qsizetype corrida = 0;
        // The furthest two empty lines back within a header's length: where
        // text too long for a header (that took the first line end of this
        // invoice's three) gives way to it.
        qsizetype corte = -1, corridaCorte = 0, nucleoCorte = n;
        qsizetype k = n - 1;
        for (; k >= 0; --k) {
            const Previa& p = lineas_[k];
            if (p.inicio < barrera_)
                break;
            if (p.clase == 'v') {
                ++corrida;
                continue;
            }
            if (p.clase == 'd') {
                tope = Tope::Dano;
                break;
            }
            if (corrida >= kInicio) {
                tope = Tope::Corrida;
                break;
            }
            if (numero.inicio - p.inicio > kEncabezadoMaximo) {
                tope = Tope::Limite;
                break;
            }
            if (corrida == kInicio - 1) {
                corte = k;
                corridaCorte = corrida;
                nucleoCorte = nucleo;
            }
            corrida = 0;
            nucleo = k;
        }
        // A long run of empty lines reaching past the lines kept.
        if (k < 0 && lineas_.front().inicio > barrera_ && corrida >= kInicio)
            tope = Tope::Corrida;
        if (tope == Tope::Limite && corte >= 0) {
            tope = Tope::Corte;
            k = corte;
            corrida = corridaCorte;
            nucleo = nucleoCorte;
        }
        Pieza b{0, lineas_[nucleo].inicio, 0, numeroPrevio_, 0};
        if (estado_ == Estado::Cola) {
            // No six empty lines since the invoice before: its lines end
            // where this header begins, or at damage right before it.
            Pieza& a = piezas[abierta_];
            switch (tope) {
            case Tope::Dano:
                a.nucleoFin = dano_.antesSig;
                a.cola = qint32(dano_.vacias);
                piezas.append(Pieza{dano_.inicio, dano_.inicio, lineas_[k].fin, kDanada, 0});
                b.inicio = lineas_[k].fin;
                break;
            case Tope::Limite:
                a.cola = 0;
                a.nucleoFin = b.inicio = lineas_[k].siguiente;
                break;
            case Tope::Corrida:
                a.nucleoFin = larga_.antesSig;
                b.inicio = separar(a, larga_.largo, nucleo);
                break;
            case Tope::Corte:
                a.nucleoFin = lineas_[k].siguiente;
                b.inicio = separar(a, corrida, nucleo);
                break;
            case Tope::Barrera:
                a.nucleoFin = barrera_;
                b.inicio = separar(a, corrida, nucleo);
                break;
            }
        } else {
            Pieza* a = estado_ == Estado::Hueco ? &piezas[abierta_] : nullptr;
            // What stands before the header (and after the invoice before,
            // or the log's start) that is not empty: where its last line
            // ends, and where this invoice then begins.
            qint64 fin = -1, siguiente = -1;
            if (tope == Tope::Dano || tope == Tope::Corte) {
                fin = siguiente = lineas_[k].fin;
            } else if (tope == Tope::Limite) {
                fin = lineas_[k].fin;
                siguiente = lineas_[k].siguiente;
            } else if (tope == Tope::Corrida && primerNoVacia_ >= 0 && primerNoVacia_ < larga_.inicio) {
                fin = siguiente = larga_.antesFin;
            }
            // Text with no damage, no longer than a footer or header, set
            // apart from this header by three empty lines or more: the
            // start of this header at the log's start or after the nine
            // empty lines that end the invoice before and begin this one;
            // the rest of the footer of the invoice before up to nine
            // empty lines in it, and the start of this header after them;
            // else all the rest of that footer.
            const bool corta =
                tope == Tope::Corrida && fin >= 0 && limpio_ && fin - primerNoVacia_ <= kPieMaximo;
            qint64 encabezado = -1;             // where the header's text begins in it
            qsizetype antes = vaciasIniciales_; // the empty lines before that
            if (corta && larga_.largo < kSeparacion) {
                if (!a || vaciasIniciales_ >= kSeparacion) {
                    encabezado = primerNoVacia_;
                } else if (separacion_.despues > primerNoVacia_ && separacion_.despues < larga_.inicio) {
                    encabezado = separacion_.despues;
                    antes = separacion_.largo;
                }
            }
            qsizetype primera = -1; // the kept line where it begins
            for (qsizetype j = nucleo; encabezado >= 0 && j >= 0 && lineas_[j].inicio >= encabezado; --j)
                if (lineas_[j].inicio == encabezado)
                    primera = j;
            if (primera >= 0) {
                if (encabezado != primerNoVacia_)
                    a->nucleoFin = separacion_.antesSig;
                fin = -1;
                nucleo = primera;
                b.nucleoIni = encabezado;
            }
            if (fin < 0) {
                // Only empty lines before the header.
                if (a) {
                    b.inicio = separar(*a, antes, nucleo);
                } else {
                    b.inicio = barrera_;
                    if (barrera_ == 0)
                        encabezado_ = int(std::clamp<qsizetype>(antes - kInicio, 0, kExtraMaximo));
                }
            } else if (a && corta) {
                a->nucleoFin = larga_.antesSig;
                b.inicio = separar(*a, larga_.largo, nucleo);
            } else {
                danada(a, primerNoVacia_, fin);
                b.inicio = siguiente;
            }
        }
        piezas.append(b);
        abierta_ = piezas.size() - 1;
        estado_ = Estado::Cola;
        colaDesde_ = numero.inicio;
        colaHuecos_ = 0;
        enDano_ = false;
        ultimoTextoSig_ = ultimoSig_ = numero.siguiente;
    }

    qint64 maxDanos_;
    qsizetype maxPiezas_;
    bool sigue_ = true;
    Estado estado_ = Estado::Libre;
    Ultimas<Previa> lineas_;   // the last lines, back past a header's length
    int encabezado_ = 0;       // empty lines the log's first header begins with
    qsizetype abierta_ = -1;   // the invoice whose lines are still being read
    qint32 numeroPrevio_ = -1; // the number of the line before, when it is a number line
    qint64 barrera_ = 0;       // where the lines begin that may be a header's
    qint64 colaDesde_ = 0;     // where the open invoice's number line begins
    qint64 colaHuecos_ = 0;    // the bytes of holes since (no entry's length)
    // The last line that is not empty: where its text ends, where the next
    // line begins; where the next line after its last text line begins.
    qint64 ultimoFin_ = 0, ultimoSig_ = 0, ultimoTextoSig_ = 0;
    // Empty lines in a row up to here, and where they begin; what ends
    // before them.
    qsizetype vacias_ = 0;
    qint64 corridaIni_ = 0, corridaAntesFin_ = 0, corridaAntesSig_ = 0;
    // The last run of three empty lines or more: where it begins, what ends
    // before it, and how many it holds.
    struct {
        qint64 inicio = 0, antesFin = 0, antesSig = 0;
        qsizetype largo = 0;
    } larga_;
    // The last run of nine empty lines or more: where the line after the
    // last one that is not empty before it begins, how many it holds, and
    // where the line after it begins.
    struct {
        qint64 antesSig = 0;
        qsizetype largo = 0;
        qint64 despues = -1;
    } separacion_;
    // The last damaged stretch (damaged lines with only empty lines
    // between): where it begins, where the line after the last text line
    // before it begins, and the empty lines between.
    bool enDano_ = false;
    struct {
        qint64 inicio = 0, antesSig = 0;
        qsizetype vacias = 0;
    } dano_;
    // In a gap: empty lines before its first line that is not empty, where
    // that begins, and whether all of them are text.
    qsizetype vaciasIniciales_ = 0;
    qint64 primerNoVacia_ = -1;
    bool limpio_ = true;
};

// The log read whole into its pieces.
struct Lectura {
    QList<Pieza> piezas;
    qint64 tamano = 0;
    qint64 danos = 0;
    bool cerrado = false;
    bool completa = true; // not stopped at a bound

    qint64 finDe(qsizetype i) const { return i + 1 < piezas.size() ? piezas[i + 1].inicio : tamano; }
};

std::optional<Lectura> leer(int fd, qint64 tamano, qint64 maxDanos = -1, qsizetype maxPiezas = -1)
{
    Lector lector(maxDanos, maxPiezas);
    if (!leerLineas(fd, 0, tamano, [&](const Linea& l) {
            lector.tomar(l);
            return lector.sigue();
        }))
        return std::nullopt;
    // Stopped at a bound before the log's end: its pieces are not all there.
    if (lector.leido < tamano && !lector.sigue())
        return Lectura{{}, tamano, lector.danos, false, false};
    lector.terminar(tamano);
    return Lectura{std::move(lector.piezas), tamano, lector.danos, lector.cerrado, true};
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

// The log's order, told by its invoices' numbers. Invoices one after the
// other on disk whose numbers go up form a stretch written as this program
// writes (each at the end); going down, one an earlier program wrote (each
// at the head). The newest first are: what stands after the last invoice,
// then the stretches going up from the last on disk to the first, each
// from its end, then those going down from the first to the last, each as
// it stands. Damage before an invoice goes with that invoice's stretch; the
// line ends an earlier program left after its stretch's last invoice stay
// after that stretch.
struct Orden {
    QList<qsizetype> vista; // the pieces newest first
    QList<qsizetype> giro;  // the pieces oldest first, as a turn writes them
    bool bajadas = false;   // some stretch was written newest first
    bool incierto = false;  // its numbers say a stretch shown first was issued before one shown after it
};

struct Tramo {
    qsizetype desde = 0, hasta = 0; // its pieces
    int sentido = 0;                // 1 up, -1 down, 0 one invoice
    qint32 ultimo = 0, menor = 0, mayor = 0;
};

QList<Tramo> tramosDe(const QList<Pieza>& piezas, qsizetype* libre)
{
    // Which way the numbers go from one invoice to the next on disk: 1 up,
    // -1 down, 0 neither (a jump, or a reset).
    const auto sentido = [](qint64 d) {
        return d >= 1 && d <= kPaso ? 1 : d <= -1 && d >= -kPaso ? -1 : 0;
    };
    QList<qsizetype> facturas;
    for (qsizetype i = 0; i < piezas.size(); ++i)
        if (piezas[i].factura())
            facturas.append(i);
    QList<Tramo> tramos;
    *libre = 0;
    for (qsizetype f = 0; f < facturas.size(); ++f) {
        const qsizetype i = facturas[f];
        const qint32 n = piezas[i].numero;
        // Line ends an earlier program left stay with the stretch before.
        for (qsizetype j = *libre; j < i; ++j)
            if (piezas[j].numero == kSuelta && !tramos.isEmpty() && tramos.back().hasta == j)
                tramos.back().hasta = *libre = j + 1;
        if (!tramos.isEmpty()) {
            Tramo& t = tramos.back();
            const qint64 d = paso(t.ultimo, n);
            const int s = sentido(d);
            // A step the next one turns back from by less begins the next
            // stretch (a reset at the turn of a log turned in part).
            const qint64 siguiente = f + 1 < facturas.size() ? paso(n, piezas[facturas[f + 1]].numero) : 0;
            const bool vuelta = sentido(siguiente) == -s && qAbs(siguiente) < qAbs(d);
            if (s != 0 && (t.sentido == 0 || t.sentido == s) && !vuelta) {
                t.sentido = s;
                t.hasta = i + 1;
                t.ultimo = n;
                t.menor = qMin(t.menor, n);
                t.mayor = qMax(t.mayor, n);
                *libre = i + 1;
                continue;
            }
        }
        tramos.append(Tramo{*libre, i + 1, 0, n, n, n});
        *libre = i + 1;
    }
    for (qsizetype j = *libre; j < piezas.size(); ++j)
        if (piezas[j].numero == kSuelta && !tramos.isEmpty() && tramos.back().hasta == j)
            tramos.back().hasta = *libre = j + 1;
    return tramos;
}

// Orders the pieces of `l`, first setting apart, in each stretch written
// newest first, the line ends after its last invoice beyond those the
// invoice before it ends with (the earlier program added one per invoice).
std::optional<Orden> ordenar(int fd, Lectura& l)
{
    qsizetype libre = 0;
    QList<Tramo> tramos = tramosDe(l.piezas, &libre);
    for (qsizetype t = tramos.size() - 1; t >= 0; --t) {
        if (tramos[t].sentido >= 0)
            continue;
        qsizetype x = tramos[t].hasta - 1;
        if (x < 1 || !l.piezas[x - 1].factura())
            continue;
        Pieza& ultima = l.piezas[x];
        const qint32 propias = l.piezas[x - 1].cola;
        if (ultima.cola <= propias)
            continue;
        // Where its own empty lines end.
        const qint64 hasta = qMin(l.finDe(x), ultima.nucleoFin + 2 * qint64(propias) + 2);
        QByteArray b(hasta - ultima.nucleoFin, Qt::Uninitialized);
        if (!Archivos::LeerEnDescriptor(fd, b.data(), b.size(), ultima.nucleoFin))
            return std::nullopt;
        qsizetype p = 0;
        for (qint32 v = 0; v < propias && p < b.size(); ++v)
            p += b[p] == '\r' && p + 1 < b.size() && b[p + 1] == '\n' ? 2 : 1;
        const qint64 en = ultima.nucleoFin + p;
        const Pieza suelta{en, en, en, kSuelta, ultima.cola - propias};
        ultima.cola = propias;
        l.piezas.insert(x + 1, suelta);
    }
    tramos = tramosDe(l.piezas, &libre);

    Orden o;
    // A stretch going up is shown before every one going down: the numbers
    // contradict that when all of one going up come before all of one
    // going down (the lowest of the highest numbers of those going up, the
    // highest of the lowest of those going down).
    qint32 mayorSubida = -1, menorBajada = -1;
    for (const Tramo& t : std::as_const(tramos)) {
        if (t.sentido < 0) {
            o.bajadas = true;
            menorBajada = qMax(menorBajada, t.menor);
        } else {
            mayorSubida = mayorSubida < 0 ? t.mayor : qMin(mayorSubida, t.mayor);
        }
    }
    o.incierto = o.bajadas && mayorSubida >= 0 && mayorSubida < menorBajada;
    for (qsizetype i = l.piezas.size() - 1; i >= libre; --i)
        o.vista.append(i);
    for (qsizetype t = tramos.size() - 1; t >= 0; --t)
        if (tramos[t].sentido >= 0)
            for (qsizetype i = tramos[t].hasta - 1; i >= tramos[t].desde; --i)
                o.vista.append(i);
    for (const Tramo& t : std::as_const(tramos))
        if (t.sentido < 0)
            for (qsizetype i = t.desde; i < t.hasta; ++i)
                o.vista.append(i);
    for (qsizetype t = tramos.size() - 1; t >= 0; --t) {
        if (tramos[t].sentido >= 0)
            continue;
        for (qsizetype i = tramos[t].hasta - 1; i >= tramos[t].desde; --i)
            if (l.piezas[i].numero != kSuelta)
                o.giro.append(i);
        for (qsizetype i = tramos[t].desde; i < tramos[t].hasta; ++i)
            if (l.piezas[i].numero == kSuelta)
                o.giro.append(i);
    }
    for (const Tramo& t : std::as_const(tramos))
        if (t.sentido >= 0)
            for (qsizetype i = t.desde; i < t.hasta; ++i)
                o.giro.append(i);
    for (qsizetype i = libre; i < l.piezas.size(); ++i)
        o.giro.append(i);
    return o;
}

// What the view says of a damaged stretch of `n` bytes.
QByteArray marcador(qint64 n)
{
    return "<<< " + QByteArray::number(n) + " bytes ilegibles >>>";
}

// The log's bytes for the view, read a block at a time around the pieces
// asked for (they mostly stand one right before or after the other).
class Bloques {
public:
    Bloques(int fd, qint64 tamano) : fd_(fd), tamano_(tamano) {}

    // Bytes [desde, hasta) when they fit in a block that holds no hole;
    // nothing otherwise, or when the block could not be read.
    std::optional<QByteArrayView> tramo(qint64 desde, qint64 hasta)
    {
        if (hasta - desde > kBloque)
            return std::nullopt;
        if (desde < a_ || hasta > a_ + b_.size()) {
            // Back from it when the reading goes back, else on from it.
            qint64 a = hasta <= a_ ? qMax<qint64>(0, hasta - kBloque) : desde;
            const qint64 z = qMin(tamano_, a + kBloque);
            if (z < hasta)
                a = qMax<qint64>(0, hasta - kBloque);
            b_.resize(qMin(tamano_, a + kBloque) - a);
            a_ = a;
            // A block around a hole is not read: its pieces are, each alone.
            limpio_ = siguienteDato(fd_, a, a + b_.size()) == a &&
                      siguienteHueco(fd_, a, a + b_.size()) >= a + b_.size() &&
                      Archivos::LeerEnDescriptor(fd_, b_.data(), b_.size(), a);
        }
        if (!limpio_)
            return std::nullopt;
        return QByteArrayView(b_).sliced(desde - a_, hasta - desde);
    }
    int fd() const { return fd_; }

private:
    int fd_;
    qint64 tamano_;
    QByteArray b_;
    qint64 a_ = 0; // where `b_` begins
    bool limpio_ = false;
};

// Gives `linea` each line of bytes [desde, hasta) of the log (a line's
// start), from a block when it can, else read on its own.
template <class F> bool lineasDe(Bloques& bloques, qint64 desde, qint64 hasta, F&& linea)
{
    if (const auto b = bloques.tramo(desde, hasta)) {
        partirLineas(*b, desde, true, [&](const Linea& l) { linea(marcada(l)); });
        return true;
    }
    return leerLineas(bloques.fd(), desde, hasta, [&](const Linea& l) {
        linea(l);
        return true;
    });
}

// Appends to `t` the text of piece `i` as the view shows it: its lines as
// they stand, each damaged stretch in it (damaged lines with only empty
// lines between) as a marker, and as one its rest past kEntradaMaxima; a
// damaged piece as one marker; without the line end after its last line.
// Answers how many of its bytes were shown as they stand; nothing when the
// log could not be read.
std::optional<qint64> agregarTexto(QByteArray& t, Bloques& bloques, const Lectura& l, qsizetype i)
{
    const Pieza& p = l.piezas[i];
    if (p.numero == kDanada) {
        t += marcador(p.nucleoFin - p.nucleoIni);
        return 0;
    }
    const qsizetype desde = t.size();
    qint64 legibles = 0, resto = 0;
    qint64 danoDesde = -1, danoHasta = 0; // a damaged stretch not yet shown
    QByteArray vacias;                    // the line ends of the empty lines after it
    const auto mostrarDano = [&] {
        if (danoDesde < 0)
            return;
        t += marcador(danoHasta - danoDesde);
        t += vacias;
        danoDesde = -1;
        vacias.clear();
    };
    if (!lineasDe(bloques, p.inicio, l.finDe(i), [&](const Linea& x) {
            if (resto > 0 || t.size() - desde > kEntradaMaxima) {
                resto += x.siguiente - x.inicio;
                return;
            }
            if (x.danada) {
                if (danoDesde < 0)
                    danoDesde = x.inicio;
                danoHasta = x.fin;
                vacias = QByteArray(x.final.data(), x.final.size());
                return;
            }
            if (danoDesde >= 0 && x.texto.isEmpty()) {
                vacias += x.final;
                return;
            }
            mostrarDano();
            t += x.texto;
            t += x.final;
            legibles += x.siguiente - x.inicio;
        }))
        return std::nullopt;
    mostrarDano();
    if (resto > 0)
        t += marcador(resto);
    else if (t.size() - desde >= 2 && t.endsWith("\r\n"))
        t.chop(2);
    else if (t.size() > desde && (t.endsWith('\n') || t.endsWith('\r')))
        t.chop(1);
    return legibles;
}

// A place the turned log is given to, piece by piece: its bytes, and its
// holes (bytes never written).
struct Salida {
    std::function<bool(QByteArrayView)> bytes;
    std::function<bool(qint64)> hueco;
};

// Bytes [desde, hasta) of the log in blocks, a hole as a hole.
bool copiar(int fd, qint64 desde, qint64 hasta, const Salida& salida)
{
    QByteArray b;
    for (qint64 p = desde; p < hasta;) {
        const qint64 dato = siguienteDato(fd, p, hasta);
        if (dato > p) {
            if (!salida.hueco(dato - p))
                return false;
            p = dato;
            continue;
        }
        b.resize(qMin(kBloque, siguienteHueco(fd, p, hasta) - p));
        if (!Archivos::LeerEnDescriptor(fd, b.data(), b.size(), p) || !salida.bytes(b))
            return false;
        p += b.size();
    }
    return true;
}

// The turn of a log: its pieces written in issue order, oldest first.
struct Giro {
    int fd;
    const Lectura& l;
    const QList<qsizetype>& orden;

    // Gives the turned log to `salida`: pieces that stand on disk one right
    // after the other copied as one stretch; pieces that stand on disk
    // each right before the one written before it, read a block of them at
    // a time (one longer than a block, or around a hole, alone). False when
    // a read failed or `salida` answered false.
    bool escribir(const Salida& salida) const
    {
        for (qsizetype k = 0; k < orden.size();) {
            const qsizetype i = orden[k];
            // On disk one after the other.
            qsizetype j = k + 1;
            while (j < orden.size() && orden[j] == orden[j - 1] + 1)
                ++j;
            if (j > k + 1) {
                if (!copiar(fd, l.piezas[i].inicio, l.finDe(orden[j - 1]), salida))
                    return false;
                k = j;
                continue;
            }
            // On disk each right before the one before it, within a block.
            j = k + 1;
            while (j < orden.size() && orden[j] == orden[j - 1] - 1 &&
                   l.finDe(i) - l.piezas[orden[j]].inicio <= kBloque)
                ++j;
            const qint64 desde = l.piezas[orden[j - 1]].inicio, hasta = l.finDe(i);
            if (j == k + 1 || siguienteDato(fd, desde, hasta) > desde ||
                siguienteHueco(fd, desde, hasta) < hasta) {
                if (!copiar(fd, l.piezas[i].inicio, l.finDe(i), salida))
                    return false;
                ++k;
                continue;
            }
            const auto bloque = leerTramo(fd, desde, hasta);
            if (!bloque)
                return false;
            for (; k < j; ++k) {
                const qint64 a = l.piezas[orden[k]].inicio;
                if (!salida.bytes(QByteArrayView(*bloque).sliced(a - desde, l.finDe(orden[k]) - a)))
                    return false;
            }
        }
        return true;
    }
};

// The turned log read back as it is written, as the view reads it: whether
// it holds every invoice and damaged stretch in the turn's order, each
// whole (its core, from its first line that is not empty to its last, at
// the place it is written to: the same bytes), and nothing else but empty
// lines.
class Relectura {
public:
    Relectura(const Lectura& l, const QList<qsizetype>& orden) : l_(l), orden_(orden) {}
    Relectura(const Relectura&) = delete;
    Relectura& operator=(const Relectura&) = delete;

    // The next bytes written: false once they differ.
    bool dar(QByteArrayView b)
    {
        partidor_.dar(b);
        comparar(lector_.finales());
        return igual_;
    }
    void hueco(qint64 n) { partidor_.hueco(n); }
    bool igual() const { return igual_; }
    // All was written: whether it read back whole.
    bool terminar()
    {
        partidor_.terminar();
        lector_.terminar(l_.tamano);
        comparar(lector_.piezas.size());
        return igual_ && !esperada();
    }

private:
    // The next piece expected to read back, where it is written.
    std::optional<Pieza> esperada()
    {
        for (; k_ < orden_.size(); ++k_) {
            const Pieza& p = l_.piezas[orden_[k_]];
            const qint64 en = en_;
            en_ += l_.finDe(orden_[k_]) - p.inicio;
            if (p.factura() || p.numero == kDanada) {
                ++k_;
                return Pieza{en, en + p.nucleoIni - p.inicio, en + p.nucleoFin - p.inicio, p.numero, 0};
            }
        }
        return std::nullopt;
    }
    // The first `hasta` pieces read back against those expected.
    void comparar(qsizetype hasta)
    {
        for (qsizetype i = 0; i < hasta && igual_; ++i) {
            const Pieza& p = lector_.piezas[i];
            if (!p.factura() && p.numero != kDanada)
                continue;
            const auto e = esperada();
            igual_ = e && e->nucleoIni == p.nucleoIni && e->nucleoFin == p.nucleoFin && e->numero == p.numero;
        }
        lector_.olvidar(hasta);
    }
    struct Tomar {
        Lector* lector;
        bool operator()(const Linea& x)
        {
            lector->tomar(x);
            return true;
        }
    };

    const Lectura& l_;
    const QList<qsizetype>& orden_;
    qsizetype k_ = 0; // the next piece of `orden_` expected
    qint64 en_ = 0;   // where it is written
    bool igual_ = true;
    Lector lector_;
    Tomar tomar_{&lector_};
    Partidor<Tomar> partidor_{0, tomar_};
};

// Which file a descriptor reads, and how it stood: a file another copy
// turned (another inode) or wrote to (another size or time) is not the same.
struct Identidad {
    dev_t dispositivo;
    ino_t nodo;
    off_t tamano;
    qint64 segundos, nanosegundos;
    bool operator==(const Identidad&) const = default;
};
std::optional<Identidad> identidadDe(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return Identidad{st.st_dev, st.st_ino, st.st_size, qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)};
}

// Whether some stretch of the log goes down, told fast for the look a
// start takes: from the number line right before each time line, the rest
// passed over in blocks (a hole unread). Nothing when the log could not be
// read.
std::optional<bool> bajaAlguna(int fd, qint64 tamano)
{
    static constexpr char kHora[] = "HORA/FECHA  ";
    constexpr qsizetype kArrastre = 128; // bytes kept from one block for the next: a number line and more
    constexpr qsizetype kHoraLarga = 31;
    QList<Pieza> facturas;
    QByteArray b;      // the end of the block before, then the block
    qint64 base = 0;   // where `b` begins
    qint64 visto = -1; // the last time line looked at
    for (qint64 p = 0; p < tamano;) {
        const qint64 dato = siguienteDato(fd, p, tamano);
        if (dato > p) {
            b.clear(); // lines across a hole are damaged
            base = p = dato;
            continue;
        }
        const qint64 n = qMin(kBloque, siguienteHueco(fd, p, tamano) - p);
        const qsizetype antes = b.size();
        b.resize(antes + n);
        if (!Archivos::LeerEnDescriptor(fd, b.data() + antes, n, p))
            return std::nullopt;
        p += n;
        const auto finDeLinea = [](char c) {
            return c == '\n' || c == '\r';
        };
        for (qsizetype i = b.indexOf(kHora); i >= 0; i = b.indexOf(kHora, i + 1)) {
            if (base + i <= visto)
                continue;
            // The whole time line, and its end, in hand.
            if (i + kHoraLarga + 1 > b.size() && p < tamano)
                break;
            visto = base + i;
            if (i == 0 || !finDeLinea(b[i - 1]) || !esLineaHora(QByteArrayView(b).sliced(i, kHoraLarga)) ||
                (i + kHoraLarga < b.size() && !finDeLinea(b[i + kHoraLarga])))
                continue;
            // The line before it.
            qsizetype fin = i - 1;
            if (b[fin] == '\n' && fin > 0 && b[fin - 1] == '\r')
                --fin;
            qsizetype inicio = fin;
            while (inicio > 0 && !finDeLinea(b[inicio - 1]))
                --inicio;
            if (inicio == 0 && base > 0)
                continue;
            const QByteArrayView linea = QByteArrayView(b).sliced(inicio, fin - inicio);
            const qint32 numero = esDanada(linea) ? -1 : numeroDe(linea);
            if (numero >= 0)
                facturas.append(Pieza{base + inicio, base + inicio, base + i, numero, 0});
        }
        if (b.size() > kArrastre) {
            base += b.size() - kArrastre;
            b = b.right(kArrastre);
        }
    }
    qsizetype libre = 0;
    const QList<Tramo> tramos = tramosDe(facturas, &libre);
    return std::any_of(tramos.begin(), tramos.end(), [](const Tramo& t) { return t.sentido < 0; });
}

// The log read and ordered for a turn; what a turn answers instead when
// there is nothing to turn, or it is left as it is (more damage than a start
// may copy, or numbers that contradict the order it would take).
struct Estudio {
    Lectura l;
    Orden o;
};
std::variant<OrdenHFC, Estudio> estudiar(int fd, qint64 tamano)
{
    auto l = leer(fd, tamano, kRestoMaximo, kPiezasMaximas);
    if (!l)
        return OrdenHFC::Fallido;
    if (!l->completa)
        return OrdenHFC::Dejado;
    auto o = ordenar(fd, *l);
    if (!o)
        return OrdenHFC::Fallido;
    if (!o->bajadas)
        return OrdenHFC::EnOrden;
    if (o->incierto || l->danos > kRestoMaximo)
        return OrdenHFC::Dejado;
    return Estudio{std::move(*l), std::move(*o)};
}

} // namespace

bool CrearHFC(const QString& ruta)
{
    const Cerrojo cerrojo = Cerrojo::DeArchivo(ruta);
    if (!cerrojo)
        return false;
    // A turn is written under this lock: a temporary file of one found now
    // was left by a turn that a kill or a power cut ended.
    Archivos::QuitarTemporales(ruta);
    if (!Archivos::NoExiste(ruta))
        return false;
    QFile f;
    return Archivos::Abrir(f, ruta, QIODevice::ReadWrite, true);
}

std::optional<QString> LeerHFC(const QString& ruta, qint64 maximo)
{
    const Abierto f(ruta);
    if (!f)
        return std::nullopt;
    auto l = leer(f.fd(), f.tamano());
    if (!l)
        return std::nullopt;
    auto o = ordenar(f.fd(), *l);
    if (!o)
        return std::nullopt;
    QByteArray t;
    bool algo = false; // something is shown
    if (o->incierto) {
        t = Cp1252::codificar(kIncierto);
        algo = true;
        o->vista.clear();
        for (qsizetype i = 0; i < l->piezas.size(); ++i)
            o->vista.append(i);
    }
    Bloques bloques(f.fd(), l->tamano);
    qint64 usados = 0;
    for (const qsizetype i : std::as_const(o->vista)) {
        const qsizetype antes = t.size();
        if (algo)
            t += "\r\n";
        const auto legibles = agregarTexto(t, bloques, *l, i);
        if (!legibles)
            return std::nullopt;
        if (usados + *legibles > maximo) {
            t.truncate(antes);
            break;
        }
        usados += *legibles;
        algo = true;
    }
    if (!algo)
        return QString();
    // The line end (or the damage) that closes the log closes what is shown.
    if (l->cerrado)
        t += "\r\n";
    return Cp1252::decodificar(t);
}

OrdenHFC OrdenarHFC(const QString& ruta)
{
    // A look without the lock: a log in this program's order is left alone.
    std::variant<OrdenHFC, Estudio> visto;
    std::optional<Identidad> cual;
    {
        const Abierto f(ruta);
        if (!f)
            return OrdenHFC::EnOrden;
        const auto baja = bajaAlguna(f.fd(), f.tamano());
        if (!baja)
            return OrdenHFC::Fallido;
        if (!*baja)
            return OrdenHFC::EnOrden;
        visto = estudiar(f.fd(), f.tamano());
        if (const auto* r = std::get_if<OrdenHFC>(&visto))
            return *r;
        cual = identidadDe(f.fd());
    }
    const Cerrojo cerrojo = Cerrojo::DeArchivo(ruta);
    if (!cerrojo)
        return OrdenHFC::Ocupado;
    // Read again under the lock, unless it is the same file, unchanged:
    // another copy may have turned it, or issued an invoice, meanwhile.
    const Abierto f(ruta);
    if (!f)
        return OrdenHFC::Fallido;
    if (!cual || identidadDe(f.fd()) != cual) {
        visto = estudiar(f.fd(), f.tamano());
        if (const auto* r = std::get_if<OrdenHFC>(&visto))
            return *r;
    }
    const Lectura* l = &std::get<Estudio>(visto).l;
    const Orden* o = &std::get<Estudio>(visto).o;
    // A piece whose last line has no end of its own (damage that took the
    // line end the invoice after it begins with, a log's unended last line)
    // ends it with the first line end of what follows it: the same in the
    // turned log as on disk, or a line would change.
    char ultimo = 0;
    if (l->tamano > 0 && !Archivos::LeerEnDescriptor(f.fd(), &ultimo, 1, l->tamano - 1))
        return OrdenHFC::Fallido;
    QList<qsizetype> despues(l->piezas.size(), -1); // what follows each piece in the turned log
    for (qsizetype k = 0; k + 1 < o->giro.size(); ++k)
        despues[o->giro[k]] = o->giro[k + 1];
    for (qsizetype i = 0; i < l->piezas.size(); ++i) {
        const Pieza& p = l->piezas[i];
        const bool ultima = i + 1 == l->piezas.size();
        const bool sinFinal =
            ultima ? ultimo != '\n' && ultimo != '\r' : p.numero == kDanada && p.nucleoFin == l->finDe(i);
        if (!sinFinal)
            continue;
        if (ultima || despues[i] < 0) {
            if (ultima != (despues[i] < 0))
                return OrdenHFC::Dejado;
            continue;
        }
        const auto suyo = finalEn(f.fd(), l->piezas[i + 1].inicio, l->tamano);
        const auto nuevo = finalEn(f.fd(), l->piezas[despues[i]].inicio, l->tamano);
        if (!suyo || !nuevo)
            return OrdenHFC::Fallido;
        if (suyo->isEmpty() || *suyo != *nuevo)
            return OrdenHFC::Dejado;
    }
    // Written whole, the turned log read back as the view reads it gives
    // every piece in its new place before it takes the log's place: else
    // (damage that took what told two invoices apart) it is left.
    const Giro giro{f.fd(), *l, o->giro};
    ArchivoRegistros::atributosNormales(ruta);
    Archivos::Reemplazo r;
    if (!r.abrir(ruta))
        return OrdenHFC::Fallido;
    Caida::Paso(kOperacionGiro, QStringLiteral("temporal"));
    Relectura relectura(*l, o->giro);
    qint64 escritos = 0;
    bool escrito = true;
    const bool hecho = giro.escribir(Salida{[&](QByteArrayView b) {
                                                escrito = r.escribir(b);
                                                if (escrito && (escritos += b.size()) >= kBloque)
                                                    Caida::Paso(kOperacionGiro, QStringLiteral("bloque"));
                                                return escrito && relectura.dar(b);
                                            },
                                            [&](qint64 n) {
                                                escrito = r.hueco(n);
                                                relectura.hueco(n);
                                                return escrito;
                                            }});
    if (!hecho)
        return !escrito || relectura.igual() ? OrdenHFC::Fallido : OrdenHFC::Dejado;
    if (!relectura.terminar())
        return OrdenHFC::Dejado;
    Caida::Paso(kOperacionGiro, QStringLiteral("escrito"));
    return r.confirmar() ? OrdenHFC::Ordenado : OrdenHFC::Fallido;
}

} // namespace Factura
