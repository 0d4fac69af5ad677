/*
 * Tests ReporteExtras, which turns a Datos bundle into the line lists of the summary and detail
 * reports. Datos holds the logged sales, today's price list, the current moment, the gate code,
 * the currency, whether a log exists, the shift state and the decimal mark. The summary groups
 * sales by date and shows every listed article with its count and today's price. The detail lists
 * each sale by time under its date, then ends with a counter table covering all dates. The helpers
 * build sales, a default Datos and the expected zero-count article lines, and rgt turns lines into
 * CP1252 file bytes that are compared with model files.
 */
#include "cp1252.h"
#include "guion.h"
#include "reporteextras.h"
#include "tarifas.h"
#include "valoreshostiles.h"

#include <QRegularExpression>
#include <QTest>

namespace {

const QString kGuiones = QStringLiteral(" -------------------------------");
const QString kIguales = QStringLiteral(" ===============================");

// The default price list: a blank line and ten articles.
QStringList lista()
{
    // The blank line is skipped by LeerListaPrecios, which leaves the ten articles that
    // articulos() and contadores() walk.
    return Tarifas::LineasPorDefecto(Tarifas::PaginaXTR);
}

RegistroEXT venta(const char* fecha, const char* nombre, int cantidad, qint64 precio, int hora)
{
    RegistroEXT r;
    r.Fecha = CampoEXT::deTexto(QString::fromLatin1(fecha));
    // The description is padded to 15 characters. The price is given in whole units and stored in
    // ten-thousandths, so 5000 becomes 50000000.
    r.Descripcion = CampoEXT::deTexto(QString::fromLatin1(nombre).leftJustified(15, u' '));
    r.Valor = precio * 10000;
    r.Hora = static_cast<qint16>(hora);
    r.Cantidad = static_cast<qint16>(cantidad);
    return r;
}

ReporteExtras::Datos datos(QList<RegistroEXT> ventas = {})
{
    ReporteExtras::Datos d;
    d.ventas = std::move(ventas);
    d.articulos = Articulos::LeerListaPrecios(lista());
    // 09:05 on 04/03/2026 is the moment shown in every expected header. The code "01" appears as
    // P01.
    d.ahora = QDateTime(QDate(2026, 3, 4), QTime(9, 5));
    d.codigoPorteria = QStringLiteral("01");
    // The padding of the currency does not reach the TOTAL lines, which read "TOTAL $ n".
    d.moneda = QStringLiteral("$         ");
    d.existeRegistro = true;
    return d;
}

// The ten article lines with zero counts but for the ones given.
QStringList articulos(const QMap<QString, QString>& cambios = {})
{
    QStringList l;
    for (const ArticuloLista& a : Articulos::LeerListaPrecios(lista())) {
        const QString linea = cambios.value(a.Nombre);
        // Example: FOTOCOPIA gives a space, the name padded to 15, then a count of 0 and an amount
        // of 0.
        l << (linea.isEmpty() ? u' ' + a.Nombre.leftJustified(15) + QStringLiteral("      0        0")
                              : linea);
    }
    return l;
}

QStringList contadores(const QMap<QString, QString>& cambios = {})
{
    QStringList l;
    for (const ArticuloLista& a : Articulos::LeerListaPrecios(lista())) {
        const QString linea = cambios.value(a.Nombre);
        // The counter table cuts names to 11 characters, so CAFE COLOMBIANO becomes CAFE COLOMB.
        // Trimming removes a space the cut leaves at the end, before padding back to 11.
        l << (linea.isEmpty() ? QString(7, u' ') + a.Nombre.left(11).trimmed().leftJustified(11) +
                                    QStringLiteral("    0        0")
                              : linea);
    }
    return l;
}

// The report file's bytes for its lines.
QByteArray rgt(const QStringList& lineas)
{
    QByteArray b;
    for (const QString& l : lineas)
        b += Cp1252::codificar(l) + "\r\n";
    return b;
}

QString golden(const QString& nombre)
{
    // The folder comes from the build-time macro QUIVERAL_EXTRAS_GOLDEN.
    return QStringLiteral(QUIVERAL_EXTRAS_GOLDEN "/") + nombre;
}

const QStringList kCabezaResumen = {
    "",       " Quiveral             EXTRAS P01", " HORA/FECHA  09:05  (04/03/2026)",
    kGuiones, " DESCRIPCION   CANTIDAD    VALOR", kGuiones,
    ""};
const QStringList kCabezaDetalle = {
    "",       " Quiveral     DETALLE EXTRAS P01", " HORA/FECHA  09:05  (04/03/2026)",
    kGuiones, " HORA  DESCRIPCION CANT    VALOR", kGuiones,
    ""};
const QStringList kCabezaContador = {"", kGuiones, "       DESC    CONTADOR    VALOR", kGuiones, ""};

QList<RegistroEXT> tresVentas()
{
    return {venta("03/03/26", "CAFE COLOMBIANO", 2, 5000, 1435),
            venta("03/03/26", "cafe colombiano", 1, 5000, 905), venta("02/03/26", "FOTOCOPIA", 3, 100, 5)};
}

} // namespace

class TstReporteExtras : public QObject {
    Q_OBJECT

private slots:
    void vacio()
    {
        const auto d = datos();
        QCOMPARE(ReporteExtras::Resumen(d),
                 (kCabezaResumen + QStringList{" (04/03/2026)"} + articulos() +
                  QStringList{kIguales, QString(23, u' ') + "TOTAL $ 0", kGuiones, "", "", ""}));
        QCOMPARE(ReporteExtras::Detalle(d),
                 (kCabezaDetalle + QStringList{kIguales, QString(23, u' ') + "TOTAL $ 0", kGuiones, ""} +
                  kCabezaContador + contadores() +
                  QStringList{kIguales, QString(23, u' ') + "TOTAL $ 0", kGuiones, "", ""}));
    }

    // Whole report files against their models: sales around 29/02/2000 and
    // a missing log (the summary is its head; the detail an empty counter
    // table with a TOTAL of 0).
    void igualAlModelo_data()
    {
        QTest::addColumn<QList<RegistroEXT>>("ventas");
        QTest::addColumn<bool>("existe");
        QTest::addColumn<QString>("resumen");
        QTest::addColumn<QString>("detalle");
        QTest::newRow("29/02/00") << QList<RegistroEXT>{venta("01/03/00", "CAFE", 1, 2500, 730),
                                                        venta("29/02/00", "FOTOCOPIA", 4, 100, 1805),
                                                        venta("29/02/00", "cafe", 2, 2500, 905),
                                                        venta("28/02/00", "FOTOCOPIA", 1, 100, 2359)}
                                  << true << "bisiesto_resumen.RGT"
                                  << "bisiesto_detalle.RGT";
        QTest::newRow("sin registro") << QList<RegistroEXT>{} << false << "sin_registro_resumen.RGT"
                                      << "sin_registro_detalle.RGT";
    }
    void igualAlModelo()
    {
        QFETCH(QList<RegistroEXT>, ventas);
        QFETCH(bool, existe);
        QFETCH(QString, resumen);
        QFETCH(QString, detalle);
        auto d = datos(ventas);
        d.articulos =
            Articulos::LeerListaPrecios({QStringLiteral("CAFE = 2500"), QStringLiteral("FOTOCOPIA = 100")});
        d.ahora = QDateTime(QDate(2000, 3, 1), QTime(8, 0));
        // false selects the missing-log form of both reports.
        d.existeRegistro = existe;
        QCOMPARE(rgt(ReporteExtras::Resumen(d)), LeerArchivo(golden(resumen)));
        QCOMPARE(rgt(ReporteExtras::Detalle(d)), LeerArchivo(golden(detalle)));
    }

    // Hostile unit prices in the log and a hostile current price: line
    // amounts, day totals, article lines and the counter total are exact or
    // the overflow mark, never a wrapped number.
    void sumasHostiles_data() { FilasValoresHostiles(); }
    void sumasHostiles()
    {
        QFETCH(QList<qint64>, valores);
        QFETCH(QString, total);
        auto d = datos();
        d.marcaDecimal = u',';
        // FOTOCOPIA is priced at the qint64 maximum, so both of its article lines, priced today,
        // must show DESBORDE.
        d.articulos[1].PrecioUnitario = Importe::DesdeDiezmilesimas(std::numeric_limits<qint64>::max());
        QCOMPARE(d.articulos[1].Nombre, QStringLiteral("FOTOCOPIA"));
        for (qint64 v : valores) {
            d.ventas << venta("03/03/26", "FOTOCOPIA", 1, 0, 1000);
            // The hostile value is set as raw ten-thousandths, bypassing the x10000 in venta.
            d.ventas.last().Valor = v;
        }
        // Collects the text after "TOTAL $ " from every TOTAL line, in order.
        const auto totales = [](const QStringList& l) {
            QStringList t;
            static const QRegularExpression total(QStringLiteral("^ +TOTAL \\$ (.*)$"));
            for (const QString& x : l)
                if (const auto m = total.match(x); m.hasMatch())
                    t << m.captured(1);
            return t;
        };
        const QString n = QString::number(valores.size());
        const QStringList r = ReporteExtras::Resumen(d);
        // A single date group gives the summary one TOTAL, built from the recorded values.
        QCOMPARE(totales(r), QStringList{total});
        QVERIFY(r.contains(QStringLiteral(" FOTOCOPIA       ") + n.rightJustified(6) +
                           QStringLiteral(" DESBORDE")));
        const QStringList t = ReporteExtras::Detalle(d);
        // The detail has the day TOTAL from recorded values and the counter TOTAL from today's
        // price, which overflows.
        QCOMPARE(totales(t), (QStringList{total, QStringLiteral("DESBORDE")}));
        QVERIFY(t.contains(QStringLiteral("       FOTOCOPIA  ") + n.rightJustified(5) +
                           QStringLiteral(" DESBORDE")));
    }

    void dosFechas()
    {
        const auto d = datos(tresVentas());
        QCOMPARE(ReporteExtras::Resumen(d),
                 (kCabezaResumen + QStringList{" (03/03/2026)"} +
                  articulos({{"CAFE COLOMBIANO", " CAFE COLOMBIANO      3    15000"}}) +
                  QStringList{kIguales, QString(19, u' ') + "TOTAL $ 15000", kGuiones, "", " (02/03/2026)"} +
                  articulos({{"FOTOCOPIA", " FOTOCOPIA            3      300"}}) +
                  QStringList{kIguales, QString(21, u' ') + "TOTAL $ 300", kGuiones, "", "", ""}));
        QCOMPARE(
            ReporteExtras::Detalle(d),
            (kCabezaDetalle +
             QStringList{" (03/03/2026)", " 14:35 CAFE COLOMB    2    10000",
                         " 09:05 cafe colomb    1     5000", kIguales, QString(19, u' ') + "TOTAL $ 15000",
                         kGuiones, "", " (02/03/2026)", " 00:05 FOTOCOPIA      3      300", kIguales,
                         QString(21, u' ') + "TOTAL $ 300", kGuiones, ""} +
             kCabezaContador +
             contadores({{"CAFE COLOMBIANO", "       CAFE COLOMB    3    15000"},
                         {"FOTOCOPIA", "       FOTOCOPIA      3      300"}}) +
             QStringList{kIguales, QString(19, u' ') + "TOTAL $ 15300", kGuiones, "", ""}));
    }

    // A removed article: in the detail and its day TOTAL, not in the summary.
    // The article lines use today's price, the TOTAL the recorded one.
    void articuloRetiradoYPrecioCambiado()
    {
        auto d =
            datos({venta("03/03/26", "JUGO", 2, 700, 1200), venta("03/03/26", "FOTOCOPIA", 1, 90, 1100)});
        const QStringList r = ReporteExtras::Resumen(d);
        // The count of 1 uses today's price of 100, while the TOTAL uses the recorded 90.
        QVERIFY(r.contains(" FOTOCOPIA            1      100"));
        QVERIFY(r.contains(QString(22, u' ') + "TOTAL $ 90"));
        QVERIFY(!r.join(u'\n').contains("JUGO"));
        const QStringList t = ReporteExtras::Detalle(d);
        QVERIFY(t.contains(" 12:00 JUGO           2     1400"));
        // The day TOTAL includes the removed article: 2 x 700 = 1400, plus 90, gives 1490.
        QVERIFY(t.contains(QString(20, u' ') + "TOTAL $ 1490"));
        QVERIFY(t.contains("       FOTOCOPIA      1      100"));
    }

    void turnoAbierto()
    {
        auto d = datos();
        d.turnoAbierto = true;
        d.inicioTurno = QStringLiteral("07:00  (04/03/2026)");
        const QStringList cabeza = {"", " Quiveral   TURNO DE TRABAJO P01",
                                    " INICIO -->  07:00  (04/03/2026)", "  FINAL -->  09:05  (04/03/2026)",
                                    kGuiones};
        // With a shift open the first five lines change in both reports. The shift end is the
        // moment in d.ahora.
        QCOMPARE(ReporteExtras::Resumen(d).mid(0, 5), cabeza);
        QCOMPARE(ReporteExtras::Detalle(d).mid(0, 5), cabeza);
    }

    // Decimals with the regional mark; wide numbers are never cut.
    void importes()
    {
        auto d = datos({venta("03/03/26", "FOTOCOPIA", 1, 0, 1000)});
        d.ventas[0].Valor = 125000;
        d.marcaDecimal = u',';
        d.articulos[1].PrecioUnitario = Importe::DesdeDiezmilesimas(125000);
        // 125000 ten-thousandths is 12.5, printed with the comma mark and no trailing zero.
        QVERIFY(ReporteExtras::Detalle(d).contains(" 10:00 FOTOCOPIA      1     12,5"));
        QVERIFY(ReporteExtras::Resumen(d).contains(" FOTOCOPIA            1     12,5"));
        d.ventas[0].Cantidad = 30000;
        d.ventas[0].Valor = 1000000000LL * 10000;
        // 30000 x 1000000000 = 30000000000000. The quantity and the amount fill their columns and
        // run together with no space rather than being cut.
        QVERIFY(ReporteExtras::Detalle(d).contains(" 10:00 FOTOCOPIA  3000030000000000000"));
    }

    // 5000 sales without an end marker: all read and the last group closed.
    void registroLleno()
    {
        QList<RegistroEXT> v(5000, venta("03/03/26", "FOTOCOPIA", 1, 100, 800));
        const QStringList r = ReporteExtras::Resumen(datos(v));
        // 5000 x 100 = 500000, with no end marker needed to close the group.
        QVERIFY(r.contains(" FOTOCOPIA         5000   500000"));
        QCOMPARE(r.mid(r.size() - 6),
                 (QStringList{kIguales, QString(18, u' ') + "TOTAL $ 500000", kGuiones, "", "", ""}));
    }

    void fechaLarga_data()
    {
        QTest::addColumn<QString>("corta");
        QTest::addColumn<QString>("larga");
        // A two-digit year becomes 20yy: 00 gives 2000, 30 gives 2030 and 99 gives 2099.
        QTest::newRow("26") << "03/03/26"
                            << "03/03/2026";
        QTest::newRow("29/02/00") << "29/02/00"
                                  << "29/02/2000";
        QTest::newRow("30") << "01/01/30"
                            << "01/01/2030";
        QTest::newRow("99") << "31/12/99"
                            << "31/12/2099";
        // Text not in dd/mm/yy form, or an impossible date such as 31/02, is returned unchanged.
        // An empty string stays empty.
        QTest::newRow("otra forma") << "1/1/26"
                                    << "1/1/26";
        QTest::newRow("imposible") << "31/02/26"
                                   << "31/02/26";
        QTest::newRow("vacia") << ""
                               << "";
    }
    void fechaLarga()
    {
        QFETCH(QString, corta);
        QFETCH(QString, larga);
        QCOMPARE(ReporteExtras::FechaLarga(corta), (larga));
    }
};

QTEST_APPLESS_MAIN(TstReporteExtras)
#include "tst_reporteextras.moc"
