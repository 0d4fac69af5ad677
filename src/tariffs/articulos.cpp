/*
 * Turns the price list's lines into articles, each with a trimmed name and an absolute price in
 * cents.
 */
#include "articulos.h"

#include "registros.h"

#include <cmath>

namespace Articulos {

QList<ArticuloLista> LeerListaPrecios(const QStringList& TablaXTR)
{
    QList<ArticuloLista> lista;
    for (const QString& l : TablaXTR) {
        const QString linea = SinBlancos(l);
        const qsizetype igual = linea.indexOf(u'=');
        if (igual < 0)
            continue;
        QString nombre = linea.left(igual);
        nombre.replace(u'\t', u' ');
        // Trimmed before the cut so leading blanks take none of the 15 characters, and again after
        // it.
        nombre = SinBlancos(SinBlancos(nombre).left(kAnchoNombre));
        const double precio =
            std::fabs(NumeroInicial(SinBlancos(linea.mid(igual + 1)).left(kAnchoPrecio), true));
        lista.append({nombre, Importe::DesdeDouble(precio).value_or(Importe()).Centesimas()});
    }
    return lista;
}

} // namespace Articulos
