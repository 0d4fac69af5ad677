// How a pasted text is typed into a filtered box, the size and rate boxes'
// key rule, and the rate a box's text stands for.
#include "teclado.h"

#include <QTest>
#include <limits>

Q_DECLARE_METATYPE(Teclado::Tecla)

class TstTeclado : public QObject {
    Q_OBJECT

private slots:
    // The key a handler sees: control keys by their codes, a character by its
    // Windows-1252 code, and -1 for one no box takes: outside the code page
    // (a character beyond the BMP is one, its surrogate pair included) or
    // one of the five code points the code page leaves undefined.
    void codigoTecla_data()
    {
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("modificadores");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("codigo");
        const int ctrl = Qt::ControlModifier;
        const int ninguna = Qt::Key_unknown;
        QTest::newRow("ctrl+a") << int(Qt::Key_A) << ctrl << QString("\x01") << 1;
        QTest::newRow("ctrl+x") << int(Qt::Key_X) << ctrl << QString() << 24;
        QTest::newRow("ctrl+shift+c")
            << int(Qt::Key_C) << int(Qt::ControlModifier | Qt::ShiftModifier) << QString() << 3;
        QTest::newRow("enter") << int(Qt::Key_Return) << 0 << QString("\r") << 13;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << QString("\r") << 13;
        QTest::newRow("tab") << int(Qt::Key_Tab) << 0 << QString("\t") << 9;
        QTest::newRow("esc") << int(Qt::Key_Escape) << 0 << QString("\x1b") << 27;
        QTest::newRow("a") << int(Qt::Key_A) << 0 << QString("a") << int('a');
        QTest::newRow("ñ") << int(Qt::Key_Ntilde) << 0 << QString("ñ") << 0xF1;
        QTest::newRow("euro") << ninguna << 0 << QString("€") << 0x80;
        QTest::newRow("outside the code page") << ninguna << 0 << QString("Ж") << -1;
        QTest::newRow("beyond the BMP") << ninguna << 0 << QStringLiteral("😀") << -1;
        for (char16_t u : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
            QTest::addRow("undefined U+%04X", unsigned(u)) << ninguna << 0 << QString(QChar(u)) << -1;
        QTest::newRow("a lone surrogate") << ninguna << 0 << QString(QChar(0xD83D)) << -1;
        QTest::newRow("ctrl+digit types nothing") << int(Qt::Key_1) << ctrl << QString("1") << 0;
        QTest::newRow("alt+w") << int(Qt::Key_W) << int(Qt::AltModifier) << QString("w") << 0;
        QTest::newRow("ctrl+alt+m") << int(Qt::Key_M) << int(Qt::ControlModifier | Qt::AltModifier)
                                    << QString() << 0;
        QTest::newRow("home") << int(Qt::Key_Home) << 0 << QString() << 0;
        // Delete edits: the text DEL the X server gives it is typed nowhere.
        QTest::newRow("delete") << int(Qt::Key_Delete) << 0 << QString("\x7f") << 0;
        QTest::newRow("shift+delete")
            << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << QString("\x7f") << 0;
        QTest::newRow("ctrl+delete") << int(Qt::Key_Delete) << ctrl << QString("\x7f") << 0;
    }
    void codigoTecla()
    {
        QFETCH(int, tecla);
        QFETCH(int, modificadores);
        QFETCH(QString, texto);
        QFETCH(int, codigo);
        QCOMPARE(Teclado::CodigoTecla(tecla, Qt::KeyboardModifiers(modificadores), texto), codigo);
    }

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
        // Two emoji are two characters, each refused once: "5" stays alone.
        QTest::newRow("beyond the BMP") << QStringLiteral("5😀😀") << "5" << QList<int>{'5'} << 2;
        QTest::newRow("the five undefined code points")
            << QStringLiteral("1\u0081\u008D\u008F\u0090\u009D2") << "12" << QList<int>{'1', '2'} << 5;
        QTest::newRow("Esc and Delete") << QStringLiteral("1\x1b\x7f"
                                                          "2")
                                        << "12" << QList<int>{'1', '2'} << 2;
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

    // What a box keeps of a text: line ends in a box of several lines, tabs
    // where the box takes them; never another control character or one no
    // box takes, whole surrogate pairs and lone halves alike.
    void soloTecleable_data()
    {
        QTest::addColumn<bool>("lineas");
        QTest::addColumn<bool>("tabuladores");
        QTest::addColumn<QString>("queda");
        QTest::newRow("one line") << false << false << QStringLiteral("abcd€z");
        QTest::newRow("lines") << true << false << QStringLiteral("ab\r\nc\u2029d€z");
        QTest::newRow("lines and tabs") << true << true << QStringLiteral("a\tb\r\nc\u2029d€z");
    }
    void soloTecleable()
    {
        QFETCH(bool, lineas);
        QFETCH(bool, tabuladores);
        QFETCH(QString, queda);
        const QString texto = QStringLiteral("a\tb\r\nc\u2029d\x1b\x7f\u0081€😀") + QChar(0xDC00) + u'z';
        QCOMPARE(Teclado::SoloTecleable(texto, lineas, tabuladores), queda);
    }

    // A stored rate: kept within 0 to 99.99, else 0, not a number included.
    void tasaValida_data()
    {
        QTest::addColumn<double>("tasa");
        QTest::addColumn<double>("valida");
        QTest::newRow("19") << 19.0 << 19.0;
        QTest::newRow("the highest as stored") << double(99.99f) << double(99.99f);
        QTest::newRow("0") << 0.0 << 0.0;
        QTest::newRow("150") << 150.0 << 0.0;
        QTest::newRow("-5") << -5.0 << 0.0;
        QTest::newRow("99.995 as stored, printed 100,00") << double(99.995f) << 0.0;
        QTest::newRow("infinite") << double(std::numeric_limits<float>::infinity()) << 0.0;
        QTest::newRow("not a number") << double(std::numeric_limits<float>::quiet_NaN()) << 0.0;
    }
    void tasaValida()
    {
        QFETCH(double, tasa);
        QFETCH(double, valida);
        QCOMPARE(Teclado::TasaValida(tasa), valida);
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
