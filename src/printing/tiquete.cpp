/*
 * Prints the entry ticket on a Hoja: the format's header, the bold number and time-stamp lines,
 * the flagged data fields, the category, the photo when the format asks for one and, in barcode
 * mode, the code and its validity line, then the footer through Terminar. LineaNumero and
 * LineaValidez build single lines that Imprimir prints.
 */
#include "tiquete.h"

#include "cp1252.h"
#include "formatos.h"
#include "impresora.h"
#include "numeros.h"
#include "registros.h"

#include <cmath>

namespace Tiquete {

using namespace Impresion;

QString LineaNumero(const QString& ficha, const QString& porteria)
{
    // The number is trimmed and padded to 16 columns but never cut, so ficha "12" gives "
    // No.FICHA  12" plus 14 blanks, "P" and the gate, and a longer number pushes "P" right.
    return QStringLiteral("  No.FICHA  ") + SinBlancos(ficha).leftJustified(16, u' ') + u'P' + porteria;
}

QString LineaValidez(const QString& maxEntrada, int modo, const QDate& hoy)
{
    const double n = NumeroInicial(maxEntrada);
    // Entries mode prints only for more than one entry, centred in 16 columns: "5" gets (16-1)/2 =
    // 7 leading blanks, clamped to 0 for long texts.
    if (modo == 0 && n > 1)
        return QString(qMax<qsizetype>(0, (16 - maxEntrada.size()) / 2), u' ') + QStringLiteral("VALIDO ") +
               maxEntrada + QStringLiteral(" ENTRADAS");
    if (modo == 1 && n > 0) {
        // The day of issue counts as the first day: "3" gives an expiry two days after today, and
        // "1" gives today.
        const qint64 dias = static_cast<qint64>(std::floor(n)) - 1;
        return QStringLiteral("VALIDO ") + maxEntrada + QStringLiteral(" DIA(S)") +
               QString(qMax<qsizetype>(0, 3 - maxEntrada.size()), u' ') + QStringLiteral("  (") +
               FechaLarga(hoy.addDays(dias)) + u')';
    }
    // Any other mode, or a number not above the limit, gives no line, and Imprimir then skips the
    // validity block.
    return QString();
}

bool Imprimir(Hoja& hoja, const DatosTiquete& d)
{
    // The font-size factor scales the photo and the barcode below.
    const float dim = hoja.dimFuente();
    hoja.imprimir(SinBlancosDerecha(d.formato.Encabezado));

    hoja.negrita(true);
    hoja.imprimir(LineaNumero(d.ficha, d.porteria));
    hoja.imprimir(QStringLiteral("HORA/FECHA  ") + d.estampa);
    hoja.negrita(false);
    hoja.imprimir(Guiones);

    for (int i = 0; i < 5; ++i) {
        if (!d.imprimir[i])
            continue;
        // Values are trimmed, cut to 19 characters and upper-cased with the Windows-1252 rules;
        // only field 0 is bold.
        const QString linea =
            EtiquetaCampo(d.etiquetas[i]) + Cp1252::mayusculas(SinBlancos(d.valores[i]).left(19));
        if (i == 0)
            ImprimirNegrita(hoja, linea);
        else
            hoja.imprimir(linea);
    }
    ImprimirNegrita(hoja, QStringLiteral("CATEGORIA : ") + SinBlancos(d.categoria).left(19));

    if (d.formato.Foto != 0) {
        hoja.imprimir(Iguales);
        // 320 by 240 scaled by the factor: 1.5 gives 480 by 360.
        const int ancho = static_cast<int>(std::lround(320.0 * dim));
        const int alto = static_cast<int>(std::lround(240.0 * dim));
        // Indented by the printed width of "--" from the current position, like the barcode.
        hoja.imagen(d.foto, hoja.x() + hoja.anchoTexto(QStringLiteral("--")), ancho, alto);
    }

    if (d.codigoBarras) {
        hoja.imprimir(Iguales);
        hoja.moverX(hoja.x() + hoja.anchoTexto(QStringLiteral("--")));
        // The barcode's size argument is 60 times the factor.
        hoja.codigo39(d.codigo, static_cast<int>(std::lround(3.0 * dim * 20.0)));
        const QString validez = LineaValidez(d.maxEntrada, d.modo, d.hoy);
        if (!validez.isEmpty()) {
            hoja.imprimir(Iguales);
            ImprimirNegrita(hoja, validez);
        }
    }

    hoja.imprimir(Guiones);
    return Terminar(hoja, SinBlancosDerecha(d.formato.Pie));
}

} // namespace Tiquete
