#include "cerrojo.h"

#include "archivos.h"
#include "diario.h"
#include "monotono.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QSysInfo>
#include <QWaitCondition>
#include <QtEndian>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<qint64> esperaMs{Cerrojo::kEspera.count()};
std::atomic<int> errorInyectado{0};
std::atomic<int> errorApertura{0};
std::atomic<bool> sinExclusion{false};
std::atomic<bool> sinCerrojos{false};
std::atomic<bool> sinMarca{false};
std::atomic<int> tenidasEnProceso{0};

// The mark a holder writes at the start of the lock file: a random number
// drawn once per process, the process id, the count of this acquisition
// among the process's own (at kCuenta), the host name; spaces, a new line.
constexpr qsizetype kLargoMarca = 64;
constexpr qsizetype kCuenta = 28;
using Marca = std::array<char, kLargoMarca>;

Marca marcaNueva()
{
    static const Marca base = [] {
        QByteArray b =
            QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0') + ' ' +
            QByteArray::number(::getpid()).rightJustified(kCuenta - 18) + ' ' + QByteArray(16, '0') + ' ' +
            QSysInfo::machineHostName().toUtf8();
        b = b.leftJustified(kLargoMarca - 1, ' ', true) + '\n';
        Marca m;
        std::memcpy(m.data(), b.constData(), m.size());
        return m;
    }();
    static std::atomic<quint64> cuenta{0};
    Marca m = base;
    quint64 n = ++cuenta;
    for (qsizetype i = kCuenta + 15; i >= kCuenta; --i, n >>= 4)
        m[i] = "0123456789abcdef"[n & 15];
    return m;
}

// After the mark, the sign of a gate that found first-hand that the lock
// does not keep every gate out (its own check at the first lock, another
// live gate's mark read back under its lock, its journal claimed): 64
// bytes naming it, so that every gate that takes the lock after it is told
// too, whatever path it comes by. The sign is written anew only at a new
// finding, each with the next renewal count; a gate that met the fault
// once does not renew it at its later locks. It tells only while its
// writer may still be on such a path: on this machine while the writer's
// process runs; from elsewhere for kVigenciaSenal from the moment the
// reader first saw that renewal, counted by the reader's own monotonic
// clock (the date in it is the writer's clock, never compared with the
// reader's). Once that time has passed with no new finding, the writer
// clears its own sign at its next lock, and so does a reader that has
// seen another machine's sign unchanged for that long.
//   "QVRLSEN1", 16 bytes boot identity, u64 pid namespace, u32 pid,
//   u64 start time, i64 milliseconds since the epoch (the writer's clock),
//   u32 renewal count, the first 8 bytes of the SHA-256 of the 56 before
// (an earlier version wrote 0 as the count and renewed at every lock).
constexpr qsizetype kLargoSenal = 64;
constexpr qsizetype kLargoFirmante = 44; // up to the date: who wrote it
constexpr char kMagiaSenal[] = "QVRLSEN1";
std::atomic<qint64> vigenciaMs{Cerrojo::kVigenciaSenal.count()};
std::atomic<quint32> renovaciones{0};

using Instante = std::chrono::steady_clock::time_point;

bool caducado(Instante desde)
{
    return Monotono::Ahora() - desde >= std::chrono::milliseconds(vigenciaMs.load());
}

// This process's findings, the last one per folder (the renewal count its
// sign carries, when it was found, and whether the sign is written yet);
// and, per folder, the last sign of another machine read there and when it
// was first read so.
struct Hallazgo {
    quint32 cuenta = 0;
    Instante cuando;
    bool escrita = false;
};
struct Lectura {
    QByteArray senal;
    Instante desde;
};
struct Senales {
    QMutex mutex;
    QHash<QString, Hallazgo> hallazgos;
    QHash<QString, Lectura> leidas;
};
Senales& senales()
{
    static Senales s;
    return s;
}

QByteArray senalPropia(quint32 cuenta)
{
    const Diario::Dueno d = Diario::EsteProceso();
    QByteArray b(kMagiaSenal, 8);
    b += d.maquina.leftJustified(16, '\0', true);
    char c[8];
    qToLittleEndian<quint64>(d.espacio, c);
    b.append(c, 8);
    qToLittleEndian<quint32>(d.pid, c);
    b.append(c, 4);
    qToLittleEndian<quint64>(d.inicio, c);
    b.append(c, 8);
    qToLittleEndian<qint64>(QDateTime::currentMSecsSinceEpoch(), c);
    b.append(c, 8);
    qToLittleEndian<quint32>(cuenta, c);
    b.append(c, 4);
    b += QCryptographicHash::hash(b, QCryptographicHash::Sha256).left(8);
    return b;
}

bool senalEntera(QByteArrayView b)
{
    return b.size() == kLargoSenal && b.startsWith(QByteArrayView(kMagiaSenal, 8)) &&
           QCryptographicHash::hash(b.first(56), QCryptographicHash::Sha256).left(8) == b.sliced(56, 8);
}

bool esPropia(QByteArrayView b)
{
    return b.size() == kLargoSenal && b.first(kLargoFirmante) == senalPropia(0).first(kLargoFirmante);
}

// A new first-hand finding that the lock of `clave` does not keep every
// gate out: the sign that renews it, to be written now (`escrita`) or at
// the folder's next lock.
QByteArray hallar(const QString& clave, bool escrita)
{
    const Hallazgo h{++renovaciones, Monotono::Ahora(), escrita};
    Senales& s = senales();
    QMutexLocker l(&s.mutex);
    s.hallazgos.insert(clave, h);
    return senalPropia(h.cuenta);
}

// The sign of a finding of `clave` not written yet, while it is recent;
// empty when there is none.
QByteArray senalPendiente(const QString& clave)
{
    Senales& s = senales();
    QMutexLocker l(&s.mutex);
    const auto it = s.hallazgos.find(clave);
    if (it == s.hallazgos.end() || it->escrita || caducado(it->cuando))
        return {};
    it->escrita = true;
    return senalPropia(it->cuenta);
}

// The folder's lock was found by the check at its first lock to let a
// second holder in, and this process's last finding there is half its
// time old (or gone).
bool comprobarDeNuevo(const QString& clave)
{
    Senales& s = senales();
    QMutexLocker l(&s.mutex);
    const auto it = s.hallazgos.constFind(clave);
    return it == s.hallazgos.cend() ||
           Monotono::Ahora() - it->cuando >= std::chrono::milliseconds(vigenciaMs.load() / 2);
}

// What the sign read after the mark in the lock file of `clave` means to
// this gate. Nothing: no whole sign, or one that tells nobody any more
// and is left as it is (this machine's, of a process that is gone).
enum class Lee { Nada, Avisa, Caducada };
Lee leerSenal(const QString& clave, QByteArrayView b)
{
    if (!senalEntera(b))
        return Lee::Nada;
    Senales& s = senales();
    if (esPropia(b)) {
        // This process's own: cleared once the finding it renews is past
        // its time, whichever path to the folder it was found by (a count
        // of 0 renews no finding of this run).
        const quint32 cuenta = qFromLittleEndian<quint32>(b.data() + 52);
        QMutexLocker l(&s.mutex);
        for (const Hallazgo& h : std::as_const(s.hallazgos))
            if (h.cuenta == cuenta && !caducado(h.cuando))
                return Lee::Nada;
        return cuenta == 0 ? Lee::Nada : Lee::Caducada;
    }
    Diario::Dueno d;
    d.maquina = b.sliced(8, 16).toByteArray();
    d.espacio = qFromLittleEndian<quint64>(b.data() + 24);
    d.pid = qFromLittleEndian<quint32>(b.data() + 32);
    d.inicio = qFromLittleEndian<quint64>(b.data() + 36);
    if (const auto vive = Diario::Vive(d))
        return *vive ? Lee::Avisa : Lee::Nada;
    // Another machine's: counted from the moment this gate first read it so.
    QMutexLocker l(&s.mutex);
    const auto it = s.leidas.find(clave);
    if (it == s.leidas.end() || it->senal != b) {
        s.leidas.insert(clave, Lectura{b.toByteArray(), Monotono::Ahora()});
        return Lee::Avisa;
    }
    if (!caducado(it->desde))
        return Lee::Avisa;
    s.leidas.erase(it);
    return Lee::Caducada;
}

bool escribirEn(int fd, QByteArrayView bytes, qint64 posicion)
{
    ssize_t n;
    do
        n = ::pwrite(fd, bytes.data(), size_t(bytes.size()), off_t(posicion));
    while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(bytes.size());
}

QByteArray leerEn(int fd, qint64 n, qint64 posicion)
{
    QByteArray b(n, Qt::Uninitialized);
    ssize_t r;
    do
        r = ::pread(fd, b.data(), size_t(n), off_t(posicion));
    while (r < 0 && errno == EINTR);
    b.truncate(std::max<ssize_t>(r, 0));
    return b;
}

// True when the lock file, read back, holds anything but the mark `m`; not
// when it cannot be read (nothing is known then).
bool marcaAjena(int fd, const Marca& m)
{
    Marca leida;
    ssize_t n;
    do
        n = ::pread(fd, leida.data(), leida.size(), 0);
    while (n < 0 && errno == EINTR);
    return n >= 0 && (n != static_cast<ssize_t>(m.size()) || leida != m);
}

// What this thread holds of each folder's lock, and the lock files it keeps
// open between operations (so that taking the lock costs no open). The lock
// belongs to the open file description: two threads, like two processes,
// never share it, while one thread may take its own folder again inside an
// operation.
struct Tenencia {
    int fd = -1; // -1: the folder is used without the lock
    int cuenta = 0;
    bool marcada = false; // `marca` was written into the lock file
    Marca marca{};
};
thread_local QHash<QString, Tenencia> tenencias;
// Closed with the thread (their locks, if any, go with them).
struct Abiertos : QHash<QString, int> {
    ~Abiertos()
    {
        for (const int fd : std::as_const(*this))
            ::close(fd);
    }
};
thread_local Abiertos abiertos;
// The folders whose lock this thread keeps when its operation lets go
// (Cerrojo::Retener).
thread_local QSet<QString> retenidas;

// Why a folder is used without the lock: what its box advises.
enum class Causa {
    Montaje,     // the mount refuses locks: mount it with locks
    NoEsArchivo, // a link, a folder or anything but a file at Quiveral.LCK: remove it
    SinPermiso,  // this user may not make or open Quiveral.LCK: give the gates' users write
    SoloLectura, // a read-only folder: mount it writable
    Ruta,        // the path leads to no folder, or is too long: check it
};

// What the process knows of its folders: those whose lock was found to
// exclude at the first lock, those whose lock that check found not to,
// those used without the lock, those told to the operator (with why) and
// those not yet shown, and those whose lock file could not be opened just
// now (said once per outage).
struct Conocidas {
    QMutex mutex;
    QSet<QString> excluyen;
    QSet<QString> noExcluyen;
    QHash<QString, Cerrojo::Aviso> avisadas;
    QHash<QString, Causa> causas; // why a folder told is used without the lock
    QStringList pendientes;
    QSet<QString> sinAbrir;
    std::function<void()> alAvisar;
};
Conocidas& conocidas()
{
    static Conocidas c;
    return c;
}

// Says once per folder, on standard error and in the notices for the
// operator, that it is used without the lock, or that its lock does not
// keep every gate out.
void avisar(const QString& carpeta, Cerrojo::Aviso aviso, const char* motivo)
{
    Conocidas& c = conocidas();
    std::function<void()> alAvisar;
    {
        QMutexLocker l(&c.mutex);
        if (c.avisadas.contains(carpeta))
            return;
        c.avisadas.insert(carpeta, aviso);
        c.pendientes.append(carpeta);
        alAvisar = c.alAvisar;
    }
    std::fprintf(stderr,
                 aviso == Cerrojo::Aviso::SinCerrojo
                     ? "Quiveral: la carpeta \"%s\" se usa sin bloqueo entre porterías (%s).\n"
                     : "Quiveral: el bloqueo de la carpeta \"%s\" no excluye a todas las porterías (%s).\n",
                 QFile::encodeName(carpeta).constData(), motivo);
    if (alAvisar)
        alAvisar();
}

void avisarSinCerrojo(const QString& carpeta, Causa causa, const char* motivo)
{
    {
        Conocidas& c = conocidas();
        QMutexLocker l(&c.mutex);
        if (!c.avisadas.contains(carpeta))
            c.causas.insert(carpeta, causa);
    }
    avisar(carpeta, Cerrojo::Aviso::SinCerrojo, motivo);
}

// Why an open of the lock file that fails for good keeps the lock out.
Causa causaApertura(int e)
{
    if (e == ELOOP || e == EINVAL)
        return Causa::NoEsArchivo;
    if (e == EACCES || e == EPERM)
        return Causa::SinPermiso;
    if (e == EROFS)
        return Causa::SoloLectura;
    return Causa::Ruta;
}

// The box's text for a folder (`nombre`, as shown) used without the lock.
QString textoSinCerrojo(const QString& nombre, Causa causa)
{
    QString porque, remedio;
    switch (causa) {
    case Causa::Montaje:
        porque = QStringLiteral("La carpeta '%1' no admite el bloqueo que ordena la escritura de las "
                                "porterías: la forma en que está montada no acepta bloqueos.");
        remedio = QStringLiteral("Monte la carpeta con bloqueos (NFS sin las opciones nolock ni local_lock, "
                                 "SMB sin la opción nobrl).");
        break;
    case Causa::NoEsArchivo:
        porque = QStringLiteral("En la carpeta '%1', 'Quiveral.LCK' no es un archivo (es una carpeta, un "
                                "enlace u otra cosa), y en él se toma el bloqueo que ordena la escritura de "
                                "las porterías.");
        remedio = QStringLiteral("Quite lo que ocupa ese nombre: el programa crea el archivo por sí mismo.");
        break;
    case Causa::SinPermiso:
        porque =
            QStringLiteral("Este usuario no puede crear ni abrir el archivo 'Quiveral.LCK' de la carpeta "
                           "'%1', en el que se toma el bloqueo que ordena la escritura de las porterías.");
        remedio = QStringLiteral("Dé a los usuarios de todas las porterías permiso de lectura y escritura en "
                                 "la carpeta y en todo lo que contiene.");
        break;
    case Causa::SoloLectura:
        porque =
            QStringLiteral("La carpeta '%1' es de solo lectura: el programa no puede crear en ella el "
                           "archivo 'Quiveral.LCK', en el que se toma el bloqueo que ordena la escritura "
                           "de las porterías.");
        remedio = QStringLiteral("Monte la carpeta con permiso de escritura.");
        break;
    case Causa::Ruta:
        porque = QStringLiteral("El programa no puede crear el archivo 'Quiveral.LCK' en la carpeta '%1' (la "
                                "ruta no lleva a una carpeta, o es demasiado larga), y en él se toma el "
                                "bloqueo que ordena la escritura de las porterías.");
        remedio = QStringLiteral("Revise la ruta de la carpeta.");
        break;
    }
    return porque.arg(nombre) +
           QStringLiteral(" Si dos porterías (o dos copias del programa) escriben en ella al mismo tiempo, "
                          "pueden perderse registros de esa carpeta. El programa sigue funcionando sin el "
                          "bloqueo. ") +
           remedio;
}

QString claveDe(const QString& carpeta)
{
    return QDir::cleanPath(QDir::isAbsolutePath(carpeta) ? carpeta
                                                         : QDir::current().absoluteFilePath(carpeta));
}

// The key under which this thread already holds the folder, when another
// spelling of its path (a link, say) was used for it.
QString tenidaComo(const QString& clave)
{
    if (tenencias.isEmpty())
        return {};
    const QString real = QFileInfo(clave).canonicalFilePath();
    if (real.isEmpty())
        return {};
    for (auto it = tenencias.cbegin(); it != tenencias.cend(); ++it)
        if (QFileInfo(it.key()).canonicalFilePath() == real)
            return it.key();
    return {};
}

bool sinSoporte(int e)
{
    return e == ENOLCK || e == EOPNOTSUPP || e == EINVAL;
}

int bloquearSinSeam(int fd, short tipo)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = tipo;
    fl.l_whence = SEEK_SET; // the whole file: l_start and l_len 0
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

int bloquear(int fd, short tipo)
{
    if (tipo == F_WRLCK)
        if (const int e = errorInyectado.load())
            return e;
    return bloquearSinSeam(fd, tipo);
}

// The lock file of a folder, opened without blocking and without
// following a link at its name; -1 and errno when it cannot be (ELOOP for
// a link, EINVAL for anything else that is not a regular file).
int abrir(const QByteArray& ruta)
{
    if (const int e = errorApertura.load()) {
        errno = e;
        return -1;
    }
    const int fd = Archivos::AbrirDescriptor(QFile::decodeName(ruta), true, true);
    if (fd < 0)
        return -1;
    // The mark read back must be another gate's when it wrote over this one's.
    Archivos::PasarLaCacheEnFuse(fd);
    return fd;
}

// An open that fails for good (the lock file is not a file, or the folder
// may not hold it): the folder is used without the lock for the run. Any
// other failure (an I/O error while a share reconnects) may pass: the
// operation waits as for a busy folder, and the next one tries again.
bool fallaDuradera(int e)
{
    return e == ELOOP || e == EINVAL || e == EACCES || e == EPERM || e == EROFS || e == ENOTDIR ||
           e == ENAMETOOLONG;
}

// True while the open lock file is still the one at its path: a lock file
// deleted or replaced since it was opened locks nobody out.
bool vigente(int fd, const QByteArray& ruta)
{
    struct stat abierto, actual;
    return ::fstat(fd, &abierto) == 0 && ::lstat(ruta.constData(), &actual) == 0 &&
           abierto.st_dev == actual.st_dev && abierto.st_ino == actual.st_ino;
}

void olvidar(const QString& clave, int fd)
{
    abiertos.remove(clave);
    ::close(fd);
}

// Whether a second open file description of the lock file at `ruta` gets
// the lock while this one holds it. A mount that forwards locks without
// enforcing them lets it in; nothing to compare with counts as refused.
bool dejaEntrar(const QByteArray& ruta)
{
    if (sinExclusion.load())
        return true;
    const int otro = ::open(ruta.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (otro < 0)
        return false;
    const bool entra = bloquearSinSeam(otro, F_WRLCK) == 0;
    ::close(otro); // closing the description drops a lock it got
    return entra;
}

// Whether the lock just taken on `fd` keeps others out, checked the first
// time in the run (a finding when it does not).
bool excluye(const QString& clave, const QByteArray& ruta)
{
    Conocidas& c = conocidas();
    {
        QMutexLocker l(&c.mutex);
        if (c.excluyen.contains(clave) || c.noExcluyen.contains(clave))
            return c.excluyen.contains(clave);
    }
    const bool entra = dejaEntrar(ruta);
    if (entra)
        hallar(clave, false);
    QMutexLocker l(&c.mutex);
    (entra ? c.noExcluyen : c.excluyen).insert(clave);
    return !entra;
}

// Whether the check at the first lock found that the folder's lock lets a
// second holder in.
bool noExcluyePorComprobacion(const QString& clave)
{
    Conocidas& c = conocidas();
    QMutexLocker l(&c.mutex);
    return c.noExcluyen.contains(clave);
}

// Ops in progress over the whole process (a Cerrojo built and not yet let
// go), and whether the process is ending: once it is, no operation starts.
std::atomic<int> enCurso{0};
std::atomic<bool> deteniendo{false};
QMutex mutexEnCurso;
QWaitCondition sinOperaciones;

void empezarOperacion()
{
    ++enCurso;
    if (!deteniendo.load())
        return;
    // A thread that holds another folder's lock is inside an operation (a
    // shift's start holds Recursos and goes for the shared folder): it goes
    // on, to finish, or to be refused if it cannot have this lock at once,
    // and so to let go of the one it holds.
    if (!tenencias.isEmpty())
        return;
    // The process ends as soon as the operations running now are over:
    // this one never starts.
    {
        QMutexLocker l(&mutexEnCurso);
        --enCurso;
        sinOperaciones.wakeAll();
    }
    for (;;)
        ::pause();
}

void terminarOperacion()
{
    if (--enCurso == 0 && deteniendo.load()) {
        QMutexLocker l(&mutexEnCurso);
        sinOperaciones.wakeAll();
    }
}

} // namespace

Cerrojo::Cerrojo(const QString& carpeta, std::optional<std::chrono::milliseconds> espera)
{
    if (sinCerrojos.load())
        return;
    QString clave = claveDe(carpeta);
    auto it = tenencias.find(clave);
    if (it == tenencias.end())
        if (const QString otra = tenidaComo(clave); !otra.isEmpty())
            it = tenencias.find(clave = otra);
    if (it != tenencias.end()) {
        ++it->cuenta;
        clave_ = clave;
        estado_ = it->fd >= 0 ? Estado::Tomado : Estado::SinCerrojo;
        return;
    }
    empezarOperacion();

    const QByteArray ruta = QFile::encodeName(clave + u'/' + kArchivo);
    using Reloj = std::chrono::steady_clock;
    const auto limite = Reloj::now() + espera.value_or(std::chrono::milliseconds(esperaMs.load()));
    // From 50 us up to about 20 ms: a gate waiting on a network share makes
    // a hundred or so lock calls in its 2 s, not thousands.
    constexpr auto kPausaMaxima = std::chrono::microseconds(20000);
    auto pausa = std::chrono::microseconds(50);
    // False once the wait is over: the folder is busy. A process told to
    // end waits no more: the operation is refused, and the locks its
    // thread holds are let go.
    const auto esperar = [&] {
        const auto ahora = Reloj::now();
        if (ahora >= limite || deteniendo.load())
            return false;
        std::this_thread::sleep_for(
            std::min(pausa, std::chrono::duration_cast<std::chrono::microseconds>(limite - ahora)));
        pausa = std::min(pausa * 2, kPausaMaxima);
        return true;
    };
    const auto ocupado = [&] {
        estado_ = Estado::Ocupado;
        terminarOperacion();
    };
    // An error that may pass (an I/O error, a handle gone stale while a
    // share reconnects): said once until the lock file opens again, and
    // waited out like a busy lock; the next operation tries again.
    const auto enFalla = [&](const char* que, int e) {
        Conocidas& c = conocidas();
        bool nueva;
        {
            QMutexLocker l(&c.mutex);
            nueva = !c.sinAbrir.contains(clave);
            c.sinAbrir.insert(clave);
        }
        if (nueva)
            std::fprintf(stderr, "Quiveral: no se pudo %s el bloqueo de la carpeta \"%s\" (%s).\n", que,
                         QFile::encodeName(clave).constData(), std::strerror(e));
    };
    int fd = abiertos.value(clave, -1);
    for (;;) {
        estado_ = Estado::SinCerrojo;
        if (fd < 0) {
            fd = abrir(ruta);
            if (fd < 0) {
                const int e = errno;
                // A folder that is not there: the operation finds its files
                // missing and answers as it always does.
                if (e != ENOENT && fallaDuradera(e))
                    avisarSinCerrojo(clave, causaApertura(e),
                                     e == ELOOP || e == EINVAL ? "Quiveral.LCK no es un archivo"
                                                               : std::strerror(e));
                else if (e != ENOENT) {
                    enFalla("abrir", e);
                    if (esperar())
                        continue;
                    {
                        ocupado();
                        return;
                    }
                }
            } else {
                abiertos.insert(clave, fd);
                Conocidas& c = conocidas();
                QMutexLocker l(&c.mutex);
                c.sinAbrir.remove(clave);
            }
        }
        if (fd >= 0) {
            const int e = bloquear(fd, F_WRLCK);
            if (e == 0 && !vigente(fd, ruta)) {
                bloquear(fd, F_UNLCK);
                olvidar(clave, fd);
                fd = -1;
                continue;
            }
            if (e == 0) {
                // A mount whose locks let a second holder in: said, and
                // the lock and its mark are kept all the same (they still
                // keep out the gates that come by this path).
                if (!excluye(clave, ruta))
                    avisar(clave, Aviso::NoExcluye, "el bloqueo no excluye a otros");
                estado_ = Estado::Tomado;
            } else if (sinSoporte(e)) {
                avisarSinCerrojo(clave, Causa::Montaje, std::strerror(e));
                olvidar(clave, fd);
                fd = -1;
            } else if (e == EAGAIN || e == EACCES) {
                if (esperar())
                    continue;
                {
                    ocupado();
                    return;
                }
            } else if (e == EINTR) {
                continue;
            } else {
                // Anything else (a handle gone stale on a share that went
                // away and came back): the lock file is opened afresh.
                enFalla("tomar", e);
                olvidar(clave, fd);
                fd = -1;
                if (esperar())
                    continue;
                {
                    ocupado();
                    return;
                }
            }
        }
        Tenencia t{estado_ == Estado::Tomado ? fd : -1, 1};
        if (estado_ == Estado::Tomado && !sinMarca.load()) {
            // Another gate found first-hand that this lock does not keep
            // every gate out, and may still be on such a path: this one
            // is told too (and writes no sign of its own for it).
            const Lee leida = leerSenal(clave, leerEn(fd, kLargoSenal, kLargoMarca));
            if (leida == Lee::Avisa)
                avisar(clave, Aviso::NoExcluye, "otra portería halló que el bloqueo no excluye a todas");
            // A mount found at the first lock to let a second holder in is
            // checked again before its sign runs out: still so, a new
            // finding renews the sign.
            if (noExcluyePorComprobacion(clave) && comprobarDeNuevo(clave) && dejaEntrar(ruta))
                hallar(clave, false);
            t.marca = marcaNueva();
            QByteArray escrito(t.marca.data(), t.marca.size());
            if (const QByteArray senal = senalPendiente(clave); !senal.isEmpty())
                escrito += senal;
            else if (leida == Lee::Caducada)
                escrito += QByteArray(kLargoSenal, '\0'); // a sign past its time
            t.marcada = escribirEn(fd, escrito, 0);
        }
        tenencias.insert(clave, t);
        ++tenidasEnProceso;
        // Before anything else: an operation that another process left half
        // done is put back; one that may still be running makes the folder
        // busy, as a lock held elsewhere does.
        if (Diario::Recuperar(clave) != Diario::Estado::Ocupado) {
            clave_ = clave;
            return;
        }
        tenencias.remove(clave);
        --tenidasEnProceso;
        if (estado_ == Estado::Tomado && bloquear(fd, F_UNLCK) != 0) {
            olvidar(clave, fd);
            fd = -1;
        }
        if (!esperar()) {
            ocupado();
            return;
        }
    }
}

Cerrojo Cerrojo::DeArchivo(const QString& archivo)
{
    return Cerrojo(QFileInfo(archivo).absolutePath());
}

Cerrojo::~Cerrojo()
{
    if (clave_.isEmpty())
        return;
    auto it = tenencias.find(clave_);
    if (it == tenencias.end() || --it->cuenta > 0)
        return;
    // Another gate held the lock while this one did: it reaches the folder
    // by another path. A finding: the sign is written (renewed) before the
    // lock is let go. The folder is still locked, and still marked: the
    // lock keeps out every gate that comes by this path, and the mark lets
    // a gate on the other path find it too.
    const bool ajena = it->fd >= 0 && it->marcada && marcaAjena(it->fd, it->marca);
    if (ajena)
        escribirEn(it->fd, hallar(clave_, true), kLargoMarca);
    if (it->fd >= 0 && !retenidas.contains(clave_) && bloquear(it->fd, F_UNLCK) != 0)
        olvidar(clave_, it->fd); // closing the description releases its lock all the same
    tenencias.erase(it);
    --tenidasEnProceso;
    if (ajena)
        avisar(clave_, Aviso::NoExcluye,
               "otra portería tuvo el bloqueo al mismo tiempo, por otro camino a la carpeta");
    terminarOperacion();
}

void Cerrojo::NoExcluye(const QString& carpeta, Prueba prueba)
{
    const QString clave = claveDe(carpeta);
    // Signed at once where this thread holds the lock, else at its next lock.
    const auto it = tenencias.constFind(clave);
    const bool tenido = it != tenencias.cend() && it->fd >= 0;
    const QByteArray senal = hallar(clave, tenido);
    if (tenido)
        escribirEn(it->fd, senal, kLargoMarca);
    avisar(clave, Aviso::NoExcluye,
           prueba == Prueba::DiarioReclamado
               ? "otra portería tomó por abandonada una operación de esta, por otro camino a la carpeta"
               : "otra portería escribió mientras esta tenía el bloqueo, por otro camino a la carpeta");
}

void Cerrojo::NoEmpezarMas()
{
    deteniendo.store(true);
}

void Cerrojo::Detener()
{
    deteniendo.store(true);
    QMutexLocker l(&mutexEnCurso);
    while (enCurso.load() > 0)
        sinOperaciones.wait(&mutexEnCurso, 50);
}

void Cerrojo::QuitarSenales()
{
    QStringList firmadas;
    {
        Senales& s = senales();
        QMutexLocker l(&s.mutex);
        firmadas = s.hallazgos.keys();
    }
    for (const QString& clave : std::as_const(firmadas)) {
        const int fd = Archivos::AbrirDescriptor(clave + u'/' + kArchivo, true, false);
        if (fd < 0)
            continue;
        // Under the lock, briefly; the sign is cleared only while it is this
        // process's own.
        Archivos::PasarLaCacheEnFuse(fd);
        for (int i = 0; i < 20 && bloquearSinSeam(fd, F_WRLCK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const QByteArray senal = leerEn(fd, kLargoSenal, kLargoMarca);
        if (esPropia(senal))
            escribirEn(fd, QByteArray(kLargoSenal, '\0'), kLargoMarca);
        ::close(fd);
    }
}

QString Cerrojo::TextoOcupada(bool compartida, const QString& consecuencia)
{
    return (compartida ? QStringLiteral("La carpeta compartida está ocupada por otra portería")
                       : QStringLiteral("La carpeta Recursos está ocupada por otra copia del programa")) +
           QStringLiteral(" y no respondió a tiempo. ") + consecuencia +
           QStringLiteral(" Vuelva a intentarlo.");
}

int Cerrojo::Tenidas()
{
    return static_cast<int>(tenencias.size());
}

int Cerrojo::TenidasEnProceso()
{
    return tenidasEnProceso.load();
}

QStringList Cerrojo::TomarAvisos()
{
    Conocidas& c = conocidas();
    QMutexLocker l(&c.mutex);
    return std::exchange(c.pendientes, QStringList());
}

void Cerrojo::AlAvisar(std::function<void()> alAvisar)
{
    Conocidas& c = conocidas();
    QMutexLocker l(&c.mutex);
    c.alAvisar = std::move(alAvisar);
}

QString Cerrojo::TextoSinBloqueo(const QString& carpeta)
{
    Aviso aviso = Aviso::SinCerrojo;
    Causa causa = Causa::Montaje;
    {
        Conocidas& c = conocidas();
        QMutexLocker l(&c.mutex);
        const QString clave = claveDe(carpeta);
        aviso = c.avisadas.value(clave, Aviso::SinCerrojo);
        causa = c.causas.value(clave, Causa::Montaje);
    }
    const QString nombre = QDir::toNativeSeparators(carpeta);
    if (aviso == Aviso::NoExcluye)
        return QStringLiteral(
                   "El bloqueo que ordena la escritura de las porterías en la carpeta '%1' no excluye "
                   "a todas: alguna portería llega a ella por otro camino (otra forma de montarla). "
                   "El programa sigue tomando el bloqueo; una operación puede ser rechazada como "
                   "ocupada, y los registros de esa carpeta corren riesgo hasta que todas las "
                   "porterías lleguen a ella de la misma forma.")
            .arg(nombre);
    return textoSinCerrojo(nombre, causa);
}

bool Cerrojo::Excluye(const QString& carpeta)
{
    if (sinCerrojos.load())
        return false;
    const QString clave = claveDe(carpeta);
    QStringList avisadas;
    {
        Conocidas& c = conocidas();
        QMutexLocker l(&c.mutex);
        if (c.avisadas.contains(clave))
            return false;
        avisadas = c.avisadas.keys();
    }
    // The folder may have been told under another spelling of its path.
    const QString real = avisadas.isEmpty() ? QString() : QFileInfo(clave).canonicalFilePath();
    if (real.isEmpty())
        return true;
    for (const QString& a : avisadas)
        if (QFileInfo(a).canonicalFilePath() == real)
            return false;
    return true;
}

void Cerrojo::Retener(const QString& carpeta, bool retener)
{
    if (sinCerrojos.load())
        return;
    QString clave = claveDe(carpeta);
    if (!tenencias.contains(clave))
        if (const QString otra = tenidaComo(clave); !otra.isEmpty())
            clave = otra;
    if (retener) {
        retenidas.insert(clave);
        return;
    }
    if (!retenidas.remove(clave) || tenencias.contains(clave))
        return; // let go with the operation that holds it now
    if (const int fd = abiertos.value(clave, -1); fd >= 0 && bloquear(fd, F_UNLCK) != 0)
        olvidar(clave, fd);
}

void Cerrojo::Cerrar(const QString& carpeta)
{
    const QString clave = claveDe(carpeta);
    Diario::Cerrar(carpeta);
    Diario::Cerrar(clave);
    retenidas.remove(clave);
    if (tenencias.contains(clave))
        return; // still in use: it stays open until the next change
    if (const int fd = abiertos.value(clave, -1); fd >= 0)
        olvidar(clave, fd);
}

void Cerrojo::FijarEspera(std::chrono::milliseconds espera)
{
    esperaMs.store(espera.count());
}

void Cerrojo::InyectarError(int error)
{
    errorInyectado.store(error);
}

void Cerrojo::InyectarErrorApertura(int error)
{
    errorApertura.store(error);
}

void Cerrojo::SinExclusion(bool sin)
{
    sinExclusion.store(sin);
}

void Cerrojo::SinCerrojos(bool sin)
{
    sinCerrojos.store(sin);
}

void Cerrojo::SinMarca(bool sin)
{
    sinMarca.store(sin);
}

void Cerrojo::FijarVigenciaSenal(std::chrono::milliseconds vigencia)
{
    vigenciaMs.store(vigencia.count());
}
