#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The invoice log Recursos/Quiveral.HFC as a file: its making, its view
// (Ctrl+F) and the one turn of a log an earlier program began newest first.
// Its entries are appended by `Factura::Emitir` (factura.h).
//
// The log holds entries (each three empty lines, the header, the number
// line, the time line, ..., the footer and six empty lines) and, where the
// file was damaged, damaged stretches: lines longer than any entry's or
// holding a zero byte, holes never written. A damaged stretch right before
// an entry (with only empty lines between) is a piece of its own, which
// may have taken the line end the entry began with; one inside an entry,
// or after one with text after it, goes with that entry; one at the log's
// end is a piece of its own too. Readers pass a hole without reading it
// (SEEK_DATA) and a written stretch in blocks, never holding it.
namespace Factura {

// Creates the log empty when it is missing, under the Recursos lock; never
// empties one that is there (another copy may have begun it). True when it
// was made.
bool CrearHFC(const QString& ruta);

// The log as the operator reads it: the newest invoice first, whatever the
// order on disk. Each piece as it stands, a damaged stretch as a line
// saying how many bytes it holds ("<<< n bytes ilegibles >>>", also what
// goes on in one piece past any invoice's length), in its place among the
// invoices. A log in this program's order is read from its end back; one
// still begun newest first (its turn failed or was left) shows the part
// after that head from its end back, then the head from its start. About
// the newest `maximo` bytes of text are shown, each piece whole; damage
// passed costs nothing of it, and a damaged end of any size is passed over
// once. A log that cannot be read gives nothing.
std::optional<QString> LeerHFC(const QString& ruta, qint64 maximo);

// A log begun by an earlier program, which put each invoice at its head,
// holds its invoices newest first, with those of this program after them,
// oldest first. OrdenarHFC turns it once into the order of this program:
// the pieces of the head (its entries, read from the head as long as each
// number comes before the one above it, counted round from 999999 to 1,
// never by the stamps; entries whose number cannot be read go with their
// neighbours; damaged stretches between them) written in the opposite
// order, each byte for byte, followed by the rest as it stands, the line
// ends the earlier program added after its last invoice included. The
// turned log holds exactly the lines it held, and is read back, before it
// is written, to give the same pieces in the opposite order. Under the
// Recursos lock, in one checked whole-file rewrite streamed from the old
// file: the old log stays byte-identical when it fails. A log that begins
// oldest first (as every log does once turned) is left alone without
// taking the lock. So is (Dejado) one whose copy would take too long at
// start-up (more than kRestoMaximo bytes of damage in its head, or after
// it), or whose damage took what tells two entries apart, so that turned
// they would not read back the same.
inline constexpr qint64 kRestoMaximo = qint64(512) << 20;
enum class OrdenHFC { EnOrden, Ordenado, Dejado, Ocupado, Fallido };
OrdenHFC OrdenarHFC(const QString& ruta);

} // namespace Factura
