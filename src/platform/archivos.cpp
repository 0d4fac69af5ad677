#include "archivos.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

// statx for the whole process, Qt's calls included. Qt asks statx itself
// (a file's size, whether it is sequential, whether it exists, a settings
// file's length) and takes any answer but ENOSYS as a failure; a container
// whose system-call filter refuses statx with EPERM (older profiles do)
// would then make every open file look empty and unseekable, every file
// look missing and every settings file look empty. Here a statx the kernel
// refuses that way is answered from fstatat, as the C library does where
// the kernel has no statx at all; every other answer is the kernel's own.
// This definition in the program is the one every library of the process
// calls.
extern "C" int statx(int dirfd, const char* ruta, int flags, unsigned int mascara, struct statx* sx) noexcept
{
    if (::syscall(SYS_statx, dirfd, ruta, flags, mascara, sx) == 0)
        return 0;
    if (errno != EPERM && errno != ENOSYS)
        return -1;
    constexpr int kAceptadas = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_EMPTY_PATH | AT_STATX_SYNC_TYPE;
    if ((flags & ~kAceptadas) != 0) {
        errno = EINVAL;
        return -1;
    }
    struct stat st;
    if (::fstatat(dirfd, ruta, &st, flags & ~AT_STATX_SYNC_TYPE) != 0)
        return -1;
    std::memset(sx, 0, sizeof *sx);
    sx->stx_mask = STATX_BASIC_STATS;
    sx->stx_blksize = quint32(st.st_blksize);
    sx->stx_nlink = quint32(st.st_nlink);
    sx->stx_uid = st.st_uid;
    sx->stx_gid = st.st_gid;
    sx->stx_mode = quint16(st.st_mode);
    sx->stx_ino = st.st_ino;
    sx->stx_size = quint64(st.st_size);
    sx->stx_blocks = quint64(st.st_blocks);
    const auto tiempo = [](const timespec& t) {
        return statx_timestamp{t.tv_sec, quint32(t.tv_nsec), 0};
    };
    sx->stx_atime = tiempo(st.st_atim);
    sx->stx_ctime = tiempo(st.st_ctim);
    sx->stx_mtime = tiempo(st.st_mtim);
    sx->stx_rdev_major = major(st.st_rdev);
    sx->stx_rdev_minor = minor(st.st_rdev);
    sx->stx_dev_major = major(st.st_dev);
    sx->stx_dev_minor = minor(st.st_dev);
    return 0;
}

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

// The permission bits and group a file made in `carpeta` takes: those of
// the folder's record files, when it has any, so that every gate (every
// user) that may write the records may write the new file too.
struct Referencia {
    mode_t modo;
    gid_t grupo;
};
std::optional<Referencia> referenciaDeCarpeta(const QByteArray& carpeta)
{
    static const char* const kReferencias[] = {"Quiveral.ACT", "Quiveral.HST", "Quiveral.USR",
                                               "Quiveral.EMP", "Quiveral.XTR", "Quiveral.EXT"};
    for (const char* r : kReferencias) {
        struct stat st;
        if (::lstat((carpeta + '/' + r).constData(), &st) == 0 && S_ISREG(st.st_mode))
            return Referencia{st.st_mode & 0666, st.st_gid};
    }
    return std::nullopt;
}

QByteArray carpetaDe(const QByteArray& ruta)
{
    const qsizetype barra = ruta.lastIndexOf('/');
    return barra < 0 ? QByteArray(".") : barra == 0 ? QByteArray("/") : ruta.left(barra);
}

// An absolute, cleaned path (no link is looked at).
QString absoluta(const QString& ruta)
{
    return QDir::cleanPath(QDir::isAbsolutePath(ruta) ? ruta : QDir::current().absoluteFilePath(ruta));
}

// The names of the folders and file of `ruta` below `base`, in order
// (none for `base` itself); nothing when `ruta` does not lie inside it.
std::optional<QList<QByteArray>> partesBajo(const QString& ruta, const QString& base)
{
    const QString b = absoluta(base);
    const QString r = absoluta(ruta);
    if (r == b)
        return QList<QByteArray>();
    const QString prefijo = b.endsWith(u'/') ? b : b + u'/';
    if (!r.startsWith(prefijo))
        return std::nullopt;
    QList<QByteArray> partes;
    for (const QString& p : r.sliced(prefijo.size()).split(u'/')) {
        if (p.isEmpty() || p == u"." || p == u"..")
            return std::nullopt;
        partes.append(QFile::encodeName(p));
    }
    return partes;
}

// A folder `nombre` inside the folder open on `dir`, opened without
// following a link at its name (a link there answers ELOOP, anything else
// that is no folder ENOTDIR). `flags`: O_PATH to pass through it only,
// O_RDONLY to list or sync it too.
int abrirCarpetaEn(int dir, const char* nombre, int flags)
{
    const int fd = ::openat(dir, nombre, flags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        return fd;
    const int e = errno;
    struct stat st;
    errno = ::fstatat(dir, nombre, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) ? ELOOP : e;
    return -1;
}

// The first `cuantas` folders of `partes` below `base`, walked one at a
// time from `base`; the last one opened with `flags`.
int abrirBajo(const QString& base, const QList<QByteArray>& partes, qsizetype cuantas, int flags)
{
    int dir = ::open(QFile::encodeName(base).constData(),
                     (cuantas == 0 ? flags : O_PATH) | O_DIRECTORY | O_CLOEXEC);
    for (qsizetype i = 0; dir >= 0 && i < cuantas; ++i) {
        const int siguiente = abrirCarpetaEn(dir, partes[i].constData(), i + 1 == cuantas ? flags : O_PATH);
        const int e = errno;
        ::close(dir);
        errno = e;
        dir = siguiente;
    }
    return dir;
}

// Where a file is: its folder, open (reached from the base folder as
// AbrirCarpeta says, or as given without one), and its name in it.
struct Sitio {
    int dir = -1;
    QByteArray nombre;
    Sitio() = default;
    Sitio(const Sitio&) = delete;
    Sitio& operator=(const Sitio&) = delete;
    ~Sitio()
    {
        if (dir >= 0)
            ::close(dir);
    }
};
bool sitioDe(const QString& ruta, const QString& base, Sitio& s, int flags = O_PATH)
{
    if (ruta.isEmpty())
        return false;
    if (base.isEmpty()) {
        const QByteArray r = QFile::encodeName(QFileInfo(ruta).absoluteFilePath());
        const QByteArray carpeta = carpetaDe(r);
        s.nombre = r.mid(carpeta == "/" ? 1 : carpeta.size() + 1);
        s.dir = ::open(carpeta.constData(), flags | O_DIRECTORY | O_CLOEXEC);
    } else {
        const auto partes = partesBajo(ruta, base);
        if (!partes || partes->isEmpty()) {
            errno = EINVAL;
            return false;
        }
        s.nombre = partes->last();
        s.dir = abrirBajo(base, *partes, partes->size() - 1, flags);
    }
    return s.dir >= 0 && !s.nombre.isEmpty();
}

std::atomic<bool> statxRehusado{false};

// statx with the attributes asked of the file system afresh (a network or
// FUSE mount may keep a length seen before another gate lengthened the
// file); where statx is refused (an old kernel, a container's filter), the
// plain call. False with errno when neither answers.
bool estadoFresco(int dirfd, const char* ruta, int flags, struct stat& st)
{
    struct statx sx;
    if (!statxRehusado.load() && ::statx(dirfd, ruta, flags | AT_STATX_FORCE_SYNC,
                                         STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_INO, &sx) == 0) {
        std::memset(&st, 0, sizeof st);
        st.st_mode = sx.stx_mode;
        st.st_size = off_t(sx.stx_size);
        st.st_ino = sx.stx_ino;
        st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        return true;
    }
    if (!statxRehusado.load() && errno != ENOSYS && errno != EPERM && errno != EINVAL && errno != EOPNOTSUPP)
        return false;
    return (flags & AT_EMPTY_PATH) ? ::fstat(dirfd, &st) == 0 : ::fstatat(dirfd, ruta, &st, flags) == 0;
}

mode_t ModoDe(QFileDevice::Permissions p)
{
    mode_t modo = 0;
    const std::pair<QFileDevice::Permission, mode_t> kBits[] = {
        {QFileDevice::ReadOwner, S_IRUSR},  {QFileDevice::WriteOwner, S_IWUSR},
        {QFileDevice::ReadUser, S_IRUSR},   {QFileDevice::WriteUser, S_IWUSR},
        {QFileDevice::ExeOwner, S_IXUSR},   {QFileDevice::ExeUser, S_IXUSR},
        {QFileDevice::ReadGroup, S_IRGRP},  {QFileDevice::WriteGroup, S_IWGRP},
        {QFileDevice::ExeGroup, S_IXGRP},   {QFileDevice::ReadOther, S_IROTH},
        {QFileDevice::WriteOther, S_IWOTH}, {QFileDevice::ExeOther, S_IXOTH}};
    for (const auto& [permiso, bit] : kBits)
        if (p & permiso)
            modo |= bit;
    return modo;
}

// The temporary files of earlier replacements of the file `nombre` in the
// folder open on `dir` that a kill or a power cut left behind: removed once
// they are older than `edad` (by default, old enough that no replacement
// can still be writing them; 0: whatever their age).
constexpr std::chrono::minutes kRestoViejo{10};
void quitarRestos(int dir, const QByteArray& nombre, std::chrono::seconds edad = kRestoViejo)
{
    const int copia = ::dup(dir);
    DIR* d = copia < 0 ? nullptr : ::fdopendir(copia);
    if (!d) {
        if (copia >= 0)
            ::close(copia);
        return;
    }
    const QByteArray prefijo = '.' + nombre + '.';
    const auto ahora = std::chrono::system_clock::now();
    while (const dirent* e = ::readdir(d)) {
        const QByteArrayView n(e->d_name);
        if (n.size() != prefijo.size() + 16 + 4 || !n.startsWith(prefijo) || !n.endsWith(".tmp"))
            continue;
        struct stat st;
        if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            (edad <= std::chrono::seconds(0) ||
             ahora - std::chrono::system_clock::from_time_t(st.st_mtime) > edad))
            ::unlinkat(dir, e->d_name, 0);
    }
    ::closedir(d);
}

// Heard outside the seam's lock: a test's trace may set or clear a fault
// at a given step.
void suceso(Suceso s, const QString& ruta)
{
    std::function<void(Suceso, const QString&)> t;
    {
        QMutexLocker l(&mutexFalla);
        t = traza;
    }
    if (t)
        t(s, ruta);
}

// The folders whose new file could not take the records' group, told once
// each, and the notices not yet shown.
struct Avisos {
    QMutex mutex;
    QSet<QString> carpetas;
    QList<AvisoGrupo> pendientes;
    std::function<void()> alAvisar;
};
Avisos& avisos()
{
    static Avisos a;
    return a;
}

QString nombreDeGrupo(gid_t grupo)
{
    group g;
    group* encontrado = nullptr;
    char espacio[4096];
    if (::getgrgid_r(grupo, &g, espacio, sizeof espacio, &encontrado) == 0 && encontrado)
        return QString::fromLocal8Bit(encontrado->gr_name);
    return QString::number(grupo);
}

void avisarGrupo(const QString& carpeta, const QString& archivo, gid_t grupo)
{
    Avisos& a = avisos();
    const AvisoGrupo aviso{archivo, nombreDeGrupo(grupo)};
    std::function<void()> alAvisar;
    {
        QMutexLocker l(&a.mutex);
        const QString clave = QDir::cleanPath(QDir(carpeta).absolutePath());
        if (a.carpetas.contains(clave))
            return;
        a.carpetas.insert(clave);
        a.pendientes.append(aviso);
        alAvisar = a.alAvisar;
    }
    std::fprintf(stderr,
                 "Quiveral: no se pudo dar al archivo \"%s\" el grupo \"%s\" de los registros de su "
                 "carpeta (el usuario no pertenece a ese grupo).\n",
                 QFile::encodeName(archivo).constData(), aviso.grupo.toLocal8Bit().constData());
    if (alAvisar)
        alAvisar();
}

// Whether a user of the group `grupo` who neither owns the file open on
// `fd` nor is in its own group may write it: by the file's access ACL
// (an entry for that group, within the mask) when it names that group, by
// its bits for others otherwise (which an ACL's entry for others matches).
bool escribiblePorGrupo(int fd, gid_t grupo)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    // The kernel's form of an access ACL: a version word, then entries of a
    // tag, the permissions and an id, little-endian.
    constexpr quint16 kGrupoNombrado = 0x08, kMascara = 0x10, kEscritura = 0x02;
    unsigned char acl[4 + 8 * 256];
    const ssize_t n = ::fgetxattr(fd, "system.posix_acl_access", acl, sizeof acl);
    const auto palabra = [&acl](ssize_t i) {
        return quint16(acl[i] | acl[i + 1] << 8);
    };
    std::optional<bool> porEntrada;
    bool mascara = true;
    for (ssize_t i = 4; n > 4 && i + 8 <= n; i += 8) {
        const quint32 id = quint32(acl[i + 4]) | quint32(acl[i + 5]) << 8 | quint32(acl[i + 6]) << 16 |
                           quint32(acl[i + 7]) << 24;
        if (palabra(i) == kGrupoNombrado && id == grupo)
            porEntrada = (palabra(i + 2) & kEscritura) != 0;
        else if (palabra(i) == kMascara)
            mascara = (palabra(i + 2) & kEscritura) != 0;
    }
    if (porEntrada)
        return *porEntrada && mascara;
    return (st.st_mode & S_IWOTH) != 0;
}

// Gives the file open on `fd` (`archivo`, made for the records of
// `carpeta`) the read and write bits of the records in `ref`, plus reading
// and writing for its maker, and their group when this user belongs to it
// (the owner may give a file of its own to any group of its own; elsewhere
// this fails and the file keeps the folder's or the user's group). Only a
// file the gates of the records' group then cannot write is told: one that
// everyone may write (the folder opened to every user), or that the
// group's entry of its ACL lets them write, is not.
void comoReferencia(int fd, const Referencia& ref, const QString& carpeta, const QString& archivo)
{
    struct stat st;
    const bool sinGrupo =
        ::fstat(fd, &st) == 0 && st.st_gid != ref.grupo && ::fchown(fd, uid_t(-1), ref.grupo) != 0;
    ::fchmod(fd, ref.modo | S_IRUSR | S_IWUSR);
    if (sinGrupo && !escribiblePorGrupo(fd, ref.grupo))
        avisarGrupo(carpeta, archivo, ref.grupo);
}

} // namespace

int AbrirDescriptor(const QString& ruta, bool escritura, bool crear, const QString& base)
{
    if (ruta.isEmpty())
        return -1;
    // Without a base the path is opened as given; with one, the file is
    // opened in its folder, reached from the base without following links.
    Sitio sitio;
    if (!base.isEmpty() && !sitioDe(ruta, base, sitio))
        return -1;
    const int dir = base.isEmpty() ? AT_FDCWD : sitio.dir;
    const QByteArray r = base.isEmpty() ? QFile::encodeName(ruta) : sitio.nombre;
    // O_NOFOLLOW: a link at the name is refused (ELOOP), never followed;
    // O_NONBLOCK: a FIFO or device in the file's place never holds the open.
    const int flags = (escritura ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
    int fd = ::openat(dir, r.constData(), flags);
    if (fd < 0 && errno == ENOENT && escritura && crear) {
        fd = ::openat(dir, r.constData(), flags | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno == EEXIST)
            fd = ::openat(dir, r.constData(), flags); // made by another gate just now
        else if (fd >= 0)
            ComoLosRegistros(fd, QFile::decodeName(carpetaDe(QFile::encodeName(ruta))), ruta);
    }
    if (fd < 0) {
        // Whatever stands at the name and is no regular file says so the
        // same way (a folder answers EISDIR, a FIFO with no reader ENXIO).
        const int e = errno;
        struct stat st;
        errno = ::fstatat(dir, r.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)
                    ? (S_ISLNK(st.st_mode) ? ELOOP : EINVAL)
                    : e;
        return -1;
    }
    // A failed look at what was opened is the disk's answer (EIO), never
    // taken for something that is not a file there.
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // On a FUSE mount the kernel may keep the file's length and pages as
    // this process last saw them, for a while after another process wrote
    // it by another path: they are asked of the file system afresh, so that
    // a read never stops at a stale end.
    struct statfs fs;
    if (::fstatfs(fd, &fs) == 0 && fs.f_type == FUSE_SUPER_MAGIC)
        estadoFresco(fd, "", AT_EMPTY_PATH, st);
    return fd;
}

int AbrirCarpeta(const QString& carpeta, const QString& base)
{
    const auto partes = partesBajo(carpeta, base);
    if (base.isEmpty() || !partes) {
        errno = EINVAL;
        return -1;
    }
    return abrirBajo(base, *partes, partes->size(), O_RDONLY);
}

bool Quitar(const QString& ruta, const QString& base)
{
    Sitio s;
    struct stat st;
    return sitioDe(ruta, base, s) && ::fstatat(s.dir, s.nombre.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           !S_ISDIR(st.st_mode) && ::unlinkat(s.dir, s.nombre.constData(), 0) == 0;
}

bool CrearCarpeta(const QString& carpeta, const QString& base)
{
    Sitio s;
    return sitioDe(carpeta, base, s) && ::mkdirat(s.dir, s.nombre.constData(), 0777) == 0;
}

namespace {

// Removes the folder `nombre` inside the folder open on `padre` with all
// it holds, never following a link (a link is removed as the entry it is);
// folders deeper than `hondura` more levels stay.
bool borrarCarpetaEn(int padre, const char* nombre, int hondura)
{
    const int fd = abrirCarpetaEn(padre, nombre, O_RDONLY);
    if (fd < 0)
        return false;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (const dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        struct stat st;
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            ok = false;
        else if (S_ISDIR(st.st_mode))
            ok = hondura > 0 && borrarCarpetaEn(fd, e->d_name, hondura - 1) && ok;
        else
            ok = ::unlinkat(fd, e->d_name, 0) == 0 && ok;
    }
    ::closedir(d);
    return ok && ::unlinkat(padre, nombre, AT_REMOVEDIR) == 0;
}

} // namespace

bool BorrarCarpeta(const QString& carpeta, const QString& base)
{
    Sitio s;
    return sitioDe(carpeta, base, s) && borrarCarpetaEn(s.dir, s.nombre.constData(), 16);
}

bool MoverCarpeta(const QString& origen, const QString& destino, const QString& base)
{
    Sitio de, a;
    struct stat st;
    if (!sitioDe(origen, base, de) || !sitioDe(destino, base, a) ||
        ::fstatat(de.dir, de.nombre.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (::renameat2(de.dir, de.nombre.constData(), a.dir, a.nombre.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // A file system that cannot refuse to replace in the rename itself:
    // looked at first.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    return ::fstatat(a.dir, a.nombre.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
           ::renameat(de.dir, de.nombre.constData(), a.dir, a.nombre.constData()) == 0;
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

bool Abrir(QFile& f, const QString& ruta, QIODevice::OpenMode modo, bool crear, const QString& base)
{
    const bool escritura = modo & QIODevice::WriteOnly;
    const int fd = AbrirDescriptor(ruta, escritura, crear, base);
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
    const auto st = EstadoFresco(ruta);
    if (!st || !S_ISREG(st->st_mode))
        return std::nullopt;
    return static_cast<qint64>(st->st_size);
}

std::optional<struct stat> EstadoFresco(const QString& ruta)
{
    struct stat st;
    if (ruta.isEmpty() ||
        !estadoFresco(AT_FDCWD, QFile::encodeName(ruta).constData(), AT_SYMLINK_NOFOLLOW, st))
        return std::nullopt;
    return st;
}

std::optional<struct stat> EstadoFresco(int fd)
{
    struct stat st;
    if (fd < 0 || !estadoFresco(fd, "", AT_EMPTY_PATH, st))
        return std::nullopt;
    return st;
}

void ComoLosRegistros(int fd, const QString& carpeta, const QString& archivo)
{
    if (const auto ref = referenciaDeCarpeta(QFile::encodeName(carpeta)))
        comoReferencia(fd, *ref, carpeta, archivo.isEmpty() ? carpeta : archivo);
}

QList<AvisoGrupo> TomarAvisosGrupo()
{
    Avisos& a = avisos();
    QMutexLocker l(&a.mutex);
    return std::exchange(a.pendientes, QList<AvisoGrupo>());
}

void AlAvisarGrupo(std::function<void()> alAvisar)
{
    Avisos& a = avisos();
    QMutexLocker l(&a.mutex);
    a.alAvisar = std::move(alAvisar);
}

QString TextoGrupo(const AvisoGrupo& aviso)
{
    return QStringLiteral("No se pudo dar al archivo '%1' el grupo '%2' de los registros de su carpeta: el "
                          "usuario de esta portería no pertenece a ese grupo. Las porterías de los demás "
                          "usuarios de ese grupo podrían no poder escribir en ese archivo. Agregue este "
                          "usuario al grupo '%2'.")
        .arg(QDir::toNativeSeparators(aviso.archivo), aviso.grupo);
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
    // The mode is changed on the file itself, opened without following a
    // link at its name (one put there since the check above stays as it is).
    const QByteArray r = QFile::encodeName(ruta);
    int fd = ::open(r.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    bool porRuta = false;
    if (fd < 0 && errno == EACCES) {
        // Not even readable: the file is pinned by a path descriptor, and
        // changed through the process's own name for that descriptor.
        fd = ::open(r.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        porRuta = true;
    }
    if (fd < 0)
        return false;
    struct stat abierto;
    bool ok = ::fstat(fd, &abierto) == 0 && S_ISREG(abierto.st_mode);
    if (ok) {
        const mode_t modo = (abierto.st_mode & 07777) | S_IRUSR | S_IWUSR;
        ok = porRuta ? ::chmod(("/proc/self/fd/" + QByteArray::number(fd)).constData(), modo) == 0
                     : ::fchmod(fd, modo) == 0;
    }
    ::close(fd);
    return ok;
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
    // The length asked of the open file and checked: a failed look must
    // not pass for an empty file, which a failed write would be cut back to.
    const auto estado = EstadoFresco(f.handle());
    const qint64 antes = estado ? qint64(estado->st_size) : -1;
    bool ok = antes >= 0 && (!siTamano || *siTamano < 0 || *siTamano == antes) &&
              EscribirEnAbierto(f, ruta, antes, posicion, bytes, sincronizar);
    f.close();
    // A file made now is in its folder only once the folder is synced too.
    if (ok && !existia && sincronizar)
        ok = SincronizarCarpeta(QFileInfo(ruta).absolutePath());
    if (!ok && !existia && QFile::remove(ruta) && sincronizar)
        SincronizarCarpeta(QFileInfo(ruta).absolutePath()); // gone from the folder on the disk too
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
    Reemplazo r;
    if (!r.abrir(ruta, permisos))
        return false;
    const EscribirPieza pieza = [&](QByteArrayView bytes) {
        return r.escribir(bytes);
    };
    if (!escribir(pieza)) {
        r.cancelar();
        return false;
    }
    return r.confirmar();
}

void QuitarTemporales(const QString& ruta)
{
    const QByteArray r = QFile::encodeName(QFileInfo(ruta).absoluteFilePath());
    const QByteArray carpeta = carpetaDe(r);
    const int dir = ::open(carpeta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    quitarRestos(dir, r.mid(carpeta == "/" ? 1 : carpeta.size() + 1), std::chrono::seconds(0));
    ::close(dir);
}

Reemplazo::~Reemplazo()
{
    cancelar();
}

bool Reemplazo::abrir(const QString& ruta, std::optional<QFileDevice::Permissions> permisos,
                      const QString& registros, const QString& base)
{
    cancelar();
    if (ruta.isEmpty())
        return false;
    ruta_ = ruta;
    ok_ = true;
    conHueco_ = false;
    carpeta_ = carpetaDe(QFile::encodeName(QFileInfo(ruta).absoluteFilePath()));
    // The folder is kept open: the new file is made, renamed and synced in
    // it, whatever is put at the folder's name meanwhile.
    Sitio sitio;
    if (!sitioDe(ruta, base, sitio, O_RDONLY))
        return false;
    nombre_ = sitio.nombre;
    dir_ = std::exchange(sitio.dir, -1);
    // What stands at the name: nothing, or a regular file (a link there is
    // not followed, and the rename below replaces the name, never a target).
    struct stat viejo;
    const bool existia = ::fstatat(dir_, nombre_.constData(), &viejo, AT_SYMLINK_NOFOLLOW) == 0;
    if (existia ? !S_ISREG(viejo.st_mode) : errno != ENOENT) {
        cancelar();
        return false;
    }
    quitarRestos(dir_, nombre_);
    // The new file is written beside the old one under a name of its own.
    for (int intento = 0; fd_ < 0 && intento < 8; ++intento) {
        temporal_ = '.' + nombre_ + '.' +
                    QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0') +
                    ".tmp";
        fd_ = ::openat(dir_, temporal_.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0) {
        temporal_.clear();
        cancelar();
        return false;
    }
    // Its permissions: those asked for; else the read and write bits (and
    // the group) of the records; else of the old file. Only read and write:
    // what stood at the name may have been put there by another user, with
    // execute, set-id or sticky bits this gate must not give a file of its
    // own.
    const QString referencia = registros.isEmpty() ? QFile::decodeName(carpeta_) : registros;
    const auto ref = permisos ? std::nullopt : referenciaDeCarpeta(QFile::encodeName(referencia));
    if (permisos)
        ::fchmod(fd_, ModoDe(*permisos));
    else if (ref)
        comoReferencia(fd_, *ref, referencia, ruta);
    else if (existia) {
        ::fchown(fd_, uid_t(-1), viejo.st_gid);
        ::fchmod(fd_, (viejo.st_mode & 0666) | S_IRUSR | S_IWUSR);
    }
    return true;
}

bool Reemplazo::escribir(QByteArrayView bytes)
{
    if (fd_ < 0 || !ok_)
        return false;
    suceso(Suceso::Escrito, ruta_);
    const qint64 n = permitidos(ruta_, bytes.size());
    for (qint64 hecho = 0; ok_ && hecho < n;) {
        const ssize_t w = ::write(fd_, bytes.data() + hecho, size_t(n - hecho));
        if (w < 0 && errno == EINTR)
            continue;
        ok_ = w > 0;
        hecho += std::max<ssize_t>(w, 0);
    }
    ok_ = ok_ && n == bytes.size();
    return ok_;
}

bool Reemplazo::hueco(qint64 n)
{
    if (fd_ < 0 || !ok_ || n < 0)
        return false;
    ok_ = ::lseek(fd_, off_t(n), SEEK_CUR) >= 0;
    conHueco_ = conHueco_ || n > 0;
    return ok_;
}

bool Reemplazo::confirmar()
{
    if (fd_ < 0)
        return false;
    // A hole at the end is in the file only once its size reaches past it.
    bool ok = ok_;
    if (ok && conHueco_) {
        const off_t fin = ::lseek(fd_, 0, SEEK_CUR);
        ok = fin >= 0 && ::ftruncate(fd_, fin) == 0;
    }
    ok = ok && Sincronizar(fd_, ruta_) && fallaPara(ruta_) != Falla::Tipo::Renombre;
    ok = ::close(std::exchange(fd_, -1)) == 0 && ok;
    ok = ok && ::renameat(dir_, temporal_.constData(), dir_, nombre_.constData()) == 0;
    if (!ok) {
        cancelar();
        return false;
    }
    temporal_.clear();
    // The new name is in the folder only once the folder is synced.
    suceso(Suceso::Sincronizado, QFile::decodeName(carpeta_));
    ok = ::fsync(dir_) == 0 || errno == EINVAL;
    cancelar();
    return ok;
}

void Reemplazo::cancelar()
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    if (dir_ >= 0) {
        if (!temporal_.isEmpty())
            ::unlinkat(dir_, temporal_.constData(), 0);
        ::close(std::exchange(dir_, -1));
    }
    temporal_.clear();
}

bool Copiar(const QString& origen, const QString& destino, const QString& registros, const QString& base)
{
    const int fd = AbrirDescriptor(origen, false, false, base);
    if (fd < 0)
        return false;
    Reemplazo r;
    bool ok = r.abrir(destino, std::nullopt, registros, base);
    QByteArray bloque(64 * 1024, Qt::Uninitialized);
    while (ok) {
        const ssize_t n = ::read(fd, bloque.data(), size_t(bloque.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = r.escribir(QByteArrayView(bloque.constData(), n));
    }
    ::close(fd);
    return ok && r.confirmar();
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

void RehusarStatx(bool rehusar)
{
    statxRehusado.store(rehusar);
}

void Trazar(std::function<void(Suceso, const QString&)> t)
{
    QMutexLocker l(&mutexFalla);
    traza = std::move(t);
}

} // namespace Archivos
