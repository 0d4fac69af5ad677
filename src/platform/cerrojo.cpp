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

// What this thread holds of each folder's lock. The lock belongs to the open
// file description, so two threads (or two processes) never share it; one
// thread may take its own folder again inside an operation.
struct Tenencia {
    int fd = -1; // -1: the folder is used without the lock
    int cuenta = 0;
};
thread_local QHash<QString, Tenencia> tenencias;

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
    const QFileInfo fi(carpeta);
    const QString canonica = fi.canonicalFilePath();
    return canonica.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonica;
}

bool sinSoporte(int e)
{
    return e == ENOLCK || e == EOPNOTSUPP || e == EINVAL;
}

// Tries once: 0 when taken, else the error.
int intentar(int fd)
{
    if (const int e = errorInyectado.load())
        return e;
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET; // the whole file, l_start and l_len 0
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

} // namespace

Cerrojo::Cerrojo(const QString& carpeta)
{
    const QString clave = claveDe(carpeta);
    if (auto it = tenencias.find(clave); it != tenencias.end()) {
        ++it->cuenta;
        clave_ = clave;
        estado_ = it->fd >= 0 ? Estado::Tomado : Estado::SinCerrojo;
        return;
    }

    const QByteArray ruta = QFile::encodeName(clave + u'/' + kArchivo);
    // O_NONBLOCK: a FIFO or device in the lock file's place never holds the open.
    int fd = ::open(ruta.constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        // A folder that is not there: the operation finds its files missing
        // and answers as it always does.
        if (errno != ENOENT)
            avisarSinCerrojo(clave, std::strerror(errno));
    } else {
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            fd = -1;
            avisarSinCerrojo(clave, "Quiveral.LCK no es un archivo");
        }
    }

    if (fd >= 0) {
        using Reloj = std::chrono::steady_clock;
        const auto limite = Reloj::now() + std::chrono::milliseconds(esperaMs.load());
        auto pausa = std::chrono::microseconds(50);
        for (;;) {
            const int e = intentar(fd);
            if (e == 0) {
                estado_ = Estado::Tomado;
                break;
            }
            if (sinSoporte(e)) {
                avisarSinCerrojo(clave, std::strerror(e));
                ::close(fd);
                fd = -1;
                estado_ = Estado::SinCerrojo;
                break;
            }
            if (e != EINTR && Reloj::now() >= limite) {
                ::close(fd);
                estado_ = Estado::Ocupado;
                return;
            }
            if (e != EINTR) {
                std::this_thread::sleep_for(pausa);
                pausa = std::min(pausa * 2, std::chrono::microseconds(1000));
            }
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
    if (it->fd >= 0)
        ::close(it->fd); // closing the description releases its lock
    tenencias.erase(it);
}

QString Cerrojo::TextoOcupada(bool compartida, const QString& consecuencia)
{
    return (compartida ? QStringLiteral("La carpeta compartida está ocupada por otra portería")
                       : QStringLiteral("La carpeta Recursos está ocupada por otra copia del programa")) +
           QStringLiteral(" y no respondió a tiempo. ") + consecuencia + QStringLiteral(" Vuelva a intentarlo.");
}

void Cerrojo::FijarEspera(std::chrono::milliseconds espera)
{
    esperaMs.store(espera.count());
}

void Cerrojo::InyectarError(int error)
{
    errorInyectado.store(error);
}
