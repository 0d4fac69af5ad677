#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <sys/stat.h>

// The file layer under every reader and writer of the gate. Only regular
// files are opened (a folder, FIFO, device or socket in a file's place is
// unreadable, and no open can block), every write and flush is checked, and
// a whole-file rewrite either replaces the file completely or leaves it
// byte-identical. Tests inject write faults through one seam (`Falla`).
namespace Archivos {

// True when the path names a regular file. A symbolic link is never
// followed, here or by any other call of this layer: a link at a file's
// name (put there by anyone who may write the folder, such as a shared
// one) counts as something that is not a regular file.
bool EsRegular(const QString& ruta);

// True when nothing at all is at the path (no file, folder or other node).
bool NoExiste(const QString& ruta);

// Opens a regular file without ever blocking. `modo` is ReadOnly or
// ReadWrite; a missing file is created only when `crear` is true. False
// when the path holds anything but a regular file, or the open fails.
// A file made here takes the permission bits and the group of the record
// files of its folder (Quiveral.ACT and the like) when the folder has any,
// plus reading and writing for its maker (`ComoLosRegistros`), not the
// process's umask: in a folder that an administrator opened to the users
// of several gates, through a common group or to everyone, every one of
// them can write what another one made.
// With `base` (see AbrirCarpeta), the file's folder is reached from `base`
// without following a link at any folder's name.
bool Abrir(QFile& f, const QString& ruta, QIODevice::OpenMode modo, bool crear = false,
           const QString& base = QString());
// The same as a descriptor (O_NONBLOCK still set); -1 with errno when the
// path holds a link (ELOOP), anything else that is not a regular file
// (EINVAL) or the open fails.
int AbrirDescriptor(const QString& ruta, bool escritura, bool crear, const QString& base = QString());

// Folders inside a shared folder. Whoever may write the shared folder may
// put a link in place of any folder inside it (a photo folder, a detail
// folder) that leads to a private folder of this gate's user. A path below
// a base folder `base` (the shared folder) is therefore reached one folder
// at a time from `base`, each opened relative to the one before with
// O_NOFOLLOW | O_DIRECTORY, and its file is opened, made, renamed or
// removed relative to the last one's descriptor: a link at the name of any
// folder inside `base` is refused (ELOOP) like a link at a file's name.
// `base` itself is opened as given (an administrator may reach the shared
// folder through a link). Every call here that takes a `base` works this
// way; with an empty `base` the path's own folder is opened as given (only
// the file's name is guarded), and a path that does not lie inside a
// non-empty `base` is refused (EINVAL).
//
// The folder `carpeta` (`base` itself or a folder inside it) opened for
// reading that way; -1 with errno when it cannot be.
int AbrirCarpeta(const QString& carpeta, const QString& base);
// Removes the file (or link, never what it leads to) at the path inside
// `base`; false when nothing was removed (a folder there stays).
bool Quitar(const QString& ruta, const QString& base);
// Makes the folder `carpeta` inside `base` (one level: its parent must be
// there); false when it was not made (something already stands there).
bool CrearCarpeta(const QString& carpeta, const QString& base);
// Removes the folder `carpeta` inside `base` with all it holds; a link
// inside it is removed as a link, never followed. False when the folder is
// not there (or is a link) or anything in it stayed.
bool BorrarCarpeta(const QString& carpeta, const QString& base);
// Renames the folder `origen` to `destino`, both inside `base`; false, with
// both names as they were, when `origen` is no folder or anything stands at
// `destino`.
bool MoverCarpeta(const QString& origen, const QString& destino, const QString& base);

// Syncs what was written to the file open on `fd` (its data, and its size)
// down to the disk, or to the server of a network share; false when that
// failed (also through the fault seam's Vaciado). And a folder, once a file
// was made in it.
bool Sincronizar(int fd, const QString& ruta);

// On a FUSE mount (bindfs, sshfs) the kernel keeps the pages of a file that
// stays open in its cache, so a read would give back what this process
// wrote even after another process wrote over it by another path: there
// the open file is read and written past the cache (FUSE takes such reads
// and writes at any offset and length). Elsewhere nothing changes.
void PasarLaCacheEnFuse(int fd);
bool SincronizarCarpeta(const QString& carpeta);

// The size of a regular file; nothing for anything else. Asked of the file
// system afresh (a network or FUSE mount may keep a length seen before
// another gate lengthened the file).
std::optional<qint64> Tamano(const QString& ruta);
// What stands at the path (a link is not followed), or what is open on
// `fd`, asked of the file system afresh the same way; only the type, mode,
// size, device and inode are filled in.
std::optional<struct stat> EstadoFresco(const QString& ruta);
std::optional<struct stat> EstadoFresco(int fd);

// Gives the file open on `fd`, just made in `carpeta`, the read and write
// bits and the group of the folder's record files (the group where this
// user belongs to it), plus reading and writing for its maker. Nothing when
// the folder holds no record file. A file that cannot take the records'
// group (this user is not in it) and that the users of that group then
// may not write (neither everyone's write bit nor an ACL entry of that
// group lets them) is told once per folder and run, by its name `archivo`
// (see AvisoGrupo).
void ComoLosRegistros(int fd, const QString& carpeta, const QString& archivo = QString());

// A file this gate made in a folder of record files that kept this user's
// group, not the records' group, because this user does not belong to it,
// and that the users of that group cannot write (a lock file that another
// user's gate cannot open, a journal it cannot put back). Each
// folder's first such file is said once per run, on standard error at once
// and to the operator through the notices the window shows once no lock is
// held (taken, and so emptied, by the window). `alAvisar` runs, on the
// thread that made the file, whenever a notice joins them: it may only
// arrange for the box to be shown later.
struct AvisoGrupo {
    QString archivo; // the file's path
    QString grupo;   // the records' group, by name (its number when it has none)
};
QList<AvisoGrupo> TomarAvisosGrupo();
void AlAvisarGrupo(std::function<void()> alAvisar);
inline const QString kTituloGrupo = QStringLiteral("Quiveral - Grupo Sin Permiso");
QString TextoGrupo(const AvisoGrupo& aviso);

// At most `maximo` bytes from the start of a regular file.
std::optional<QByteArray> LeerInicio(const QString& ruta, qint64 maximo);

// Writes all of `bytes` at the current position; false (with whatever part
// was written left in place) when the device took less.
bool Escribir(QFileDevice& f, const QString& ruta, QByteArrayView bytes);
// Flushes the buffer to the system; false when it could not be written.
bool Vaciar(QFileDevice& f, const QString& ruta);

// Makes a regular file writable for its owner (the "normal attributes" of
// the original platform). False when it is not a regular file. The mode is
// changed on a descriptor opened without following a link at the name.
bool HacerEscribible(const QString& ruta);

// Reads exactly `n` bytes at the file's position (fewer only at its end);
// -1 on an error.
qint64 LeerExacto(QFile& f, char* destino, qint64 n);

// Up to `n` bytes at byte `posicion` of a regular file (fewer at its end).
std::optional<QByteArray> LeerEn(const QString& ruta, qint64 posicion, qint64 n);

// Writes `bytes` at byte `posicion` of an open file that held `antes`
// bytes, whole or not at all: on failure the bytes that were there go back
// and the file is cut back to `antes` bytes.
// With `sincronizar` the write is synced too before it counts as made.
bool EscribirEnAbierto(QFile& f, const QString& ruta, qint64 antes, qint64 posicion, QByteArrayView bytes,
                       bool sincronizar = false);

// Writes `bytes` at byte `posicion` of a regular file, whole or not at all
// (a file this write made is removed again). A missing file is made only
// when `crear` is true; writing past the end leaves zero bytes between.
// With `siTamano` the write is made only while the file holds that many
// bytes (-1: while it is not there). The file is made writable first.
// With `sincronizar` the write (and a file made by it, in its folder) is
// synced before it counts as made.
bool EscribirEn(const QString& ruta, qint64 posicion, QByteArrayView bytes, bool crear,
                std::optional<qint64> siTamano = std::nullopt, bool sincronizar = false);

// Writes all of `bytes` at byte `posicion` of a file open on the
// descriptor `fd` (its path `ruta`, for the fault seam); false when the
// write or the flush failed (with whatever part was written left in place).
bool EscribirEnDescriptor(int fd, const QString& ruta, qint64 posicion, QByteArrayView bytes,
                          bool sincronizar = false);

// Reads exactly `n` bytes at byte `posicion` of the file open on `fd`;
// false on an error or when the file ends before them.
bool LeerEnDescriptor(int fd, char* destino, qint64 n, qint64 posicion);

// Cuts a regular file to `tamano` bytes (or lengthens it with zeros).
bool Recortar(const QString& ruta, qint64 tamano, bool sincronizar = false);

// Replaces the whole file with `contenido`: written beside it under a name
// of its own in the same folder, every write checked, synced, then renamed
// over the name (which replaces a link at the name itself, never what it
// points to), and the folder synced. On any failure the old file stays
// exactly as it was and the answer is false. `permisos`, when given, are
// the new file's permissions; otherwise it takes the read and write bits
// and the group of the folder's records (`ComoLosRegistros`), or, in a
// folder without records, those of the file it replaces; never an
// execute, set-id or sticky bit of whatever stood at the name.
bool Reemplazar(const QString& ruta, QByteArrayView contenido,
                std::optional<QFileDevice::Permissions> permisos = std::nullopt);
// The same for a content too big to hold at once: `escribir` gets the
// function that writes the next piece (false when it was not written) and
// answers whether the whole content was given; false leaves the old file
// as it was.
using EscribirPieza = std::function<bool(QByteArrayView pieza)>;
bool Reemplazar(const QString& ruta, const std::function<bool(const EscribirPieza&)>& escribir,
                std::optional<QFileDevice::Permissions> permisos = std::nullopt);

// Removes every temporary file a replacement of `ruta` left beside it,
// whatever its age: only for a caller that holds what every replacement of
// that file holds (the lock of its folder), so that none is being written.
void QuitarTemporales(const QString& ruta);

// A whole-file replacement written piece by piece, for a content streamed
// as it is made (a report page): `abrir` makes the temporary file beside
// the name (false when the name holds anything but a regular file, or the
// file cannot be made), `escribir` appends a piece (false, and every later
// one too, when it was not written whole), `confirmar` syncs it, renames it
// over the name and syncs the folder (false leaves the old file as it was).
// Ended without `confirmar` (or by `cancelar`), the old file stays and the
// temporary one goes.
class Reemplazo {
public:
    Reemplazo() = default;
    ~Reemplazo();
    Reemplazo(const Reemplazo&) = delete;
    Reemplazo& operator=(const Reemplazo&) = delete;

    // `registros`: the folder whose record files give the new file its
    // mode and group (by default the file's own folder). `base`: see
    // AbrirCarpeta.
    bool abrir(const QString& ruta, std::optional<QFileDevice::Permissions> permisos = std::nullopt,
               const QString& registros = QString(), const QString& base = QString());
    bool escribir(QByteArrayView bytes);
    // Leaves the next `n` bytes unwritten: a hole, which reads as zeros and
    // takes no room on a file system that keeps holes.
    bool hueco(qint64 n);
    bool confirmar();
    void cancelar();
    bool abierto() const { return fd_ >= 0; }
    bool bien() const { return fd_ >= 0 && ok_; }

private:
    QString ruta_;
    QByteArray carpeta_, nombre_, temporal_;
    int dir_ = -1;
    int fd_ = -1;
    bool ok_ = false;
    bool conHueco_ = false; // the size is set at the end only when a hole was left
};

// Copies the regular file `origen` over `destino` as a whole-file
// replacement (`Reemplazo`): read from a descriptor opened without
// following a link at its name (a link there copies nothing), in blocks,
// into a temporary file beside `destino` that is synced and renamed over
// it; the copy takes the mode and group of the records of `registros` (by
// default `destino`'s folder). False, with `destino` as it was, when
// either name holds anything but a regular file or any step failed. With
// `base`, both lie inside it and are reached as AbrirCarpeta says.
bool Copiar(const QString& origen, const QString& destino, const QString& registros = QString(),
            const QString& base = QString());

// The fault seam. While a fault is set, writes to files whose path ends
// with `archivo` (every file when it is empty) fail as the fault says:
// Escritura lets `bytes` more bytes through in all and then cuts the write
// short (a full disk); Vaciado fails every flush; Renombre fails the final
// rename of a whole-file rewrite.
struct Falla {
    enum class Tipo { Escritura, Vaciado, Renombre };
    Tipo tipo = Tipo::Escritura;
    qint64 bytes = 0;
    QString archivo;
};
void InyectarFalla(const Falla& falla);
void QuitarFalla();

// statx refused (as by an old kernel or a container's filter): every call
// takes the plain path.
void RehusarStatx(bool rehusar);

// The trace seam: while set, `traza` hears of every write (Escrito) and
// every sync (Sincronizado) this layer makes, with the path, in order,
// before it is made; it may set or clear the fault for it.
enum class Suceso { Escrito, Sincronizado };
void Trazar(std::function<void(Suceso, const QString&)> traza);

} // namespace Archivos
