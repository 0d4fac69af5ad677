/*
 * Checks how Articulos::LeerListaPrecios turns "name = price" lines into items. linea reads each
 * row's line on its own and expects exactly one item, with the given name and a price in
 * ten-thousandths. lista checks which lines are dropped and that the order is kept.
 */
#include "articulos.h"

#include <QTest>

class TstArticulos : public QObject {
    Q_OBJECT

private slots:
    void linea_data()
    {
        QTest::addColumn<QString>("linea");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<qint64>("precio"); // ten-thousandths
        QTest::newRow("blancos") << " CAFE COLOMBIANO = 5000"
                                 << "CAFE COLOMBIANO" << qint64(50000000);
        // The name keeps only its first 15 characters.
        QTest::newRow("20 letras") << "ABCDEFGHIJKLMNOPQRST=1"
                                   << "ABCDEFGHIJKLMNO" << qint64(10000);
        // The 15-character cut ends in a blank, and that blank is then removed.
        QTest::newRow("corte y blanco final") << "ABCDEFGHIJKLMN XYZ=1"
                                              << "ABCDEFGHIJKLMN" << qint64(10000);
        QTest::newRow("tabulador") << "CAFE\tNEGRO=10"
                                   << "CAFE NEGRO" << qint64(100000);
        QTest::newRow("coma") << "X=12,5"
                              << "X" << qint64(125000);
        QTest::newRow("letra") << "X=A100"
                               << "X" << qint64(0);
        // The sign is dropped, so -300 is priced 300.
        QTest::newRow("negativo") << "X=-300"
                                  << "X" << qint64(3000000);
        // Only the first nine digits are read, giving 123456789.
        QTest::newRow("nueve cifras") << "X=12345678901"
                                      << "X" << qint64(1234567890000);
        // 0.125 comes out as 0.13, which is 1300 ten-thousandths: prices are rounded to cents.
        QTest::newRow("centavos") << "X=0.125"
                                  << "X" << qint64(1300);
        // The price is read after the first "=". "B=7" starts with a letter, so the price is 0.
        QTest::newRow("segundo igual") << "A=B=7"
                                       << "A" << qint64(0);
        // A line that is only "=" still gives an item, with no name and a price of 0.
        QTest::newRow("vacio") << "="
                               << "" << qint64(0);
    }
    void linea()
    {
        QFETCH(QString, linea);
        QFETCH(QString, nombre);
        QFETCH(qint64, precio);
        const auto l = Articulos::LeerListaPrecios({linea});
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0].Nombre, nombre);
        QCOMPARE(l[0].PrecioUnitario.Diezmilesimas(), precio);
    }

    // Lines without "=" are skipped; the order is kept.
    void lista()
    {
        const auto l = Articulos::LeerListaPrecios({" ", "A = 1", "SIN PRECIO", "", "B = 2"});
        QCOMPARE(l, (QList<ArticuloLista>{{"A", Importe::DesdeEntero(1)}, {"B", Importe::DesdeEntero(2)}}));
    }
};

QTEST_APPLESS_MAIN(TstArticulos)
#include "tst_articulos.moc"
