#include "archivos.h"

#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace Archivos {

namespace {

QMutex mutexFalla;
std::optional<Falla> falla;
std::function<void(Suceso, const QString&)> traza;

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

// What stands at the path itself: a symbolic link there is not followed.
std::optional<struct stat> estado(const QString& ruta)
{
    struct stat st;
    if (ruta.isEmpty() || ::lstat(QFile::encodeName(ruta).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

// The permission bits a file made in `carpeta` takes: those of the
// folder's record files, when it has any, so that every gate (every user)
// that may write the records may write the new file too.
std::optional<mode_t> permisosDeCarpeta(const QByteArray& carpeta)
{
    static const char* const kReferencias[] = {"Quiveral.ACT", "Quiveral.HST", "Quiveral.USR", "Quiveral.EMP",
                                               "Quiveral.XTR"};
    for (const char* r : kReferencias) {
        struct stat st;
        if (::lstat((carpeta + '/' + r).constData(), &st) == 0 && S_ISREG(st.st_mode))
            return st.st_mode & 0666;
    }
    return std::nullopt;
}

QFileDevice::Permissions PermisosQt(mode_t modo)
{
    QFileDevice::Permissions p;
    const std::pair<mode_t, QFileDevice::Permission> kBits[] = {
        {S_IRUSR, QFileDevice::ReadOwner}, {S_IWUSR, QFileDevice::WriteOwner},
        {S_IRGRP, QFileDevice::ReadGroup}, {S_IWGRP, QFileDevice::WriteGroup},
        {S_IROTH, QFileDevice::ReadOther}, {S_IWOTH, QFileDevice::WriteOther}};
    for (const auto& [bit, permiso] : kBits)
        if (modo & bit)
            p |= permiso;
    // Qt's "user" bits are the owner's as this process sees them.
    if (modo & S_IRUSR)
        p |= QFileDevice::ReadUser;
    if (modo & S_IWUSR)
        p |= QFileDevice::WriteUser;
    return p;
}

void suceso(Suceso s, const QString& ruta)
{
    QMutexLocker l(&mutexFalla);
    if (traza)
        traza(s, ruta);
}

} // namespace

int AbrirDescriptor(const QString& ruta, bool escritura, bool crear)
{
    if (ruta.isEmpty())
        return -1;
    const QByteArray r = QFile::encodeName(ruta);
    // O_NOFOLLOW: a link at the name is refused (ELOOP), never followed;
    // O_NONBLOCK: a FIFO or device in the file's place never holds the open.
    const int flags = (escritura ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
    int fd = ::open(r.constData(), flags);
    if (fd < 0 && errno == ENOENT && escritura && crear) {
        fd = ::open(r.constData(), flags | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno == EEXIST)
            fd = ::open(r.constData(), flags); // made by another gate just now
        else if (fd >= 0) {
            const qsizetype barra = r.lastIndexOf('/');
            if (const auto modo = permisosDeCarpeta(barra < 0 ? QByteArray(".") : r.left(barra)))
                ::fchmod(fd, *modo);
        }
    }
    if (fd < 0) {
        // Whatever stands at the name and is no regular file says so the
        // same way (a folder answers EISDIR, a FIFO with no reader ENXIO).
        const int e = errno;
        struct stat st;
        errno = ::lstat(r.constData(), &st) == 0 && !S_ISREG(st.st_mode)
                    ? (S_ISLNK(st.st_mode) ? ELOOP : EINVAL)
                    : e;
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // On a FUSE mount the kernel may keep the file's length and pages as
    // this process last saw them, for a while after another process wrote
    // it by another path: they are asked of the file system afresh, so that
    // a read never stops at a stale end.
    struct statfs fs;
    if (::fstatfs(fd, &fs) == 0 && fs.f_type == FUSE_SUPER_MAGIC) {
        struct statx sx;
        ::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE | STATX_MTIME, &sx);
    }
    return fd;
}

bool Sincronizar(int fd, const QString& ruta)
{
    suceso(Suceso::Sincronizado, ruta);
    int r;
    do
        r = ::fdatasync(fd);
    while (r != 0 && errno == EINTR);
    return r == 0 && fallaPara(ruta) != Falla::Tipo::Vaciado;
}

void PasarLaCacheEnFuse(int fd)
{
    struct statfs fs;
    if (::fstatfs(fd, &fs) == 0 && fs.f_type == FUSE_SUPER_MAGIC)
        if (const int f = ::fcntl(fd, F_GETFL); f >= 0)
            ::fcntl(fd, F_SETFL, f | O_DIRECT);
}

bool SincronizarCarpeta(const QString& carpeta)
{
    const int fd = ::open(QFile::encodeName(carpeta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    suceso(Suceso::Sincronizado, carpeta);
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL; // some file systems take no folder sync
    ::close(fd);
    return ok;
}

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
    const bool escritura = modo & QIODevice::WriteOnly;
    const int fd = AbrirDescriptor(ruta, escritura, crear);
    if (fd < 0)
        return false;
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
    // Asked of the file system itself (a network or FUSE mount may keep a
    // length seen before another gate lengthened the file).
    struct statx sx;
    if (ruta.isEmpty() ||
        ::statx(AT_FDCWD, QFile::encodeName(ruta).constData(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC,
                STATX_TYPE | STATX_SIZE, &sx) != 0 ||
        !S_ISREG(sx.stx_mode))
        return std::nullopt;
    return static_cast<qint64>(sx.stx_size);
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
    suceso(Suceso::Escrito, ruta);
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
    const auto st = estado(ruta);
    if (!st || !S_ISREG(st->st_mode))
        return false;
    if ((st->st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR))
        return true;
    // fchmodat does not follow a link put at the name meanwhile; the file is
    // owned by whoever made it, so only its owner can change it anyway.
    return ::fchmodat(AT_FDCWD, QFile::encodeName(ruta).constData(),
                      (st->st_mode & 07777) | S_IRUSR | S_IWUSR, 0) == 0;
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

bool EscribirEnAbierto(QFile& f, const QString& ruta, qint64 antes, qint64 posicion, QByteArrayView bytes,
                       bool sincronizar)
{
    QByteArray viejo;
    if (posicion < antes) {
        viejo.resize(std::min<qint64>(bytes.size(), antes - posicion));
        if (!f.seek(posicion) || LeerExacto(f, viejo.data(), viejo.size()) != viejo.size())
            return false;
    }
    if (f.seek(posicion) && Escribir(f, ruta, bytes) && Vaciar(f, ruta) &&
        (!sincronizar || Sincronizar(f.handle(), ruta)))
        return true;
    if (!viejo.isEmpty() && f.seek(posicion))
        f.write(viejo);
    f.resize(antes);
    f.flush();
    return false;
}

bool EscribirEn(const QString& ruta, qint64 posicion, QByteArrayView bytes, bool crear,
                std::optional<qint64> siTamano, bool sincronizar)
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
    bool ok = (!siTamano || *siTamano < 0 || *siTamano == antes) &&
              EscribirEnAbierto(f, ruta, antes, posicion, bytes, sincronizar);
    f.close();
    // A file made now is in its folder only once the folder is synced too.
    if (ok && !existia && sincronizar)
        ok = SincronizarCarpeta(QFileInfo(ruta).absolutePath());
    if (!ok && !existia)
        QFile::remove(ruta);
    return ok;
}

bool EscribirEnDescriptor(int fd, const QString& ruta, qint64 posicion, QByteArrayView bytes,
                          bool sincronizar)
{
    suceso(Suceso::Escrito, ruta);
    const qint64 n = permitidos(ruta, bytes.size());
    for (qint64 hecho = 0; hecho < n;) {
        const ssize_t w = ::pwrite(fd, bytes.data() + hecho, size_t(n - hecho), off_t(posicion + hecho));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        hecho += w;
    }
    return n == bytes.size() && fallaPara(ruta) != Falla::Tipo::Vaciado &&
           (!sincronizar || Sincronizar(fd, ruta));
}

bool LeerEnDescriptor(int fd, char* destino, qint64 n, qint64 posicion)
{
    while (n > 0) {
        const ssize_t r = ::pread(fd, destino, size_t(n), off_t(posicion));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        destino += r;
        posicion += r;
        n -= r;
    }
    return true;
}

bool Recortar(const QString& ruta, qint64 tamano, bool sincronizar)
{
    if (tamano < 0 || !EsRegular(ruta))
        return false;
    HacerEscribible(ruta);
    QFile f;
    if (!Abrir(f, ruta, QIODevice::ReadWrite))
        return false;
    suceso(Suceso::Escrito, ruta);
    return f.resize(tamano) && (!sincronizar || Sincronizar(f.handle(), ruta));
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
    // A link at the name is not followed (the copy would go where it points).
    if (ruta.isEmpty() || (!NoExiste(ruta) && !EsRegular(ruta)))
        return false;
    if (!permisos && NoExiste(ruta))
        if (const auto modo = permisosDeCarpeta(QFile::encodeName(QFileInfo(ruta).absolutePath())))
            permisos = PermisosQt(*modo);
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

void Trazar(std::function<void(Suceso, const QString&)> t)
{
    QMutexLocker l(&mutexFalla);
    traza = std::move(t);
}

} // namespace Archivos
