#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

// One advisory lock per folder whose files several processes write: the
// shared Multimedia folder of the gates, and Recursos of a program folder
// two copies of the program may share. It is an open-file-description lock
// (fcntl F_OFD_SETLK) on the file "Quiveral.LCK" in that folder; the record
// files themselves are never locked, so their layout and every reader stay
// as they are. The kernel drops the lock when its process dies.
//
// A writer holds it for one file operation only: read again what its
// decision rests on, decide, write, release. Never across a question, a
// box, a print, a sound, a photo encode or a mail send.
//
// Within one process the lock is re-entrant: an operation may call another
// that locks the same folder. A folder that cannot be locked is used
// without the lock, as gates always did: its mount refuses locks (ENOLCK,
// EOPNOTSUPP, EINVAL), or the lock file cannot be made or opened for good
// (no right to, a read-only folder), or something else stands at its name
// (a link there is never followed). An open that fails otherwise (an I/O
// error while a share reconnects) is said on standard error, once until it
// opens again, and waited out like a busy lock: this operation may end
// busy, and the next one tries again. A mount that takes locks without making them exclude (found when
// the folder is first locked: a second open file description of the lock
// file in this process must be refused) is locked and marked all the
// same. Each is said once per folder and run: on standard error at once,
// and to the operator through the notices the window shows once the
// operation is over.
//
// The lock proves that it excludes. The holder writes a mark of its own
// into the lock file as soon as it has the lock (64 bytes at its start: a
// random number drawn once per process, the process id, a count of the
// process's acquisitions and the host name, so that no two holders write
// the same bytes) and reads it back just before it lets go. Whatever the
// file held before is simply overwritten, so the mark of a gate that died
// counts for nothing; another mark read back means that another gate held
// "the lock" at the same time, which the check at the first lock cannot
// see when that gate reaches the folder by another path (a FUSE view such
// as bindfs, with or without lock forwarding, or sshfs, locks its own file,
// not this one). One read and one write on the lock file kept open as the
// lock is taken, one read as it is let go, no flush: on a FUSE mount the
// file is read past the page cache, which would give back this gate's own
// mark.
//
// A gate that finds first-hand that the lock does not keep every gate out
// (its check at the first lock, another gate's mark read back under its
// lock, another gate's journal moved under its lock, its own journal
// claimed by another gate: `NoExcluye`) is told so, and leaves a sign
// after the mark naming itself, renewed (with the next renewal count) at
// each new finding only; a mount found at the first lock to let a second
// holder in is checked again before its sign runs out. Every gate that
// takes the lock while the sign may still hold is told too, whichever path
// it comes by, and writes no sign of its own for it. The sign holds while
// its writer may still be on such a path: on this machine while the
// writer's process runs; from another machine for `kVigenciaSenal` from
// the moment the reader first saw that renewal, by the reader's own
// monotonic clock (never by comparing the two machines' clocks). Once that
// time has passed without a new finding, the writer clears its sign at its
// next lock, as does a reader that saw another machine's sign unchanged
// for that long; a gate that ends cleanly clears its own. So the sign ends
// that long after the fault ends, and once the folder is mounted the same
// way at every gate, nobody is told, and no file need be deleted by hand. Such a folder keeps being locked
// all the same: the lock still keeps out the gates that come by the same path, which are most of them, while
// the process knows that it does not keep out all (`Excluye`).
//
// Whether the lock excludes or not, a gate never undoes an operation that
// another gate is still running on this machine, and one of another machine
// only once it has stayed unchanged for the wait (see diario.h); should
// that gate go on after all, it finds its journal claimed before its next
// write and writes nothing more.
class Cerrojo {
public:
    // How long a writer waits for the lock before giving up (polled).
    static constexpr std::chrono::milliseconds kEspera{2000};
    // How long a sign that the lock does not exclude holds after its last
    // renewal: for its writer from its finding, for a reader of another
    // machine from when it first saw that renewal.
    static constexpr std::chrono::milliseconds kVigenciaSenal{10 * 60 * 1000};
    static inline const QString kArchivo = QStringLiteral("Quiveral.LCK");

    enum class Estado {
        Tomado,     // held by this process: go ahead
        SinCerrojo, // the folder takes no lock: go ahead without it
        Ocupado,    // another process held it for the whole wait: write nothing
    };

    // Takes the lock of `carpeta`, waiting at most `espera` (by default the
    // current wait). Once had, the folder's journals are dealt with
    // (Diario::Recuperar): while one may belong to an operation that another
    // gate is still running, the folder counts as busy. An open of the lock
    // file, or a lock call, that fails for a reason that may pass (an I/O
    // error, a stale handle while a share reconnects) is said once on
    // standard error until the file opens again, and waited out like a busy
    // lock; the next operation tries again.
    explicit Cerrojo(const QString& carpeta, std::optional<std::chrono::milliseconds> espera = std::nullopt);
    // The lock of the folder that holds `archivo`.
    static Cerrojo DeArchivo(const QString& archivo);
    ~Cerrojo();

    Cerrojo(Cerrojo&& o) noexcept : clave_(std::exchange(o.clave_, QString())), estado_(o.estado_) {}
    Cerrojo(const Cerrojo&) = delete;
    Cerrojo& operator=(const Cerrojo&) = delete;
    Cerrojo& operator=(Cerrojo&&) = delete;

    Estado estado() const { return estado_; }
    // False only when the lock was not had within the wait.
    bool seguir() const { return estado_ != Estado::Ocupado; }
    explicit operator bool() const { return seguir(); }

    // The box of an operation the operator started that did not get the
    // lock: `consecuencia` says what was not done ("La entrada de la ficha
    // 0004 no ha sido registrada."); `compartida`: the gates' shared folder,
    // else Recursos of this program folder.
    static inline const QString kTituloOcupada = QStringLiteral("Quiveral - Carpeta Ocupada");
    static QString TextoOcupada(bool compartida, const QString& consecuencia);

    // The folders this thread holds at the moment (locked, or used without
    // the lock inside an operation); nothing may ask, show, print, sound or
    // send while it is not 0. The same over every thread of the process.
    static int Tenidas();
    static int TenidasEnProceso();

    // Folders found that cannot be locked, or whose lock does not keep
    // every gate out, each once per run, not yet told to the operator:
    // taken (and so emptied) by the window, which shows one box each once
    // no lock is held. `alAvisar` runs, on the thread that found it and
    // while its lock may still be held, whenever a folder joins them: it
    // may only arrange for the boxes to be shown later. The box's text says
    // what the gate does about it.
    enum class Aviso {
        SinCerrojo, // used without the lock
        NoExcluye,  // still locked, but the lock does not keep every gate out
    };
    static QStringList TomarAvisos();
    static void AlAvisar(std::function<void()> alAvisar);
    static inline const QString kTituloSinBloqueo = QStringLiteral("Quiveral - Carpeta Sin Bloqueo");
    static QString TextoSinBloqueo(const QString& carpeta);

    // First-hand evidence, found by the journal, that the lock of `carpeta`
    // does not keep every gate out: told as above, and signed.
    enum class Prueba { DiarioReclamado, OtraPuertaEscribio };
    static void NoExcluye(const QString& carpeta, Prueba prueba);

    // For a process told to end: no operation starts from now on (a thread
    // that tries waits for the end), and this returns once none runs. A
    // thread already inside one (holding a lock) takes another lock only if
    // it has it at once, and a lock being waited for is not had: the
    // operation finishes or is refused, and lets go of its locks. Then
    // `QuitarSenales` clears this process's signs from the folders it signed.
    static void Detener();
    static void QuitarSenales();
    // The first half of `Detener`, safe in a signal handler: no operation
    // starts from now on.
    static void NoEmpezarMas();

    // False once this process has any sign that the lock of `carpeta` does
    // not keep every other gate out: it was told as a folder that cannot be
    // locked (for any reason), or a holder read back another gate's mark,
    // or there is no lock at all (`SinCerrojos`). True otherwise, also for
    // a folder not locked yet.
    static bool Excluye(const QString& carpeta);

    // Keeps this thread's lock of `carpeta` past the operation that holds
    // it (`retener`), or lets it go with the thread's next release of it:
    // for a gate whose only whole copy of a journal is in its memory (see
    // Diario::EnMemoria), the one case a lock outlasts its operation (and
    // is held across a box). No operation counts as holding it: the thread
    // takes it again at once, and that lock deals with the journals as any.
    static void Retener(const QString& carpeta, bool retener);

    // Closes the lock file (and the journal) this thread keeps open for `carpeta` between
    // operations (the gates' shared folder moved elsewhere).
    static void Cerrar(const QString& carpeta);

    // Test seams. The wait (the default is kEspera); an error the lock call
    // answers instead of taking the lock (0: none), as a mount that refuses
    // locks would; an error opening the lock file answers (0: none); a mount
    // whose locks do not exclude (the check at the first lock finds the
    // second description let in); and no lock at all, the lock file not even
    // opened, as gates worked before (for measuring what the lock costs);
    // the lock without its mark (for measuring what the mark costs).
    static void FijarEspera(std::chrono::milliseconds espera);
    static void InyectarError(int error);
    static void InyectarErrorApertura(int error);
    static void SinExclusion(bool sin);
    static void SinCerrojos(bool sin);
    static void SinMarca(bool sin);
    static void FijarVigenciaSenal(std::chrono::milliseconds vigencia);

private:
    QString clave_; // the folder's key while this object holds a count of its lock
    Estado estado_ = Estado::SinCerrojo;
};

// Runs `operacion` under the lock of `carpeta`: its result, or nothing when
// the lock was not had (then nothing ran).
template <class F>
auto BajoCerrojo(const QString& carpeta, F&& operacion) -> std::optional<decltype(operacion())>
{
    const Cerrojo c(carpeta);
    if (!c)
        return std::nullopt;
    return operacion();
}
