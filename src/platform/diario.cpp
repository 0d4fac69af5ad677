#include "diario.h"

#include "archivos.h"
#include "cerrojo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QSysInfo>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Diario {

namespace {

// Layout of the journal, little-endian:
//   "QVRLJRN1"                magic
//   u32                       length of the whole journal, checksum included
//                             (bytes after it, left by a longer one before, are not part of it)
//   u16 + bytes               the gate that wrote it
//   u32                       number of writes, then for each:
//     u16 + bytes             file name (UTF-8) within the folder
//     i64, i64                position, the file's length before (-1: not there)
//     u32 + bytes             the bytes the write covers, as they were
//     u32 + bytes             the bytes written
//   32 bytes                  SHA-256 of everything before it
constexpr char kMagia[] = "QVRLJRN1";
constexpr qsizetype kLargoMagia = 8;
constexpr qsizetype kLargoSuma = 32;
// An empty journal: its first bytes zero (or no file, or a shorter one).
// The file is never cut, which would cost far more than the operation's
// own writes on some file systems.
constexpr qsizetype kCabecera = kLargoMagia + 4;
// No operation writes more than a few records: a bigger file is not a journal of ours.
constexpr qint64 kMaximo = 1 << 20;
// Nor writes past this point of a record file.
constexpr qint64 kPosicionMaxima = qint64(1) << 46;

std::atomic<bool> sinDiario{false};

QString rutaDiario(const QString& carpeta)
{
    return carpeta + u'/' + kArchivo;
}

// The journal of each folder this thread uses, kept open between
// operations (as the lock file is), so that an operation costs it a write
// and a clear and nothing more.
struct Abierto {
    int fd = -1;
    QByteArray ruta;
};
thread_local QHash<QString, Abierto> abiertos;

void cerrar(const QString& carpeta)
{
    if (const auto it = abiertos.find(carpeta); it != abiertos.end()) {
        ::close(it->fd);
        abiertos.erase(it);
    }
}

// The journal of `carpeta`, open; made when missing only with `crear`.
// -1 when it is not there, is not a regular file or cannot be opened.
int abrir(const QString& carpeta, bool crear)
{
    const QByteArray ruta = QFile::encodeName(rutaDiario(carpeta));
    if (const auto it = abiertos.constFind(carpeta); it != abiertos.cend()) {
        // Still the file at its path: one removed or replaced since is not the folder's journal.
        struct stat abierto, actual;
        if (::fstat(it->fd, &abierto) == 0 && ::stat(ruta.constData(), &actual) == 0 &&
            abierto.st_dev == actual.st_dev && abierto.st_ino == actual.st_ino)
            return it->fd;
        cerrar(carpeta);
    }
    const int fd =
        ::open(ruta.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (crear ? O_CREAT : 0), 0666);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    abiertos.insert(carpeta, Abierto{fd, ruta});
    return fd;
}

// Up to `n` bytes from the start of the open journal.
std::optional<QByteArray> leer(int fd, qint64 n)
{
    QByteArray b(n, Qt::Uninitialized);
    qint64 hecho = 0;
    while (hecho < n) {
        const ssize_t r = ::pread(fd, b.data() + hecho, size_t(n - hecho), off_t(hecho));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return std::nullopt;
        if (r == 0)
            break;
        hecho += r;
    }
    b.truncate(hecho);
    return b;
}

bool vaciar(int fd, const QString& carpeta)
{
    return Archivos::EscribirEnDescriptor(fd, rutaDiario(carpeta), 0, QByteArray(kCabecera, '\0'));
}

// This gate: the machine and the program folder (the process's current
// folder), the same after the program is started again.
const QByteArray& estaPuerta()
{
    static const QByteArray puerta =
        QSysInfo::machineHostName().toUtf8() + '\n' + QFile::encodeName(QDir::currentPath());
    return puerta;
}

template <class T> void poner(QByteArray& b, T valor)
{
    char c[sizeof(T)];
    qToLittleEndian(valor, c);
    b.append(c, sizeof(T));
}

void ponerBytes16(QByteArray& b, QByteArrayView v)
{
    poner<quint16>(b, quint16(v.size()));
    b.append(v);
}

void ponerBytes32(QByteArray& b, QByteArrayView v)
{
    poner<quint32>(b, quint32(v.size()));
    b.append(v);
}

// Reads the journal's fields in order; any read past its end spoils it.
struct Lector {
    QByteArrayView b;
    qsizetype p = 0;
    bool ok = true;

    template <class T> T tomar()
    {
        if (!ok || b.size() - p < qsizetype(sizeof(T))) {
            ok = false;
            return T{};
        }
        const T v = qFromLittleEndian<T>(b.data() + p);
        p += sizeof(T);
        return v;
    }
    QByteArray bytes(qsizetype n)
    {
        if (!ok || n < 0 || b.size() - p < n) {
            ok = false;
            return {};
        }
        const QByteArray v = b.sliced(p, n).toByteArray();
        p += n;
        return v;
    }
};

// A name the journal may write to: a plain file of the folder itself.
bool nombreValido(const QString& n)
{
    return !n.isEmpty() && n != u"." && n != u".." && n != kArchivo &&
           std::none_of(n.cbegin(), n.cend(),
                        [](QChar c) { return c == u'/' || c == u'\\' || c.unicode() < 32; });
}

// Puts back one write, touching only what it wrote. False when the file
// could not be put back.
bool deshacer(const QString& carpeta, const Escritura& e)
{
    const QString ruta = carpeta + u'/' + e.nombre;
    const qint64 fin = e.posicion + e.nuevos.size();
    if (Archivos::NoExiste(ruta))
        return true; // nothing there: a file the write would have made is not there either
    const auto tamano = Archivos::Tamano(ruta);
    if (!tamano)
        return false;
    if (fin > e.tamano) {
        // The write lengthened the file (or made it): cut back while the
        // file still ends within what the write left.
        if (*tamano > fin || *tamano < std::max<qint64>(e.tamano, 0))
            return true;
        if (e.tamano < 0)
            return QFile::remove(ruta);
        if (!e.viejos.isEmpty() && !Archivos::EscribirEn(ruta, e.posicion, e.viejos, false))
            return false;
        return Archivos::Recortar(ruta, e.tamano);
    }
    // Within the file: the record goes back while it holds what was written.
    const auto ahora = Archivos::LeerEn(ruta, e.posicion, e.nuevos.size());
    if (!ahora)
        return false;
    if (*ahora != e.nuevos)
        return true;
    return Archivos::EscribirEn(ruta, e.posicion, e.viejos, false);
}

// Puts back writes [0, hasta) in the reverse order.
bool deshacerHasta(const QString& carpeta, const QList<Escritura>& escrituras, qsizetype hasta)
{
    bool ok = true;
    for (qsizetype i = hasta - 1; i >= 0; --i)
        ok = deshacer(carpeta, escrituras[i]) && ok;
    return ok;
}

} // namespace

QByteArray Codificar(const QList<Escritura>& escrituras)
{
    QByteArray b(kMagia, kLargoMagia);
    poner<quint32>(b, 0); // the length, set below
    ponerBytes16(b, estaPuerta());
    poner<quint32>(b, quint32(escrituras.size()));
    for (const Escritura& e : escrituras) {
        ponerBytes16(b, e.nombre.toUtf8());
        poner<qint64>(b, e.posicion);
        poner<qint64>(b, e.tamano);
        ponerBytes32(b, e.viejos);
        ponerBytes32(b, e.nuevos);
    }
    qToLittleEndian<quint32>(quint32(b.size() + kLargoSuma), b.data() + kLargoMagia);
    b += QCryptographicHash::hash(b, QCryptographicHash::Sha256);
    return b;
}

std::optional<Contenido> Decodificar(QByteArrayView bytes)
{
    if (bytes.size() < kCabecera || bytes.first(kLargoMagia) != QByteArrayView(kMagia, kLargoMagia))
        return std::nullopt;
    const qint64 largo = qFromLittleEndian<quint32>(bytes.data() + kLargoMagia);
    if (largo < kCabecera + kLargoSuma || largo > kMaximo || largo > bytes.size())
        return std::nullopt;
    bytes = bytes.first(largo);
    Lector l{bytes.first(largo - kLargoSuma)};
    l.p = kCabecera;
    if (QCryptographicHash::hash(l.b, QCryptographicHash::Sha256) != bytes.last(kLargoSuma))
        return std::nullopt;
    Contenido c;
    c.puerta = l.bytes(l.tomar<quint16>());
    const quint32 cuenta = l.tomar<quint32>();
    for (quint32 i = 0; l.ok && i < cuenta; ++i) {
        Escritura e;
        e.nombre = QString::fromUtf8(l.bytes(l.tomar<quint16>()));
        e.posicion = l.tomar<qint64>();
        e.tamano = l.tomar<qint64>();
        e.viejos = l.bytes(l.tomar<quint32>());
        e.nuevos = l.bytes(l.tomar<quint32>());
        if (!nombreValido(e.nombre) || e.posicion < 0 || e.posicion > kPosicionMaxima || e.tamano < -1 ||
            e.tamano > kPosicionMaxima || e.viejos.size() > e.nuevos.size())
            return std::nullopt;
        c.escrituras.append(e);
    }
    if (!l.ok || l.p != l.b.size())
        return std::nullopt;
    return c;
}

namespace {

enum class Hallado {
    Vacio,   // no journal, or one put back (or cut short) and emptied now
    Ajeno,   // another gate's, left where the lock does not exclude
    Fallido, // a whole journal that could not all be put back: it stays
};

Hallado recuperar(const QString& carpeta, bool excluye)
{
    if (Archivos::NoExiste(rutaDiario(carpeta)))
        return Hallado::Vacio;
    const int fd = abrir(carpeta, false);
    const auto cabecera = fd < 0 ? std::nullopt : leer(fd, kCabecera);
    if (!cabecera)
        return Hallado::Fallido;
    if (std::all_of(cabecera->cbegin(), cabecera->cend(), [](char c) { return c == 0; }))
        return Hallado::Vacio;
    const auto bytes = leer(fd, kMaximo);
    const auto c = bytes ? Decodificar(*bytes) : std::nullopt;
    if (!c) // cut short or not one of ours: no data write followed it
        return vaciar(fd, carpeta) ? Hallado::Vacio : Hallado::Fallido;
    if (!excluye && c->puerta != estaPuerta())
        return Hallado::Ajeno;
    if (!deshacerHasta(carpeta, c->escrituras, c->escrituras.size()) || !vaciar(fd, carpeta))
        return Hallado::Fallido;
    return Hallado::Vacio;
}

} // namespace

bool Recuperar(const QString& carpeta, bool excluye)
{
    return recuperar(carpeta, excluye) != Hallado::Fallido;
}

bool Vacio(const QString& carpeta)
{
    const auto b = Archivos::LeerInicio(rutaDiario(carpeta), kCabecera);
    return Archivos::NoExiste(rutaDiario(carpeta)) ||
           (b && std::all_of(b->cbegin(), b->cend(), [](char c) { return c == 0; }));
}

void Cerrar(const QString& carpeta)
{
    cerrar(carpeta);
}

Operacion::Operacion(const QString& carpeta, const QString& nombre) : carpeta_(carpeta), nombre_(nombre) {}

bool Operacion::Registro(const QString& nombre, qint64 numero, const QByteArray& bytes, bool crear)
{
    if (numero < 1 || bytes.isEmpty() || numero > kPosicionMaxima / bytes.size())
        return false;
    return Escribir(nombre, (numero - 1) * bytes.size(), bytes, crear);
}

bool Operacion::Anexar(const QString& nombre, const QByteArray& bytes, bool crear)
{
    const QString ruta = carpeta_ + u'/' + nombre;
    if (Archivos::NoExiste(ruta))
        return Escribir(nombre, 0, bytes, crear);
    const auto tamano = Archivos::Tamano(ruta);
    return tamano && Escribir(nombre, *tamano, bytes, crear);
}

bool Operacion::Escribir(const QString& nombre, qint64 posicion, const QByteArray& bytes, bool crear)
{
    if (posicion < 0 || bytes.isEmpty() || posicion > kPosicionMaxima - bytes.size() ||
        !nombreValido(nombre) ||
        std::any_of(escrituras_.cbegin(), escrituras_.cend(),
                    [&](const Escritura& e) { return e.nombre == nombre; }))
        return false;
    Escritura e{nombre, posicion, bytes, crear, -1, {}};
    const QString ruta = carpeta_ + u'/' + nombre;
    if (!Archivos::NoExiste(ruta)) {
        const auto tamano = Archivos::Tamano(ruta);
        const auto viejos = tamano ? Archivos::LeerEn(ruta, e.posicion, bytes.size()) : std::nullopt;
        if (!viejos)
            return false;
        e.tamano = *tamano;
        e.viejos = *viejos;
    } else if (!crear) {
        return false;
    }
    escrituras_.append(e);
    return true;
}

bool Operacion::Ejecutar()
{
    fallida_.clear();
    if (escrituras_.isEmpty())
        return true;
    const QString diario = rutaDiario(carpeta_);
    if (sinDiario.load()) {
        for (qsizetype i = 0; i < escrituras_.size(); ++i) {
            const Escritura& e = escrituras_[i];
            if (!Archivos::EscribirEn(carpeta_ + u'/' + e.nombre, e.posicion, e.nuevos, e.crear)) {
                fallida_ = e.nombre;
                deshacerHasta(carpeta_, escrituras_, i);
                return false;
            }
        }
        return true;
    }
    // A journal still there could not be put back when the lock was taken:
    // the files are not as it found them, and nothing more goes on them.
    // Where the lock does not exclude it may be another gate's, which that
    // gate puts back itself; it is written over.
    const Hallado h = recuperar(carpeta_, Cerrojo::Excluye(carpeta_));
    const int fd = h == Hallado::Fallido ? -1 : abrir(carpeta_, true);
    if (fd < 0 || !Archivos::EscribirEnDescriptor(fd, diario, 0, Codificar(escrituras_))) {
        if (fd >= 0)
            vaciar(fd, carpeta_); // a journal cut short: nothing was written after it
        fallida_ = kArchivo;
        return false;
    }
    Caida::Paso(nombre_, kArchivo);
    for (qsizetype i = 0; i < escrituras_.size(); ++i) {
        const Escritura& e = escrituras_[i];
        // A write that lengthens the file goes where it was planned only
        // while nobody has lengthened it since.
        const bool alarga = e.posicion + e.nuevos.size() > e.tamano;
        if (!Archivos::EscribirEn(carpeta_ + u'/' + e.nombre, e.posicion, e.nuevos, e.crear,
                                  alarga ? std::optional<qint64>(e.tamano) : std::nullopt)) {
            fallida_ = e.nombre;
            if (deshacerHasta(carpeta_, escrituras_, i))
                vaciar(fd, carpeta_);
            return false;
        }
        Caida::Paso(nombre_, e.nombre);
    }
    if (!vaciar(fd, carpeta_)) {
        // A journal left whole would undo this operation at the next lock.
        fallida_ = kArchivo;
        if (deshacerHasta(carpeta_, escrituras_, escrituras_.size()))
            vaciar(fd, carpeta_);
        return false;
    }
    return true;
}

void SinDiario(bool sin)
{
    sinDiario.store(sin);
}

} // namespace Diario

namespace Caida {

namespace {

QString& nombrado()
{
    static QString paso;
    return paso;
}

} // namespace

void Fijar(const QString& paso)
{
    nombrado() = paso;
}

void Paso(const QString& operacion, const QString& archivo)
{
    if (!nombrado().isEmpty() && nombrado() == operacion + QStringLiteral(": ") + archivo)
        ::_exit(kCodigo);
}

} // namespace Caida
