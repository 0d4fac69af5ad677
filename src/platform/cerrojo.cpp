#include "cerrojo.h"

#include "archivos.h"
#include "diario.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QSysInfo>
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
// Second to last: 'X' when the holder knows that the folder's lock does not
// keep every gate out, so that every gate that takes the lock after it is
// told too, whatever path it comes by.
constexpr qsizetype kSenal = kLargoMarca - 2;
constexpr char kNoExcluye = 'X';
using Marca = std::array<char, kLargoMarca>;

Marca marcaNueva(bool noExcluye)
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
    m[kSenal] = noExcluye ? kNoExcluye : ' ';
    return m;
}

// A mark another process wrote (its random number is not this one's) with
// the sign that its writer found the lock not excluding.
bool senalAjena(int fd)
{
    Marca leida;
    ssize_t n;
    do
        n = ::pread(fd, leida.data(), leida.size(), 0);
    while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(leida.size()) || leida[kLargoMarca - 1] != '\n' ||
        leida[kSenal] != kNoExcluye)
        return false;
    const Marca propia = marcaNueva(false);
    return !std::equal(leida.begin(), leida.begin() + 16, propia.begin());
}

bool escribirMarca(int fd, const Marca& m)
{
    ssize_t n;
    do
        n = ::pwrite(fd, m.data(), m.size(), 0);
    while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(m.size());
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

// What the process knows of its folders: those whose lock was found to
// exclude, those whose mount lets a second lock in (used without the lock
// for the rest of the run), those said to be unlockable, and those not yet
// told to the operator.
struct Conocidas {
    QMutex mutex;
    QSet<QString> excluyen;
    QSet<QString> noExcluyen;
    QSet<QString> avisadas;
    QStringList pendientes;
    std::function<void()> alAvisar;
};
Conocidas& conocidas()
{
    static Conocidas c;
    return c;
}

// Says once per folder, on standard error and in the notices for the
// operator, that it is used without the lock.
void avisarSinCerrojo(const QString& carpeta, const char* motivo)
{
    Conocidas& c = conocidas();
    std::function<void()> alAvisar;
    {
        QMutexLocker l(&c.mutex);
        if (c.avisadas.contains(carpeta))
            return;
        c.avisadas.insert(carpeta);
        c.pendientes.append(carpeta);
        alAvisar = c.alAvisar;
    }
    std::fprintf(stderr, "Quiveral: la carpeta \"%s\" se usa sin bloqueo entre porterías (%s).\n",
                 QFile::encodeName(carpeta).constData(), motivo);
    if (alAvisar)
        alAvisar();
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

// Whether the lock just taken on `fd` keeps others out: the first time in
// the run, a second open file description of the same file must be
// refused. A mount that forwards locks without enforcing them lets it in.
bool excluye(const QString& clave, const QByteArray& ruta)
{
    Conocidas& c = conocidas();
    {
        QMutexLocker l(&c.mutex);
        if (c.excluyen.contains(clave) || c.noExcluyen.contains(clave))
            return c.excluyen.contains(clave);
    }
    bool entra = sinExclusion.load();
    if (!entra) {
        const int otro = ::open(ruta.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
        if (otro < 0)
            return true; // nothing to compare with: the lock counts as taken
        const int e = bloquearSinSeam(otro, F_WRLCK);
        entra = e == 0;
        ::close(otro); // closing the description drops a lock it got
    }
    QMutexLocker l(&c.mutex);
    (entra ? c.noExcluyen : c.excluyen).insert(clave);
    return !entra;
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

    const QByteArray ruta = QFile::encodeName(clave + u'/' + kArchivo);
    using Reloj = std::chrono::steady_clock;
    const auto limite = Reloj::now() + espera.value_or(std::chrono::milliseconds(esperaMs.load()));
    // From 50 us up to about 20 ms: a gate waiting on a network share makes
    // a hundred or so lock calls in its 2 s, not thousands.
    constexpr auto kPausaMaxima = std::chrono::microseconds(20000);
    auto pausa = std::chrono::microseconds(50);
    // False once the wait is over: the folder is busy.
    const auto esperar = [&] {
        const auto ahora = Reloj::now();
        if (ahora >= limite)
            return false;
        std::this_thread::sleep_for(
            std::min(pausa, std::chrono::duration_cast<std::chrono::microseconds>(limite - ahora)));
        pausa = std::min(pausa * 2, kPausaMaxima);
        return true;
    };
    int fd = abiertos.value(clave, -1);
    bool reabierto = false;
    for (;;) {
        estado_ = Estado::SinCerrojo;
        if (fd < 0) {
            fd = abrir(ruta);
            if (fd < 0) {
                const int e = errno;
                // A folder that is not there: the operation finds its files
                // missing and answers as it always does.
                if (e != ENOENT && fallaDuradera(e))
                    avisarSinCerrojo(clave, e == ELOOP || e == EINVAL ? "Quiveral.LCK no es un archivo"
                                                                      : std::strerror(e));
                else if (e != ENOENT) {
                    // Tried again at the next operation; this one waits.
                    std::fprintf(stderr, "Quiveral: no se pudo abrir el bloqueo de la carpeta \"%s\" (%s).\n",
                                 QFile::encodeName(clave).constData(), std::strerror(e));
                    if (esperar())
                        continue;
                    estado_ = Estado::Ocupado;
                    return;
                }
            } else {
                abiertos.insert(clave, fd);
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
                // tell every gate that comes after).
                if (!excluye(clave, ruta))
                    avisarSinCerrojo(clave, "el bloqueo no excluye a otros");
                estado_ = Estado::Tomado;
            } else if (sinSoporte(e)) {
                avisarSinCerrojo(clave, std::strerror(e));
                olvidar(clave, fd);
                fd = -1;
            } else if (e == EAGAIN || e == EACCES) {
                if (esperar())
                    continue;
                estado_ = Estado::Ocupado;
                return;
            } else if (e == EINTR) {
                continue;
            } else {
                // Anything else (a handle gone stale on a share that went
                // away and came back): the lock file is opened afresh, once.
                olvidar(clave, fd);
                fd = -1;
                if (!std::exchange(reabierto, true))
                    continue;
                avisarSinCerrojo(clave, std::strerror(e));
            }
        }
        Tenencia t{estado_ == Estado::Tomado ? fd : -1, 1};
        if (estado_ == Estado::Tomado && !sinMarca.load()) {
            // Another gate found that this lock does not keep every gate
            // out: this one is told too.
            if (senalAjena(fd))
                avisarSinCerrojo(clave, "otra portería halló que el bloqueo no excluye a todas");
            t.marca = marcaNueva(!Excluye(clave));
            t.marcada = escribirMarca(fd, t.marca);
        }
        tenencias.insert(clave, t);
        ++tenidasEnProceso;
        // Before anything else: an operation that another process left half
        // done is put back; one that may still be running makes the folder
        // busy, as a lock held elsewhere does.
        if (Diario::Recuperar(clave, estado_ == Estado::Tomado && Excluye(clave)) !=
            Diario::Estado::Ocupado) {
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
            estado_ = Estado::Ocupado;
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
    const bool ajena = it->fd >= 0 && it->marcada && marcaAjena(it->fd, it->marca);
    if (it->fd >= 0 && bloquear(it->fd, F_UNLCK) != 0)
        olvidar(clave_, it->fd); // closing the description releases its lock all the same
    tenencias.erase(it);
    --tenidasEnProceso;
    // Another gate held the lock while this one did: it reaches the folder
    // by another path. Said as for a folder that cannot be locked, and
    // known from now on (`Excluye`). The folder is still locked, and still
    // marked: the lock keeps out every gate that comes by this path, and
    // the mark lets a gate on the other path find it too.
    if (ajena)
        avisarSinCerrojo(clave_,
                         "otra portería tuvo el bloqueo al mismo tiempo, por otro camino a la carpeta");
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
    return QStringLiteral("La carpeta '%1' no admite el bloqueo que ordena la escritura de las porterías. "
                          "Si dos porterías (o dos copias del programa) escriben en ella al mismo tiempo, "
                          "pueden perderse registros de esa carpeta. El programa sigue funcionando sin "
                          "el bloqueo.")
        .arg(QDir::toNativeSeparators(carpeta));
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
        avisadas = c.avisadas.values();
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

void Cerrojo::Cerrar(const QString& carpeta)
{
    const QString clave = claveDe(carpeta);
    Diario::Cerrar(carpeta);
    Diario::Cerrar(clave);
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
