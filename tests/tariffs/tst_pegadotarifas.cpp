// Text that reaches the boxes of the tariff editor and of the extras sale
// without being typed (the real X clipboard and selection, the menu) is
// taken only as typing would take it.
#include "form4.h"
#include "form6.h"
#include "portapapeles.h"
#include "puerta.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// The filtered boxes: the currency symbol, the rate page, an extra's quantity.
enum Caja { Moneda, PaginaTarifas, Cantidad };

const char* nombreCaja(int caja)
{
    static const char* const nombres[] = {"currency", "rate page", "quantity"};
    return nombres[caja];
}

// Opens the window holding `caja` through the main window and runs `accion`
// on the box; the window is closed afterwards.
bool conCaja(Form1& f, int caja, const std::function<void(const CajaPegado&)>& accion)
{
    bool abierta = false;
    QTimer::singleShot(0, &f, [&] {
        QDialog* v = caja == Cantidad ? static_cast<QDialog*>(f.ventanaExtras()) : f.editorTarifas();
        if (!v) {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
            return;
        }
        abierta = true;
        QApplication::setActiveWindow(v);
        QApplication::processEvents();
        CajaPegado c;
        if (caja == Cantidad) {
            Form4* e = f.ventanaExtras();
            e->LstArticulo->item(0)->setCheckState(Qt::Checked); // its quantity "1"
            c = {e->CboCantidad[0]->lineEdit(), e->CboCantidad[0]};
        } else if (caja == Moneda) {
            c = {f.editorTarifas()->TxtMoneda, f.editorTarifas()->TxtMoneda};
        } else {
            c = {f.editorTarifas()->TxtTarifas[0], f.editorTarifas()->TxtTarifas[0]};
        }
        accion(c);
        v->reject();
    });
    if (caja == Cantidad)
        f.MostrarForm4();
    else
        f.AbrirEditorTarifas();
    return abierta;
}

} // namespace

class TstPegadoTarifas : public QObject {
    Q_OBJECT

private slots:
    // Every filtered box, each way of pasting: what typing cannot put in a
    // box (a control character but a line end or tab where the page takes
    // them, one beyond the BMP, the five code points Windows-1252 leaves
    // undefined) never goes in, and every other character is kept or refused
    // as the box refuses it typed: a whole paste is never refused for one.
    void cadaCaja_data()
    {
        QTest::addColumn<int>("caja");
        QTest::addColumn<QString>("pegado");
        QTest::addColumn<QString>("queda"); // in the emptied box
        // What each box keeps of "A B,C" typed.
        const char* const aBC[] = {"ABC", "A B,C", ""};
        for (int caja = Moneda; caja <= Cantidad; ++caja)
            for (const auto& [nombre, texto] : kPegadosImpropios) {
                QString queda = texto == u"A B,C" ? QString::fromLatin1(aBC[caja]) : QStringLiteral("12");
                if (caja == Cantidad)
                    queda.prepend(u'1'); // after the "1" of the emptied box
                if (caja == PaginaTarifas && (texto.contains(u'\n') || texto.contains(u'\t')))
                    queda = texto; // Enter starts a line there, Tab types a tab
                QTest::addRow("%s, %s", nombreCaja(caja), nombre) << caja << texto << queda;
            }
    }
    void cadaCaja()
    {
        QFETCH(int, caja);
        QFETCH(QString, pegado);
        QFETCH(QString, queda);
        Puerta p;
        Form1& f = p.arrancarQuieta();
        f.TablaXTR = {QStringLiteral("CAFE = 5000")};
        QVERIFY(conCaja(f, caja, [&](const CajaPegado& c) { ComprobarPegado(c, pegado, queda); }));
    }

    // Ctrl+Delete in every filtered box deletes to the end of the word, as
    // the toolkit's box of its class does.
    void borrarPalabra_data()
    {
        QTest::addColumn<int>("caja");
        for (int caja = Moneda; caja <= Cantidad; ++caja)
            QTest::addRow("%s", nombreCaja(caja)) << caja;
    }
    void borrarPalabra()
    {
        QFETCH(int, caja);
        Puerta p;
        Form1& f = p.arrancarQuieta();
        f.TablaXTR = {QStringLiteral("CAFE = 5000")};
        QVERIFY(
            conCaja(f, caja, [](const CajaPegado& c) { ComprobarBorrarPalabra(c, QStringLiteral("12")); }));
    }
};

QTEST_MAIN(TstPegadoTarifas)
#include "tst_pegadotarifas.moc"
