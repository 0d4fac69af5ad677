#include "entrada.h"

#include <QTest>

using Entrada::Tecla;
Q_DECLARE_METATYPE(Entrada::Tecla)

class TstEntrada : public QObject {
    Q_OBJECT

private slots:
    void codigoCaracter_data()
    {
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("modificadores");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("codigo");
        const int ctrl = Qt::ControlModifier;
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
        QTest::newRow("euro") << int(Qt::Key_unknown) << 0 << QString("€") << 0x80;
        QTest::newRow("outside the code page") << int(Qt::Key_unknown) << 0 << QString("Ж") << -1;
        QTest::newRow("ctrl+digit types nothing") << int(Qt::Key_1) << ctrl << QString("1") << 0;
        QTest::newRow("alt+w") << int(Qt::Key_W) << int(Qt::AltModifier) << QString("w") << 0;
        QTest::newRow("ctrl+alt+m") << int(Qt::Key_M) << int(Qt::ControlModifier | Qt::AltModifier)
                                    << QString() << 0;
        QTest::newRow("home") << int(Qt::Key_Home) << 0 << QString() << 0;
    }
    void codigoCaracter()
    {
        QFETCH(int, tecla);
        QFETCH(int, modificadores);
        QFETCH(QString, texto);
        QFETCH(int, codigo);
        QCOMPARE(Entrada::CodigoCaracter(tecla, Qt::KeyboardModifiers(modificadores), texto), codigo);
    }

    void filtros_data()
    {
        QTest::addColumn<int>("codigo");
        QTest::addColumn<Tecla>("ficha");
        QTest::addColumn<Tecla>("dato");
        QTest::addColumn<Tecla>("efectivo");
        QTest::addColumn<Tecla>("categoria");
        const auto A = Tecla::Aceptar, C = Tecla::Callar, P = Tecla::Pitar;
        QTest::newRow("digit") << int('7') << A << A << A << A;
        QTest::newRow("backspace") << 8 << A << A << A << A;
        QTest::newRow("letter") << int('k') << P << A << P << A;
        QTest::newRow("comma") << int(',') << P << A << A << A;
        QTest::newRow("point") << int('.') << P << A << A << A;
        QTest::newRow("blank") << int(' ') << P << A << P << A;
        QTest::newRow("ñ") << 0xF1 << P << A << P << A;
        QTest::newRow("esc") << 27 << C << C << C << A;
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
        QCOMPARE(Entrada::FiltroCampo(0, codigo), ficha);
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(Entrada::FiltroCampo(i, codigo), dato);
        QCOMPARE(Entrada::FiltroEfectivo(codigo), efectivo);
        QCOMPARE(Entrada::FiltroCategoria(codigo), categoria);
    }

    void pegado_data()
    {
        QTest::addColumn<int>("campo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("queda");
        QTest::addColumn<bool>("pita");
        QTest::newRow("digits in the token field") << 0 << "0042"
                                                   << "0042" << false;
        QTest::newRow("letters dropped from the token field") << 0 << "4a2"
                                                              << "42" << true;
        QTest::newRow("data with a line end") << 1 << "ABC\n123"
                                              << "ABC123" << true;
        QTest::newRow("data with a tab") << 2 << "A\tB"
                                         << "AB" << false;
        QTest::newRow("data outside the code page") << 3 << "Жuan ñ"
                                                    << "uan ñ" << true;
        QTest::newRow("cash") << -1 << "3.000,5 $"
                              << "3.000,5" << true;
    }
    void pegado()
    {
        QFETCH(int, campo);
        QFETCH(QString, texto);
        QFETCH(QString, queda);
        QFETCH(bool, pita);
        bool pito = !pita;
        std::function<Tecla(int)> filtro = Entrada::FiltroEfectivo;
        if (campo == 0)
            filtro = [](int c) {
                return Entrada::FiltroCampo(0, c);
            };
        else if (campo > 0)
            filtro = [](int c) {
                return Entrada::FiltroCampo(1, c);
            };
        QCOMPARE(Entrada::FiltrarPegado(texto, filtro, &pito), queda);
        QCOMPARE(pito, pita);
    }

    void numeroFicha_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("numero"); // 0: nothing
        QTest::newRow("42") << "42" << 42;
        QTest::newRow("0042") << "0042" << 42;
        QTest::newRow("blanks") << " 42 " << 42;
        QTest::newRow("last") << "500" << 500;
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
        QCOMPARE(n.value_or(0), numero);
    }
};

QTEST_APPLESS_MAIN(TstEntrada)
#include "tst_entrada.moc"
