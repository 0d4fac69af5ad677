#include "cerrojo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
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
std::atomic<bool> sinCerrojos{false};

// What this thread holds of each folder's lock, and the lock files it keeps
// open between operations (so that taking the lock costs no open). The lock
// belongs to the open file description: two threads, like two processes,
// never share it, while one thread may take its own folder again inside an
// operation.
struct Tenencia {
    int fd = -1; // -1: the folder is used without the lock
    int cuenta = 0;
};
thread_local QHash<QString, Tenencia> tenencias;
thread_local QHash<QString, int> abiertos;

// Says once per folder, on standard error, that it is used without the lock.
void avisarSinCerrojo(const QString& carpeta, const char* motivo)
{
    static QMutex mutex;
    static QSet<QString> avisadas;
    QMutexLocker l(&mutex);
    if (avisadas.contains(carpeta))
        return;
    avisadas.insert(carpeta);
    std::fprintf(stderr, "Quiveral: la carpeta \"%s\" se usa sin bloqueo entre porterías (%s).\n",
                 QFile::encodeName(carpeta).constData(), motivo);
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

int bloquear(int fd, short tipo)
{
    if (tipo == F_WRLCK)
        if (const int e = errorInyectado.load())
            return e;
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = tipo;
    fl.l_whence = SEEK_SET; // the whole file: l_start and l_len 0
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

// The lock file of a folder, opened without blocking; -1 and errno when it
// cannot be, -2 when something else stands in its place.
int abrir(const QByteArray& ruta)
{
    const int fd = ::open(ruta.constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -2;
    }
    return fd;
}

// True while the open lock file is still the one at its path: a lock file
// deleted or replaced since it was opened locks nobody out.
bool vigente(int fd, const QByteArray& ruta)
{
    struct stat abierto, actual;
    return ::fstat(fd, &abierto) == 0 && ::stat(ruta.constData(), &actual) == 0 &&
           abierto.st_dev == actual.st_dev && abierto.st_ino == actual.st_ino;
}

void olvidar(const QString& clave, int fd)
{
    abiertos.remove(clave);
    ::close(fd);
}

} // namespace

Cerrojo::Cerrojo(const QString& carpeta)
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
    const auto limite = Reloj::now() + std::chrono::milliseconds(esperaMs.load());
    auto pausa = std::chrono::microseconds(50);
    int fd = abiertos.value(clave, -1);
    bool reabierto = false;
    estado_ = Estado::SinCerrojo;
    for (;;) {
        if (fd < 0) {
            fd = abrir(ruta);
            if (fd == -2) {
                avisarSinCerrojo(clave, "Quiveral.LCK no es un archivo");
                fd = -1;
                break;
            }
            if (fd < 0) {
                // A folder that is not there: the operation finds its files
                // missing and answers as it always does.
                if (errno != ENOENT)
                    avisarSinCerrojo(clave, std::strerror(errno));
                break;
            }
            abiertos.insert(clave, fd);
        }
        const int e = bloquear(fd, F_WRLCK);
        if (e == 0) {
            if (vigente(fd, ruta)) {
                estado_ = Estado::Tomado;
                break;
            }
            bloquear(fd, F_UNLCK);
            olvidar(clave, fd);
            fd = -1;
            continue;
        }
        if (sinSoporte(e)) {
            avisarSinCerrojo(clave, std::strerror(e));
            olvidar(clave, fd);
            fd = -1;
            break;
        }
        if (e == EAGAIN || e == EACCES) {
            if (Reloj::now() >= limite) {
                estado_ = Estado::Ocupado;
                return;
            }
            std::this_thread::sleep_for(pausa);
            pausa = std::min(pausa * 2, std::chrono::microseconds(1000));
            continue;
        }
        if (e == EINTR)
            continue;
        // Anything else (a handle gone stale on a share that went away and
        // came back): the lock file is opened afresh, once.
        olvidar(clave, fd);
        fd = -1;
        if (std::exchange(reabierto, true)) {
            avisarSinCerrojo(clave, std::strerror(e));
            break;
        }
    }
    tenencias.insert(clave, Tenencia{fd, 1});
    clave_ = clave;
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
    if (it->fd >= 0 && bloquear(it->fd, F_UNLCK) != 0)
        olvidar(clave_, it->fd); // closing the description releases its lock all the same
    tenencias.erase(it);
}

QString Cerrojo::TextoOcupada(bool compartida, const QString& consecuencia)
{
    return (compartida ? QStringLiteral("La carpeta compartida está ocupada por otra portería")
                       : QStringLiteral("La carpeta Recursos está ocupada por otra copia del programa")) +
           QStringLiteral(" y no respondió a tiempo. ") + consecuencia +
           QStringLiteral(" Vuelva a intentarlo.");
}

void Cerrojo::FijarEspera(std::chrono::milliseconds espera)
{
    esperaMs.store(espera.count());
}

void Cerrojo::InyectarError(int error)
{
    errorInyectado.store(error);
}

void Cerrojo::SinCerrojos(bool sin)
{
    sinCerrojos.store(sin);
}
