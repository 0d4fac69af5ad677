// Text that reaches the boxes of the alert window without being typed (the
// real X clipboard and selection, the menu) is taken only as typing would
// take it.
#include "form9.h"
#include "plazo.h"
#include "portapapeles.h"
#include "puerta.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Opens the alert window and runs `accion` on its box `caja`; the window is
// closed afterwards.
bool conCaja(int caja, const std::function<void(const CajaPegado&)>& accion)
{
    Puerta p;
    Form1& f = p.arrancarQuieta();
    bool abierta = false;
    QTimer::singleShot(0, &f, [&] {
        Form9* v = f.VentanaAlerta;
        if (!v || !QTest::qWaitForWindowActive(v, Plazo::Ms()))
            return;
        abierta = true;
        accion({v->TxtCall[caja], v->TxtCall[caja]});
        v->reject();
    });
    f.MostrarForm9();
    return abierta;
}

} // namespace

class TstPegadoAlerta : public QObject {
    Q_OBJECT

private slots:
    // Each way of pasting into a box of the alert window: what typing cannot
    // put in a box (a control character, one beyond the BMP, the five code
    // points Windows-1252 leaves undefined) never goes in, and the rest of
    // the paste is kept: a whole paste is never refused for one character.
    void pegar_data()
    {
        QTest::addColumn<int>("caja");
        QTest::addColumn<QString>("pegado");
        QTest::addColumn<QString>("queda"); // in the emptied box
        for (int caja : {0, 2})
            for (const auto& [nombre, texto] : kPegadosImpropios)
                QTest::addRow("%s, %s", caja == 0 ? "subject" : "address", nombre)
                    << caja << texto << (texto == u"A B,C" ? texto : QStringLiteral("12"));
    }
    void pegar()
    {
        QFETCH(int, caja);
        QFETCH(QString, pegado);
        QFETCH(QString, queda);
        QVERIFY(conCaja(caja, [&](const CajaPegado& c) { ComprobarPegado(c, pegado, queda); }));
    }

    // Ctrl+Delete in a box of the alert window deletes to the end of the
    // word, as the toolkit's box does.
    void borrarPalabra_data()
    {
        QTest::addColumn<int>("caja");
        QTest::newRow("subject") << 0;
        QTest::newRow("address") << 2;
    }
    void borrarPalabra()
    {
        QFETCH(int, caja);
        QVERIFY(conCaja(caja, [](const CajaPegado& c) { ComprobarBorrarPalabra(c, QStringLiteral("12")); }));
    }
};

QTEST_MAIN(TstPegadoAlerta)
#include "tst_pegadoalerta.moc"
