/*
 * Composes an invoice for paper and for its log, and records its issue. Imprimir and EntradaHFC
 * lay out the same header, number line, time line, body, tax block and total from DatosFactura.
 * The paper copy adds bold, cash and change, and ends through Terminar. The log entry drops ESC,
 * leaves out cash and change, and is padded with empty lines. Emitir, under the Recursos folder
 * lock, writes the format record and that entry as one journalled operation and returns the issued
 * format.
 */
#include "factura.h"

#include "archivoregistros.h"
#include "archivos.h"
#include "cerrojo.h"
#include "cp1252.h"
#include "diario.h"
#include "impresora.h"
#include "registros.h"

namespace Factura {

using namespace Impresion;

namespace {

constexpr QChar kEsc = QChar(27);

Importe dosDecimales(double v)
{
    // Rounds through Importe to hundredths; a double that DesdeDouble rejects gives a
    // default-constructed Importe.
    return Importe::DesdeDouble(v).value_or(Importe()).Centesimas();
}

QString lineaHora(const DatosFactura& d)
{
    return QStringLiteral("HORA/FECHA  ") + d.hora + QStringLiteral("  (") + d.fecha + u')';
}

QString lineaTotal(const DatosFactura& d)
{
    return LineaTotal(d.moneda, d.total.FormatoDosDecimales(d.marca));
}

bool esEstancia(const DatosFactura& d)
{
    return d.cuerpo.contains(kEsc);
}

} // namespace

QString BloqueImpuesto(Importe total, float tasa, QChar marca)
{
    // The negated test also gives an empty block for a NaN rate.
    if (!(tasa > 0))
        return QString();
    // The total includes the tax: base = total / (1 + rate / 100), rounded to hundredths, and the
    // tax is what remains of the total. For example, 119.00 at 19% gives base 100.00 and tax
    // 19.00.
    const Importe base = dosDecimales(total.ADouble() / (1.0 + static_cast<double>(tasa) / 100.0));
    const Importe impuesto = (total.Centesimas() - base).Centesimas();
    const QString textoBase = base.FormatoDosDecimales(marca);
    const QString textoImpuesto = impuesto.FormatoDosDecimales(marca);
    return Iguales + FinLinea + QStringLiteral("     BASE ") + textoBase + FinLinea +
           QStringLiteral(" IMPUESTO ") + Alinear(textoBase, textoImpuesto) + QStringLiteral(" (") +
           dosDecimales(static_cast<double>(tasa)).FormatoDosDecimales(marca) + QStringLiteral("%)");
}

QString LineaNumero(const QString& prefijo, qint32 numero, const QString& porteria)
{
    const QString n = QString::number(numero);
    // Pads so that "P" lands at a fixed column while prefix and number fit. "No.FACTURA" (10) with
    // number 123 (3) gets 26 − 13 = 13 blanks; a longer pair gets none.
    return prefijo + QStringLiteral("  ") + n +
           QString(qMax<qsizetype>(0, 26 - prefijo.size() - n.size()), u' ') + u'P' + porteria;
}

bool Imprimir(Hoja& hoja, const DatosFactura& d)
{
    hoja.imprimir(SinBlancosDerecha(d.formato.Encabezado));
    hoja.negrita(true);
    hoja.imprimir(
        LineaNumero(FormatosImpresion::PrefijoLeido(d.formato.Prefijo), d.formato.Numero, d.porteria));
    hoja.imprimir(lineaHora(d));
    hoja.negrita(false);
    hoja.imprimir(Guiones);

    const QString cuerpo = SinBlancosDerecha(d.cuerpo);
    if (!esEstancia(d)) {
        hoja.imprimir(Encabezado);
        hoja.imprimir(Guiones);
        hoja.imprimir(cuerpo);
    } else {
        // A stay body is split at its first ESC. Before it, minus a trailing line end, the first
        // line prints bold and the rest plain; everything after the ESC prints bold.
        const qsizetype marca = cuerpo.indexOf(kEsc);
        QString antes = cuerpo.left(marca);
        // chop(2) and mid(fin + 2) take FinLinea to be two characters.
        if (antes.endsWith(FinLinea))
            antes.chop(2);
        const qsizetype fin = antes.indexOf(FinLinea);
        ImprimirNegrita(hoja, fin < 0 ? antes : antes.left(fin));
        if (fin >= 0)
            hoja.imprimir(antes.mid(fin + 2));
        ImprimirNegrita(hoja, cuerpo.mid(marca + 1));
    }

    const QString impuesto = BloqueImpuesto(d.total, d.tasa, d.marca);
    if (!impuesto.isEmpty())
        hoja.imprimir(impuesto);
    hoja.imprimir(Iguales);
    ImprimirNegrita(hoja, lineaTotal(d));
    // Cash and change go only on paper; EntradaHFC never writes them.
    if (d.conCambio) {
        const QString efectivo = d.efectivo.FormatoDosDecimales(d.marca);
        hoja.imprimir(QStringLiteral(" EFECTIVO ") + efectivo);
        hoja.imprimir(QStringLiteral("   CAMBIO ") +
                      Alinear(efectivo, d.cambio.FormatoDosDecimales(d.marca)));
    }
    hoja.imprimir(Guiones);
    // Terminar prints the footer and ends the document, and its result is the copy's result.
    return Terminar(hoja, SinBlancosDerecha(d.formato.Pie));
}

QString EntradaHFC(const DatosFactura& d)
{
    const QString& n = FinLinea;
    QString t = n + n + n;
    t += SinBlancosDerecha(d.formato.Encabezado) + n;
    t += LineaNumero(FormatosImpresion::PrefijoLeido(d.formato.Prefijo), d.formato.Numero, d.porteria) + n;
    t += lineaHora(d) + n;
    t += Guiones + n;
    if (!esEstancia(d))
        t += Encabezado + n + Guiones + n;
    // ESC marks the bold split only on paper, so the log removes it.
    QString cuerpo = d.cuerpo;
    cuerpo.remove(kEsc);
    t += SinBlancos(cuerpo) + n;
    const QString impuesto = BloqueImpuesto(d.total, d.tasa, d.marca);
    if (!impuesto.isEmpty())
        t += impuesto + n;
    t += Iguales + n + lineaTotal(d) + n + Guiones + n;
    // The footer is followed by seven line ends, and the entry starts with three, so appended
    // entries stand apart in the log.
    t += SinBlancosDerecha(d.formato.Pie) + n + n + n + n;
    t += n + n + n;
    return t;
}

FormatosImpresion::ResultadoFTA Emitir(const QString& carpetaPrograma, const RegistroFTA& memoria,
                                       const std::function<QString(const RegistroFTA&)>& entrada)
{
    using Estado = FormatosImpresion::ResultadoFTA::Estado;
    const QString recursos = carpetaPrograma + QStringLiteral("/Recursos");
    const QString fta = FormatosImpresion::RutaFTA(carpetaPrograma);
    const QString hfc = FormatosImpresion::RutaHFC(carpetaPrograma);
    Caida::Paso(kOperacionFactura, QStringLiteral("Recursos"));
    FormatosImpresion::ResultadoFTA r;
    {
        // The lock lasts only for this block; if it cannot be taken, Ocupado returns before
        // anything is read.
        const Cerrojo cerrojo(recursos);
        if (!cerrojo)
            return {Estado::Ocupado, {}};
        const auto formato = FormatosImpresion::FormatoAEmitir(fta, memoria);
        if (!formato)
            return {Estado::Ilegible, {}};
        // A missing file is let through, an existing one must be a regular file, and its
        // attributes are set to normal before the journal writes it.
        for (const QString& ruta : {fta, hfc}) {
            if (Archivos::NoExiste(ruta))
                continue;
            if (!Archivos::EsRegular(ruta))
                return {Estado::NoGuardado, {}};
            ArchivoRegistros::atributosNormales(ruta);
        }
        Diario::Operacion op(recursos, kOperacionFactura);
        // The || stops at the first failure, so entrada runs and the entry is staged only once the
        // FTA record is staged.
        if (!op.Escribir(QStringLiteral("Quiveral.FTA"), 0, formato->codificar()) ||
            !op.Anexar(QStringLiteral("Quiveral.HFC"), Cp1252::codificar(entrada(*formato))))
            return {Estado::NoGuardado, {}};
        // When the operation reports Ocupada the result is Ocupado; any other failure is
        // NoGuardado.
        if (!op.Ejecutar())
            return {op.Ocupada() ? Estado::Ocupado : Estado::NoGuardado, {}};
        // The result is kept, and the lock is released at the end of the block, before the
        // Impresora step is marked.
        r = {Estado::Hecho, *formato};
    }
    Caida::Paso(kOperacionFactura, QStringLiteral("Impresora"));
    return r;
}

} // namespace Factura
