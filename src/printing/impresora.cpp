/*
 * Picks a print queue from a stored printer name and builds the fixed-width text lines of the
 * 31-column printouts. Comenzar starts a document through the Impresora interface and Terminar
 * hands it over, with ImprimirNegrita and the line helpers used in between.
 */
#include "impresora.h"

#include "formatos_impresion.h"
#include "registros.h"

namespace Impresion {

namespace {

bool iguales(const QString& a, const QString& b)
{
    return SinBlancos(a).compare(SinBlancos(b), Qt::CaseInsensitive) == 0;
}

} // namespace

QString BuscarCola(const QList<ColaImpresion>& colas, const QString& almacenado)
{
    // A blank stored name returns early, so it never matches a queue whose name or description is
    // blank.
    if (SinBlancos(almacenado).isEmpty())
        return QString();
    for (const ColaImpresion& c : colas)
        if (iguales(c.nombre, almacenado))
            return c.nombre;
    // Names are searched across all queues before any description is tried.
    for (const ColaImpresion& c : colas)
        if (iguales(c.descripcion, almacenado))
            return c.nombre;
    return QString();
}

QString ElegirImpresora(const Impresora& impresora, QString& actual, const QString& almacenado)
{
    const QString elegida = BuscarCola(impresora.colas(), almacenado);
    // actual is kept between calls, so a printout with no match reuses the last queue chosen.
    if (!elegida.isEmpty())
        actual = elegida;
    else if (actual.isEmpty())
        actual = impresora.predeterminada();
    return actual;
}

std::unique_ptr<Hoja> Comenzar(Impresora* impresora, const QString& cola, float dimFuente)
{
    if (!impresora || cola.isEmpty())
        return nullptr;
    auto hoja = impresora->comenzar(cola);
    if (hoja)
        hoja->fuente(FormatosImpresion::DimFuenteEfectiva(dimFuente));
    return hoja;
}

void ImprimirNegrita(Hoja& hoja, const QString& texto)
{
    hoja.negrita(true);
    hoja.imprimir(texto);
    hoja.negrita(false);
}

bool Terminar(Hoja& hoja, const QString& ultimo)
{
    hoja.imprimir(ultimo + FinLinea + FinLinea + FinLinea + u'.');
    return hoja.terminar();
}

QString LineaTotal(const QString& moneda, const QString& importe)
{
    const QString simbolo = SinBlancos(moneda);
    // Example: moneda " $ " and importe "12.50" give 24 - 1 - 5 = 18 blanks, and 18 + 13
    // characters fill the 31 columns; a longer text gets no blanks and runs past them.
    const qsizetype blancos = 24 - simbolo.size() - importe.size();
    return QString(qMax<qsizetype>(0, blancos), u' ') + QStringLiteral("TOTAL ") + simbolo + u' ' + importe;
}

QString Alinear(const QString& superior, const QString& inferior)
{
    // Example: "100.00" over "5.00" puts 2 blanks before the lower amount.
    return QString(qMax<qsizetype>(0, superior.size() - inferior.size()), u' ') + inferior;
}

QString EtiquetaCampo(const QString& etiqueta)
{
    // Example: "Nombre" gives "   Nombre : ", 12 characters.
    return SinBlancos(etiqueta).left(9).rightJustified(9, u' ') + QStringLiteral(" : ");
}

} // namespace Impresion
