#include "reporteextras.h"

#include "registros.h"

#include <QDate>
#include <limits>

namespace ReporteExtras {

namespace {

const QString kGuiones = u' ' + QString(31, u'-');
const QString kIguales = u' ' + QString(31, u'=');
const QString kCabezaResumen = QStringLiteral(" DESCRIPCION   CANTIDAD    VALOR");
const QString kCabezaDetalle = QStringLiteral(" HORA  DESCRIPCION CANT    VALOR");
const QString kCabezaContador = QStringLiteral("       DESC    CONTADOR    VALOR");
constexpr int kAncho = 32;

QString momento(const QDateTime& t)
{
    return t.toString(QStringLiteral("hh:mm")) + QStringLiteral("  (") +
           t.toString(QStringLiteral("dd/MM/yyyy")) + u')';
}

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

QString importe(Importe v, const Datos& d)
{
    return v.Centesimas().TextoPlano(d.marcaDecimal);
}

// Amounts read from the log may be anything: products and sums stop at the
// ends of the Currency range rather than wrap.
Importe acotado(bool desborde, qint64 v, bool negativo)
{
    if (!desborde)
        return Importe::DesdeDiezmilesimas(v);
    return Importe::DesdeDiezmilesimas(negativo ? std::numeric_limits<qint64>::min()
                                                : std::numeric_limits<qint64>::max());
}

Importe por(qint64 cantidad, Importe precio)
{
    qint64 v = 0;
    const bool d = __builtin_mul_overflow(cantidad, precio.Diezmilesimas(), &v);
    return acotado(d, v, (cantidad < 0) != (precio.Diezmilesimas() < 0));
}

Importe mas(Importe a, Importe b)
{
    qint64 v = 0;
    const bool d = __builtin_add_overflow(a.Diezmilesimas(), b.Diezmilesimas(), &v);
    return acotado(d, v, a.Diezmilesimas() < 0);
}

QString lineaTotal(Importe total, const Datos& d)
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

bool mismoNombre(const ArticuloLista& a, const RegistroEXT& r)
{
    return a.Nombre.compare(SinBlancos(texto(r.Descripcion)), Qt::CaseInsensitive) == 0;
}

QString hora(qint16 h)
{
    return QStringLiteral("%1:%2").arg(h / 100, 2, 10, QChar(u'0')).arg(h % 100, 2, 10, QChar(u'0'));
}

QString corto(const QString& nombre)
{
    return SinBlancos(nombre.left(11)).leftJustified(11, u' ');
}

} // namespace

QString FechaLarga(const QString& fechaCorta)
{
    const QDate f = QDate::fromString(fechaCorta, QStringLiteral("dd/MM/yy"));
    if (!f.isValid() || fechaCorta.size() != 8)
        return fechaCorta;
    return QDate(2000 + f.year() % 100, f.month(), f.day()).toString(QStringLiteral("dd/MM/yyyy"));
}

QStringList Resumen(const Datos& d)
{
    QStringList l = cabeza(d, QStringLiteral(" Quiveral             EXTRAS P"), kCabezaResumen);
    if (d.existeRegistro) {
        QList<qint64> cuentas(d.articulos.size(), 0);
        Importe total;
        const auto cerrar = [&](const QString& fecha) {
            l << lineaFecha(fecha);
            for (qsizetype k = 0; k < d.articulos.size(); ++k) {
                const ArticuloLista& a = d.articulos[k];
                l << u' ' + a.Nombre.leftJustified(15, u' ') + u' ' +
                         QString::number(cuentas[k]).rightJustified(6, u' ') +
                         importe(por(cuentas[k], a.PrecioUnitario), d).rightJustified(9, u' ');
                cuentas[k] = 0;
            }
            l << kIguales << lineaTotal(total, d) << kGuiones << QString();
            total = Importe();
        };
        for (qsizetype n = 0; n < d.ventas.size(); ++n) {
            const RegistroEXT& r = d.ventas[n];
            if (n > 0 && texto(r.Fecha) != texto(d.ventas[n - 1].Fecha))
                cerrar(FechaLarga(texto(d.ventas[n - 1].Fecha)));
            for (qsizetype k = 0; k < d.articulos.size(); ++k) {
                if (!mismoNombre(d.articulos[k], r))
                    continue;
                cuentas[k] += r.Cantidad;
                total = mas(total, por(r.Cantidad, Importe::DesdeDiezmilesimas(r.Valor)).Centesimas());
            }
        }
        cerrar(d.ventas.isEmpty() ? d.ahora.toString(QStringLiteral("dd/MM/yyyy"))
                                  : FechaLarga(texto(d.ventas.last().Fecha)));
    }
    l << QString() << QString();
    return l;
}

QStringList Detalle(const Datos& d)
{
    QStringList l = cabeza(d, QStringLiteral(" Quiveral     DETALLE EXTRAS P"), kCabezaDetalle);
    QList<qint64> cuentas(d.articulos.size(), 0);
    if (d.existeRegistro) {
        Importe total;
        const auto cerrar = [&] {
            l << kIguales << lineaTotal(total, d) << kGuiones << QString();
            total = Importe();
        };
        for (qsizetype n = 0; n < d.ventas.size(); ++n) {
            const RegistroEXT& r = d.ventas[n];
            const bool otraFecha = n == 0 || texto(r.Fecha) != texto(d.ventas[n - 1].Fecha);
            if (n > 0 && otraFecha)
                cerrar();
            for (qsizetype k = 0; k < d.articulos.size(); ++k)
                if (mismoNombre(d.articulos[k], r))
                    cuentas[k] += r.Cantidad;
            if (otraFecha)
                l << lineaFecha(FechaLarga(texto(r.Fecha)));
            const Importe linea = por(r.Cantidad, Importe::DesdeDiezmilesimas(r.Valor));
            l << u' ' + hora(r.Hora) + u' ' + corto(texto(r.Descripcion)) +
                     QString::number(r.Cantidad).rightJustified(5, u' ') +
                     importe(linea, d).rightJustified(9, u' ');
            total = mas(total, linea);
        }
        cerrar();
    }
    l << QString() << kGuiones << kCabezaContador << kGuiones << QString();
    Importe total;
    for (qsizetype k = 0; k < d.articulos.size(); ++k) {
        const ArticuloLista& a = d.articulos[k];
        const Importe valor = por(cuentas[k], a.PrecioUnitario);
        l << QString(7, u' ') + corto(a.Nombre) + QString::number(cuentas[k]).rightJustified(5, u' ') +
                 importe(valor, d).rightJustified(9, u' ');
        total = mas(total, valor);
    }
    l << kIguales << lineaTotal(total, d) << kGuiones << QString() << QString();
    return l;
}

} // namespace ReporteExtras
