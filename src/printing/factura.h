#pragma once

#include "formatos_impresion.h"
#include "numeros.h"

#include <QString>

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
// ends the document.
void Imprimir(Hoja& hoja, const DatosFactura& d);

// The log's entry for the invoice (no cash or change), CR LF line ends.
QString EntradaHFC(const DatosFactura& d);
// Puts the entry at the head of the log, the old content after it unchanged,
// through a temporary file renamed over the log. A missing log is made
// anew; a log that exists but cannot be read, or any failed write, leaves
// it as it was (false).
bool AgregarHFC(const QString& ruta, const QString& entrada);
// Creates the log empty when it is missing.
bool CrearHFC(const QString& ruta);

} // namespace Factura
