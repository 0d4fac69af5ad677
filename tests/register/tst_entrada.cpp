/*
 * Tests the key filters of the entry form and the token-number parser. Each data row gives one
 * character code and its verdict: Aceptar, Callar or Pitar. The verdicts cover the token field 0,
 * the data fields 1 to 5, the cash filter and the category filter. NumeroFicha is checked against
 * a maximum of 500, and an empty result is mapped to 0.
 */
#include "entrada.h"

#include <QTest>

using Teclado::Tecla;
// Registers Tecla with Qt's metatype system so it can be a QTest column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Teclado::Tecla)

class TstEntrada : public QObject {
    Q_OBJECT

private slots:
    void filtros_data()
    {
        QTest::addColumn<int>("codigo");
        QTest::addColumn<Tecla>("ficha");
        QTest::addColumn<Tecla>("dato");
        QTest::addColumn<Tecla>("efectivo");
        QTest::addColumn<Tecla>("categoria");
        // Each row lists verdicts in column order: token field, data fields, cash, category.
        const auto A = Tecla::Aceptar, C = Tecla::Callar, P = Tecla::Pitar;
        QTest::newRow("digit") << int('7') << A << A << A << A;
        QTest::newRow("backspace") << 8 << A << A << A << A;
        // Letters, blanks and ñ are refused only by the token and cash filters; comma and point
        // pass the cash filter.
        QTest::newRow("letter") << int('k') << P << A << P << A;
        QTest::newRow("comma") << int(',') << P << A << A << A;
        QTest::newRow("point") << int('.') << P << A << A << A;
        QTest::newRow("blank") << int(' ') << P << A << P << A;
        QTest::newRow("ñ") << 0xF1 << P << A << P << A;
        QTest::newRow("esc") << 27 << C << C << C << A;
        // These control codes are hot keys, silenced in every field; the category filter accepts
        // all of them except 3.
        for (int c : {1, 2, 3, 6, 9, 20, 23, 24})
            QTest::addRow("hot key %d", c) << c << C << C << C << (c == 3 ? C : A);
        QTest::newRow("ctrl+d") << 4 << P << P << P << A;
        QTest::newRow("ctrl+v") << 22 << P << P << P << A;
        QTest::newRow("outside the code page") << -1 << P << P << P << A;
    }
    void filtros()
    {
        QFETCH(int, codigo);
        QFETCH(Tecla, ficha);
        QFETCH(Tecla, dato);
        QFETCH(Tecla, efectivo);
        QFETCH(Tecla, categoria);
        // Field 0 is the token field; the loop then checks that fields 1 to 5 share one verdict.
        QCOMPARE(Entrada::FiltroCampo(0, codigo), ficha);
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(Entrada::FiltroCampo(i, codigo), dato);
        QCOMPARE(Entrada::FiltroEfectivo(codigo), efectivo);
        QCOMPARE(Entrada::FiltroCategoria(codigo), categoria);
    }

    void numeroFicha_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("numero"); // 0: nothing
        QTest::newRow("42") << "42" << 42;
        QTest::newRow("0042") << "0042" << 42;
        QTest::newRow("blanks") << " 42 " << 42;
        QTest::newRow("last") << "500" << 500;
        // With 500 as the maximum, 501 is out of range, and 0 is never a token, however many zeros
        // it has.
        QTest::newRow("past the last") << "501" << 0;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("0000") << "0000" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("not a number") << "4a" << 0;
    }
    void numeroFicha()
    {
        QFETCH(QString, texto);
        QFETCH(int, numero);
        const auto n = Entrada::NumeroFicha(texto, 500);
        // value_or(0) turns an empty result into 0, which is safe because 0 is never a valid
        // token.
        QCOMPARE(n.value_or(0), numero);
    }
};

QTEST_APPLESS_MAIN(TstEntrada)
#include "tst_entrada.moc"
