#pragma once

#include "registroext.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// One ticked line of the sale window: the article as listed, the quantity
// and the unit price (Currency, ten-thousandths).
struct ArticuloVendido {
    QString Descripcion;
    qint16 Cantidad = 0;
    qint64 PrecioUnitario = 0;
};

// What the sale window hands over: its ticked lines in list order, the
// number of its grand-total box as Currency (0 when the box holds no number)
// and its invoice check box.
struct VentaExtras {
    QList<ArticuloVendido> Articulos;
    qint64 Total = 0;
    bool Factura = false;
};

// The invoice of a sale: the total rounded to cents (Currency) and the item
// lines, CR LF between them.
struct FacturaExtras {
    qint64 Total = 0;
    QString Texto;
    bool operator==(const FacturaExtras&) const = default;
};

// The extras log Recursos/Quiveral.EXT: records 1 to 5000 hold the sales,
// newest first, up to the first end marker; record 5001 belongs to the
// function lock. Every change is written whole to a temporary file that then
// replaces the log, so a failure half way leaves the old log as it was.
namespace RegistroExtras {

inline constexpr int kVentas = 5000;
inline constexpr qint64 kRegistroBloqueo = 5001;
inline constexpr int kAnchoDescripcion = 15;

QString Ruta(const QString& carpetaPrograma);

// Fecha nine blanks, Descripcion fifteen blanks, Hora -1, the rest 0.
RegistroEXT MarcaFin();
RegistroEXT RegistroVenta(const ArticuloVendido& a, const QDateTime& momento);
// The article padded to 15, one blank, the quantity in 3 columns and the
// line total ("#0.00") in 12 columns.
QString LineaFactura(const ArticuloVendido& a);

// Inserts the records at the top of the log (the first becomes record 1),
// read and rewritten under the lock of the log's folder.
// A missing or empty log is begun with end markers; a short one is filled up
// with them. Records 1 to 5000 - k move down k places, the last k are lost;
// record 5001 and anything after it stay as they were. False when the log
// could not be read or written; then it is unchanged.
bool Insertar(const QString& ruta, const QList<RegistroEXT>& registros);

// Records the sale, one record per article in list order, and gives the
// invoice to print when the invoice box was ticked and the sale was stored.
// A sale with no article writes and prints nothing (`registrada` false,
// nothing to tell).
struct Venta {
    bool registrada = false;
    std::optional<FacturaExtras> factura;
};
Venta RegistrarValorExtra(const QString& ruta, const VentaExtras& venta, const QDateTime& ahora);

// Writes an end marker as record 1 of an existing log; false when the log is
// missing or cannot be written.
bool Reiniciar(const QString& ruta);

// Creates the log when it is missing or empty: 5000 end markers and `bloqueo`
// as record 5001. False when the log held records already or could not be made.
bool CrearSiVacio(const QString& ruta, const RegistroEXT& bloqueo);

// Writes `bloqueo` as record 5001. A missing or empty log gets its 5000 end
// markers first, and a short one is filled up with them, so no zero-filled
// record ever stands among the sales. False when the log could not be read
// or written; then it is unchanged.
bool EscribirBloqueo(const QString& ruta, const RegistroEXT& bloqueo);

// The sales as readers see them: from record 1 up to the first end marker
// (or a record that is no RegistroEXT), at most 5000; while a shift is open
// also up to the first record bearing a shift mark, that record excluded.
QList<RegistroEXT> LeerVentas(const QString& ruta, bool turnoAbierto);

} // namespace RegistroExtras
