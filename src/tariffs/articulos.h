#pragma once

#include "numeros.h"

#include <QList>
#include <QString>
#include <QStringList>

// One article of the extras price list: its name as the sale window lists
// it (at most 15 characters) and its unit price rounded to cents.
struct ArticuloLista {
    QString Nombre;
    Importe PrecioUnitario;
    bool operator==(const ArticuloLista&) const = default;
};

// A sale item of the sale window: the quantity of the article on the same
// list line, and its unit price.
struct ArticuloVenta {
    qint16 Cantidad = 1;
    Importe PrecioUnitario;
};

namespace Articulos {

inline constexpr int kAnchoNombre = 15;
inline constexpr int kAnchoPrecio = 9;

// The articles of the price list, in its order. A line is "name = price";
// a line without "=" is skipped. The name loses its tabs (made blanks) and
// is cut to 15 characters; the price is the leading number of its first 9
// characters ("," read as "."), made positive, 0 when there is none.
QList<ArticuloLista> LeerListaPrecios(const QStringList& TablaXTR);

} // namespace Articulos
