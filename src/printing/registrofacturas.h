#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The invoice log Recursos/Quiveral.HFC as a file: its making, its view
// (Ctrl+F) and the one turn of a log an earlier program began newest first.
// Its entries are appended by `Factura::Emitir` (factura.h).
//
// The log is read by what it holds, whole, in one pass: each invoice found
// by its own lines (its number line and the time line after it, the header
// before them, its lines up to the six empty lines that end it), whatever
// its header, its footer and their empty lines, which may change from one
// invoice to the next. Whatever stands between two invoices, besides
// empty lines, does not read as an invoice and is a damaged stretch,
// whatever its bytes: a zero byte, a line longer than any invoice's or
// with a control character, a hole never written, text that is no
// invoice's. Damage inside an invoice's lines goes with that invoice. The
// order (oldest or newest first, or parts of each) is told by the
// invoices' numbers over the whole log. Readers pass a hole without reading
// it (SEEK_DATA) and a written stretch in blocks, never holding it.
namespace Factura {

// Creates the log empty when it is missing, under the Recursos lock; never
// empties one that is there (another copy may have begun it). Under that
// lock it also removes the temporary file of a turn that a kill ended half
// way. True when the log was made.
bool CrearHFC(const QString& ruta);

// The log as the operator reads it: every invoice, the newest first,
// whatever the order on disk. The stretches of invoices this program wrote
// (numbers going up) from their end back, the last first; then those an
// earlier program wrote at the head (numbers going down) as they stand.
// Each piece as it stands, and each damaged stretch as one line saying how
// many bytes it holds ("<<< n bytes ilegibles >>>"), in its place among the
// invoices. When the numbers say that invoices so shown come before others
// issued earlier, the log is shown as it stands on disk under one line
// that says so. About the newest `maximo` bytes of text are shown, each
// piece whole; damage costs nothing of it. A log that cannot be read gives
// nothing.
std::optional<QString> LeerHFC(const QString& ruta, qint64 maximo);

// A log begun by an earlier program, which put each invoice at its head,
// holds its invoices newest first, with those of this program after them,
// oldest first (or parts of each, where an earlier build turned it in
// part). OrdenarHFC turns it once into the order of this program: every
// piece (an invoice with its empty lines, a damaged stretch) in the order
// the view shows, the other way round, each byte for byte, a hole kept as
// a hole, the line ends the earlier program added after its last invoice
// kept after them. The turned log holds exactly the lines it held, and is
// read back as it is written, before it takes the log's place, to give
// every invoice and damaged stretch whole at the place it is written to
// (what was read without the lock is kept when the log did not change
// meanwhile). Under the Recursos lock, in
// one checked whole-file rewrite streamed from the old file: the old log
// stays byte-identical when it fails. A log in this program's order is left
// alone without taking the lock, told by a fast look at the number lines
// before its time lines. So is (Dejado) one with more than
// kRestoMaximo damaged bytes, holes included, or whose numbers contradict
// the order it would take, or whose damage took what tells two pieces
// apart, so that turned they would not read back the same.
inline constexpr qint64 kRestoMaximo = qint64(512) << 20;
enum class OrdenHFC { EnOrden, Ordenado, Dejado, Ocupado, Fallido };
OrdenHFC OrdenarHFC(const QString& ruta);

// The steps of a turn for the crash seam (`Caida`, diario.h): "giro:
// temporal" once its temporary file is made, "giro: bloque" after each
// block of it written, "giro: escrito" once all is written, before it is
// synced and renamed over the log.
inline const QString kOperacionGiro = QStringLiteral("giro");

} // namespace Factura
