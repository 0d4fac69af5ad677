#pragma once

#include "formatos_impresion.h"
#include "numeros.h"
#include "registrofacturas.h"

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

} // namespace Factura
