#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <algorithm>
#include <optional>

// An operation of several writes on the record files of one folder (an
// entry: token, codes, member, first visit; an exit: history, member's
// points, points log, token, code), whole or not at all, even when the
// process ends half way.
//
// Under the folder's lock the operation plans its writes: each is read
// where it will write, so that it is known what puts the file back (the
// file's length, and the bytes the write covers). Before the first write
// all of that goes into the folder's journal "Quiveral.JRN", whole and
// checkable (its length and a checksum). Then the writes are made, and the
// journal is emptied after the last one (its first bytes cleared). A write that fails puts back every
// write made before it, and the journal is emptied.
//
// A process that ends between two writes leaves a whole journal behind:
// whoever next takes the folder's lock (Cerrojo; any gate, or the same gate
// started again) puts the files back as the journal says before doing
// anything else, and empties it. A journal cut short was being written when
// the process ended, before any data write: it is emptied. So after a crash
// the files are as if the operation had never begun. Nothing is ever decided
// from the records themselves.
//
// Putting back touches only what the operation wrote: a record is put back
// only while it holds the operation's bytes, and a file is cut back only
// while it still ends where the operation's write left it (another gate
// that takes no lock may have appended after it). Where the folder's lock
// does not exclude other gates, a journal is put back only by the gate that
// wrote it (the same program folder on the same machine).
namespace Diario {

inline const QString kArchivo = QStringLiteral("Quiveral.JRN");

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
    // there but cannot be read, is not there and may not be made, or is
    // already written by this operation: then the operation must not run.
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
    // then each write in its order, then the journal emptied. True when all
    // of it was written. False when nothing of it stays: the journal could
    // not be written (or an earlier one could not be put back), or a write
    // failed and everything before it was put back; `Fallida` then names
    // the file whose write failed (empty: the journal's).
    bool Ejecutar();
    const QString& Fallida() const { return fallida_; }

private:
    QString carpeta_;
    QString nombre_;
    QList<Escritura> escrituras_;
    QString fallida_;
};

// Puts back what the folder's journal says and empties it; done by the
// folder's lock each time it is taken. `excluye`: the lock keeps every
// other gate out (else only this gate's own journal is put back). False
// when the journal is whole and could not all be put back: it stays.
bool Recuperar(const QString& carpeta, bool excluye);

// Test seam: operations run without their journal, as before it (for
// measuring what it costs).
void SinDiario(bool sin);

// True when the folder holds no journal (none at all, or an emptied one).
bool Vacio(const QString& carpeta);

// Closes the journal this thread keeps open for `carpeta` between
// operations (the gates' shared folder moved elsewhere).
void Cerrar(const QString& carpeta);

// The journal's bytes for these writes, and the writes a journal holds
// (nothing when it is cut short, damaged or names a file outside its
// folder; bytes after its stated length are not part of it). `puerta` names the gate that wrote it.
QByteArray Codificar(const QList<Escritura>& escrituras);
struct Contenido {
    QByteArray puerta;
    QList<Escritura> escrituras;
};
std::optional<Contenido> Decodificar(QByteArrayView bytes);

} // namespace Diario

namespace Caida {

// A test's helper process names a step, and the operation that reaches it
// ends the process there at once (exit code kCodigo), with nothing flushed
// or undone, as a power cut or a kill would. The program names no step, so
// there it does nothing. The steps of a journalled operation are
// "<operation>: Quiveral.JRN" once its journal is written, and
// "<operation>: <file>" after the write of each file.
inline constexpr int kCodigo = 86;

// The step at which the process ends; empty: none.
void Fijar(const QString& paso);

// A step between two writes, "<operacion>: <archivo>": ends the process
// when it is the one named.
void Paso(const QString& operacion, const QString& archivo);

} // namespace Caida
