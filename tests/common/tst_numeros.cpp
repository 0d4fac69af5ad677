/*
 * Checks the number helpers of numeros.h. NumeroInicial reads the leading number of a text as a
 * double. Importe keeps an amount as a whole count of ten-thousandths, is built from doubles, text
 * or raw counts, and prints plainly or to two decimals. SumaImportes adds Importe values and
 * products without wrapping and shows a mark text when the total does not fit back in a qint64.
 * Each data row pairs an input with the expected count or text, so the rows spell out the rounding
 * and range rules.
 */
#include "numeros.h"

#include <QTest>
#include <cmath>
#include <limits>

class TstNumeros : public QObject {
    Q_OBJECT

private slots:
    // NumeroInicial skips spaces anywhere but stops at a tab or any other character. It takes one
    // optional sign before the digits, one decimal point, and no exponent or hex prefix; with
    // nothing to read it gives 0.
    void numeroInicial_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("coma");
        QTest::addColumn<double>("esperado");
        QTest::newRow("vacío") << "" << false << 0.0;
        QTest::newRow("sin número") << "ABC" << false << 0.0;
        QTest::newRow("entero") << "30000**" << false << 30000.0;
        // Spaces are skipped, the digits 1, 2 and 3 are read, and x stops the reading: 123.
        QTest::newRow("blancos dentro") << "  1 2 3x" << false << 123.0;
        QTest::newRow("decimal") << "12.5" << false << 12.5;
        QTest::newRow("un solo punto") << "1.500.3" << false << 1.5;
        QTest::newRow("punto inicial") << ".5" << false << 0.5;
        QTest::newRow("punto final") << "7." << false << 7.0;
        QTest::newRow("negativo") << " - 4.25" << false << -4.25;
        QTest::newRow("positivo") << "+8" << false << 8.0;
        // A second sign leaves no number at all, so the result is 0, not 8.
        QTest::newRow("dos signos") << "--8" << false << 0.0;
        // After a digit a minus sign is just a stop character.
        QTest::newRow("signo tras dígito") << "8-3" << false << 8.0;
        QTest::newRow("solo signo y punto") << "-." << false << 0.0;
        QTest::newRow("coma sin opción") << "3000,5" << false << 3000.0;
        QTest::newRow("coma como punto") << "3000,5" << true << 3000.5;
        // With coma set, the comma is the decimal mark and the later point ends the number: 1.2.
        QTest::newRow("coma y punto") << "1,2.3" << true << 1.2;
        QTest::newRow("sin exponente") << "1E5" << false << 1.0;
        QTest::newRow("sin exponente d") << "2D3" << false << 2.0;
        QTest::newRow("sin hexadecimal") << "&H1F" << false << 0.0;
        QTest::newRow("sin 0x") << "0x1F" << false << 0.0;
        QTest::newRow("tabulador corta") << "1\t2" << false << 1.0;
        QTest::newRow("23H") << "23H" << false << 23.0;
        QTest::newRow("tres decimales") << "0.333" << false << 0.333;
    }
    void numeroInicial()
    {
        QFETCH(QString, texto);
        QFETCH(bool, coma);
        QFETCH(double, esperado);
        QCOMPARE(NumeroInicial(texto, coma), esperado);
    }

    // 400 nines overflow a double and give infinity, not a failure.
    void numeroEnorme() { QVERIFY(std::isinf(NumeroInicial(QString(400, u'9')))); }

    // DesdeDouble scales by 10000 and rounds to a whole count, half to even. It returns an empty
    // optional when the value is not finite or the count would not fit in a qint64.
    void desdeDouble_data()
    {
        QTest::addColumn<double>("valor");
        QTest::addColumn<qint64>("diezmilesimas");
        QTest::newRow("entero") << 2500.0 << qint64(25000000);
        QTest::newRow("86.205") << 86.205 << qint64(862050);
        QTest::newRow("0.666") << 0.666 << qint64(6660);
        QTest::newRow("ya en diezmilésimas") << 0.0001 << qint64(1);
        // -1.23456 is -12345.6 ten-thousandths, not a tie, so it rounds to -12346.
        QTest::newRow("negativo") << -1.23456 << qint64(-12346);
        // Exact at the top of the range: 999999999 x 922337 days.
        QTest::newRow("922336999077663") << 922336999077663.0 << qint64(9223369990776630000);
        // 922337203685477.5 × 10000 = 9223372036854775000, just under the qint64 maximum
        // 9223372036854775807, so it is accepted.
        QTest::newRow("mayor que cabe") << 922337203685477.5 << qint64(9223372036854775000);
        QTest::newRow("menor que cabe") << -922337203685477.5 << qint64(-9223372036854775000);
        // Ties at the fourth decimal go to the even ten-thousandth.
        QTest::newRow("empate a par abajo") << 0.03125 << qint64(312);
        QTest::newRow("empate a par arriba") << 0.09375 << qint64(938);
        QTest::newRow("empate negativo") << -0.03125 << qint64(-312);
        // 0.4 of a ten-thousandth rounds down to 0.
        QTest::newRow("bajo media diezmilésima") << 0.00004 << qint64(0);
    }
    void desdeDouble()
    {
        QFETCH(double, valor);
        QFETCH(qint64, diezmilesimas);
        const auto i = Importe::DesdeDouble(valor);
        QVERIFY(i);
        QCOMPARE(i->Diezmilesimas(), diezmilesimas);
    }

    // Values at or beyond ±1e15, NaN and infinity fail, while 9e14 fits. 922337203685477.625 would
    // be 9223372036854776250 ten-thousandths, past the maximum.
    void fueraDeRango()
    {
        QVERIFY(!Importe::DesdeDouble(std::nan("")));
        QVERIFY(!Importe::DesdeDouble(INFINITY));
        QVERIFY(!Importe::DesdeDouble(1e15));
        QVERIFY(!Importe::DesdeDouble(-1e15));
        QVERIFY(Importe::DesdeDouble(9e14));
        QVERIFY(!Importe::DesdeDouble(922337203685477.625));
        QVERIFY(!Importe::DesdeDouble(1e300));
        QVERIFY(!Importe::DesdeDouble(-922337203685477.625));
        // From text, one ten-thousandth past the maximum fails, and so does a 20-digit whole
        // number.
        QVERIFY(!Importe::DesdeTexto(u"922337203685477.5808"));
        QVERIFY(!Importe::DesdeTexto(u"99999999999999999999"));
    }

    // The leading number of a text as money, from its decimal digits.
    void desdeTexto_data()
    {
        // DesdeTexto reads these rows as NumeroInicial would but works on the decimal digits
        // themselves, so no binary error creeps in. Ties at the fourth decimal go to even, and
        // every qint64 value from minimum to maximum can be reached.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("coma");
        QTest::addColumn<qint64>("diezmilesimas");
        QTest::newRow("sin número") << "ABC" << false << qint64(0);
        QTest::newRow("entero con estrellas") << "30000**" << false << qint64(300000000);
        QTest::newRow("922336999077663") << "922336999077663" << false << qint64(9223369990776630000);
        QTest::newRow("máximo") << "922337203685477.5807" << false << std::numeric_limits<qint64>::max();
        QTest::newRow("mínimo") << "-922337203685477.5808" << false << std::numeric_limits<qint64>::min();
        // " - 4.2 5" reads as -4.25, which is -42500 ten-thousandths.
        QTest::newRow("blancos y signo") << " - 4.2 5" << false << qint64(-42500);
        QTest::newRow("un solo punto") << "1.500.3" << false << qint64(15000);
        QTest::newRow("coma sin opción") << "12,5" << false << qint64(120000);
        QTest::newRow("coma decimal") << "12,5*" << true << qint64(125000);
        QTest::newRow("punto inicial") << ".333" << false << qint64(3330);
        // Ties at the fourth decimal go to the even ten-thousandth.
        QTest::newRow("empate a par abajo") << "0.00125" << false << qint64(12);
        QTest::newRow("empate a par arriba") << "0.00135" << false << qint64(14);
        QTest::newRow("empate negativo") << "-0.00125" << false << qint64(-12);
        // Any digit past the tie breaks it: 12.500001 ten-thousandths rounds up to 13, and 13.4999
        // rounds down to 13.
        QTest::newRow("sobre la media") << "0.001250001" << false << qint64(13);
        QTest::newRow("bajo la media") << "0.00134999" << false << qint64(13);
        // 9999.5 goes to the even 10000 and carries into the unit, giving exactly 1.
        QTest::newRow("empate que sube la unidad") << "0.99995" << false << qint64(10000);
    }
    void desdeTexto()
    {
        QFETCH(QString, texto);
        QFETCH(bool, coma);
        QFETCH(qint64, diezmilesimas);
        const auto i = Importe::DesdeTexto(texto, coma);
        QVERIFY(i);
        QCOMPARE(i->Diezmilesimas(), diezmilesimas);
    }

    // FormatoDosDecimales and Centesimas round to cents half away from zero, unlike the
    // half-to-even rule used when reading: 86.205 becomes 86.21 and -86.205 becomes -86.21.
    void dosDecimales_data()
    {
        QTest::addColumn<qint64>("diezmilesimas");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<qint64>("redondeado");
        QTest::newRow("cero") << qint64(0) << "0.00" << qint64(0);
        QTest::newRow("media arriba") << qint64(862050) << "86.21" << qint64(862100);
        QTest::newRow("bajo media") << qint64(862049) << "86.20" << qint64(862000);
        QTest::newRow("media negativa") << qint64(-862050) << "-86.21" << qint64(-862100);
        // -0.004 rounds to zero and prints without a minus sign.
        QTest::newRow("negativo a cero") << qint64(-40) << "0.00" << qint64(0);
        QTest::newRow("0.666") << qint64(6660) << "0.67" << qint64(6700);
        QTest::newRow("grande") << qint64(3000000000) << "300000.00" << qint64(3000000000);
        // The maximum ends in 07 ten-thousandths, under half a cent, so rounding goes down to
        // ...800 and cannot overflow.
        QTest::newRow("máximo") << std::numeric_limits<qint64>::max() << "922337203685477.58"
                                << qint64(9223372036854775800);
    }
    void dosDecimales()
    {
        QFETCH(qint64, diezmilesimas);
        QFETCH(QString, texto);
        QFETCH(qint64, redondeado);
        const Importe i = Importe::DesdeDiezmilesimas(diezmilesimas);
        QCOMPARE(i.FormatoDosDecimales(), texto);
        QCOMPARE(i.Centesimas().Diezmilesimas(), redondeado);
    }

    // TextoPlano prints only the decimals it needs, with no digit grouping, and uses the locale's
    // decimal mark: a point for English (United States), a comma for Spanish (Colombia).
    void textoPlano_data()
    {
        QTest::addColumn<qint64>("diezmilesimas");
        QTest::addColumn<QString>("punto");
        QTest::addColumn<QString>("coma");
        QTest::newRow("entero") << qint64(25000000) << "2500"
                                << "2500";
        QTest::newRow("medio") << qint64(5005000) << "500.5"
                               << "500,5";
        QTest::newRow("cuatro decimales") << qint64(12345) << "1.2345"
                                          << "1,2345";
        QTest::newRow("sin agrupar") << qint64(12345678900000) << "1234567890"
                                     << "1234567890";
        QTest::newRow("negativo") << qint64(-35000) << "-3.5"
                                  << "-3,5";
        // The minimum prints its full magnitude, even though no positive qint64 has that size.
        QTest::newRow("mínimo") << std::numeric_limits<qint64>::min() << "-922337203685477.5808"
                                << "-922337203685477,5808";
    }
    void textoPlano()
    {
        QFETCH(qint64, diezmilesimas);
        QFETCH(QString, punto);
        QFETCH(QString, coma);
        const Importe i = Importe::DesdeDiezmilesimas(diezmilesimas);
        QCOMPARE(i.TextoPlano(QLocale(QLocale::English, QLocale::UnitedStates)), punto);
        QCOMPARE(i.TextoPlano(QLocale(QLocale::Spanish, QLocale::Colombia)), coma);
    }

    // Report sums never wrap: a sum back inside the range is exact, one
    // outside it is the mark, whatever the order of the terms.
    void sumaImportes_data()
    {
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        constexpr qint64 min = std::numeric_limits<qint64>::min();
        constexpr qint64 eses = 0x5353535353535353; // a record of 0x53 bytes
        QTest::addColumn<QList<qint64>>("terminos");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("centesimas");
        // Each eses term is about 6.0e18, so two of them pass the maximum of about 9.22e18.
        QTest::newRow("0x53 dos veces") << QList<qint64>{eses, eses} << "DESBORDE"
                                        << "DESBORDE";
        QTest::newRow("máximo más uno") << QList<qint64>{max, 1} << "DESBORDE"
                                        << "DESBORDE";
        QTest::newRow("mínimo menos uno") << QList<qint64>{min, -1} << "DESBORDE"
                                          << "DESBORDE";
        // Wrapping does not affect the result: max+max+min+min = 2×(max+min) = -2, and adding 5002
        // gives 5000 ten-thousandths, printed "0.5".
        QTest::newRow("vuelve al rango") << QList<qint64>{max, max, min, min, 5002} << "0.5"
                                         << "0.5";
        // The total goes past the maximum and then comes back to it exactly.
        QTest::newRow("máximo exacto") << QList<qint64>{max, eses, -eses} << "922337203685477.5807"
                                       << "922337203685477.58";
        QTest::newRow("mínimo exacto") << QList<qint64>{min} << "-922337203685477.5808"
                                       << "-922337203685477.58";
        // 150 ten-thousandths is 1.5 cents, which rounds up to 0.02.
        QTest::newRow("medio centavo") << QList<qint64>{50, 100} << "0.015"
                                       << "0.02";
        // A sum with no terms is zero.
        QTest::newRow("nada") << QList<qint64>{} << "0"
                              << "0";
    }
    // Terms are added one at a time, so running totals can go far outside the qint64 range. Valor
    // holds a value exactly when the text is not the Desborde mark.
    void sumaImportes()
    {
        QFETCH(QList<qint64>, terminos);
        QFETCH(QString, texto);
        QFETCH(QString, centesimas);
        SumaImportes s;
        for (qint64 t : terminos)
            s += Importe::DesdeDiezmilesimas(t);
        QCOMPARE(s.TextoPlano(u'.'), texto);
        QCOMPARE(s.Centesimas().TextoPlano(u'.'), centesimas);
        QCOMPARE(s.Valor().has_value(), texto != SumaImportes::Desborde());
    }

    // Quantity x price is exact far past the range, and a sum of such
    // products comes back to an amount when it fits again.
    void producto()
    {
        const Importe maximo = Importe::DesdeDiezmilesimas(std::numeric_limits<qint64>::max());
        // max × max ten-thousandths is far outside the range, so the text is the mark.
        SumaImportes s = SumaImportes::Producto(std::numeric_limits<qint64>::max(), maximo);
        QCOMPARE(s.TextoPlano(u'.'), SumaImportes::Desborde());
        // (min+1) is -max, so this product cancels the first one exactly and the sum reads 0; this
        // only works because products are kept exactly.
        s += SumaImportes::Producto(std::numeric_limits<qint64>::min() + 1, maximo);
        QCOMPARE(s.TextoPlano(u'.'), QStringLiteral("0"));
        // -3 × 25 = -75; a whole result prints without decimals, so the separator passed never
        // shows.
        QCOMPARE(SumaImportes::Producto(-3, Importe::DesdeEntero(25)).TextoPlano(u','),
                 QStringLiteral("-75"));
    }
};

// No application object is created, since nothing here needs an event loop.
QTEST_APPLESS_MAIN(TstNumeros)
#include "tst_numeros.moc"
