#include "diario.h"

#include "archivos.h"
#include "cerrojo.h"
#include "monotono.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Diario {

namespace {

// Layout of a journal file, little-endian:
//   at 0, 64 bytes, the writer (written before the file takes its name):
//     "QVRLDUE1"              magic
//     16 bytes                the machine's boot identity
//     u64, u32, u64           process-id namespace, process id, start time
//     12 bytes                zero
//     8 bytes                 the first 8 bytes of the SHA-256 of the 56 before
//   at 64, the journal:
//     "QVRLJRN2"              magic           } zero in an emptied journal
//     u32                     length of the journal, checksum included
//     u64                     a count of this thread's operations (no two journals alike;
//                             an emptied journal keeps it, and nothing after it)
//     u32                     number of writes, then for each:
//       u16 + bytes           file name (UTF-8) within the folder
//       i64, i64              position, the file's length before (-1: not there)
//       u32 + bytes           the bytes the write covers, as they were
//       u32 + bytes           the bytes written
//     32 bytes                SHA-256 of the journal before it
// The previous version kept one journal per folder, "Quiveral.JRN", with no
// writer's block: "QVRLJRN1", u32 length, u16 + bytes naming the gate, then
// the writes and the checksum as above.
constexpr char kMagiaDueno[] = "QVRLDUE1";
constexpr char kMagia[] = "QVRLJRN2";
constexpr char kMagiaVieja[] = "QVRLJRN1";
constexpr qsizetype kLargoMagia = 8;
constexpr qsizetype kLargoDueno = 64;
constexpr qsizetype kLargoSuma = 32;
constexpr qsizetype kCabecera = kLargoMagia + 4;
// An emptied journal: the writer, the cleared head and the count.
constexpr qsizetype kLargoVacio = kLargoDueno + kCabecera + 8;
// No operation writes more than a few records: a bigger journal is not one of ours.
constexpr qint64 kMaximo = 1 << 20;
// Records are numbered by a signed 32-bit count; a text log stays below 1 TiB.
constexpr qint64 kRegistros = (qint64(1) << 31) - 1;
constexpr qint64 kFinLog = qint64(1) << 40;

const QString kViejo = QStringLiteral("Quiveral.JRN");

std::atomic<bool> sinDiario{false};
std::atomic<bool> sinSincronizar{false};
std::atomic<bool> otraMaquina{false};
std::atomic<bool> sinArchivoAnonimo{false};
std::atomic<qint64> abandonoMs{kAbandono.count()};

bool sincronizar()
{
    return !sinSincronizar.load();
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

QByteArray leerArchivoTexto(const char* ruta, qsizetype maximo)
{
    QFile f(QString::fromLatin1(ruta));
    return f.open(QIODevice::ReadOnly) ? f.read(maximo) : QByteArray();
}

// What /proc/PID/stat says of a process: its start time, in clock ticks
// since the machine started (field 22; 0 when it cannot be read), and
// whether it has ended, only not yet reaped by its parent (state Z or X).
struct Proceso {
    quint64 inicio = 0;
    bool terminado = false;
};
Proceso procesoDe(qint64 pid)
{
    const QByteArray stat =
        leerArchivoTexto(QByteArray("/proc/" + QByteArray::number(pid) + "/stat").constData(), 4096);
    // The command name, in parentheses, may hold blanks: count from its end.
    const qsizetype cierre = stat.lastIndexOf(')');
    if (cierre < 0)
        return {};
    const QList<QByteArray> campos = stat.mid(cierre + 2).split(' ');
    if (campos.size() <= 19)
        return {};
    return {campos[19].toULongLong(), campos[0] == "Z" || campos[0] == "X"};
}

quint64 inicioDe(qint64 pid)
{
    return procesoDe(pid).inicio;
}

const Dueno& esteProceso()
{
    static const Dueno d = [] {
        Dueno d;
        const QByteArray uuid = leerArchivoTexto("/proc/sys/kernel/random/boot_id", 64).trimmed();
        d.maquina = QByteArray::fromHex(uuid).leftJustified(16, '\0', true);
        if (uuid.size() < 32 || otraMaquina.load()) {
            // Unknown (or taken for another machine): a machine of its own,
            // so no other process is ever taken for one of this machine.
            d.maquina.resize(16);
            QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(d.maquina.data()), 4);
        }
        struct stat st;
        d.espacio = ::stat("/proc/self/ns/pid", &st) == 0 ? quint64(st.st_ino) : 0;
        d.pid = quint32(::getpid());
        d.inicio = inicioDe(::getpid());
        return d;
    }();
    return d;
}

QByteArray codificarDueno(const Dueno& d)
{
    QByteArray b(kMagiaDueno, kLargoMagia);
    b += d.maquina.leftJustified(16, '\0', true);
    poner<quint64>(b, d.espacio);
    poner<quint32>(b, d.pid);
    poner<quint64>(b, d.inicio);
    b += QByteArray(12, '\0');
    b += QCryptographicHash::hash(b, QCryptographicHash::Sha256).left(8);
    return b;
}

std::optional<Dueno> decodificarDueno(QByteArrayView b)
{
    if (b.size() < kLargoDueno || b.first(kLargoMagia) != QByteArrayView(kMagiaDueno, kLargoMagia) ||
        QCryptographicHash::hash(b.first(56), QCryptographicHash::Sha256).left(8) != b.sliced(56, 8))
        return std::nullopt;
    Lector l{b.first(56)};
    l.p = kLargoMagia;
    Dueno d;
    d.maquina = l.bytes(16);
    d.espacio = l.tomar<quint64>();
    d.pid = l.tomar<quint32>();
    d.inicio = l.tomar<quint64>();
    return d;
}

// A write a journal may name: a file of `kPermitidos`, a whole record at a
// record's place, or anything at the end of a text log below kFinLog.
bool escrituraValida(const QString& nombre, qint64 posicion, qint64 largo)
{
    const qint64 longitud = Longitud(nombre);
    if (longitud < 0 || posicion < 0 || largo <= 0)
        return false;
    if (longitud == 0)
        return largo <= kMaximo && posicion <= kFinLog - largo;
    return largo == longitud && posicion % longitud == 0 && posicion / longitud < kRegistros;
}

// What a write says of the file before it is possible: the bytes it covered
// are exactly those of the old file under it (none when there was no file).
bool antesPosible(const Escritura& e)
{
    if (e.tamano < -1 || e.tamano > kFinLog + kMaximo)
        return false;
    const qint64 cubiertos = std::clamp<qint64>(e.tamano - e.posicion, 0, e.nuevos.size());
    return e.viejos.size() == cubiertos;
}

QString rutaEn(const QString& carpeta, const QString& nombre)
{
    return carpeta + u'/' + nombre;
}

QString nombreAlAzar(const char* extension)
{
    return QStringLiteral("Quiveral.%1.%2")
        .arg(QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0').toUpper(),
             QLatin1StringView(extension));
}

// The journals being made: "Quiveral." + 16 hex digits + ".JNT", renamed to
// their name once their writer's block is on the disk.
bool esTemporal(QStringView n)
{
    return n.size() == 29 && n.endsWith(u".JNT") &&
           EsNombreDeDiario(n.first(25).toString() + QStringLiteral(".JRN"));
}

// Up to `n` bytes at `desde` of an open file, in one try.
std::optional<QByteArray> leerUnaVez(int fd, qint64 desde, qint64 n)
{
    QByteArray b(n, Qt::Uninitialized);
    qint64 hecho = 0;
    while (hecho < n) {
        const ssize_t r = ::pread(fd, b.data() + hecho, size_t(n - hecho), off_t(desde + hecho));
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

// The same, tried again once when the read fails: a journal that cannot be
// read is never taken for absent, nor for another gate's, on one failed call.
std::optional<QByteArray> leer(int fd, qint64 desde, qint64 n)
{
    if (auto b = leerUnaVez(fd, desde, n))
        return b;
    return leerUnaVez(fd, desde, n);
}

bool mismoArchivo(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the file at `ruta` is the one open on `fd` (asked of the file
// system afresh: on a FUSE view, a rename made by another path is seen,
// and there the open file itself may answer that it is gone); nothing when
// a stat of either failed otherwise: that is the disk's answer, which says
// nothing of another gate.
std::optional<bool> enSuNombreSegun(int fd, const QString& ruta)
{
    const auto actual = Archivos::EstadoFresco(ruta);
    if (!actual)
        return errno == ENOENT ? std::optional<bool>(false) : std::nullopt;
    const auto abierto = Archivos::EstadoFresco(fd);
    if (!abierto)
        return errno == ENOENT || errno == ESTALE ? std::optional<bool>(false) : std::nullopt;
    return mismoArchivo(*abierto, *actual);
}

// True while the file at `ruta` is the one open on `fd`; false also when
// that cannot be known (a guard before a removal or a rename).
bool enSuNombre(int fd, const QString& ruta)
{
    return enSuNombreSegun(fd, ruta).value_or(false);
}

// What a look at a journal this thread holds (its own, or one it claimed)
// found: still as this thread left it, taken by another gate, or nothing
// known, because a read or stat of it failed twice in a row. Only a
// journal read whole and found changed counts as another gate's doing; a
// failed call is this gate's own fault (a disk, a share that hiccups).
enum class Suyo { Si, No, NoSe };
Suyo dosVeces(const std::function<std::optional<bool>()>& mirar)
{
    for (int i = 0; i < 2; ++i)
        if (const auto r = mirar())
            return *r ? Suyo::Si : Suyo::No;
    return Suyo::NoSe;
}

// Whether the journal open on `fd` is still at `ruta` and, read from its
// start (up to `n` bytes), is what `juzgar` takes for the caller's.
Suyo mirarDiario(int fd, const QString& ruta, qsizetype n,
                 const std::function<bool(const QByteArray&)>& juzgar)
{
    return dosVeces([&]() -> std::optional<bool> {
        const auto nombre = enSuNombreSegun(fd, ruta);
        if (!nombre || !*nombre)
            return nombre;
        const auto leido = leerUnaVez(fd, 0, n); // the whole look is tried twice
        if (!leido)
            return std::nullopt;
        return juzgar(*leido);
    });
}

// Whether the journal open on `fd` is still at `ruta` and holds exactly
// `bytes`: no other gate has claimed it (renamed it away, written its own
// writer's block over it) or emptied it.
Suyo sigueSiendo(int fd, const QString& ruta, const QByteArray& bytes)
{
    return mirarDiario(fd, ruta, bytes.size() + 1, [&](const QByteArray& leido) { return leido == bytes; });
}

// Whether the journal open on `fd` is still at `ruta` and holds what this
// thread wrote, `bytes`, except where its own emptying, failed part way,
// cleared the head or cut it back to its emptied length: the state that
// failure may leave, which no other gate's claim does (a claim renames it,
// then writes the claimer's writer's block over it).
Suyo propioTrasVaciar(int fd, const QString& ruta, const QByteArray& bytes)
{
    return mirarDiario(fd, ruta, bytes.size() + 1, [&](const QByteArray& leido) {
        if (leido.size() != bytes.size() && leido.size() != kLargoVacio)
            return false;
        for (qsizetype i = 0; i < leido.size(); ++i)
            if (leido.at(i) != bytes.at(i) &&
                (i < kLargoDueno || i >= kLargoDueno + kCabecera || leido.at(i) != '\0'))
                return false;
        return true;
    });
}

// Empties a journal open on `fd`: its head cleared and everything after the
// count cut off, synced. Nothing of the operation stays in it.
bool vaciar(int fd, const QString& ruta)
{
    if (!Archivos::EscribirEnDescriptor(fd, ruta, kLargoDueno, QByteArray(kCabecera, '\0')))
        return false;
    int r;
    do
        r = ::ftruncate(fd, kLargoVacio);
    while (r != 0 && errno == EINTR);
    return r == 0 && (!sincronizar() || Archivos::Sincronizar(fd, ruta));
}

bool cabeceraVacia(QByteArrayView b)
{
    return b.size() < kLargoDueno + kCabecera ||
           std::all_of(b.begin() + kLargoDueno, b.begin() + kLargoDueno + kCabecera,
                       [](char c) { return c == 0; });
}

using Instante = std::chrono::steady_clock::time_point;

// The journal of this thread in each folder it writes, kept open between
// operations (as the lock file is), so that an operation costs it a write,
// a clear and their syncs; removed when emptied as the thread ends, unless
// it is still needed as a trace of its last writes (see quitarSiVacio).
struct Propio {
    int fd = -1;
    QString ruta;
};

// The whole journals of operations whose emptying failed and that the disk
// would not take back (see Ejecutar), by the journal's path: the only whole
// copy of an operation whose writes are in the files, while the journal on
// the disk may be emptied. While one is here its thread keeps the folder's
// lock (Cerrojo::Retener), so that no gate writes past it, and tries again
// at each lock it takes there (a refresh of the monitors takes one): once
// the copy is on the disk, the journal keeps the others out by itself, and
// the lock puts it back. A process that ends writes it or puts it back
// first (Terminar). Only a kill or a power cut loses it.
struct Copia {
    QString carpeta;
    QString operacion;
    int fd = -1;
    QByteArray entero;
};
QMutex& mutexEnMemoria()
{
    static auto* m = new QMutex; // never destroyed: a signalled end may read it as the program exits
    return *m;
}
QHash<QString, Copia>& enMemoria()
{
    static auto* h = new QHash<QString, Copia>;
    return *h;
}

std::optional<QByteArray> enteroDe(const QString& ruta)
{
    QMutexLocker l(&mutexEnMemoria());
    const auto it = enMemoria().constFind(ruta);
    return it == enMemoria().cend() ? std::nullopt : std::optional<QByteArray>(it->entero);
}

// Every thread's journals, for a process told to end (SIGTERM, SIGHUP):
// those emptied are removed before it goes, as the thread's end would. With
// each, when the files were last written through it (an operation that went
// on to write them, or its put-back).
struct Registrado {
    QString ruta;
    std::optional<Instante> escrito;
};
QMutex mutexRegistrados;
QHash<int, Registrado> registrados;

void registrar(const Propio& p)
{
    QMutexLocker l(&mutexRegistrados);
    registrados.insert(p.fd, Registrado{p.ruta, {}});
}

// When the files were last written through the journal open on `fd`.
std::optional<Instante> desregistrar(int fd)
{
    QMutexLocker l(&mutexRegistrados);
    return registrados.take(fd).escrito;
}

// The files were written through the journal open on `fd` just now (an
// operation that went on to write them ends, or a put-back): while it is
// registered, it is their trace.
void marcarEscrito(int fd)
{
    const Instante ahora = Monotono::Ahora();
    QMutexLocker l(&mutexRegistrados);
    if (const auto it = registrados.find(fd); it != registrados.end())
        it->escrito = ahora;
}

// Removes the journal open on `fd` when it is emptied and still the file at
// its name, unless an operation of this thread wrote the folder's files less
// than the wait ago (`escrito`). Another gate that took "the lock" at the
// same time (by a path whose locks do not meet this one's) and read the
// files before that operation wrote them learns of it only from this
// journal, when it checks, before its own first write, that no other
// journal moved since its lock: a journal that came and went meanwhile
// would leave it nothing to find. It stays, emptied, and is removed by the
// next gate that finds it unchanged for the wait.
void quitarSiVacio(int fd, const QString& ruta, const std::optional<Instante>& escrito)
{
    if (escrito && Monotono::Ahora() - *escrito < std::chrono::milliseconds(abandonoMs.load()))
        return;
    const auto cabeza = leer(fd, 0, kLargoDueno + kCabecera);
    if (cabeza && cabeza->size() == kLargoDueno + kCabecera && cabeceraVacia(*cabeza) && enSuNombre(fd, ruta))
        ::unlink(QFile::encodeName(ruta).constData());
}

// A journal closed as its thread ends (or its folder is left) while its
// operation's only whole copy is in memory: written now, whole, for the
// next lock to put back (the thread's lock goes with it).
void cerrarPropio(const Propio& p)
{
    if (const auto entero = enteroDe(p.ruta)) {
        if (enSuNombre(p.fd, p.ruta) &&
            Archivos::EscribirEnDescriptor(p.fd, p.ruta, 0, *entero, sincronizar()))
            std::fprintf(stderr,
                         "Quiveral: el diario %s, que no se pudo deshacer, quedó escrito entero: la próxima "
                         "portería que tome el bloqueo de su carpeta deshará su operación.\n",
                         QFile::encodeName(p.ruta).constData());
        QMutexLocker l(&mutexEnMemoria());
        enMemoria().remove(p.ruta);
    }
    const auto escrito = desregistrar(p.fd);
    quitarSiVacio(p.fd, p.ruta, escrito);
    ::close(p.fd);
}

// The journal names of this process's threads, and the journals it has
// claimed that a thread is putting back right now: a journal whose writer's
// block names this process and that is neither is one of its claims left
// unfinished (its thread stopped when another gate meddled), which any of
// its threads takes up again.
QMutex mutexNombres;
QSet<QString> nombresDeHilos;
QSet<QString> trabajando;

struct Propios {
    QString nombre; // this thread's journal file name
    quint64 serie = 0;
    QHash<QString, Propio> abiertos;
    ~Propios()
    {
        for (auto it = abiertos.cbegin(); it != abiertos.cend(); ++it)
            cerrarPropio(*it);
        QMutexLocker l(&mutexNombres);
        nombresDeHilos.remove(nombre);
    }
};
thread_local Propios propios;

const QString& nombrePropio()
{
    if (propios.nombre.isEmpty()) {
        propios.nombre = nombreAlAzar("JRN");
        QMutexLocker l(&mutexNombres);
        nombresDeHilos.insert(propios.nombre);
    }
    return propios.nombre;
}

bool esEsteProceso(const std::optional<Dueno>& d)
{
    const Dueno& yo = esteProceso();
    return d && d->maquina == yo.maquina && d->espacio == yo.espacio && d->pid == yo.pid &&
           d->inicio == yo.inicio;
}

// Marks the claimed journal at `ruta` as being put back by this thread;
// false when another thread of this process is at it.
bool tomarTrabajo(const QString& ruta)
{
    QMutexLocker l(&mutexNombres);
    if (trabajando.contains(ruta))
        return false;
    trabajando.insert(ruta);
    return true;
}

void dejarTrabajo(const QString& ruta)
{
    QMutexLocker l(&mutexNombres);
    trabajando.remove(ruta);
}

bool esDeUnHilo(const QString& nombre)
{
    QMutexLocker l(&mutexNombres);
    return nombresDeHilos.contains(nombre);
}

void cerrar(const QString& carpeta)
{
    if (const auto it = propios.abiertos.find(carpeta); it != propios.abiertos.end()) {
        cerrarPropio(*it);
        propios.abiertos.erase(it);
    }
}

void olvidarPropio(const QString& carpeta)
{
    if (const auto it = propios.abiertos.find(carpeta); it != propios.abiertos.end()) {
        desregistrar(it->fd);
        ::close(it->fd);
        propios.abiertos.erase(it);
    }
}

// An emptied journal of this thread: its writer and the count.
QByteArray vacioPropio(quint64 serie)
{
    QByteArray b = codificarDueno(esteProceso()) + QByteArray(kCabecera, '\0');
    poner<quint64>(b, serie);
    return b;
}

// Makes this thread's journal in `carpeta`: its writer's block is written
// and synced before the file takes its name, so no journal is ever without
// its owner. On a local disk the file has no name at all until then; where
// that cannot be (a network share, a FUSE mount) it is made under a
// temporary name of its own, which a kill may leave behind and the next
// lock holder removes. -1 when it cannot be made.
int hacerPropio(const QString& carpeta, const QString& ruta)
{
    const QByteArray c = QFile::encodeName(carpeta), r = QFile::encodeName(ruta);
    const QByteArray vacio = vacioPropio(propios.serie);
    const auto escribir = [&](int fd) {
        Archivos::ComoLosRegistros(fd, carpeta, ruta);
        return Archivos::EscribirEnDescriptor(fd, ruta, 0, vacio, sincronizar());
    };
    int fd = sinArchivoAnonimo.load() ? -1 : ::open(c.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (escribir(fd) && ::linkat(AT_FDCWD, ("/proc/self/fd/" + QByteArray::number(fd)).constData(),
                                     AT_FDCWD, r.constData(), AT_SYMLINK_FOLLOW) == 0)
            return fd;
        const int e = errno;
        ::close(fd);
        if (e == EEXIST)
            return -1;
    }
    const QByteArray temporal =
        QFile::encodeName(rutaEn(carpeta, nombrePropio().first(25) + QStringLiteral(".JNT")));
    fd = ::open(temporal.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0 && errno == EEXIST) {
        // Left by this thread's own earlier try: nobody else makes it.
        ::unlink(temporal.constData());
        fd = ::open(temporal.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                    0600);
    }
    if (fd < 0)
        return -1;
    if (!escribir(fd) || ::rename(temporal.constData(), r.constData()) != 0) {
        ::close(fd);
        ::unlink(temporal.constData());
        return -1;
    }
    return fd;
}

// This thread's journal in `carpeta`, open and still the file at its name;
// made anew when missing (never made, or removed by another gate while it
// was emptied). -1 when it cannot be.
int abrirPropio(const QString& carpeta)
{
    const QString ruta = rutaEn(carpeta, nombrePropio());
    if (const auto it = propios.abiertos.constFind(carpeta); it != propios.abiertos.cend()) {
        if (enSuNombre(it->fd, ruta))
            return it->fd;
        olvidarPropio(carpeta);
    }
    int fd = -1;
    if (Archivos::NoExiste(ruta)) {
        fd = hacerPropio(carpeta, ruta);
        if (fd >= 0 && sincronizar() && !Archivos::SincronizarCarpeta(carpeta)) {
            ::close(fd);
            ::unlink(QFile::encodeName(ruta).constData());
            return -1;
        }
    } else {
        // Already there (this thread's journal, whole, left by a failed
        // emptying and put back since): opened without following a link.
        fd = Archivos::AbrirDescriptor(ruta, true, false);
    }
    if (fd < 0)
        return -1;
    // Reads of the journal must show another gate's claim, made by another
    // path to the folder.
    Archivos::PasarLaCacheEnFuse(fd);
    const Propio p{fd, ruta};
    propios.abiertos.insert(carpeta, p);
    registrar(p);
    return fd;
}

// How a journal's writes are put back: all of them; not at all because a
// file could not be read or written (Fallo) or holds what none of them can
// put back (Ajeno); or stopped because the journal is no longer the
// caller's (Detenido: another gate claimed it) or that cannot be known
// (SinSaber: a read or stat of it failed twice).
enum class Deshecho { Hecho, Fallo, Ajeno, Detenido, SinSaber };

// What putting back one write takes, as its file stands now.
struct Examen {
    enum class Paso {
        Nada,       // the file holds what was there before (or nothing was made)
        Reescribir, // the record goes back
        Cortar,     // the old bytes go back and the file is cut to its old length
        Quitar,     // the file the write made goes
    } paso = Paso::Nada;
    Deshecho como = Deshecho::Hecho; // Fallo or Ajeno: it cannot be put back
    qint64 tamano = 0;               // the file's length now
};

// Looks at how one write stands in its file, changing nothing. A record
// goes back only while each of its bytes is the write's or the one it
// covered (a power cut may leave a record that crosses a page of the disk's
// cache half new, half old), and some byte is the write's; a lengthened
// file is cut back only to its old length, and only while it ends within
// what the write left and each byte there is the write's or the old one
// (zero past the old end); a file the write made is removed while it holds
// a part of what the write made (each byte the write's or zero), from its
// start, up to the length the write made. Nothing ever grows. A file in any
// other state (a byte neither old nor new, cut short of what was there
// before, longer than the write left, gone though it was there before)
// cannot be put back.
Examen examinar(const QString& carpeta, const Escritura& e)
{
    using Paso = Examen::Paso;
    const QString ruta = rutaEn(carpeta, e.nombre);
    const qint64 fin = e.posicion + e.nuevos.size();
    if (Archivos::NoExiste(ruta)) // a file the write would have made is not there either
        return {Paso::Nada, e.tamano > 0 ? Deshecho::Ajeno : Deshecho::Hecho, 0};
    const auto tamano = Archivos::Tamano(ruta);
    if (!tamano)
        return {Paso::Nada, Deshecho::Fallo, 0};
    // What bytes [desde, hasta) of the file hold, byte by byte: what the
    // write left there (zeros in the gap before its position, then its
    // bytes) or what was there before it (zero past the old end). Read and
    // compared in bounded pieces, whatever the gap's size.
    enum class Hallados { Viejos, Escritos, Ajenos };
    const auto comoLoDejo = [&](qint64 desde, qint64 hasta) -> std::optional<Hallados> {
        constexpr qint64 kPieza = 1 << 16;
        bool viejos = true;
        for (qint64 p = desde; p < hasta; p += kPieza) {
            const qint64 n = std::min(kPieza, hasta - p);
            const auto ahora = Archivos::LeerEn(ruta, p, n);
            if (!ahora)
                return std::nullopt;
            if (ahora->size() != n)
                return Hallados::Ajenos;
            for (qint64 i = 0; i < n; ++i) {
                const qint64 en = p + i - e.posicion; // within the write's bytes from 0
                const char dejado = en < 0 ? '\0' : e.nuevos.at(en);
                const char antes = en >= 0 && en < e.viejos.size() ? e.viejos.at(en) : '\0';
                const char c = ahora->at(i);
                if (c != dejado && c != antes)
                    return Hallados::Ajenos;
                viejos = viejos && c == antes;
            }
        }
        return viejos ? Hallados::Viejos : Hallados::Escritos;
    };
    // A file to be changed must open for writing now (not a file made
    // immutable or read-only since): otherwise nothing is changed at all.
    const auto segun = [&](const std::optional<Hallados>& h, Paso paso) -> Examen {
        if (!h)
            return {Paso::Nada, Deshecho::Fallo, *tamano};
        if (*h == Hallados::Ajenos)
            return {Paso::Nada, Deshecho::Ajeno, *tamano};
        if (paso == Paso::Reescribir || paso == Paso::Cortar) {
            const int fd = Archivos::AbrirDescriptor(ruta, true, false);
            if (fd < 0)
                return {Paso::Nada, Deshecho::Fallo, *tamano};
            ::close(fd);
        }
        return {paso, Deshecho::Hecho, *tamano};
    };
    if (fin <= e.tamano) {
        // Within the file: the record goes back while it holds what was written.
        if (*tamano < fin)
            return {Paso::Nada, Deshecho::Ajeno, *tamano};
        const auto hallados = comoLoDejo(e.posicion, fin);
        return segun(hallados, hallados == Hallados::Viejos ? Paso::Nada : Paso::Reescribir);
    }
    // The write lengthened the file (or made it): put back only while the
    // file ends within what it left and holds its bytes there.
    const qint64 viejo = std::max<qint64>(e.tamano, 0);
    if (*tamano > fin || *tamano < viejo)
        return {Paso::Nada, Deshecho::Ajeno, *tamano};
    const auto hallados = comoLoDejo(std::min(e.posicion, viejo), *tamano);
    if (e.tamano < 0)
        return segun(hallados, Paso::Quitar);
    // At its old length already with nothing of the write left (a write
    // that failed before any byte went): nothing to change, which a file
    // this gate may only read allows too.
    return segun(hallados, *tamano == e.tamano && hallados == Hallados::Viejos ? Paso::Nada : Paso::Cortar);
}

// Puts one write back as `x` found it. With `sincronizarSiempre`, the file
// is synced even when nothing had to change (the undo of a write that
// failed half way). False when it could not be done.
bool aplicar(const QString& carpeta, const Escritura& e, const Examen& x, bool sincronizarSiempre)
{
    const QString ruta = rutaEn(carpeta, e.nombre);
    const bool sinc = sincronizar();
    switch (x.paso) {
    case Examen::Paso::Nada: {
        if (!sincronizarSiempre || !sinc || Archivos::NoExiste(ruta))
            return true;
        const int fd = Archivos::AbrirDescriptor(ruta, false, false);
        const bool ok = fd >= 0 && Archivos::Sincronizar(fd, ruta);
        if (fd >= 0)
            ::close(fd);
        return ok;
    }
    case Examen::Paso::Reescribir:
        return Archivos::EscribirEn(ruta, e.posicion, e.viejos, false, {}, sinc);
    case Examen::Paso::Quitar:
        return QFile::remove(ruta) && (!sinc || Archivos::SincronizarCarpeta(carpeta));
    case Examen::Paso::Cortar:
        if (!e.viejos.isEmpty() && !Archivos::EscribirEn(ruta, e.posicion, e.viejos, false, {}, sinc))
            return false;
        return x.tamano == e.tamano || Archivos::Recortar(ruta, e.tamano, sinc);
    }
    return false;
}

struct Deshaciendo {
    Deshecho como = Deshecho::Hecho;
    Impedimento impedimento; // what could not be put back
};

Impedimento impedimentoDe(const Escritura& e, Deshecho como)
{
    return {e.nombre, e.posicion, como == Deshecho::Ajeno};
}

// Puts back writes [0, hasta), whole or not at all: each is looked at
// first, and when any cannot be put back (or its file cannot be read),
// nothing is changed. Then each goes back in the reverse order, right after
// `comprobar` found the journal still the caller's. A write or sync that
// fails does not stop the others (the files come as near as they can to
// what they were); the journal stays whole, and putting it back again
// later finds the writes already back as they were before.
Deshaciendo deshacerHasta(const QString& carpeta, const QList<Escritura>& escrituras, qsizetype hasta,
                          const std::function<Suyo()>& comprobar, qsizetype sincronizarSiempre = -1)
{
    QList<Examen> examenes(hasta);
    for (qsizetype i = hasta - 1; i >= 0; --i) {
        examenes[i] = examinar(carpeta, escrituras[i]);
        if (examenes[i].como != Deshecho::Hecho)
            return {examenes[i].como, impedimentoDe(escrituras[i], examenes[i].como)};
    }
    Deshaciendo r;
    for (qsizetype i = hasta - 1; i >= 0; --i) {
        if (examenes[i].paso != Examen::Paso::Nada)
            switch (comprobar()) {
            case Suyo::Si:
                break;
            case Suyo::No:
                return {Deshecho::Detenido, {}};
            case Suyo::NoSe:
                return {Deshecho::SinSaber, {}};
            }
        if (!aplicar(carpeta, escrituras[i], examenes[i], i == sincronizarSiempre) &&
            r.como == Deshecho::Hecho)
            r = {Deshecho::Fallo, impedimentoDe(escrituras[i], Deshecho::Fallo)};
    }
    return r;
}

// What this process found of journals that only the wait may free: the
// bytes' checksum and when they were first found so.
struct Visto {
    QByteArray suma;
    std::chrono::steady_clock::time_point desde;
};
QMutex mutexVistos;
QHash<QString, Visto> vistos;

// True once the file at `ruta`, holding `bytes`, has been found unchanged
// for the whole wait; each change starts the wait again.
bool abandonado(const QString& ruta, QByteArrayView bytes)
{
    const QByteArray suma = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    const auto ahora = Monotono::Ahora();
    QMutexLocker l(&mutexVistos);
    auto it = vistos.find(ruta);
    if (it == vistos.end() || it->suma != suma) {
        vistos.insert(ruta, Visto{suma, ahora});
        return false;
    }
    return ahora - it->desde >= std::chrono::milliseconds(abandonoMs.load());
}

void olvidarVisto(const QString& ruta)
{
    QMutexLocker l(&mutexVistos);
    vistos.remove(ruta);
}

// The journal files of a folder (names only), this thread's own among them,
// and the previous version's; with `temporales`, the journals being made too.
QStringList diarios(const QString& carpeta, bool temporales = false)
{
    QStringList nombres;
    DIR* d = ::opendir(QFile::encodeName(carpeta).constData());
    if (!d)
        return nombres;
    while (const dirent* e = ::readdir(d)) {
        const QString n = QFile::decodeName(e->d_name);
        if (EsNombreDeDiario(n) || n == kViejo || (temporales && esTemporal(n)))
            nombres.append(n);
    }
    ::closedir(d);
    return nombres;
}

enum class Hallado { Vacio, Ocupado, Fallido };

// Whether the writer of a journal may still be writing it: on this machine,
// while its process runs; elsewhere (or unknown) nothing can be known.
enum class Vida { Vivo, Muerto, Ajeno };
Vida vidaDe(const std::optional<Dueno>& d)
{
    if (!d)
        return Vida::Ajeno;
    if (const auto v = Vive(*d))
        return *v ? Vida::Vivo : Vida::Muerto;
    return Vida::Ajeno;
}

// Claims another gate's journal at `ruta`, open on `fd`, in one step that
// only one gate can win: it is renamed to a new journal name, which no
// writer uses, and marked as this thread's work. Its writer, should it go
// on, finds its journal gone before its next write and writes nothing more.
// The new name, or nothing when another gate claimed it first (or it is gone).
std::optional<QString> reclamar(const QString& carpeta, const QString& ruta, int fd)
{
    const QString nueva = rutaEn(carpeta, nombreAlAzar("JRN"));
    tomarTrabajo(nueva);
    if (::rename(QFile::encodeName(ruta).constData(), QFile::encodeName(nueva).constData()) != 0 ||
        !enSuNombre(fd, nueva)) { // another gate claimed it from the new name already
        dejarTrabajo(nueva);
        return std::nullopt;
    }
    olvidarVisto(ruta);
    Caida::Paso(QStringLiteral("recuperar"), QStringLiteral("reclamado"));
    return nueva;
}

// Gives a journal this thread claimed (renamed to `reclamado`, open on `fd`)
// back to its name `ruta`, as its writer left it: it changed between this
// thread's look and its claim, or after the claim, so its writer is alive and
// at work in it. Never over a file at that name (its writer made a new
// journal meanwhile): then it stays under the claimed name, and is found
// there again as a journal first seen now, to wait for the whole wait.
void devolverNombre(const QString& ruta, const QString& reclamado, int fd)
{
    const QByteArray de = QFile::encodeName(reclamado), a = QFile::encodeName(ruta);
    // Where a rename that never replaces is refused (a FUSE view), a link
    // made at the name (which never replaces either), then the claimed name
    // taken away.
    if (enSuNombre(fd, reclamado) &&
        ::renameat2(AT_FDCWD, de.constData(), AT_FDCWD, a.constData(), RENAME_NOREPLACE) != 0 &&
        (errno == EINVAL || errno == ENOSYS) && ::link(de.constData(), a.constData()) == 0 &&
        enSuNombre(fd, reclamado))
        ::unlink(de.constData());
    olvidarVisto(ruta);
    olvidarVisto(reclamado);
}

// Puts back a whole journal this thread holds (its own, or one it claimed)
// open on `fd` at `ruta`, holding `bytes`: the files as it says, then the
// journal emptied. Each change is made only while the journal is still
// this thread's, as it was.
Hallado devolver(const QString& carpeta, int fd, const QString& ruta, const QByteArray& bytes,
                 const QList<Escritura>& escrituras, Impedimento* fallido)
{
    const auto comprobar = [&] {
        return sigueSiendo(fd, ruta, bytes);
    };
    Deshaciendo d = deshacerHasta(carpeta, escrituras, escrituras.size(), comprobar);
    if (d.como == Deshecho::Hecho)
        switch (comprobar()) {
        case Suyo::Si:
            break;
        case Suyo::No:
            d.como = Deshecho::Detenido;
            break;
        case Suyo::NoSe:
            d.como = Deshecho::SinSaber;
            break;
        }
    switch (d.como) {
    case Deshecho::Hecho:
        break;
    case Deshecho::Detenido: // read whole, and another gate's now
        Cerrojo::NoExcluye(carpeta, Cerrojo::Prueba::DiarioReclamado);
        return Hallado::Ocupado;
    case Deshecho::SinSaber: // it stays whole, for a later lock
        *fallido = {QFileInfo(ruta).fileName()};
        return Hallado::Fallido;
    case Deshecho::Fallo:
    case Deshecho::Ajeno:
        *fallido = d.impedimento;
        fallido->diario = QFileInfo(ruta).fileName();
        return Hallado::Fallido;
    }
    if (!vaciar(fd, ruta)) {
        *fallido = {QFileInfo(ruta).fileName()};
        return Hallado::Fallido;
    }
    return Hallado::Vacio;
}

bool esViejo(QByteArrayView b)
{
    return b.startsWith(QByteArrayView(kMagiaVieja, kLargoMagia));
}

// Puts back a journal this thread has claimed (renamed to `ruta` from
// `antes`, open on `fd`), when it still holds `visto`,
// what this thread found in it before the claim. A journal changed since
// has a live writer (it began, ended or wrote an operation in it just now):
// nothing is put back or removed, and it is given back to its writer.
// Otherwise, emptied or cut short, there is nothing to put back, and it is
// removed; whole, this process's writer's block goes over its writer's (the
// previous version's journal has none: it stays as it is), unless it is
// there already, and it is put back.
Hallado terminarReclamo(const QString& carpeta, const QString& antes, const QString& ruta, int fd,
                        const QByteArray& visto, Impedimento* fallido)
{
    auto ahora = leer(fd, 0, kLargoDueno + kMaximo);
    if (!ahora) {
        *fallido = {QFileInfo(ruta).fileName()};
        return Hallado::Fallido;
    }
    if (*ahora != visto) {
        devolverNombre(antes, ruta, fd);
        return Hallado::Ocupado;
    }
    const auto c = Decodificar(*ahora);
    if (!c) {
        // Emptied, cut short or damaged: no data write followed it.
        if (enSuNombre(fd, ruta))
            ::unlink(QFile::encodeName(ruta).constData());
        return Hallado::Vacio;
    }
    if (!esViejo(*ahora) && !esEsteProceso(c->dueno)) {
        const QByteArray mio = codificarDueno(esteProceso());
        // Only while the claim holds: another gate may have claimed it in turn.
        if (!enSuNombre(fd, ruta))
            return Hallado::Ocupado;
        if (!Archivos::EscribirEnDescriptor(fd, ruta, 0, mio, sincronizar())) {
            *fallido = {QFileInfo(ruta).fileName()};
            return Hallado::Fallido;
        }
        ahora->replace(0, kLargoDueno, mio);
    }
    // Put back, it stays, emptied under this process's name: the put-back
    // wrote the files, and a gate that held "the lock" at the same time by
    // another path and read them before finds it at its check (see
    // quitarSiVacio). It goes once it has stayed so for the wait, as every
    // emptied journal of this process that no thread writes.
    return devolver(carpeta, fd, ruta, *ahora, c->escrituras, fallido);
}

// The head of a journal file as another gate's operation leaves it: its
// owner, its journal's head and the count of its operations, which its
// emptying leaves in place.
constexpr qsizetype kLargoVisto = kLargoVacio;

// Deals with one journal file of the folder that is not this thread's own.
// `visto` gets its head when it is left as it is; `fallido` the file that
// could not be put back or read.
Hallado tratarAjeno(const QString& carpeta, const QString& nombre, QByteArray* visto, Impedimento* fallido)
{
    const QString ruta = rutaEn(carpeta, nombre);
    int fd = Archivos::AbrirDescriptor(ruta, true, false);
    const int e = errno;
    bool soloLectura = false;
    if (fd < 0 && (e == EACCES || e == EPERM || e == EROFS)) {
        fd = Archivos::AbrirDescriptor(ruta, false, false); // read it; it cannot be claimed
        soloLectura = true;
    }
    if (fd < 0 && (errno == ENOENT || e == ENOENT))
        return Hallado::Vacio; // gone meanwhile
    if (fd < 0) {
        // Something at a journal's name that cannot be read (no right to,
        // a link, a folder): it is never taken for absent.
        *fallido = {nombre};
        return Hallado::Fallido;
    }
    struct Cierre {
        int fd;
        ~Cierre() { ::close(fd); }
    } cierre{fd};
    Archivos::PasarLaCacheEnFuse(fd);
    const auto bytes = leer(fd, 0, kLargoDueno + kMaximo);
    if (!bytes) {
        *fallido = {nombre};
        return Hallado::Fallido;
    }
    const bool viejo = esViejo(*bytes);
    const auto dueno = viejo ? std::nullopt : decodificarDueno(*bytes);
    const bool vacio = !viejo && cabeceraVacia(*bytes);
    // What the operation that takes this lock compares against, should the
    // file be left where it is (whatever it holds).
    *visto = bytes->first(std::min(bytes->size(), kLargoVisto));
    // One of this process's own claims that no thread is at: taken up again.
    // An emptied one (a thread's that ended) goes once it has stayed as it
    // is for the whole wait, as a gone gate's (see below).
    if (esEsteProceso(dueno) && !esDeUnHilo(nombre) && !soloLectura) {
        if (vacio && !abandonado(ruta, *bytes))
            return Hallado::Vacio;
        if (!tomarTrabajo(ruta))
            return Hallado::Ocupado;
        const Hallado h = terminarReclamo(carpeta, ruta, ruta, fd, *bytes, fallido);
        dejarTrabajo(ruta);
        return h;
    }
    const Vida vida = vidaDe(dueno);
    // A process of this machine that runs (another thread of this one among
    // them): between two writes of an operation, or stopped there.
    if (vida == Vida::Vivo)
        return vacio ? Hallado::Vacio : Hallado::Ocupado;
    const auto c = Decodificar(*bytes);
    if (vacio || !c) {
        // Emptied, or cut short, or not one of ours: nothing to put back.
        // Removed once it has stayed as it is for the whole wait (it may be
        // the only trace of an operation another gate must find, see
        // quitarSiVacio): one of a gate of this machine that is gone then
        // (nobody writes it); any other claimed first (its writer may start
        // an operation in it just now).
        if (vida == Vida::Muerto && vacio) {
            if (abandonado(ruta, *bytes)) {
                olvidarVisto(ruta);
                ::unlink(QFile::encodeName(ruta).constData());
            }
            return Hallado::Vacio;
        }
        if (soloLectura || (vida != Vida::Muerto && !abandonado(ruta, *bytes)))
            return Hallado::Vacio;
        Caida::Paso(QStringLiteral("recuperar"), QStringLiteral("quitar"));
        const auto reclamado = reclamar(carpeta, ruta, fd);
        if (!reclamado)
            return Hallado::Vacio;
        // Read after the claim: a writer that found its journal its own
        // before its data write had it whole by then, and this finds it changed.
        const Hallado h = terminarReclamo(carpeta, ruta, *reclamado, fd, *bytes, fallido);
        dejarTrabajo(*reclamado);
        return h;
    }
    // A whole journal: put back only once it cannot belong to a running
    // operation.
    if (vida == Vida::Ajeno && !abandonado(ruta, *bytes))
        return Hallado::Ocupado;
    if (soloLectura) {
        *fallido = {nombre};
        return Hallado::Fallido;
    }
    Caida::Paso(QStringLiteral("recuperar"), QStringLiteral("decidido"));
    const auto reclamado = reclamar(carpeta, ruta, fd);
    if (!reclamado)
        return Hallado::Ocupado; // another gate claimed it: it is that one's to put back
    const Hallado h = terminarReclamo(carpeta, ruta, *reclamado, fd, *bytes, fallido);
    dejarTrabajo(*reclamado);
    return h;
}

// Deals with this thread's own journal: put back at once when whole.
Hallado tratarPropio(const QString& carpeta, Impedimento* fallido)
{
    const QString nombre = nombrePropio();
    const QString ruta = rutaEn(carpeta, nombre);
    // An operation whose emptying failed and whose journal the disk would
    // not take back then: its only whole copy, written now (at its name
    // made anew, should it be gone) and put back below.
    const auto entero = enteroDe(ruta);
    // Nothing at its name, or something this thread never made there (a
    // link, a folder): nothing to put back; its next operation finds that it
    // cannot make its journal, and says so.
    if (!entero && !Archivos::EsRegular(ruta))
        return Hallado::Vacio;
    const int fd = abrirPropio(carpeta);
    if (fd < 0) {
        *fallido = {nombre};
        return Hallado::Fallido;
    }
    if (entero) {
        if (!Archivos::EscribirEnDescriptor(fd, ruta, 0, *entero, sincronizar())) {
            *fallido = {nombre};
            return Hallado::Fallido;
        }
        // On the disk: from now on the journal keeps the others out.
        {
            QMutexLocker l(&mutexEnMemoria());
            enMemoria().remove(ruta);
        }
        Cerrojo::Retener(carpeta, false);
    }
    const auto bytes = leer(fd, 0, kLargoDueno + kMaximo);
    if (!bytes) {
        *fallido = {nombre};
        return Hallado::Fallido;
    }
    // Emptied; cut back now where a failed emptying cleared the head only
    // (the next operation's journal is checked against exactly what it wrote).
    if (cabeceraVacia(*bytes))
        return bytes->size() == kLargoVacio || vaciar(fd, ruta) ? Hallado::Vacio
                                                                : (*fallido = {nombre}, Hallado::Fallido);
    const auto c = Decodificar(*bytes);
    if (!c) // cut short: no data write followed it
        return vaciar(fd, ruta) ? Hallado::Vacio : (*fallido = {nombre}, Hallado::Fallido);
    const Hallado h = devolver(carpeta, fd, ruta, *bytes, c->escrituras, fallido);
    if (h == Hallado::Vacio) // the put-back wrote the files
        marcarEscrito(fd);
    return h;
}

// A journal being made that a kill left behind (it holds nothing to put
// back): removed once its maker is gone, or once it has stayed as it is for
// the whole wait.
void tratarTemporal(const QString& carpeta, const QString& nombre)
{
    const QString ruta = rutaEn(carpeta, nombre);
    const auto bytes = Archivos::LeerInicio(ruta, kLargoVacio);
    if (!bytes)
        return;
    const Vida vida = vidaDe(decodificarDueno(*bytes));
    if (vida == Vida::Vivo)
        return;
    if (vida == Vida::Muerto || abandonado(ruta, *bytes)) {
        olvidarVisto(ruta);
        ::unlink(QFile::encodeName(ruta).constData());
    }
}

// The folders where this thread last found a journal that could not be put
// back (or read), and what stops it: no operation goes on them, and no
// reader decides from them, until it is.
thread_local QHash<QString, Impedimento> fallidos;

QString claveDe(const QString& carpeta)
{
    return QDir::cleanPath(QDir(carpeta).absolutePath());
}

// What the lock found of other gates' journals in each folder, as it was
// taken: an operation checks, once its own journal is written, that none of
// them moved since (see Ejecutar).
thread_local QHash<QString, QHash<QString, QByteArray>> alTomar;

// Records what keeps every operation off `carpeta`, said once on standard
// error for as long as the same thing stops it.
void fallar(const QString& carpeta, const Impedimento& impedimento)
{
    const QString clave = claveDe(carpeta);
    if (const auto it = fallidos.constFind(clave); it == fallidos.cend() || !(*it == impedimento))
        std::fprintf(
            stderr,
            "Quiveral: una operación interrumpida en la carpeta \"%s\" no se pudo deshacer: %s%s%s.\n",
            QFile::encodeName(carpeta).constData(), Texto(impedimento).toUtf8().constData(),
            impedimento.diario.isEmpty() ? "" : "; queda entera en su diario ",
            QFile::encodeName(impedimento.diario).constData());
    fallidos.insert(clave, impedimento);
}

Estado recuperar(const QString& carpeta)
{
    const QString propio = nombrePropio();
    Estado estado = Estado::Limpio;
    Impedimento fallido;
    QHash<QString, QByteArray> vistosAhora;
    // This thread's own first: another gate's is claimed under a new name.
    QStringList nombres = diarios(carpeta, true);
    std::stable_partition(nombres.begin(), nombres.end(), [&](const QString& n) { return n == propio; });
    // This thread's only whole copy of an operation, its journal gone from
    // the folder meanwhile: written again at its name.
    if (!nombres.contains(propio) && enteroDe(rutaEn(carpeta, propio)))
        nombres.prepend(propio);
    for (const QString& n : std::as_const(nombres)) {
        if (esTemporal(n)) {
            tratarTemporal(carpeta, n);
            continue;
        }
        Impedimento f;
        QByteArray visto;
        const bool mio = n == propio;
        const Hallado h = mio ? tratarPropio(carpeta, &f) : tratarAjeno(carpeta, n, &visto, &f);
        switch (h) {
        case Hallado::Vacio:
            if (!mio && !Archivos::NoExiste(rutaEn(carpeta, n)))
                vistosAhora.insert(n, visto);
            break;
        case Hallado::Ocupado:
            if (estado == Estado::Limpio)
                estado = Estado::Ocupado;
            break;
        case Hallado::Fallido:
            estado = Estado::Fallido;
            fallido = f;
            break;
        }
        // Nothing else is claimed while this thread's own journal stays whole.
        if (h == Hallado::Fallido && n == propio)
            break;
    }
    if (fallido.archivo.isEmpty())
        fallidos.remove(claveDe(carpeta));
    else
        fallar(carpeta, fallido);
    alTomar.insert(claveDe(carpeta), vistosAhora);
    return estado;
}

// True while no other gate's journal of the folder moved since the lock was
// taken: none is whole now, and none counts another operation. Another gate
// that held "the lock" at the same time (it reaches the folder by a path
// whose locks do not meet this one's) has then neither begun an operation
// since nor ended one. Without a lock taken, nothing to compare with.
// Nothing when another gate's journal could not be read (twice): the folder
// then counts as busy, and nothing is told of the lock.
std::optional<bool> otrosQuietos(const QString& carpeta)
{
    const auto it = alTomar.constFind(claveDe(carpeta));
    if (it == alTomar.cend())
        return true;
    const QString propio = nombrePropio();
    for (const QString& n : diarios(carpeta)) {
        if (n == propio)
            continue;
        const QString ruta = rutaEn(carpeta, n);
        auto b = Archivos::LeerInicio(ruta, kLargoVisto);
        if (!b && Archivos::EsRegular(ruta))
            b = Archivos::LeerInicio(ruta, kLargoVisto);
        if (!b) {
            const auto st = Archivos::EstadoFresco(ruta);
            if (Archivos::NoExiste(ruta) || (st && !S_ISREG(st->st_mode)))
                continue; // gone, or no file of ours
            return std::nullopt;
        }
        const auto v = it->constFind(n);
        if (v != it->cend() ? *v != *b
                            : !cabeceraVacia(*b) ||
                                  (b->size() >= kLargoVisto &&
                                   qFromLittleEndian<quint64>(b->constData() + kLargoDueno + kCabecera) != 0))
            return false;
    }
    return true;
}

// True while every file the operation plans to write is as it was read.
bool comoLeidos(const QString& carpeta, const QList<Escritura>& escrituras)
{
    return std::all_of(escrituras.cbegin(), escrituras.cend(), [&](const Escritura& e) {
        const QString ruta = rutaEn(carpeta, e.nombre);
        if (e.tamano < 0)
            return Archivos::NoExiste(ruta);
        const auto tamano = Archivos::Tamano(ruta);
        const auto ahora =
            tamano == e.tamano ? Archivos::LeerEn(ruta, e.posicion, e.nuevos.size()) : std::nullopt;
        return ahora && *ahora == e.viejos;
    });
}

} // namespace

bool EsNombreDeDiario(QStringView n)
{
    if (n.size() != 29 || !n.startsWith(u"Quiveral.") || !n.endsWith(u".JRN"))
        return false;
    return std::all_of(n.begin() + 9, n.begin() + 25,
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); });
}

QByteArray Codificar(const Dueno& dueno, const QList<Escritura>& escrituras, quint64 serie)
{
    QByteArray b(kMagia, kLargoMagia);
    poner<quint32>(b, 0); // the length, set below
    poner<quint64>(b, serie);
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
    return codificarDueno(dueno) + b;
}

std::optional<Contenido> Decodificar(QByteArrayView bytes)
{
    Contenido c;
    const bool viejo = bytes.startsWith(QByteArrayView(kMagiaVieja, kLargoMagia));
    if (!viejo) {
        if (bytes.size() < kLargoDueno + kCabecera)
            return std::nullopt;
        c.dueno = decodificarDueno(bytes.first(kLargoDueno));
        bytes = bytes.sliced(kLargoDueno);
        if (bytes.first(kLargoMagia) != QByteArrayView(kMagia, kLargoMagia))
            return std::nullopt;
    }
    if (bytes.size() < kCabecera)
        return std::nullopt;
    const qint64 largo = qFromLittleEndian<quint32>(bytes.data() + kLargoMagia);
    if (largo < kCabecera + 4 + kLargoSuma || largo > kMaximo || largo > bytes.size())
        return std::nullopt;
    bytes = bytes.first(largo);
    Lector l{bytes.first(largo - kLargoSuma)};
    l.p = kCabecera;
    if (QCryptographicHash::hash(l.b, QCryptographicHash::Sha256) != bytes.last(kLargoSuma))
        return std::nullopt;
    if (viejo)
        l.bytes(l.tomar<quint16>()); // the gate that wrote it
    else
        l.tomar<quint64>(); // the operation's count
    const quint32 cuenta = l.tomar<quint32>();
    for (quint32 i = 0; l.ok && i < cuenta; ++i) {
        Escritura e;
        e.nombre = QString::fromUtf8(l.bytes(l.tomar<quint16>()));
        e.posicion = l.tomar<qint64>();
        e.tamano = l.tomar<qint64>();
        e.viejos = l.bytes(l.tomar<quint32>());
        e.nuevos = l.bytes(l.tomar<quint32>());
        // An operation writes each file once: a journal naming one twice
        // would put back bytes the file never held.
        if (!l.ok || !escrituraValida(e.nombre, e.posicion, e.nuevos.size()) || !antesPosible(e) ||
            std::any_of(c.escrituras.cbegin(), c.escrituras.cend(),
                        [&](const Escritura& otra) { return otra.nombre == e.nombre; }))
            return std::nullopt;
        c.escrituras.append(e);
    }
    if (!l.ok || l.p != l.b.size())
        return std::nullopt;
    return c;
}

Dueno EsteProceso()
{
    return esteProceso();
}

std::optional<bool> Vive(const Dueno& d)
{
    const Dueno& yo = esteProceso();
    if (d.maquina != yo.maquina || d.espacio != yo.espacio || d.espacio == 0)
        return std::nullopt; // another machine, this one before a restart, or another pid namespace
    if (d.pid == 0)
        return false;
    // EPERM: the process is there, it only belongs to another user.
    if (::kill(pid_t(d.pid), 0) != 0 && errno == ESRCH)
        return false;
    // A process id used again by another process: its start time differs.
    // Where /proc hides other users' processes, that cannot be read: alive.
    // One that has ended and waits for its parent to reap it writes no more.
    const Proceso p = procesoDe(d.pid);
    return p.inicio == 0 || (p.inicio == d.inicio && !p.terminado);
}

Estado Recuperar(const QString& carpeta)
{
    if (sinDiario.load())
        return Estado::Limpio;
    return recuperar(carpeta);
}

namespace {

// What a reader that takes no lock (a monitor's refresh) found of the
// emptied journals of other gates in a folder: each file as it stood, and
// since when it stands so, by this process's clock.
struct Resto {
    struct stat estado {};
    std::chrono::steady_clock::time_point desde;
    std::optional<Dueno> dueno;
};
thread_local QHash<QString, QHash<QString, Resto>> restos; // by folder, then by path

bool mismoEstado(const struct stat& a, const struct stat& b)
{
    return mismoArchivo(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Whether the folder holds no whole journal; `vacios` gets the other
// gates' emptied journals found so (their paths and how they stand).
bool vacioEn(const QString& carpeta, QList<std::pair<QString, struct stat>>* vacios)
{
    if (enteroDe(rutaEn(carpeta, nombrePropio())))
        return false; // this thread's own operation, still to be put back
    for (const QString& n : diarios(carpeta)) {
        const QString ruta = rutaEn(carpeta, n);
        // An emptied journal has exactly the emptied length; a whole one is
        // longer. Only a file of another length is read.
        const auto st = Archivos::EstadoFresco(ruta);
        if (!st)
            continue; // gone meanwhile
        if (!S_ISREG(st->st_mode))
            return false;
        if (n == kViejo || st->st_size != kLargoVacio) {
            const auto b = Archivos::LeerInicio(ruta, kLargoDueno + kCabecera);
            if (!b)
                return false; // cannot be read: not to be taken for absent
            if (n == kViejo ? b->startsWith(QByteArrayView(kMagiaVieja, kLargoMagia)) : !cabeceraVacia(*b))
                return false;
        }
        if (vacios && !esDeUnHilo(n))
            vacios->append({ruta, *st});
    }
    return true;
}

// True when an emptied journal of another gate may be removed now, as the
// lock would: its writer is gone (or on another machine) and it has stood as
// it is for the whole wait. Each is read once when first found so (which starts
// the lock's own wait for it too), and not again while it stands unchanged;
// a live gate's is looked at again once per wait.
bool restosQuitables(const QString& carpeta, const QList<std::pair<QString, struct stat>>& vacios)
{
    QHash<QString, Resto>& antes = restos[claveDe(carpeta)];
    const auto ahora = Monotono::Ahora();
    const auto espera = std::chrono::milliseconds(abandonoMs.load());
    QHash<QString, Resto> siguen;
    bool quitables = false;
    for (const auto& [ruta, st] : vacios) {
        Resto r = antes.value(ruta);
        if (!antes.contains(ruta) || !mismoEstado(r.estado, st)) {
            // Read as the lock reads it, so that its wait starts now too.
            const auto b = Archivos::LeerInicio(ruta, kLargoDueno + kMaximo);
            if (!b)
                continue;
            r = Resto{st, ahora, decodificarDueno(*b)};
            abandonado(ruta, *b);
        }
        // One of this process's own that no thread writes (a put-back
        // claim's) counts as a gone gate's.
        const Vida vida = esEsteProceso(r.dueno) ? Vida::Muerto : vidaDe(r.dueno);
        if (vida != Vida::Vivo && ahora - r.desde >= espera)
            quitables = true;
        else if (vida == Vida::Vivo && ahora - r.desde >= espera)
            r.desde = ahora;
        siguen.insert(ruta, r);
    }
    antes = siguen;
    return quitables;
}

// After the lock dealt with them: those still there are looked at again
// after another wait.
void restosVistos(const QString& carpeta)
{
    const auto ahora = Monotono::Ahora();
    for (Resto& r : restos[claveDe(carpeta)])
        r.desde = ahora;
}

} // namespace

bool Vacio(const QString& carpeta)
{
    return vacioEn(carpeta, nullptr);
}

bool Listo(const QString& carpeta, std::optional<std::chrono::milliseconds> espera)
{
    if (sinDiario.load())
        return true;
    QList<std::pair<QString, struct stat>> vacios;
    if (vacioEn(carpeta, &vacios)) {
        // Other gates' emptied journals left for the wait are removed as a
        // lock removes them, without waiting for the lock.
        if (restosQuitables(carpeta, vacios)) {
            const Cerrojo c(carpeta, std::chrono::milliseconds(0));
            restosVistos(carpeta);
        }
        return true;
    }
    const Cerrojo c(carpeta, espera);
    return c.seguir() && !fallidos.contains(claveDe(carpeta));
}

QString NombrePropio()
{
    return nombrePropio();
}

QString Pendiente(const QString& carpeta)
{
    return fallidos.value(claveDe(carpeta)).archivo;
}

Impedimento Impide(const QString& carpeta)
{
    return fallidos.value(claveDe(carpeta));
}

QString Motivo(const QString& carpeta)
{
    const auto it = fallidos.constFind(claveDe(carpeta));
    return it == fallidos.cend() ? QString() : Texto(*it);
}

QString Texto(const Impedimento& i)
{
    const qint64 longitud = Longitud(i.archivo);
    if (i.ajeno)
        return (longitud > 0
                    ? QStringLiteral("el registro %1 de su archivo %2")
                          .arg(i.posicion / longitud + 1)
                          .arg(i.archivo)
                    : QStringLiteral("su archivo %2, desde el byte %1,").arg(i.posicion).arg(i.archivo)) +
               QStringLiteral(" no guarda lo que la operación escribió ni lo que había antes");
    return QStringLiteral("no se pudo leer o escribir su archivo ") + i.archivo;
}

QStringList EnMemoria()
{
    const QString propio = nombrePropio();
    QStringList carpetas;
    QMutexLocker l(&mutexEnMemoria());
    for (auto it = enMemoria().cbegin(); it != enMemoria().cend(); ++it)
        if (QFileInfo(it.key()).fileName() == propio)
            carpetas << it->carpeta;
    return carpetas;
}

void Terminar()
{
    // Every operation's only whole copy, written at its journal's name and
    // put back (nothing else runs now: see Cerrojo::Detener); the thread
    // that held it keeps the folder's lock until the process is gone.
    QHash<QString, Copia> copias;
    {
        QMutexLocker l(&mutexEnMemoria());
        copias = std::exchange(enMemoria(), {});
    }
    for (auto it = copias.cbegin(); it != copias.cend(); ++it) {
        const QString& ruta = it.key();
        const QByteArray r = QFile::encodeName(ruta), c = QFile::encodeName(it->carpeta);
        int fd = enSuNombre(it->fd, ruta) ? ::dup(it->fd) : -1;
        if (fd < 0) {
            fd = ::open(r.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
            if (fd >= 0)
                Archivos::ComoLosRegistros(fd, it->carpeta, ruta);
        }
        const bool escrito = fd >= 0 &&
                             Archivos::EscribirEnDescriptor(fd, ruta, 0, it->entero, sincronizar()) &&
                             (!sincronizar() || Archivos::SincronizarCarpeta(it->carpeta));
        const auto contenido = escrito ? Decodificar(it->entero) : std::nullopt;
        bool devuelto = false;
        if (contenido) {
            const auto comprobar = [&] {
                return sigueSiendo(fd, ruta, it->entero);
            };
            devuelto =
                deshacerHasta(it->carpeta, contenido->escrituras, contenido->escrituras.size(), comprobar)
                        .como == Deshecho::Hecho &&
                comprobar() == Suyo::Si && vaciar(fd, ruta);
            if (devuelto)
                marcarEscrito(it->fd);
        }
        if (fd >= 0)
            ::close(fd);
        if (devuelto)
            std::fprintf(
                stderr,
                "Quiveral: la %s que no se pudo deshacer en la carpeta \"%s\" se deshizo al terminar.\n",
                it->operacion.toUtf8().constData(), c.constData());
        else if (escrito)
            std::fprintf(
                stderr,
                "Quiveral: la %s que no se pudo deshacer en la carpeta \"%s\" quedó escrita entera en "
                "su diario %s: la próxima portería que tome el bloqueo de la carpeta la deshará.\n",
                it->operacion.toUtf8().constData(), c.constData(), r.constData());
        else
            std::fprintf(
                stderr,
                "Quiveral: la %s que no se pudo deshacer en la carpeta \"%s\" no pudo escribirse en su "
                "diario %s: la carpeta la guarda entera, aunque se dijo que no fue registrada.\n",
                it->operacion.toUtf8().constData(), c.constData(), r.constData());
    }
    QuitarVacios();
}

void Cerrar(const QString& carpeta)
{
    cerrar(carpeta);
}

void QuitarVacios()
{
    QMutexLocker l(&mutexRegistrados);
    for (auto it = registrados.cbegin(); it != registrados.cend(); ++it)
        quitarSiVacio(it.key(), it->ruta, it->escrito);
}

Operacion::Operacion(const QString& carpeta, const QString& nombre) : carpeta_(carpeta), nombre_(nombre) {}

bool Operacion::Registro(const QString& nombre, qint64 numero, const QByteArray& bytes, bool crear)
{
    if (numero < 1 || bytes.isEmpty() || numero > kRegistros)
        return false;
    return Escribir(nombre, (numero - 1) * bytes.size(), bytes, crear);
}

bool Operacion::Anexar(const QString& nombre, const QByteArray& bytes, bool crear)
{
    const QString ruta = rutaEn(carpeta_, nombre);
    if (Archivos::NoExiste(ruta))
        return Escribir(nombre, 0, bytes, crear);
    const auto tamano = Archivos::Tamano(ruta);
    return tamano && Escribir(nombre, *tamano, bytes, crear);
}

bool Operacion::Escribir(const QString& nombre, qint64 posicion, const QByteArray& bytes, bool crear)
{
    if (!escrituraValida(nombre, posicion, bytes.size()) ||
        std::any_of(escrituras_.cbegin(), escrituras_.cend(),
                    [&](const Escritura& e) { return e.nombre == nombre; }))
        return false;
    Escritura e{nombre, posicion, bytes, crear, -1, {}};
    const QString ruta = rutaEn(carpeta_, nombre);
    if (!Archivos::NoExiste(ruta)) {
        const auto tamano = Archivos::Tamano(ruta);
        const auto viejos = tamano ? Archivos::LeerEn(ruta, e.posicion, bytes.size()) : std::nullopt;
        if (!viejos)
            return false;
        e.tamano = *tamano;
        e.viejos = *viejos;
        // The file already holds these bytes there: nothing to write.
        if (e.viejos == bytes)
            return true;
    } else if (!crear) {
        return false;
    }
    escrituras_.append(e);
    return true;
}

bool Operacion::Ejecutar()
{
    fallida_.clear();
    ocupada_ = false;
    pendiente_ = false;
    if (escrituras_.isEmpty())
        return true;
    const bool sinc = sincronizar();
    const auto escribir = [&](const Escritura& e) {
        // A write that lengthens the file goes where it was planned only
        // while nobody has lengthened it since.
        const bool alarga = e.posicion + e.nuevos.size() > e.tamano;
        return Archivos::EscribirEn(rutaEn(carpeta_, e.nombre), e.posicion, e.nuevos, e.crear,
                                    alarga ? std::optional<qint64>(e.tamano) : std::nullopt, sinc);
    };
    if (sinDiario.load()) {
        for (qsizetype i = 0; i < escrituras_.size(); ++i)
            if (!escribir(escrituras_[i])) {
                fallida_ = escrituras_[i].nombre;
                deshacerHasta(carpeta_, escrituras_, i + 1, [] { return Suyo::Si; });
                return false;
            }
        return true;
    }
    const QString nombre = nombrePropio();
    const QString diario = rutaEn(carpeta_, nombre);
    // A journal that could not be put back (or read) when the lock was
    // taken: the files are not as it found them, and nothing more goes on
    // them. This thread's own still whole (its emptying failed last time)
    // is put back now.
    if (const auto f = fallidos.constFind(claveDe(carpeta_)); f != fallidos.cend()) {
        fallida_ = f->archivo;
        pendiente_ = true;
        return false;
    }
    Impedimento noDevuelto;
    if (const Hallado h = tratarPropio(carpeta_, &noDevuelto); h != Hallado::Vacio) {
        fallida_ = h == Hallado::Fallido ? noDevuelto.archivo : nombre;
        pendiente_ = h == Hallado::Fallido;
        ocupada_ = h == Hallado::Ocupado;
        if (pendiente_)
            fallar(carpeta_, noDevuelto);
        return false;
    }
    const int fd = abrirPropio(carpeta_);
    const QByteArray bytes = Codificar(esteProceso(), escrituras_, ++propios.serie);
    if (fd < 0 || !Archivos::EscribirEnDescriptor(fd, diario, kLargoDueno, bytes.sliced(kLargoDueno), sinc)) {
        if (fd >= 0 && enSuNombre(fd, diario))
            vaciar(fd, diario); // a journal cut short: nothing was written after it
        fallida_ = nombre;
        return false;
    }
    Caida::Paso(nombre_, Caida::kDiario);
    // Before each write (and before putting back its own writes) the
    // journal must still be this thread's, as it wrote it: another gate
    // that took it for a stopped one's has claimed it and puts it back (or
    // has put it back), and this one writes nothing more and undoes nothing.
    // What is left is a write held past the wait after its check.
    // Only a journal read whole and found changed is another gate's claim;
    // a read or stat of it that fails twice leaves this gate unable to tell.
    const auto propio = [&] {
        return sigueSiendo(fd, diario, bytes);
    };
    const auto reclamada = [&] {
        fallida_ = nombre;
        Cerrojo::NoExcluye(carpeta_, Cerrojo::Prueba::DiarioReclamado);
        return false;
    };
    // What was written could not be put back, or whether the journal is
    // still this thread's cannot be told: the journal stays whole, and
    // nothing goes on the folder, what stops it named, until a later lock
    // puts it back.
    const auto sinDeshacer = [&](Impedimento impedimento) {
        fallida_ = impedimento.archivo;
        pendiente_ = true;
        impedimento.diario = nombre;
        fallar(carpeta_, impedimento);
        return false;
    };
    // The end of a put-back of this operation's own writes.
    const auto trasDeshacer = [&](const Deshaciendo& d) -> std::optional<bool> {
        switch (d.como) {
        case Deshecho::Hecho:
            return std::nullopt;
        case Deshecho::Detenido:
            return reclamada();
        case Deshecho::SinSaber:
            return sinDeshacer({nombre});
        case Deshecho::Fallo:
        case Deshecho::Ajeno:
            break;
        }
        return sinDeshacer(d.impedimento);
    };
    // Before the first data write, with this journal on the disk (so any
    // gate that takes the lock from now on finds it and waits): no other
    // gate's journal moved since the lock was taken, and every file is as
    // planned. Otherwise another gate held "the lock" too (by a path whose
    // locks do not meet this one's) and began or ended an operation
    // meanwhile, which this one may not have read: nothing is written, and
    // the operation ends as for a busy folder, to be tried again. Of two
    // gates that overlap so, at most one gets past this point: whichever
    // checks later finds the other's journal whole or its count moved (a
    // gate's journal outlasts its last operation by the wait, see
    // quitarSiVacio).
    const auto quietos = otrosQuietos(carpeta_);
    if (quietos != true || !comoLeidos(carpeta_, escrituras_)) {
        switch (propio()) {
        case Suyo::Si:
            break;
        case Suyo::No:
            return reclamada();
        case Suyo::NoSe:
            return sinDeshacer({nombre});
        }
        if (quietos == false)
            Cerrojo::NoExcluye(carpeta_, Cerrojo::Prueba::OtraPuertaEscribio);
        vaciar(fd, diario);
        fallida_ = nombre;
        ocupada_ = true;
        return false;
    }
    // From here on the files may be written, however the operation ends.
    struct AlAcabar {
        int fd;
        ~AlAcabar() { marcarEscrito(fd); }
    } alAcabar{fd};
    const auto antesDeEscribir = [&]() -> std::optional<bool> {
        switch (propio()) {
        case Suyo::Si:
            return std::nullopt;
        case Suyo::No:
            return reclamada();
        case Suyo::NoSe:
            break;
        }
        return sinDeshacer({nombre});
    };
    for (qsizetype i = 0; i < escrituras_.size(); ++i) {
        if (const auto fin = antesDeEscribir())
            return *fin;
        if (!escribir(escrituras_[i])) {
            fallida_ = escrituras_[i].nombre;
            // The failed write's own undo is synced too before the journal
            // is emptied; a journal that could not all be put back stays.
            if (const auto fin = trasDeshacer(deshacerHasta(carpeta_, escrituras_, i + 1, propio, i)))
                return *fin;
            if (propio() == Suyo::Si)
                vaciar(fd, diario);
            return false;
        }
        Caida::Paso(nombre_, escrituras_[i].nombre);
    }
    if (const auto fin = antesDeEscribir())
        return *fin;
    if (vaciar(fd, diario))
        return true;
    // The emptying failed (its write, its cut or its sync): on the disk the
    // journal may still be whole, and would put the operation back after a
    // power cut, so it is not done. This is this gate's own doing, never
    // another gate's claim: the journal is written whole again and the
    // operation put back, synced, before it is reported not done.
    fallida_ = nombre;
    // Found changed, read whole: another gate's claim. Not readable: taken
    // for this gate's own doing, and written whole again all the same.
    if (propioTrasVaciar(fd, diario, bytes) == Suyo::No)
        return reclamada();
    if (!Archivos::EscribirEnDescriptor(fd, diario, kLargoDueno, bytes.sliced(kLargoDueno), sinc)) {
        // Whether the disk holds the journal whole or emptied cannot be
        // told, and the only whole copy is in memory: this thread keeps the
        // folder's lock, so no gate writes past it, until the copy is on
        // the disk (at its next lock there, which puts it back) or the
        // process ends (which writes it or puts it back, see Terminar).
        {
            QMutexLocker l(&mutexEnMemoria());
            enMemoria().insert(diario, Copia{carpeta_, nombre_, fd, bytes});
        }
        Cerrojo::Retener(carpeta_, true);
        return sinDeshacer({nombre});
    }
    if (const auto fin = trasDeshacer(deshacerHasta(carpeta_, escrituras_, escrituras_.size(), propio)))
        return *fin;
    // Put back and synced: should this emptying fail too, the whole journal
    // left puts back nothing more.
    vaciar(fd, diario);
    return false;
}

void SinDiario(bool sin)
{
    sinDiario.store(sin);
}

void SinSincronizar(bool sin)
{
    sinSincronizar.store(sin);
}

void OtraMaquina(bool otra)
{
    otraMaquina.store(otra);
}

void FijarAbandono(std::chrono::milliseconds abandono)
{
    abandonoMs.store(abandono.count());
}

void SinArchivoAnonimo(bool sin)
{
    sinArchivoAnonimo.store(sin);
}

} // namespace Diario

namespace Caida {

namespace {

struct Nombrado {
    QString paso;
    bool detener = false;
    std::function<void(const QString&)> alPaso;
};
Nombrado& nombrado()
{
    static Nombrado n;
    return n;
}

} // namespace

void Fijar(const QString& paso, bool detener)
{
    nombrado().paso = paso;
    nombrado().detener = detener;
}

void AlPaso(std::function<void(const QString&)> alPaso)
{
    nombrado().alPaso = std::move(alPaso);
}

void Paso(const QString& operacion, const QString& archivo)
{
    const Nombrado& n = nombrado();
    if (n.alPaso)
        n.alPaso(operacion + QStringLiteral(": ") + archivo);
    if (n.paso.isEmpty() || n.paso != operacion + QStringLiteral(": ") + archivo)
        return;
    if (!n.detener)
        ::_exit(kCodigo);
    ::raise(SIGSTOP);
}

} // namespace Caida
