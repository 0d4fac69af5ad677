#pragma once

#include "articulos.h"
#include "registroext.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

// The two extras reports as text lines of at most 32 columns (wider counts
// and amounts push their line out rather than being cut). Products and sums
// never wrap: one outside Currency's range is written as
// SumaImportes::Desborde().
namespace ReporteExtras {

struct Datos {
    QList<RegistroEXT> ventas;      // as the log's readers see them, newest first
    QList<ArticuloLista> articulos; // the current price list
    QDateTime ahora;                // the moment of the report
    QString codigoPorteria;         // two characters
    bool turnoAbierto = false;
    QString inicioTurno; // "hh:mm  (dd/MM/yyyy)" of the shift start
    QString moneda;      // the currency symbol, padded
    QChar marcaDecimal = u'.';
    bool existeRegistro = false; // the log file exists
};

// Sales per date and article: the summary.
QStringList Resumen(const Datos& d);
// Every sale with its time, and the counter per article: the detail.
QStringList Detalle(const Datos& d);

// "dd/MM/yy" with a four-digit year (20yy, read by LeerFechaCorta); any
// other text as it stands.
QString FechaLarga(const QString& fechaCorta);

} // namespace ReporteExtras
