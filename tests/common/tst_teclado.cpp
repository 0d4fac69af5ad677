// How a pasted text is typed into a filtered box, the size and rate boxes'
// key rule, and the rate a box's text stands for.
#include "teclado.h"

#include <QTest>

Q_DECLARE_METATYPE(Teclado::Tecla)

class TstTeclado : public QObject {
    Q_OBJECT

private slots:
    // Each character is a key for the box's handler, which sees only codes a
    // key types: a paste never presses Enter, Backspace or Tab, and a
    // character outside Windows-1252 never reaches it. Every refused
    // character is told: by the handler (here a digit box that beeps) or,
    // for one no text types, by the beep given.
    void teclear_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("queda");
        QTest::addColumn<QList<int>>("codigos"); // the codes the handler saw
        QTest::addColumn<int>("pitidos");
        QTest::newRow("digits") << "123"
                                << "123" << QList<int>{'1', '2', '3'} << 0;
        QTest::newRow("a sign and a letter") << "-7a"
                                             << "7" << QList<int>{'-', '7', 'a'} << 2;
        QTest::newRow("line ends, tab, backspace") << "1\r\n2\t\b3"
                                                   << "123" << QList<int>{'1', '2', '3'} << 4;
        QTest::newRow("Windows-1252 and beyond")
            << QStringLiteral("€1中") << "1" << QList<int>{0x80, '1'} << 2;
    }
    void teclear()
    {
        QFETCH(QString, texto);
        QFETCH(QString, queda);
        QFETCH(QList<int>, codigos);
        QFETCH(int, pitidos);
        QString caja;
        QList<int> vistos;
        int pitos = 0;
        const auto pitar = [&pitos] {
            ++pitos;
        };
        Teclado::Teclear(
            texto,
            [&](int k) {
                vistos << k;
                if (k >= '0' && k <= '9')
                    return true;
                pitar();
                return false;
            },
            [&caja](QChar c) { caja += c; }, pitar);
        QCOMPARE(caja, queda);
        QCOMPARE(vistos, codigos);
        QCOMPARE(pitos, pitidos);
    }

    // The limit is 2, or 4 once a mark is typed; the selection is replaced.
    void filtroDecimal_data()
    {
        QTest::addColumn<int>("codigo");
        QTest::addColumn<int>("largo");
        QTest::addColumn<int>("seleccion");
        QTest::addColumn<int>("limite");
        QTest::addColumn<Teclado::Tecla>("tecla");
        QTest::addColumn<int>("limiteDespues");
        using T = Teclado::Tecla;
        QTest::newRow("a digit in an empty box") << int('5') << 0 << 0 << 2 << T::Aceptar << 2;
        QTest::newRow("a third digit") << int('5') << 2 << 0 << 2 << T::Callar << 2;
        QTest::newRow("a mark after two digits") << int(',') << 2 << 0 << 2 << T::Aceptar << 4;
        QTest::newRow("a point after two digits") << int('.') << 2 << 0 << 2 << T::Aceptar << 4;
        QTest::newRow("a fifth character") << int('5') << 4 << 0 << 4 << T::Callar << 4;
        QTest::newRow("over a whole selection") << int('7') << 5 << 5 << 2 << T::Aceptar << 2;
        QTest::newRow("Backspace in a full box") << 8 << 4 << 0 << 4 << T::Aceptar << 4;
        QTest::newRow("a minus sign") << int('-') << 0 << 0 << 2 << T::Pitar << 2;
        QTest::newRow("a letter") << int('a') << 0 << 0 << 4 << T::Pitar << 4;
        QTest::newRow("a blank") << int(' ') << 0 << 0 << 4 << T::Pitar << 4;
    }
    void filtroDecimal()
    {
        QFETCH(int, codigo);
        QFETCH(int, largo);
        QFETCH(int, seleccion);
        QFETCH(int, limite);
        QFETCH(Teclado::Tecla, tecla);
        QFETCH(int, limiteDespues);
        QCOMPARE(Teclado::FiltroDecimal(codigo, largo, seleccion, limite), tecla);
        QCOMPARE(limite, limiteDespues);
    }

    // Within 0 to 99.99 the leading number, "," read as "."; else 0.
    void tasaDeTexto_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("tasa");
        QTest::newRow("12,5") << "12,5" << 12.5;
        QTest::newRow("12.5") << "12.5" << 12.5;
        QTest::newRow("the highest") << "99,99" << 99.99;
        QTest::newRow("stored 19") << "19,00" << 19.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("above") << "100" << 0.0;
        QTest::newRow("just above") << "99,991" << 0.0;
        QTest::newRow("three digits left by a deleted mark") << "999" << 0.0;
        QTest::newRow("123456789") << "123456789" << 0.0;
        QTest::newRow("negative") << "-7" << 0.0;
        QTest::newRow("letters") << "abc" << 0.0;
    }
    void tasaDeTexto()
    {
        QFETCH(QString, texto);
        QFETCH(double, tasa);
        QCOMPARE(Teclado::TasaDeTexto(texto), tasa);
    }
};

QTEST_GUILESS_MAIN(TstTeclado)
#include "tst_teclado.moc"
