#include "archivos.h"

#include <QMutex>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Archivos {

namespace {

QMutex mutexFalla;
std::optional<Falla> falla;

// The fault that applies to this path, if any.
std::optional<Falla::Tipo> fallaPara(const QString& ruta)
{
    QMutexLocker l(&mutexFalla);
    if (!falla || (!falla->archivo.isEmpty() && !ruta.endsWith(falla->archivo)))
        return std::nullopt;
    return falla->tipo;
}

// How many of `n` bytes a write fault lets through (all when none applies).
qint64 permitidos(const QString& ruta, qint64 n)
{
    QMutexLocker l(&mutexFalla);
    if (!falla || falla->tipo != Falla::Tipo::Escritura ||
        (!falla->archivo.isEmpty() && !ruta.endsWith(falla->archivo)))
        return n;
    const qint64 p = std::clamp<qint64>(falla->bytes, 0, n);
    falla->bytes -= p;
    return p;
}

std::optional<struct stat> estado(const QString& ruta)
{
    struct stat st;
    if (ruta.isEmpty() || ::stat(QFile::encodeName(ruta).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

} // namespace

bool EsRegular(const QString& ruta)
{
    const auto st = estado(ruta);
    return st && S_ISREG(st->st_mode);
}

bool NoExiste(const QString& ruta)
{
    struct stat st;
    return !ruta.isEmpty() && ::lstat(QFile::encodeName(ruta).constData(), &st) != 0 && errno == ENOENT;
}

bool Abrir(QFile& f, const QString& ruta, QIODevice::OpenMode modo, bool crear)
{
    if (ruta.isEmpty())
        return false;
    const bool escritura = modo & QIODevice::WriteOnly;
    int flags = (escritura ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (escritura && crear)
        flags |= O_CREAT;
    // O_NONBLOCK: a FIFO or device in the file's place never holds the open.
    const int fd = ::open(QFile::encodeName(ruta).constData(), flags, 0666);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    f.setFileName(ruta);
    QIODevice::OpenMode m = escritura ? QIODevice::ReadWrite : QIODevice::ReadOnly;
    if (escritura)
        m |= QIODevice::Unbuffered; // every write reaches the system and is checked there
    if (!f.open(fd, m, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

std::optional<qint64> Tamano(const QString& ruta)
{
    const auto st = estado(ruta);
    if (!st || !S_ISREG(st->st_mode))
        return std::nullopt;
    return static_cast<qint64>(st->st_size);
}

std::optional<QByteArray> LeerInicio(const QString& ruta, qint64 maximo)
{
    QFile f;
    if (!Abrir(f, ruta, QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 n = std::min(maximo, f.size());
    QByteArray b(n, '\0');
    qint64 leidos = 0;
    while (leidos < n) {
        const qint64 r = f.read(b.data() + leidos, n - leidos);
        if (r < 0)
            return std::nullopt;
        if (r == 0)
            break;
        leidos += r;
    }
    b.truncate(leidos);
    return b;
}

bool Escribir(QFileDevice& f, const QString& ruta, QByteArrayView bytes)
{
    const qint64 n = permitidos(ruta, bytes.size());
    qint64 hecho = 0;
    while (hecho < n) {
        const qint64 w = f.write(bytes.data() + hecho, n - hecho);
        if (w <= 0)
            return false;
        hecho += w;
    }
    return n == bytes.size();
}

bool Vaciar(QFileDevice& f, const QString& ruta)
{
    const bool ok = f.flush();
    return ok && fallaPara(ruta) != Falla::Tipo::Vaciado;
}

bool HacerEscribible(const QString& ruta)
{
    if (!EsRegular(ruta))
        return false;
    QFile f(ruta);
    return f.setPermissions(f.permissions() | QFile::WriteOwner | QFile::ReadOwner);
}

qint64 LeerExacto(QFile& f, char* destino, qint64 n)
{
    qint64 hecho = 0;
    while (hecho < n) {
        const qint64 r = f.read(destino + hecho, n - hecho);
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        hecho += r;
    }
    return hecho;
}

std::optional<QByteArray> LeerEn(const QString& ruta, qint64 posicion, qint64 n)
{
    if (posicion < 0 || n < 0)
        return std::nullopt;
    QFile f;
    if (!Abrir(f, ruta, QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray b(std::clamp<qint64>(f.size() - posicion, 0, n), Qt::Uninitialized);
    if (b.isEmpty())
        return b;
    const qint64 leidos = f.seek(posicion) ? LeerExacto(f, b.data(), b.size()) : -1;
    if (leidos < 0)
        return std::nullopt;
    b.truncate(leidos);
    return b;
}

bool EscribirEnAbierto(QFile& f, const QString& ruta, qint64 antes, qint64 posicion, QByteArrayView bytes)
{
    QByteArray viejo;
    if (posicion < antes) {
        viejo.resize(std::min<qint64>(bytes.size(), antes - posicion));
        if (!f.seek(posicion) || LeerExacto(f, viejo.data(), viejo.size()) != viejo.size())
            return false;
    }
    if (f.seek(posicion) && Escribir(f, ruta, bytes) && Vaciar(f, ruta))
        return true;
    if (!viejo.isEmpty() && f.seek(posicion))
        f.write(viejo);
    f.resize(antes);
    f.flush();
    return false;
}

bool EscribirEn(const QString& ruta, qint64 posicion, QByteArrayView bytes, bool crear,
                std::optional<qint64> siTamano)
{
    if (posicion < 0)
        return false;
    const bool existia = !NoExiste(ruta);
    if (existia ? !EsRegular(ruta) : !crear)
        return false;
    if (siTamano && (*siTamano < 0) == existia)
        return false;
    if (existia)
        HacerEscribible(ruta);
    QFile f;
    if (!Abrir(f, ruta, QIODevice::ReadWrite, crear))
        return false;
    const qint64 antes = f.size();
    const bool ok = (!siTamano || *siTamano < 0 || *siTamano == antes) &&
                    EscribirEnAbierto(f, ruta, antes, posicion, bytes);
    f.close();
    if (!ok && !existia)
        QFile::remove(ruta);
    return ok;
}

bool EscribirEnDescriptor(int fd, const QString& ruta, qint64 posicion, QByteArrayView bytes)
{
    const qint64 n = permitidos(ruta, bytes.size());
    for (qint64 hecho = 0; hecho < n;) {
        const ssize_t w = ::pwrite(fd, bytes.data() + hecho, size_t(n - hecho), off_t(posicion + hecho));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        hecho += w;
    }
    return n == bytes.size() && fallaPara(ruta) != Falla::Tipo::Vaciado;
}

bool Recortar(const QString& ruta, qint64 tamano)
{
    if (tamano < 0 || !EsRegular(ruta))
        return false;
    HacerEscribible(ruta);
    return QFile::resize(ruta, tamano);
}

bool Reemplazar(const QString& ruta, QByteArrayView contenido,
                std::optional<QFileDevice::Permissions> permisos)
{
    return Reemplazar(
        ruta, [contenido](const EscribirPieza& escribir) { return escribir(contenido); }, permisos);
}

bool Reemplazar(const QString& ruta, const std::function<bool(const EscribirPieza&)>& escribir,
                std::optional<QFileDevice::Permissions> permisos)
{
    if (ruta.isEmpty() || (!NoExiste(ruta) && !EsRegular(ruta)))
        return false;
    QSaveFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (permisos && !f.setPermissions(*permisos)) {
        f.cancelWriting();
        return false;
    }
    // Qt commits a file whose last buffered write failed as if it were
    // whole: every write and the flush are checked here first.
    bool escrito = true;
    const EscribirPieza pieza = [&](QByteArrayView bytes) {
        escrito = escrito && Escribir(f, ruta, bytes) && f.error() == QFileDevice::NoError;
        return escrito;
    };
    if (!escribir(pieza) || !escrito || !Vaciar(f, ruta) || f.error() != QFileDevice::NoError ||
        fallaPara(ruta) == Falla::Tipo::Renombre) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

void InyectarFalla(const Falla& f)
{
    QMutexLocker l(&mutexFalla);
    falla = f;
}

void QuitarFalla()
{
    QMutexLocker l(&mutexFalla);
    falla.reset();
}

} // namespace Archivos
