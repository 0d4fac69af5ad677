#include "instancia.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

BloqueoInstancia::BloqueoInstancia(const QString& carpeta)
    : ruta_(QDir(carpeta).filePath(QStringLiteral("quiveral.lock")))
{}

BloqueoInstancia::~BloqueoInstancia()
{
    if (fd_ < 0)
        return;
    // Removed while still locked: a copy that opened it meanwhile finds,
    // once it has the lock, that the file is no longer at the name, and
    // makes another.
    ::unlink(QFile::encodeName(ruta_).constData());
    ::close(fd_);
}

bool BloqueoInstancia::tomar()
{
    if (fd_ >= 0)
        return true;
    const QByteArray ruta = QFile::encodeName(ruta_);
    for (int intento = 0; intento < 8; ++intento) {
        const int fd = ::open(ruta.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
        if (fd < 0)
            return false;
        int r;
        do
            r = ::flock(fd, LOCK_EX | LOCK_NB);
        while (r != 0 && errno == EINTR);
        // EWOULDBLOCK: another copy holds it. Any other refusal (a runtime
        // folder whose file system takes no locks) proves no other copy.
        if (r != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            return false;
        }
        // The file at the name must still be the one locked: the copy
        // before may have removed it as it ended.
        struct stat abierto, actual;
        if (::fstat(fd, &abierto) != 0 || ::lstat(ruta.constData(), &actual) != 0 ||
            abierto.st_dev != actual.st_dev || abierto.st_ino != actual.st_ino) {
            ::close(fd);
            continue;
        }
        const QByteArray quien = QByteArray::number(::getpid()) + '\n' +
                                 QCoreApplication::applicationName().toUtf8() + '\n' +
                                 QSysInfo::machineHostName().toUtf8() + '\n';
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t n = ::pwrite(fd, quien.constData(), size_t(quien.size()), 0);
        }
        fd_ = fd;
        return true;
    }
    return false;
}

bool BloqueoInstancia::tomado() const
{
    return fd_ >= 0;
}

QString BloqueoInstancia::carpetaPredeterminada()
{
    QString c = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (c.isEmpty())
        c = QDir::tempPath();
    return c;
}
