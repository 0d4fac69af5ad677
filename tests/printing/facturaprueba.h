#pragma once

// The invoice the crash tests' programs issue, as an exit that prints one
// does it: the next number looked at, then the invoice issued (its number
// taken again under the lock).
#include "factura.h"

inline FormatosImpresion::ResultadoFTA EmitirFacturaDePrueba(const QString& programa)
{
    const auto siguiente =
        FormatosImpresion::SiguienteFTA(FormatosImpresion::RutaFTA(programa), RegistroFTA{});
    if (!siguiente)
        return siguiente;
    DatosFactura d;
    d.porteria = QStringLiteral("01");
    d.total = Importe::DesdeEntero(10);
    d.moneda = QStringLiteral("$");
    d.cuerpo = QStringLiteral("ENTRADA\r\n") + QChar(27) + QStringLiteral("TIEMPO");
    d.fecha = QStringLiteral("13/12/2026");
    d.hora = QStringLiteral("08:15");
    return Factura::Emitir(programa, *siguiente, [&d](const RegistroFTA& formato) {
        DatosFactura e = d;
        e.formato = formato;
        return Factura::EntradaHFC(e);
    });
}
