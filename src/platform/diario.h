#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

// An operation of several writes on the record files of one folder (an
// entry: token, codes, member, first visit; an exit: history, member's
// points, points log, token, code; an invoice: its number and its log
// entry), whole or not at all, even when the process or the machine stops
// half way.
//
// Under the folder's lock the operation plans its writes: each is read
// where it will write, so that it is known what puts the file back (the
// file's length, and the bytes the write covers); a write of the bytes a
// file already holds is left out. Before the first write all of that goes
// into a journal, whole and checkable (its length and a checksum), and the
// journal is synced to the disk. Then the writes are made, each synced;
// then the journal is emptied (its head cleared, everything after the count
// of operations cut off), and the emptying synced, before the operation
// counts as done. A write that fails puts back every write made before it
// and its own, synced, and the journal is emptied. An emptying that fails
// is this gate's own failure, never another gate's claim: the journal is
// written whole again and the operation put back, synced, before it counts
// as not done. What cannot be put back keeps its journal whole and the
// folder refused until a later lock puts it back. Where the journal cannot
// even be written whole again, its only whole copy is in this thread's
// memory: the thread keeps the folder's lock, so no gate writes past it,
// until the copy is on the disk (its next lock there tries again) or the
// process ends (which writes it or puts the operation back). So after a
// power cut, a kill or a closed session, the disk holds either the whole
// operation or a whole journal that puts it back; only a kill or a power
// cut while the copy is in memory leaves the operation in the files,
// reported not done.
//
// Each thread of each gate writes a journal of its own: "Quiveral.<16 hex
// digits, drawn at random>.JRN" in the folder, so that no gate ever writes
// over another's. Its first 64 bytes say who writes it: the machine (its
// boot identity, which two machines never share, not even clones of one
// disk, and which changes at every start of the machine), the process-id
// namespace, the process id and the process's start time. They are on the
// disk before the file has its name (made without a name, or under a
// temporary one, and then given its name), so no journal is ever without
// its owner.
//
// A whole journal is put back (the files as the journal says, then the
// journal emptied) only when it cannot belong to an operation still
// running:
//  - this thread's own: at once;
//  - one written on this machine by a process that is gone: at once;
//  - one written on this machine by a process still running: never (it is
//    between two writes of an operation, or stopped there; a process of
//    another user counts as running even where it cannot be seen);
//  - one written on another machine (or on this one before it was started
//    again, or in another process-id namespace): only when it is found
//    again, unchanged, `kAbandono` after it was first found. An operation
//    keeps its journal for milliseconds.
// Until then the folder counts as busy: the lock is not granted (Cerrojo),
// nothing is written and nothing is read for a decision.
//
// Putting back another gate's journal starts with claiming it: it is
// renamed to a name of the claiming thread's own, a step only one gate can
// win, so two gates never put back one journal; the claimer then writes its
// own writer's block over it (should the claimer stop, the journal is dealt
// with by the same rules) and puts the files back; emptied, it stays for
// the wait as the put-back's trace (see below), then goes. Before each
// data write, and before putting back its own writes, an operation checks
// that its journal is still at its name and holds what it wrote; if not,
// another gate has claimed it (taking it for a stopped gate's, past the
// wait, by a path whose lock does not keep it out): the operation writes
// nothing more, undoes nothing, says it was not done, and the folder is
// told as one whose lock does not exclude. The same check guards the
// claimer. A claimer that finds the journal changed after its rename (its
// writer began, wrote or ended an operation in it since the claimer's look)
// puts nothing back and removes nothing: it gives the journal back to its
// name, and the wait starts again. A failed read or stat of its own journal
// in that check is this gate's fault, never taken for a claim: read again
// once, and when it still fails the gate cannot tell, so its journal stays
// whole and the folder refused, as for what cannot be put back. What is
// left to chance, where the lock does not exclude, is a write held after
// its check for longer than the wait, or an operation whose lock and check
// lie further apart than that: it lands after another gate has put the
// journal back (or came and went), and may write over that gate's finished
// record.
//
// Putting back only ever returns a file to what the journal says it was,
// and a journal is put back whole or not at all: every write is looked at
// before anything changes. A record goes back only while each of its bytes
// is the operation's or the old one (a power cut may tear a record that
// crosses a page of the disk's cache), and some are the operation's; a file
// is cut back only to its old length, and only while it still ends within
// what the operation's write left and holds its bytes (or the old ones,
// zero past the old end) there; a file the operation made is removed while
// it holds a part of what it made, from its start (any length up to it);
// nothing is ever grown. A file in any other state, or one that cannot be
// read, keeps the whole journal as it is and the folder refused, the file
// and record named (`Impedimento`). A journal whose
// old bytes could not have been in the old file, or that names anything but
// the record files operations write (`kPermitidos`) at positions those
// files can have, or one file twice, is not one of ours and nothing is done
// from it. Nothing is ever decided from the
// records themselves.
//
// No journal is left behind: an emptied one of a gate that is gone (or of
// another machine, or from before a restart) is removed once it has stayed
// emptied and unchanged for the wait (another machine's claimed first, and
// removed only while still unchanged after the claim: its writer, should it
// start an operation in it just then, gets it back). A gate whose emptied
// journal was removed makes it anew before its next operation. A thread
// removes its own emptied journal as it ends, and a gate ended by SIGTERM,
// SIGHUP or SIGINT its own (`QuitarVacios`, see Terminacion), unless the files
// were written through it (an operation, or its put-back) less than the
// wait before. A journal is the only trace of such writes for a gate that
// held "the lock" at the same time by another path and read the files
// before them (its check finds a journal that was not there when it took
// the lock): it stays, emptied, for the next gates to remove, as does a
// claimed journal once put back. The previous version's single journal
// "Quiveral.JRN" is put back by the same rules, as another machine's.
namespace Diario {

// The files a journal may name, and the length of their records (0: a text
// log, written only at its end).
struct Permitido {
    QStringView nombre;
    qint64 longitud;
};
inline constexpr Permitido kPermitidos[] = {
    {u"Quiveral.ACT", 188}, {u"Quiveral.HST", 188},   {u"Quiveral.NSR", 188},
    {u"Quiveral.CRD", 188}, {u"Quiveral.USR", 124},   {u"Quiveral.CDB", 54},
    {u"Quiveral.CFR", 93},  {u"Quiveral.FTA", 10146}, {u"Quiveral.HFC", 0},
};
// The record length of a file a journal may name; -1 for any other name.
constexpr qint64 Longitud(QStringView nombre)
{
    for (const Permitido& p : kPermitidos)
        if (p.nombre == nombre)
            return p.longitud;
    return -1;
}

// How long another machine's whole journal must stay unchanged before it is
// taken for the journal of a gate that stopped.
inline constexpr std::chrono::milliseconds kAbandono{5000};

// The journal files: "Quiveral." + 16 hex digits + ".JRN".
bool EsNombreDeDiario(QStringView nombre);

// One write: `nuevos` at byte `posicion` of the file `nombre` of the folder.
struct Escritura {
    QString nombre;
    qint64 posicion = 0;
    QByteArray nuevos;
    bool crear = true;  // the write may make a missing file
    qint64 tamano = -1; // the file's length before it (-1: not there)
    QByteArray viejos;  // the bytes the write covers, as the file held them
};

class Operacion {
public:
    // `nombre` names the operation's steps for the crash seam ("salida").
    Operacion(const QString& carpeta, const QString& nombre);

    // Plans a write of record `numero` (from 1) of a file of records of
    // `bytes.size()` bytes, reading what it covers. False when the file is
    // there but cannot be read, is not there and may not be made, is no
    // file a journal may name (or not at that place), or is already written
    // by this operation: then the operation must not run.
    bool Registro(const QString& nombre, qint64 numero, const QByteArray& bytes, bool crear = true);
    // Plans a write of `bytes` at byte `posicion` of the file `nombre`, and
    // one of `bytes` at the file's end as it is now (a log), with the same
    // answers as `Registro`.
    bool Escribir(const QString& nombre, qint64 posicion, const QByteArray& bytes, bool crear = true);
    bool Anexar(const QString& nombre, const QByteArray& bytes, bool crear = true);

    // The writes planned so far, in their order; `Olvidar` drops those from
    // `desde` on (a step that could not plan all of its writes).
    const QList<Escritura>& Escrituras() const { return escrituras_; }
    void Olvidar(qsizetype desde) { escrituras_.resize(std::min(desde, escrituras_.size())); }

    // Runs the operation (call it under the folder's lock): the journal,
    // synced; each write in its order, synced; the journal emptied, synced.
    // True when all of it was written. False when it was not done: the
    // journal could not be written, or a write failed and everything was
    // put back, or another gate claimed its journal meanwhile (and puts
    // back what it wrote); `Fallida` then names the file whose write failed
    // (the journal's own name for the journal).
    bool Ejecutar();
    const QString& Fallida() const { return fallida_; }
    // Ejecutar found, once its journal was written, that another gate held
    // the folder at the same time (its journal begun or ended since the
    // lock was taken, or a planned record changed): nothing was written;
    // the folder counts as busy.
    bool Ocupada() const { return ocupada_; }
    // Not done, and nothing goes on the folder until a later lock puts a
    // journal back: a journal of the folder (another gate's, or this
    // thread's own) could not be put back, or could not be read, and nothing
    // ran; or what this operation wrote could not be put back, or its
    // journal not written whole again after its emptying failed (its
    // journal stays whole). `Fallida` names the file that could not be
    // written or read.
    bool Pendiente() const { return pendiente_; }

private:
    QString carpeta_;
    QString nombre_;
    QList<Escritura> escrituras_;
    QString fallida_;
    bool ocupada_ = false;
    bool pendiente_ = false;
};

enum class Estado {
    Limpio,  // no whole journal left: the records may be read and written
    Ocupado, // another gate's journal that may still be running: wait
    Fallido, // a whole journal that could not all be put back (or one that
             // cannot be read): it stays, and nothing goes on the folder
};

// Deals with the journals of the folder as said above; done by the
// folder's lock each time it is taken (Cerrojo).
Estado Recuperar(const QString& carpeta);

// For a reader about to decide from the records of a folder (a gate's
// start, the token loaded for an exit, a look-up, the monitors and
// reports): false while a whole journal may still be put back, or one
// could not be (the records are not to be trusted; the reader says the
// folder is busy or waits for its next turn). With no whole journal this
// costs one listing of the folder and a look at each journal's length (and
// a read of another gate's emptied journal when first found so); with one,
// the folder's lock is taken (waiting at most `espera`, by default the
// lock's current wait), which deals with it. Other gates' emptied journals
// that the lock would remove (their writer gone, or on another machine,
// and unchanged for the wait: both) are removed so: the lock is taken
// once, without waiting. A journal of this thread's held only in memory
// (see EnMemoria) is written and put back the same way.
bool Listo(const QString& carpeta, std::optional<std::chrono::milliseconds> espera = std::nullopt);

// True when the folder holds no whole journal (nor anything at a journal's
// name that cannot be read).
bool Vacio(const QString& carpeta);

// What keeps every operation off a folder until a later lock puts a
// journal back: the file that could not be read or written (a record file,
// or a journal: this thread's own, when even whether it is still its own
// could not be read), or the record of a file that holds what the journal
// cannot put back (a byte neither the one before nor the operation's, a
// file cut short of what it held, or longer than the operation left it).
struct Impedimento {
    Impedimento() = default;
    Impedimento(const QString& archivo, qint64 posicion = -1, bool ajeno = false)
        : archivo(archivo), posicion(posicion), ajeno(ajeno)
    {}
    QString archivo;
    qint64 posicion = -1; // where the write that could not be put back begins; -1: none
    bool ajeno = false;   // the file holds what the journal cannot put back
    QString diario;       // the journal that stays whole meanwhile, where known
    bool operator==(const Impedimento&) const = default;
};
// As the boxes say it: "no se pudo leer o escribir su archivo Quiveral.HST",
// "el registro 7 de su archivo Quiveral.ACT no guarda lo que la operación
// escribió ni lo que había antes".
QString Texto(const Impedimento& impedimento);

// The file that keeps every operation off the folder, as this thread last
// found it (said once on standard error, see Impedimento), and the words
// for it; empty when none.
QString Pendiente(const QString& carpeta);
QString Motivo(const QString& carpeta);
Impedimento Impide(const QString& carpeta);

// The folders where this thread holds, in memory only, the whole journal of
// an operation whose emptying failed and that the disk would not take back
// (its writes are in the files): it keeps each folder's lock until a lock
// it takes there writes the copy and puts the operation back. A refresh
// tries again by taking the lock (`Listo` does).
QStringList EnMemoria();

// For a process that ends (a signal, or the window closed), once no
// operation runs: each operation's only whole copy held in memory is
// written at its journal's name and put back (standard error tells which,
// or that it could not be written), then every thread's emptied journals
// are removed as `QuitarVacios` does.
void Terminar();

// This thread's journal in `carpeta` (its file name), and closing it: an
// emptied journal is removed as it is closed, and so at the end of the
// thread or of the program, unless an operation wrote the files through it
// less than the wait before (then it stays, emptied, for the next gates to
// remove once they have found it unchanged for the wait).
QString NombrePropio();
void Cerrar(const QString& carpeta);
// Removes every thread's emptied journals as `Cerrar` would (a process
// told to end, once no operation runs).
void QuitarVacios();

// Who writes a journal, as its first 64 bytes say.
struct Dueno {
    QByteArray maquina;  // the machine's boot identity (16 bytes)
    quint64 espacio = 0; // the process-id namespace
    quint32 pid = 0;
    quint64 inicio = 0; // the process's start, in clock ticks since the machine's
};
Dueno EsteProceso();
// Whether the process a writer's block names still runs: true or false on
// this machine (a process of another user counts as running, also where
// /proc hides it; one ended and not yet reaped, as gone); nothing for another machine, this machine before it
// was started again, or another process-id namespace.
std::optional<bool> Vive(const Dueno& dueno);

// The bytes of a whole journal file of `dueno` for these writes, and what a
// journal file holds (nothing when it is cut short, damaged, names a file a
// journal may not name, or is empty; bytes after its stated length are not
// part of it).
QByteArray Codificar(const Dueno& dueno, const QList<Escritura>& escrituras, quint64 serie = 0);
struct Contenido {
    std::optional<Dueno> dueno; // nothing: its first 64 bytes are damaged
    QList<Escritura> escrituras;
};
std::optional<Contenido> Decodificar(QByteArrayView bytes);

// Test seams: operations run without their journal, as before it (for
// measuring what it costs); journals and writes not synced (the same); this
// process taken for one on another machine; the time another machine's
// journal must stay unchanged (the default is kAbandono); journals made
// under a temporary name even where a file without a name can be made.
void SinDiario(bool sin);
void SinSincronizar(bool sin);
void OtraMaquina(bool otra);
void FijarAbandono(std::chrono::milliseconds abandono);
void SinArchivoAnonimo(bool sin);

} // namespace Diario

namespace Caida {

// A test's helper process names a step, and the operation that reaches it
// ends the process there at once (exit code kCodigo), with nothing flushed
// or undone, as a kill would. The program names no step, so there it does
// nothing. The steps of a journalled operation are "<operation>:
// Quiveral.JRN" once its journal is written, and "<operation>: <file>"
// after the write of each file; putting back another gate's journal,
// "recuperar: decidido" once it is found to be put back, before it is
// claimed, and "recuperar: reclamado" once it is claimed; removing another
// gate's emptied journal, "recuperar: quitar" before it is claimed (and
// "recuperar: reclamado" once it is).
inline constexpr int kCodigo = 86;
inline const QString kDiario = QStringLiteral("Quiveral.JRN");

// The step at which the process ends; empty: none. With `detener` the
// process stops there (SIGSTOP) instead, to be let go on by the test.
void Fijar(const QString& paso, bool detener = false);

// A step between two writes, "<operacion>: <archivo>": ends (or stops) the
// process when it is the one named.
void Paso(const QString& operacion, const QString& archivo);

// Test seam: `alPaso` is called with the name of every step this process
// reaches, as it reaches it (an in-process test acts there as another gate
// would); empty: none.
void AlPaso(std::function<void(const QString&)> alPaso);

} // namespace Caida
