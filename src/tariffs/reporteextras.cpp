/*
 * Builds the two extras reports as text lines from the sales the log readers return and the
 * current price list. Both start with cabeza's header block, walk the sales in the order given,
 * and close a block with a total line each time the Fecha text differs from the previous record's.
 * Resumen counts quantities per listed article and prices those lines at the list price, while its
 * block total adds each matching record's own stored value. Detalle prints every sale at its
 * stored value, then a counter table per article at list prices.
 */
#include "reporteextras.h"

#include "formatos.h"
#include "registros.h"

#include <QDate>

namespace ReporteExtras {

namespace {

// Both rules are a blank plus 31 characters, which fills the 32 columns of kAncho.
const QString kGuiones = u' ' + QString(31, u'-');
const QString kIguales = u' ' + QString(31, u'=');
const QString kCabezaResumen = QStringLiteral(" DESCRIPCION   CANTIDAD    VALOR");
const QString kCabezaDetalle = QStringLiteral(" HORA  DESCRIPCION CANT    VALOR");
const QString kCabezaContador = QStringLiteral("       DESC    CONTADOR    VALOR");
constexpr int kAncho = 32;

// Time, then the date in parentheses: the same form Datos expects in inicioTurno.
QString momento(const QDateTime& t)
{
    return t.toString(QStringLiteral("hh:mm")) + QStringLiteral("  (") +
           t.toString(QStringLiteral("dd/MM/yyyy")) + u')';
}

// A blank first line, then either the three shift lines (title, start, now) or the title with the
// gate code and one time line, then the column heading between two dash rules and a blank line.
QStringList cabeza(const Datos& d, const QString& titulo, const QString& columnas)
{
    QStringList l{QString()};
    if (d.turnoAbierto) {
        l << QStringLiteral(" Quiveral   TURNO DE TRABAJO P") + d.codigoPorteria
          << QStringLiteral(" INICIO -->  ") + d.inicioTurno
          << QStringLiteral("  FINAL -->  ") + momento(d.ahora);
    } else {
        l << titulo + d.codigoPorteria << QStringLiteral(" HORA/FECHA  ") + momento(d.ahora);
    }
    l << kGuiones << columnas << kGuiones << QString();
    return l;
}

// Amounts read from the log may be anything: products and sums are kept
// whole, and one outside Currency's range is written as the overflow mark.
QString importe(const SumaImportes& v, const Datos& d)
{
    return v.Centesimas().TextoPlano(d.marcaDecimal);
}

// The text is right-aligned in 31 columns after a leading blank so it ends at column 32; a longer
// text is not cut, so the line grows.
QString lineaTotal(const SumaImportes& total, const Datos& d)
{
    return u' ' + (QStringLiteral("TOTAL ") + SinBlancos(d.moneda) + u' ' + importe(total, d))
                      .rightJustified(kAncho - 1, u' ');
}

QString lineaFecha(const QString& fecha)
{
    return QStringLiteral(" (") + fecha + u')';
}

QString texto(const CampoEXT& c)
{
    return c.comoTexto();
}

// Only the record's description is trimmed here; the list name is compared as it stands, with case
// ignored.
bool mismoNombre(const ArticuloLista& a, const RegistroEXT& r)
{
    return a.Nombre.compare(SinBlancos(texto(r.Descripcion)), Qt::CaseInsensitive) == 0;
}

// The time is stored as hhmm: 1405 gives "14:05" and 905 gives "09:05".
QString hora(qint16 h)
{
    return QStringLiteral("%1:%2").arg(h / 100, 2, 10, QChar(u'0')).arg(h % 100, 2, 10, QChar(u'0'));
}

// Cut to 11, trimmed, then padded back to 11, so "CAFE COLOMBIANO" becomes "CAFE COLOMB".
QString corto(const QString& nombre)
{
    return SinBlancos(nombre.left(11)).leftJustified(11, u' ');
}

} // namespace

QString FechaLarga(const QString& fechaCorta)
{
    const std::optional<QDate> f = LeerFechaCorta(fechaCorta);
    // When LeerFechaCorta rejects the text, such as a blank or malformed date, it is shown as
    // stored.
    return f ? ::FechaLarga(*f) : fechaCorta;
}

QStringList Resumen(const Datos& d)
{
    QStringList l = cabeza(d, QStringLiteral(" Quiveral             EXTRAS P"), kCabezaResumen);
    if (d.existeRegistro) {
        // Counts run parallel to d.articulos and are reset by cerrar after each date block.
        QList<qint64> cuentas(d.articulos.size(), 0);
        SumaImportes total;
        // Prints the date heading and one line per listed article in list order, including
        // articles with a count of zero, then the total, and resets the counts and the total.
        const auto cerrar = [&](const QString& fecha) {
            l << lineaFecha(fecha);
            for (qsizetype k = 0; k < d.articulos.size(); ++k) {
                const ArticuloLista& a = d.articulos[k];
                l << u' ' + a.Nombre.leftJustified(15, u' ') + u' ' +
                         QString::number(cuentas[k]).rightJustified(6, u' ') +
                         importe(SumaImportes::Producto(cuentas[k], a.PrecioUnitario), d)
                             .rightJustified(9, u' ');
                cuentas[k] = 0;
            }
            l << kIguales << lineaTotal(total, d) << kGuiones << QString();
            total = SumaImportes();
        };
        for (qsizetype n = 0; n < d.ventas.size(); ++n) {
            const RegistroEXT& r = d.ventas[n];
            // Only neighbouring records are compared, so a date that reappears after another date
            // opens a block of its own.
            if (n > 0 && texto(r.Fecha) != texto(d.ventas[n - 1].Fecha))
                cerrar(FechaLarga(texto(d.ventas[n - 1].Fecha)));
            for (qsizetype k = 0; k < d.articulos.size(); ++k) {
                if (!mismoNombre(d.articulos[k], r))
                    continue;
                cuentas[k] += r.Cantidad;
                // The total uses the record's stored value, so it can differ from the article
                // lines when a price changed after the sale; only records that match a listed
                // article are added.
                total +=
                    SumaImportes::Producto(r.Cantidad, Importe::DesdeDiezmilesimas(r.Valor)).Centesimas();
            }
        }
        // The last block is always closed. When there are no sales it is headed by today's date as
        // dd/MM/yyyy rather than in the long form.
        cerrar(d.ventas.isEmpty() ? d.ahora.toString(QStringLiteral("dd/MM/yyyy"))
                                  : FechaLarga(texto(d.ventas.last().Fecha)));
    }
    l << QString() << QString();
    return l;
}

QStringList Detalle(const Datos& d)
{
    QStringList l = cabeza(d, QStringLiteral(" Quiveral     DETALLE EXTRAS P"), kCabezaDetalle);
    // Declared outside the log branch because the counter table below reads these counts.
    QList<qint64> cuentas(d.articulos.size(), 0);
    if (d.existeRegistro) {
        SumaImportes total;
        const auto cerrar = [&] {
            l << kIguales << lineaTotal(total, d) << kGuiones << QString();
            total = SumaImportes();
        };
        for (qsizetype n = 0; n < d.ventas.size(); ++n) {
            const RegistroEXT& r = d.ventas[n];
            // The first record always opens a date, but cerrar runs only between blocks, so no
            // total comes before the first heading.
            const bool otraFecha = n == 0 || texto(r.Fecha) != texto(d.ventas[n - 1].Fecha);
            if (n > 0 && otraFecha)
                cerrar();
            for (qsizetype k = 0; k < d.articulos.size(); ++k)
                if (mismoNombre(d.articulos[k], r))
                    cuentas[k] += r.Cantidad;
            if (otraFecha)
                l << lineaFecha(FechaLarga(texto(r.Fecha)));
            // The value is the record's own ten-thousandths times its quantity, kept whole by
            // SumaImportes.
            const SumaImportes linea =
                SumaImportes::Producto(r.Cantidad, Importe::DesdeDiezmilesimas(r.Valor));
            l << u' ' + hora(r.Hora) + u' ' + corto(texto(r.Descripcion)) +
                     QString::number(r.Cantidad).rightJustified(5, u' ') +
                     importe(linea, d).rightJustified(9, u' ');
            total += linea;
        }
        cerrar();
    }
    l << QString() << kGuiones << kCabezaContador << kGuiones << QString();
    // The counters are those of the articles the log was read for: with no
    // log the table has no lines.
    SumaImportes total;
    // The existeRegistro test in the loop condition leaves the table empty when there is no log,
    // so only a zero total follows.
    for (qsizetype k = 0; d.existeRegistro && k < d.articulos.size(); ++k) {
        const ArticuloLista& a = d.articulos[k];
        const SumaImportes valor = SumaImportes::Producto(cuentas[k], a.PrecioUnitario);
        l << QString(7, u' ') + corto(a.Nombre) + QString::number(cuentas[k]).rightJustified(5, u' ') +
                 importe(valor, d).rightJustified(9, u' ');
        total += valor;
    }
    l << kIguales << lineaTotal(total, d) << kGuiones << QString() << QString();
    return l;
}

} // namespace ReporteExtras
