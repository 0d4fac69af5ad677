#pragma once

#include "formatos_impresion.h"
#include "numeros.h"

#include <QString>
#include <functional>
#include <optional>

class Hoja;

// What an invoice prints: the format (its number already advanced), the
// amounts and the body its caller composed, and the moment fixed once for
// both copies and the log.
struct DatosFactura {
    RegistroFTA formato;
    QString porteria;
    Importe total;
    QString cuerpo;         // a stay's body holds ESC (27); any other body is a list of articles
    float tasa = 0;         // tax percentage included in the total
    QString moneda;         // currency symbol
    QString fecha;          // "dd/MM/yyyy"
    QString hora;           // "hh:mm"
    bool conCambio = false; // cash and change are printed
    Importe efectivo;       // cash received, in hundredths
    Importe cambio;         // change given, in hundredths
    QChar marca = u'.';     // the regional decimal mark
};

namespace Factura {

inline const QString Encabezado = QStringLiteral("DESCRIPCION     CANT      VALOR");

// The three lines of the tax included in the total (BASE, IMPUESTO with the
// rate), or empty for a rate of 0 or less.
QString BloqueImpuesto(Importe total, float tasa, QChar marca);
// Prefix, two blanks, the number, blanks to 26, "P" and the gate.
QString LineaNumero(const QString& prefijo, qint32 numero, const QString& porteria);

// Prints one copy on a document already started in the format's size, and
// ends the document; false when it did not go to the printing system.
bool Imprimir(Hoja& hoja, const DatosFactura& d);

// The log's entry for the invoice (no cash or change), CR LF line ends.
QString EntradaHFC(const DatosFactura& d);

// Issues an invoice: under the Recursos lock of the program folder, the
// format it carries (`FormatosImpresion::FormatoAEmitir`: the number taken
// again there) and its log entry, made by `entrada` from that format, are
// written as one journalled operation: the format record in place in
// Quiveral.FTA and the entry appended to Quiveral.HFC, both or neither, even
// when the process ends half way. Only then may the invoice print: every
// number spent has its entry. Hecho with the format issued; Ocupado,
// Ilegible or NoGuardado with nothing written.
FormatosImpresion::ResultadoFTA Emitir(const QString& carpetaPrograma, const RegistroFTA& memoria,
                                       const std::function<QString(const RegistroFTA&)>& entrada);
// The name of that operation's steps for the crash seam: besides the
// journal's, "factura: Recursos" before the lock and "factura: Impresora"
// once it is written, before the paper.
inline const QString kOperacionFactura = QStringLiteral("factura");

// Creates the log empty when it is missing, under the Recursos lock; never
// empties one that is there (another copy may have begun it). True when it
// was made.
bool CrearHFC(const QString& ruta);
// The log as the operator reads it: the newest invoice first. Entries are
// appended oldest first; each begins three empty lines before its header,
// after the run of at least nine empty lines that ends the one before. A
// log still begun newest first (its turn failed) shows the entries after
// that head newest first, then the head as it stands. About the newest
// `maximo` bytes of entries are read; a log that cannot be read gives
// nothing.
std::optional<QString> LeerHFC(const QString& ruta, qint64 maximo);

// A log begun by an earlier program, which put each invoice at its head,
// holds its invoices newest first, with those of this program after them,
// oldest first. OrdenarHFC turns it once into the order of this program:
// the earlier invoices, read from the head as long as each number comes
// before the one above it (counted round from 999999 to 1; never by the
// stamps), are written in the opposite order, each whole with its empty
// lines, followed by the rest as it stands; the empty lines the earlier
// program added after its last invoice, one per invoice, are left out. The
// head ends at a damaged stretch (a line longer than any entry's, a zero
// byte), which stays byte for byte and is not read past, and before an
// entry longer than any invoice's. Time linear in the head, memory of about
// two blocks and one cut per block of the head. Under the Recursos lock, in
// one checked whole-file rewrite streamed from the old file: the old log
// stays byte-identical when it fails. A log that begins oldest first (as
// every log does once turned) is left alone without taking the lock. So is,
// newest first (Dejado), one whose head is followed by more than
// kRestoMaximo bytes (a damaged stretch of gigabytes), which a copy would
// take too long for at start-up; the view reads it as it stands.
inline constexpr qint64 kRestoMaximo = qint64(512) << 20;
enum class OrdenHFC { EnOrden, Ordenado, Dejado, Ocupado, Fallido };
OrdenHFC OrdenarHFC(const QString& ruta);

} // namespace Factura
