/*
 * Tests the main window's key handling and what each key leaves behind: dialog boxes, sounds,
 * opened texts, the usage log and the category combo. Each test builds a gate with Puerta, starts
 * a Form1 either directly or through abrirVentana, and then presses keys. Some presses go through
 * Form_KeyDown with a shift-state number, and others are real key events sent to the widget that
 * has the focus. The results are read back from Puerta's recorders (dialogos, sonido,
 * textosAbiertos) and from the files under its folder.
 */
#include "almacen.h"
#include "archivoregistros.h"
#include "plazo.h"
#include "puerta.h"
#include "registroext.h"
#include "ventana.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

// Valor of the newest event of the usage log (record 2: record 1 is the day's running time).
qint64 ultimoUso(const Puerta& p)
{
    // Record 2 is read because record 1 of this log holds the day's running time, not an event.
    const auto b = ArchivoRegistros::leer(p.en("Recursos/Quiveral.FDR"), RegistroEXT::kLongitud, 2);
    // A missing or short log gives -1, which no stored usage code equals.
    if (!b)
        return -1;
    const auto r = RegistroEXT::decodificar(*b);
    return r ? r->Valor : -1;
}

// Token `ficha` typed and opened for a new entry.
void prepararEntrada(Form1& f, const QString& ficha)
{
    // The focus goes to the first field before typing, so the token and the Return both reach that
    // field.
    f.TxtCampo[0]->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), ficha);
    pulsar(Qt::Key_Return);
}

} // namespace

class TstTeclas : public QObject {
    Q_OBJECT

private slots:
    void ctrlTSinArchivoDeTarifas()
    {
        Puerta p;
        Form1& f = p.crear();
        QVERIFY(f.Form_Load());
        QVERIFY(QFile::remove(p.en("Recursos/Quiveral.RJE")));
        // The start-up's own boxes are cleared here, so the count below covers only what Ctrl+T
        // shows.
        p.dialogos.cajas.clear();
        p.dialogos.inesperadas = 0;

        p.dialogos.responder({Respuesta::Aceptar});
        f.Form_KeyDown('T', 2);
        QCOMPARE(p.dialogos.cajas.size(), 1);
        QCOMPARE(p.dialogos.cajas[0].titulo, QStringLiteral("Quiveral - Imposible Abrir Archivo"));
        // The log stores gate * 100 + code in ten-thousandths: gate 1 and code 10 give 110, so the
        // stored value is 1,100,000.
        QCOMPARE(ultimoUso(p), qint64(110) * 10000); // gate 01, code 10
        // Ctrl+T with another modifier is not this key.
        f.Form_KeyDown('T', 6);
        QCOMPARE(p.dialogos.cajas.size(), 1);
    }

    void ctrlTBloqueadaSeRegistraYSeNiega()
    {
        Puerta p;
        Form1& f = p.crear();
        QVERIFY(f.Form_Load());
        f.Contraseña = ClaveAdministrador::crear(QStringLiteral("12345"), 1000);
        // Only the first position of the mask is set, and the test expects Ctrl+T to be denied.
        f.MascaraBloqueo = QStringLiteral("100000000000000000");
        f.CopiarContraseña(true);
        p.dialogos.cajas.clear();
        p.dialogos.inesperadas = 0;

        p.dialogos.responder({Respuesta::Aceptar});
        f.Form_KeyDown('T', 2);
        QCOMPARE(p.dialogos.cajas.size(), 1);
        QCOMPARE(p.dialogos.cajas[0].titulo, QStringLiteral("Quiveral - Acceso Denegado"));
        // The denial is still logged, with the same code as an allowed Ctrl+T.
        QCOMPARE(ultimoUso(p), qint64(110) * 10000);
    }

    // One press runs the key table once, whichever widget has the focus,
    // even when that widget passes the key on to its parents.
    void unaPulsacionUnaVez_data()
    {
        QTest::addColumn<int>("foco"); // 3: TxtCampo(3); -1: CboTarifa(1)
        QTest::newRow("desde un campo de datos") << 3;
        QTest::newRow("desde la categoría") << -1;
    }
    void unaPulsacionUnaVez()
    {
        QFETCH(int, foco);
        Puerta p;
        Form1& f = abrirVentana(p);
        prepararEntrada(f, QStringLiteral("42"));
        QVERIFY(!f.PctBoton[5]->isHidden());
        // With -1 the focus goes to the category combo instead of a field, so one test covers both
        // focus paths.
        QWidget* w = foco >= 0 ? static_cast<QWidget*>(f.TxtCampo[foco]) : f.CboTarifa[1];
        w->setFocus();
        QCOMPARE(QApplication::focusWidget(), w);
        // The stored records are taken before the key, so the check can show that answering No
        // writes nothing.
        const QByteArray antes = LeerArchivo(Almacen::En(p.en("Multimedia"), Almacen::ACT));

        p.dialogos.responder({Respuesta::No});
        pulsar(Qt::Key_Insert);
        QCOMPARE(p.dialogos.cajas.size(), 1);
        QCOMPARE(p.dialogos.cajas[0].texto, QStringLiteral("¿Desea realmente guardar la ficha actual?"));
        QCOMPARE(p.dialogos.inesperadas, 0);
        // Answering No must leave the stored file byte for byte as it was.
        QCOMPARE(LeerArchivo(Almacen::En(p.en("Multimedia"), Almacen::ACT)), antes);
        QVERIFY(!f.PctBoton[5]->isHidden());

        // Auto-repeat: each repeated press once more, and only once.
        p.dialogos.responder({Respuesta::No});
        // A bare press and release is sent without keyClick's extra handling, and it must again
        // show exactly one more box.
        QTest::sendKeyEvent(QTest::Press, QApplication::focusWidget(), Qt::Key_Insert, QString(),
                            Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, QApplication::focusWidget(), Qt::Key_Insert, QString(),
                            Qt::NoModifier);
        QCOMPARE(p.dialogos.cajas.size(), 2);
        QCOMPARE(p.dialogos.inesperadas, 0);
        QCOMPARE(LeerArchivo(Almacen::En(p.en("Multimedia"), Almacen::ACT)), antes);
    }

    void escEnLaCategoriaUnSonido()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        f.CboTarifa[1]->setFocus();
        QCOMPARE(QApplication::focusWidget(), f.CboTarifa[1]);
        pulsar(Qt::Key_Escape);
        // Comparing against a one-item list shows the sound played exactly once.
        QCOMPARE(p.sonido.sonidos, QStringList{p.en("Sonidos/Quiveral-5.wav")});
    }

    void f10EnUnClienteUnaVentana()
    {
        Puerta p;
        QDir().mkpath(p.en("Objetos"));
        // A server path that does not exist makes the window start as a client, as the next check
        // confirms.
        QVERIFY(EscribirArchivo(p.en("Objetos/Servidor.INI"), "/no/existe\r\n"));
        Form1& f = abrirVentana(p);
        QVERIFY(f.EsCliente);
        f.CboTarifa[1]->setFocus();
        pulsar(Qt::Key_F10);
        QCOMPARE(p.textosAbiertos.size(), 1);
        f.TxtCampo[0]->setFocus();
        pulsar(Qt::Key_F10);
        // Each F10 press opens exactly one text, whether the focus is in the combo or in a field.
        QCOMPARE(p.textosAbiertos.size(), 2);
    }

    // Keys typed in another window over the main one are that window's.
    void teclasDeOtraVentana()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        QDialog caja(&f);
        auto* texto = new QLineEdit(&caja);
        caja.setModal(true);
        caja.show();
        QApplication::setActiveWindow(&caja);
        texto->setFocus();
        QCOMPARE(QApplication::focusWidget(), texto);
        pulsar(Qt::Key_F8);
        pulsar(Qt::Key_F9);
        QVERIFY(p.sonido.sonidos.isEmpty());
        // A modal child dialog holds the focus, so F8 and F9 must neither play a sound nor fill
        // the menu list.
        QVERIFY(f.MenuForm5.LstMenu.isEmpty());
    }

    // Keys typed into a field reach the window's key table first.
    void teclasDesdeUnCampo()
    {
        Puerta p;
        Form1& f = p.crear();
        QVERIFY(f.Form_Load());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f, Plazo::Ms()));
        f.TxtCampo[0]->setFocus();
        QTest::keyClick(f.TxtCampo[0], Qt::Key_3, Qt::ControlModifier);
        // Ctrl+3 selects index 2, the third category, even though the field has the focus.
        QCOMPARE(f.CboTarifa[1]->currentIndex(), 2);
        QTest::keyClick(f.TxtCampo[0], Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.CboTarifa[1]->currentIndex(), 2); // Ctrl+Shift+1 is no category key
        // The field stays empty, so the handled keys never reach the field as text.
        QVERIFY(f.TxtCampo[0]->text().isEmpty());
    }
};

QTEST_MAIN(TstTeclas)
#include "tst_teclas.moc"
