// The ticket- and invoice-format windows on the real main window, the
// ticket of an entry and the invoice of an exit on the recording printer.
#include "almacen.h"
#include "archivos.h"
#include "cerrojo.h"
#include "cerrojoajeno.h"
#include "cp1252.h"
#include "factura.h"
#include "form3.h"
#include "form8.h"
#include "formatos.h"
#include "formatos_prueba.h"
#include "textos.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <functional>

// Registering the fault kind as a metatype lets guardarFallido use it as a QTest data column.
Q_DECLARE_METATYPE(Archivos::Falla::Tipo)

namespace {

// An escape character ends a stored prefix. Stored as "FAC" plus this character, the prefix shows
// as "FAC" in the window's prefix box (see formatoGuardadoSeMuestra).
const QString kEsc = QString(QChar(27));

QString bytesATexto(const QByteArray& b)
{
    // Latin-1 maps each byte to one character, so the log can be searched as text. This serves
    // because every text searched for here is plain ASCII.
    return QString::fromLatin1(b);
}

// An invoice format (prefix "FAC", last number 7) with the two rates stored
// in its file, loaded by the window.
bool guardarTasas(Garita& p, Form1& f, float impuesto, float extras)
{
    RegistroFTA r;
    r.Impresora = QStringLiteral("Oficina");
    r.Prefijo = QStringLiteral("FAC") + kEsc;
    r.Numero = 7;
    r.Impuesto = impuesto;
    r.ImpExtras = extras;
    // If the file cannot be written, the window's record is left unloaded and the caller's QVERIFY
    // fails.
    if (!FormatosImpresion::GuardarFTA(p.fta(), r))
        return false;
    // The window takes its rates from Form1's memory record, so the file just written is loaded
    // back into it.
    f.CargarArchivoFTA();
    return true;
}

} // namespace

class TstForm1Impresion : public QObject {
    Q_OBJECT

private slots:
    // No format files: the current printer, "10,5", the default texts.
    void ventanasSinArchivos()
    {
        Garita p;
        Form1& f = p.abrir();
        // conForm3 returns true only when the ticket-format window really opened and the checks
        // inside ran.
        QVERIFY(p.conForm3([&](Form3& v) {
            QCOMPARE(v.CboImpresora->currentText(), QStringLiteral("Oficina"));
            QCOMPARE(v.CboImpresora->count(), 2);
            QCOMPARE(v.CboImpresora->itemText(1), QStringLiteral("Termica_58mm"));
            // The default size 10.5 is shown with the comma of the Colombian locale that abrir
            // set.
            QCOMPARE(v.CboDimFuente->currentText(), QStringLiteral("10,5"));
            QCOMPARE(v.CboDimFuente->count(), 10);
            QCOMPARE(v.Texto(0), QStringLiteral("        Q u i v e r a l\r\n      B I E N V E N I D O\r\n"));
            QCOMPARE(v.Texto(2), QStringLiteral("\r\n     CONSERVE ESTE TIQUETE\r\n"));
            QVERIFY(v.Texto(1).startsWith(
                QStringLiteral("  No.FICHA  nnnn\r\nHORA/FECHA  hh:mm  (dd/mm/aaaa)\r\n")));
            QVERIFY(v.Texto(1).contains(QStringLiteral("PLACA/DOC : XXXXXXXXXX\r\n   NOMBRE : XXXXXXXXXX")));
            QVERIFY(v.Texto(1).endsWith(QStringLiteral("OBSERVACI : XXXXXXXXXX\r\nCATEGORIA : XXXXXXXXXX")));
            QVERIFY(!v.ChkFoto->isChecked());
        }));
        QVERIFY(p.conForm8([&](Form8& v) {
            QCOMPARE(v.CboImpresora->currentText(), QStringLiteral("Oficina"));
            QCOMPARE(v.CboDimFuente->currentText(), QStringLiteral("10,5"));
            QCOMPARE(v.TxtPrefijo->text(), QStringLiteral("No.FACTURA"));
            QCOMPARE(v.TxtNumEtiqueta->text(), QStringLiteral("1"));
            QCOMPARE(v.TxtImpuesto[0]->text(), QStringLiteral("0,00"));
            QCOMPARE(v.TxtImpuesto[1]->text(), QStringLiteral("0,00"));
            QCOMPARE(v.Texto(0),
                     QStringLiteral("        Q u i v e r a l\r\n    EXIJA SIEMPRE SU FACTURA\r\n"));
            QVERIFY(v.Texto(1).endsWith(
                QStringLiteral("  *PUNTOS : XXXXXXXXXX\r\n\r\n   IMPUESTO     %\r\n IMP.EXTRAS     %")));
        }));
        // Opening both windows and leaving them with Escape writes neither format file and leaves
        // both print flags off.
        QVERIFY(!QFile::exists(p.tqe()));
        QVERIFY(!QFile::exists(p.fta()));
        QCOMPARE(f.EstadoBoton[10], 0);
        QCOMPARE(f.EstadoBoton[14], 0);
    }

    // The key filter of the size box and of the two rate boxes: Backspace
    // passes; a digit or a decimal mark only while the text, once the key has
    // replaced the selection, stays within the limit (2, or 4 once a mark is
    // typed); a second mark is a character like any other. "\b" is Backspace.
    void teclasDecimales_data()
    {
        QTest::addColumn<int>("caja"); // -1: size box of Form3; 0, 1: rate box of Form8
        QTest::addColumn<QString>("inicial");
        QTest::addColumn<int>("desde"); // the selection; -1: none, the caret at the end
        QTest::addColumn<int>("largo");
        QTest::addColumn<QString>("teclas");
        QTest::addColumn<QString>("resultado");
        QTest::addColumn<int>("pitidos");
        // Each row runs against all three boxes, giving 39 rows. A worked row is "a second mark":
        // the keys "1,2.5" give "1,", then "1,2". The "." is not taken as a mark, so "1,2."
        // reaches the length of 4, and the "5" is refused without a beep. Another worked row is
        // "part selected": "10" is selected in "10,5", and "8" replaces it, giving "8,5".
        const struct {
            const char* nombre;
            const char* inicial;
            int desde, largo;
            const char* teclas;
            const char* resultado;
            int pitidos;
        } filas[] = {
            {"10,5 typed", "", -1, 0, "10,5", "10,5", 0},
            {"a third digit", "", -1, 0, "101", "10", 0},
            {"a mark after 10", "", -1, 0, "10.", "10.", 0},
            {"a letter", "", -1, 0, "1a", "1", 1},
            {"a full box", "10,5", -1, 0, "7", "10,5", 0},
            {"all selected, typed over", "10,5", 0, 4, "7", "7", 0},
            {"all selected, 12,5 typed", "10,5", 0, 4, "12,5", "12,5", 0},
            {"part selected", "10,5", 0, 2, "8", "8,5", 0},
            {"the last digit selected", "10,5", 3, 1, "7", "10,7", 0},
            {"Backspace over all", "10,5", 0, 4, "\b12,5", "12,5", 0},
            {"Backspace in a full box", "10,5", -1, 0, "\b7", "10,7", 0},
            {"a second mark", "", -1, 0, "1,2.5", "1,2.", 0},
            {"a second mark over the selection", "12,5", 3, 1, ",", "12,,", 0},
        };
        // The row name joins the box (size, IMPUESTO or IMP.EXTRAS) with the case, as in "size, a
        // letter".
        for (int caja : {-1, 0, 1})
            for (const auto& f : filas)
                QTest::addRow("%s, %s",
                              caja < 0    ? "size"
                              : caja == 0 ? "IMPUESTO"
                                          : "IMP.EXTRAS",
                              f.nombre)
                    << caja << QString::fromLatin1(f.inicial) << f.desde << f.largo
                    << QString::fromLatin1(f.teclas) << QString::fromLatin1(f.resultado) << f.pitidos;
    }
    void teclasDecimales()
    {
        QFETCH(int, caja);
        QFETCH(QString, inicial);
        QFETCH(int, desde);
        QFETCH(int, largo);
        QFETCH(QString, teclas);
        QFETCH(QString, resultado);
        QFETCH(int, pitidos);
        Garita p;
        p.abrir();
        const auto teclearEn = [&](QLineEdit* e) {
            // The text is set before the box is focused, and events are processed afterwards. Any
            // selection the box makes on entry has then already happened when the test sets its
            // own selection or caret.
            e->setText(inicial);
            enfocar(e);
            QApplication::processEvents();
            if (desde >= 0)
                e->setSelection(desde, largo);
            else
                e->end(false);
            // Keys go to whatever widget holds the focus, as a real keyboard's keys would, rather
            // than straight to e.
            for (QChar c : teclas) {
                if (c == u'\b')
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
                else
                    QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            }
            // The box's text after all keys is compared with the row's expected text.
            QCOMPARE(e->text(), resultado);
        };
        // A negative caja selects the ticket window's size box; 0 or 1 selects that rate box of
        // the invoice window.
        QVERIFY(caja < 0 ? p.conForm3([&](Form3& v) { teclearEn(v.CboDimFuente->lineEdit()); })
                         : p.conForm8([&](Form8& v) { teclearEn(v.TxtImpuesto[caja]); }));
        // pitidos counts the gate's beeps. The rows show that a refused letter beeps, but a digit
        // refused for length ("a third digit", "a full box") does not.
        QCOMPARE(p.pitidos, pitidos);
    }

    // Deleting the decimal mark leaves "105", which is what is saved.
    void tamanoSinMarca()
    {
        Garita p;
        Form1& f = p.abrir();
        QVERIFY(p.conForm3([&](Form3& v) {
            enfocar(v.CboDimFuente);
            // End and then Left put the caret just after the comma of "10,5". Backspace then
            // deletes the comma, leaving "105".
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
            QCOMPARE(v.CboDimFuente->currentText(), QStringLiteral("105"));
            // "105" already has three digits and no mark, which is past the limit of 2, so the
            // typed "1" is refused and the text stays the same.
            QTest::keyClick(QApplication::focusWidget(), '1');
            QCOMPARE(v.CboDimFuente->currentText(), QStringLiteral("105"));
            QTest::mouseClick(v.PctBoton, Qt::LeftButton);
        }));
        // The size 105 is kept as typed. The window does not bring it down to a usual font size.
        QCOMPARE(f.FormatoTQE.DimFuente, 105.0f);
        // The saved record is also compared byte for byte at the four-byte field at offset 100,
        // not only through memory.
        QCOMPARE(LeerArchivo(p.tqe()).mid(100, 4), QByteArray("\x00\x00\xD2\x42", 4));
    }

    // A rate outside 0 to 99.99 is never saved: one left in the file by an
    // earlier paste, saved unchanged, and three digits left when the mark of
    // "99,9" is deleted, are both saved as no tax.
    void tasaFueraDeRango()
    {
        Garita p;
        Form1& f = p.abrir();
        // 123456789 is put in the IMPUESTO field of the file, as an earlier paste could have left
        // it. IMP.EXTRAS starts at 16.5.
        QVERIFY(guardarTasas(p, f, 123456789.0f, 16.5f));
        QVERIFY(p.conForm8([&](Form8& v) {
            QLineEdit* extras = v.TxtImpuesto[1];
            enfocar(extras);
            extras->selectAll();
            // "99,9" is typed over the selected "16,50". Left and Backspace then delete the comma,
            // leaving "999". Backspace always passes, so the length limit cannot stop it.
            teclear(QApplication::focusWidget(), QStringLiteral("99,9"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
            QCOMPARE(extras->text(), QStringLiteral("999"));
            QTest::mouseClick(v.PctBoton, Qt::LeftButton);
        }));
        // Both out-of-range rates, the untouched one from the file and the typed 999, are saved as
        // 0.
        QCOMPARE(f.FormatoFTA.Impuesto, 0.0f);
        QCOMPARE(f.FormatoFTA.ImpExtras, 0.0f);
        // The last invoice number goes through the save unchanged.
        QCOMPARE(f.FormatoFTA.Numero, 7);
    }

    // A rate outside 0 to 99.99 in the file (150 or -5, which the window
    // cannot store) is no tax wherever it is used: the invoice of an exit and
    // of a sale of extras, printed and logged, and the format window, which
    // shows 0.
    void tasaAlmacenadaFueraDeRango_data()
    {
        QTest::addColumn<float>("impuesto");
        QTest::addColumn<float>("extras");
        // Each row puts one rate above 99.99 and the other below 0, swapped in the second row, so
        // both bounds are checked in both fields.
        QTest::newRow("IMPUESTO 150, IMP.EXTRAS -5") << 150.0f << -5.0f;
        QTest::newRow("IMPUESTO -5, IMP.EXTRAS 150") << -5.0f << 150.0f;
    }
    void tasaAlmacenadaFueraDeRango()
    {
        QFETCH(float, impuesto);
        QFETCH(float, extras);
        Garita p;
        Form1& f = p.abrir();
        QVERIFY(guardarTasas(p, f, impuesto, extras));
        // Invoice printing is turned on directly, as a saved format would turn it on.
        f.EstadoBoton[14] = 1;

        // Token 12 in, and out two hours later with its invoice.
        teclear(f.TxtCampo[0], QStringLiteral("12"));
        QTest::keyClick(f.TxtCampo[0], Qt::Key_Return);
        teclear(f.TxtCampo[1], QStringLiteral("abc123"));
        QTest::keyClick(f.TxtCampo[1], Qt::Key_Return);
        f.CboTarifa[1]->setCurrentIndex(f.CboTarifa[1]->findText(QStringLiteral("AUTOMOVIL")));
        // One Sí is queued for the single box the entry asks.
        p.dialogos.responder({Respuesta::Si});
        QTest::keyClick(f.CboTarifa[1], Qt::Key_Insert);
        // The gate's clock moves two hours ahead, so that the exit has a charge to invoice.
        p.reloj.avanzar(2 * 3600);
        teclear(f.TxtCampo[0], QStringLiteral("12"));
        QTest::keyClick(f.TxtCampo[0], Qt::Key_Return);
        QVERIFY(f.ChkFactura->isChecked());
        p.dialogos.responder({Respuesta::Si});
        // Delete on the focused control records the exit, and its invoice is the first document
        // printed.
        QTest::keyClick(f.focusWidget(), Qt::Key_Delete);
        f.ImprimirFacturaExtras({1000000, QStringLiteral("GASEOSA           1      100.00")});

        QCOMPARE(p.dialogos.inesperadas, 0);
        // Two documents are expected: the exit's invoice and the sale's. Neither has an IMPUESTO
        // line. The log holds two totals and no tax line, and the window then shows 0,00 for both
        // rates.
        QCOMPARE(p.impresora.documentos.size(), 2);
        for (const auto& d : p.impresora.documentos) {
            QVERIFY2(d.lineas.filter(QStringLiteral("TOTAL $")).size() == 1, qPrintable(d.lineas.join(u'|')));
            QVERIFY2(d.lineas.filter(QStringLiteral("IMPUESTO")).isEmpty(), qPrintable(d.lineas.join(u'|')));
        }
        const QByteArray log = LeerArchivo(p.hfc());
        QCOMPARE(log.count("TOTAL $"), 2);
        QVERIFY(!log.contains("IMPUESTO"));
        QVERIFY(p.conForm8([&](Form8& v) {
            QCOMPARE(v.TxtImpuesto[0]->text(), QStringLiteral("0,00"));
            QCOMPARE(v.TxtImpuesto[1]->text(), QStringLiteral("0,00"));
        }));
    }

    // Stored values shown, kept and saved again.
    void formatoGuardadoSeMuestra()
    {
        Garita p;
        Form1& f = p.abrir();
        RegistroFTA r;
        r.Impresora = QStringLiteral("Termica_58mm");
        r.DimFuente = 8.5f;
        r.Encabezado = QStringLiteral("CABEZA");
        r.Prefijo = QStringLiteral("FAC") + kEsc;
        r.Numero = 41;
        r.Impuesto = 19;
        r.ImpExtras = 16.5f;
        // Copia is stored as -1, and the window shows that value with its copy switch checked.
        r.Copia = -1;
        r.Pie = QStringLiteral("PIE");
        QVERIFY(FormatosImpresion::GuardarFTA(p.fta(), r));
        f.CargarArchivoFTA();
        // The file's bytes are kept before the window opens, to prove that saving unchanged values
        // rewrites the same bytes.
        const QByteArray antes = LeerArchivo(p.fta());
        QVERIFY(p.conForm8([&](Form8& v) {
            QCOMPARE(v.CboImpresora->currentText(), QStringLiteral("Termica_58mm"));
            QCOMPARE(v.CboDimFuente->currentText(), QStringLiteral("8,5"));
            QCOMPARE(v.TxtPrefijo->text(), QStringLiteral("FAC"));
            QCOMPARE(v.TxtNumEtiqueta->text(), QStringLiteral("41"));
            QCOMPARE(v.TxtImpuesto[0]->text(), QStringLiteral("19,00"));
            QCOMPARE(v.TxtImpuesto[1]->text(), QStringLiteral("16,50"));
            QVERIFY(v.ChkCopia->isChecked());
            QVERIFY(!v.ChkPuntos->isChecked());
            QCOMPARE(v.Texto(0), QStringLiteral("CABEZA"));
            // Entering a rate box selects the whole rate.
            enfocar(v.TxtImpuesto[0]);
            QApplication::processEvents();
            QCOMPARE(v.TxtImpuesto[0]->selectedText(), QStringLiteral("19,00"));
            QTest::mouseClick(v.PctBoton, Qt::LeftButton);
        }));
        // Saving unchanged values rewrites the file byte for byte, turns invoice printing on and
        // plays the invoice-format sound once.
        QCOMPARE(LeerArchivo(p.fta()), antes);
        QCOMPARE(f.EstadoBoton[14], 1);
        QCOMPARE(p.sonido.sonidos, QStringList{p.en(QStringLiteral("ELMiR/ELMiR-4.wav"))});
    }

    // A rate box showing a stored 10.5 is entered with a click: the whole
    // rate is selected, and "12,5" typed over it is the rate saved and the
    // one the next invoice prints, with the regional decimal mark.
    void tasaTecleadaSobreLaSeleccion_data()
    {
        QTest::addColumn<QLocale>("regional");
        QTest::addColumn<int>("caja");
        // The rows cover a comma locale and the C locale, each with both rate boxes.
        for (const QLocale& regional : {QLocale(QLocale::Spanish, QLocale::Spain), QLocale::c()})
            for (int caja : {0, 1})
                QTest::addRow("%s, %s", qPrintable(regional.name()), caja == 0 ? "IMPUESTO" : "IMP.EXTRAS")
                    << regional << caja;
    }
    void tasaTecleadaSobreLaSeleccion()
    {
        QFETCH(QLocale, regional);
        QFETCH(int, caja);
        Garita p;
        Form1& f = p.abrir();
        // The locale is set after abrir, so the window shows "10,50" or "10.50" when it opens, and
        // the printout uses that same mark.
        QLocale::setDefault(regional);
        const QString m = regional.decimalPoint();
        RegistroFTA r;
        r.Impresora = QStringLiteral("Oficina");
        r.Prefijo = QStringLiteral("FAC") + kEsc;
        r.Numero = 7;
        r.Impuesto = 10.5f;
        r.ImpExtras = 10.5f;
        QVERIFY(FormatosImpresion::GuardarFTA(p.fta(), r));
        f.CargarArchivoFTA();
        QVERIFY(p.conForm8([&](Form8& v) {
            QLineEdit* t = v.TxtImpuesto[caja];
            QCOMPARE(t->text(), "10" + m + "50");
            // The click goes to the box's centre. It is first checked that this point belongs to
            // the box and not to a control over it, so the click is one a user could make.
            const QPoint punto = t->mapTo(&v, t->rect().center());
            QCOMPARE(v.childAt(punto), t);
            QTest::mouseClick(t, Qt::LeftButton, {}, t->mapFrom(&v, punto));
            QApplication::processEvents();
            QCOMPARE(QApplication::focusWidget(), t);
            // Entering with a click selects the whole rate, so the typed text replaces it.
            QCOMPARE(t->selectedText(), "10" + m + "50");
            teclear(QApplication::focusWidget(), QStringLiteral("12,5"));
            // "12,5" is typed with a comma even under the C locale, and it is still saved as 12.5,
            // so the save reads a comma in either locale.
            QCOMPARE(t->text(), QStringLiteral("12,5"));
            QTest::mouseClick(v.PctBoton, Qt::LeftButton);
        }));
        QCOMPARE(p.pitidos, 0);
        const auto fta = FormatosImpresion::CargarFTA(p.fta());
        QVERIFY(fta);
        QCOMPARE(caja == 0 ? fta->Impuesto : fta->ImpExtras, 12.5f);
        QCOMPARE(caja == 0 ? fta->ImpExtras : fta->Impuesto, 10.5f);
        // Each box drives its own invoice. The IMPUESTO rate is passed to the exit invoice from
        // the memory record, and the IMP.EXTRAS rate is used by the sale of extras.
        if (caja == 0)
            f.ImprimirFactura(Importe::DesdeEntero(100), QStringLiteral("X"), f.FormatoFTA.Impuesto);
        else
            f.ImprimirFacturaExtras({1000000, QStringLiteral("GASEOSA           1      100.00")});
        QCOMPARE(p.impresora.documentos.size(), 1);
        const QStringList texto = p.impresora.documentos[0].texto();
        QCOMPARE(texto.filter(QStringLiteral(" IMPUESTO ")).size(), 1);
        // The rate line ends in "(12,50%)" or "(12.50%)": two decimals, with the current locale's
        // mark.
        QVERIFY2(texto.filter(QStringLiteral(" IMPUESTO ")).constFirst().endsWith("(12" + m + "50%)"),
                 qPrintable(texto.join(u'|')));
    }

    // The size box entered with Tab has all its text selected; "12,5" typed
    // over it is the size saved and the size the next ticket or invoice is
    // printed in.
    void tamanoTecleadoSobreLaSeleccion_data()
    {
        QTest::addColumn<QLocale>("regional");
        QTest::addColumn<bool>("factura");
        for (const QLocale& regional : {QLocale(QLocale::Spanish, QLocale::Spain), QLocale::c()})
            for (bool factura : {false, true})
                QTest::addRow("%s, %s", qPrintable(regional.name()), factura ? "Form8" : "Form3")
                    << regional << factura;
    }
    void tamanoTecleadoSobreLaSeleccion()
    {
        QFETCH(QLocale, regional);
        QFETCH(bool, factura);
        Garita p;
        Form1& f = p.abrir();
        QLocale::setDefault(regional);
        const auto accion = [&](VentanaFormato& v) {
            // Tab from the printer box lands on the size box, which selects all of "10,5" or
            // "10.5", so "12,5" replaces it.
            enfocar(v.CboImpresora);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), v.CboDimFuente);
            QCOMPARE(v.CboDimFuente->lineEdit()->selectedText(), "10" + regional.decimalPoint() + "5");
            teclear(QApplication::focusWidget(), QStringLiteral("12,5"));
            QCOMPARE(v.CboDimFuente->currentText(), QStringLiteral("12,5"));
            QTest::mouseClick(v.PctBoton, Qt::LeftButton);
        };
        QVERIFY(factura ? p.conForm8([&](Form8& v) { accion(v); })
                        : p.conForm3([&](Form3& v) { accion(v); }));
        QCOMPARE(p.pitidos, 0);
        if (factura) {
            const auto fta = FormatosImpresion::CargarFTA(p.fta());
            QVERIFY(fta);
            QCOMPARE(fta->DimFuente, 12.5f);
            // A zero rate is passed, since only the size of the printed invoice is checked.
            f.ImprimirFactura(Importe::DesdeEntero(100), QStringLiteral("X"), 0);
        } else {
            const auto tqe = FormatosImpresion::CargarTQE(p.tqe());
            QVERIFY(tqe);
            QCOMPARE(tqe->DimFuente, 12.5f);
            // The token number is set directly in the first field, and the ticket is printed for
            // it.
            f.TxtCampo[0]->setText(QStringLiteral("7"));
            f.ImprimirTiquete();
        }
        QCOMPARE(p.impresora.documentos.size(), 1);
        // dim is the font size the recording printer was started with, so the saved 12.5 is the
        // size in use.
        QCOMPARE(p.impresora.documentos[0].dim, 12.5f);
    }

    // Nothing on either window covers another box or the text of a preview
    // line, at the window's own size: the two rate boxes showing "10,50"
    // and "2,50" in the gaps of their lines, the prefix and number boxes on
    // the free first line, the " Imprimir " boxes past their lines' text,
    // every line in sight. Read from the widgets and the preview's layout.
    void cajasSinSolaparse_data()
    {
        QTest::addColumn<bool>("factura");
        QTest::newRow("Form3") << false;
        QTest::newRow("Form8") << true;
    }
    void cajasSinSolaparse()
    {
        QFETCH(bool, factura);
        Garita p;
        Form1& f = p.abrir();
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        RegistroFTA r;
        r.Impresora = QStringLiteral("Oficina");
        // Rates of 10,50 and 2,50 are stored so the rate boxes have text that must fit unclipped.
        r.Impuesto = 10.5f;
        r.ImpExtras = 2.5f;
        QVERIFY(FormatosImpresion::GuardarFTA(p.fta(), r));
        f.CargarArchivoFTA();
        const auto comprobar = [](VentanaFormato& v) {
            QVERIFY(v.isVisible());
            // Minimum and maximum size equal the current size, so the window cannot be resized and
            // the layout checked is the only one.
            QCOMPARE(v.size(), v.maximumSize());
            QCOMPARE(v.size(), v.minimumSize());
            // Maps a rectangle from w's coordinates to the window's, so controls with different
            // parents can be compared.
            const auto enVentana = [&](QWidget* w, const QRect& r) {
                return QRect(w->mapTo(&v, r.topLeft()), r.size());
            };
            QPlainTextEdit* vista = v.TxtEtiqueta[1];
            QWidget* hoja = vista->viewport();
            // The viewport is the visible paper, and any word outside it is out of sight.
            const QRect papel = enVentana(hoja, hoja->rect());
            // The preview's text: each run of characters other than blanks.
            QList<QPair<QString, QRect>> textos;
            static const QRegularExpression palabra(QStringLiteral("[^ ]+"));
            for (QTextBlock b = vista->document()->begin(); b.isValid(); b = b.next())
                for (auto it = palabra.globalMatch(b.text()); it.hasNext();) {
                    const QRegularExpressionMatch m = it.next();
                    QTextCursor c(b);
                    c.setPosition(b.position() + int(m.capturedStart()));
                    const QRect desde = vista->cursorRect(c);
                    c.setPosition(b.position() + int(m.capturedEnd()));
                    const QRect hasta = vista->cursorRect(c);
                    textos.append(
                        {QStringLiteral("line %1 \"%2\"").arg(b.blockNumber()).arg(m.captured()),
                         enVentana(hoja, QRect(desde.topLeft(), QPoint(hasta.left() - 1, hasta.bottom())))});
                }
            // More than 15 words are required, so that an empty or unloaded preview cannot pass
            // the checks without anything to check.
            QVERIFY(textos.size() > 15);
            QStringList fallas;
            for (const auto& [nombre, r] : std::as_const(textos))
                if (!papel.contains(r))
                    fallas << nombre + QStringLiteral(" out of sight");
            // The boxes: every control shown on the window or in one of its frames.
            QList<QWidget*> cajas;
            // Only shown controls count, those placed directly on the window or inside a group
            // box. The background label and the preview itself are left out.
            for (QWidget* w : v.findChildren<QWidget*>())
                if (w->isVisible() && w != v.LblFondo && w != vista &&
                    (w->parentWidget() == &v || qobject_cast<QGroupBox*>(w->parentWidget())))
                    cajas << w;
            QVERIFY(cajas.size() >= 12);
            const auto nombre = [](QWidget* w) {
                return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                 : w->objectName();
            };
            for (QWidget* a : std::as_const(cajas)) {
                const QRect ra = enVentana(a, a->rect());
                // A control that sits over the preview must lie wholly inside its visible paper.
                if (ra.intersects(enVentana(vista, vista->rect())) && !papel.contains(ra))
                    fallas << nombre(a) + QStringLiteral(" off the paper");
                for (const auto& [linea, r] : std::as_const(textos))
                    if (ra.intersects(r))
                        fallas << nombre(a) + QStringLiteral(" hides ") + linea;
                // A parent and its child overlap by nature, so such pairs are skipped. Two
                // overlapping siblings are reported once from each side.
                for (QWidget* b : std::as_const(cajas))
                    if (b != a && !a->isAncestorOf(b) && !b->isAncestorOf(a) &&
                        ra.intersects(enVentana(b, b->rect())))
                        fallas << nombre(a) + QStringLiteral(" overlaps ") + nombre(b);
                // A text box shows its own text whole.
                if (auto* e = qobject_cast<QLineEdit*>(a)) {
                    const QFontMetrics fm(e->font());
                    // A line edit must be as tall as a line of its font and as wide as its whole
                    // text, so "10,50" and "2,50" show whole.
                    if (fm.height() > e->height() || fm.horizontalAdvance(e->text()) > e->width())
                        fallas << nombre(a) + QStringLiteral(" cuts \"%1\"").arg(e->text());
                }
            }
            // All faults are gathered before the test fails, so one run lists every collision.
            QVERIFY2(fallas.isEmpty(), qPrintable(fallas.join(QStringLiteral("; "))));
        };
        QVERIFY(factura ? p.conForm8([&](Form8& v) {
            QCOMPARE(v.TxtImpuesto[0]->text(), QStringLiteral("10,50"));
            QCOMPARE(v.TxtImpuesto[1]->text(), QStringLiteral("2,50"));
            comprobar(v);
        })
                        : p.conForm3([&](Form3& v) { comprobar(v); }));
    }

    // Esc after editing: the files and the flags as they were.
    void escapeDescarta()
    {
        Garita p;
        Form1& f = p.abrir();
        // Each window is saved once first, so the later Escapes are compared with files and flags
        // that exist.
        QVERIFY(p.conForm3([&](Form3& v) { QTest::mouseClick(v.PctBoton, Qt::LeftButton); }));
        QVERIFY(p.conForm8([&](Form8& v) { QTest::mouseClick(v.PctBoton, Qt::LeftButton); }));
        const QByteArray tqe = LeerArchivo(p.tqe());
        const QByteArray fta = LeerArchivo(p.fta());
        // Etiquetas holds the fields' print switches, and Escape must leave the record equal to
        // this copy.
        const RegistroLBL flags = f.Etiquetas;
        QVERIFY(p.conForm3([&](Form3& v) {
            v.ChkEtiqueta[3]->setChecked(true);
            v.ChkFoto->setChecked(true);
            enfocar(v.TxtEtiqueta[0]);
            teclear(QApplication::focusWidget(), QStringLiteral("XYZ"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            // Escape here closes the window from inside the action, so conVentana sends no second
            // Escape.
            QVERIFY(!v.isVisible());
        }));
        QVERIFY(p.conForm8([&](Form8& v) {
            v.ChkEtiqueta[4]->setChecked(true);
            enfocar(v.TxtNumEtiqueta);
            teclear(QApplication::focusWidget(), QStringLiteral("77"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }));
        QCOMPARE(LeerArchivo(p.tqe()), tqe);
        QCOMPARE(LeerArchivo(p.fta()), fta);
        // Both files are byte for byte as saved, so the typed header, the typed number and the
        // switches were all thrown away.
        QVERIFY(f.Etiquetas == flags);
    }

    // A save that cannot be written changes nothing and says so: the box,
    // the window still open with the operator's edits, the file and the
    // memory record as they were, printing, sounds and print flags as they
    // were. Once the disk is back the same window saves.
    void guardarFallido_data()
    {
        QTest::addColumn<bool>("factura");
        QTest::addColumn<Archivos::Falla::Tipo>("falla");
        QTest::addColumn<bool>("previo"); // a format saved before
        using T = Archivos::Falla::Tipo;
        // Each window gets three fault kinds with a saved format, plus a write fault with none,
        // giving eight rows.
        for (bool factura : {false, true}) {
            const char* v = factura ? "factura" : "tiquete";
            QTest::addRow("%s, disco lleno", v) << factura << T::Escritura << true;
            QTest::addRow("%s, vaciado", v) << factura << T::Vaciado << true;
            QTest::addRow("%s, renombre", v) << factura << T::Renombre << true;
            QTest::addRow("%s, sin formato previo", v) << factura << T::Escritura << false;
        }
    }
    void guardarFallido()
    {
        QFETCH(bool, factura);
        QFETCH(Archivos::Falla::Tipo, falla);
        QFETCH(bool, previo);
        Garita p;
        Form1& f = p.abrir();
        const auto conVentana = [&](const std::function<void(VentanaFormato&)>& accion) {
            return factura ? p.conForm8([&](Form8& v) { accion(v); })
                           : p.conForm3([&](Form3& v) { accion(v); });
        };
        const QString ruta = factura ? p.fta() : p.tqe();
        // 10 and 14 are the EstadoBoton indices of the ticket and invoice print flags.
        const int boton = factura ? 14 : 10;
        // With a saved format, the window is saved once. The flag is then cleared and the token
        // number button hidden, so the test can see that a failed save does not bring either back.
        if (previo) {
            QVERIFY(conVentana([](VentanaFormato& v) { QTest::mouseClick(v.PctBoton, Qt::LeftButton); }));
            f.EstadoBoton[boton] = 0;
            f.CmdNumeroFicha->hide();
        }
        const QByteArray antes = LeerArchivo(ruta);
        const RegistroTQE tqe = f.FormatoTQE;
        const RegistroFTA fta = f.FormatoFTA;
        const RegistroLBL marcas = f.Etiquetas;
        p.sonido.sonidos.clear();

        // The switch of field 3 is clicked once, so it ends opposite to its stored state. marcada
        // is what it should show after the click: checked when the stored Linea[2] is 0.
        const bool marcada = f.Etiquetas.Linea[2] == 0; // the click turns field 3 over
        QVERIFY(conVentana([&](VentanaFormato& v) {
            enfocar(v.TxtEtiqueta[0]);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            teclear(QApplication::focusWidget(), QStringLiteral("GARITA SUR"));
            // The click lands 8 pixels in from the switch's left edge, on its check mark.
            QTest::mouseClick(v.ChkEtiqueta[3], Qt::LeftButton, {},
                              QPoint(8, v.ChkEtiqueta[3]->height() / 2));
            // The fault is armed on the format file's name only for the save click, and removed
            // right after it.
            Archivos::InyectarFalla({falla, 0, QFileInfo(ruta).fileName()});
            // One Aceptar is queued for the error box that the failed save shows.
            p.dialogos.responder({Respuesta::Aceptar});
            QTest::mouseClick(v.PctBoton, Qt::LeftButton);
            Archivos::QuitarFalla();

            QCOMPARE(p.dialogos.cajas.size(), 1);
            QCOMPARE(p.dialogos.cajas[0],
                     (Caja{QStringLiteral("Quiveral - Imposible Guardar"),
                           QStringLiteral("No se pudo guardar el archivo \"Recursos/%1\". El archivo quedó "
                                          "como estaba.")
                               .arg(QFileInfo(ruta).fileName()),
                           Icono::Critico, Botones::Aceptar, Respuesta::Aceptar}));
            QVERIFY(v.isVisible());
            QCOMPARE(v.Texto(0), QStringLiteral("GARITA SUR"));
            QCOMPARE(v.ChkEtiqueta[3]->isChecked(), marcada);
            // Without a saved format the file still does not exist afterwards, so nothing
            // half-written is left behind.
            QCOMPARE(QFile::exists(ruta), previo);
            QCOMPARE(LeerArchivo(ruta), antes);
            QVERIFY(f.FormatoTQE == tqe);
            QVERIFY(f.FormatoFTA == fta);
            QVERIFY(f.Etiquetas == marcas);
            QCOMPARE(f.EstadoBoton[boton], 0);
            QVERIFY(f.CmdNumeroFicha->isHidden());
            QVERIFY(p.sonido.sonidos.isEmpty());

            // The same window, with its edits intact, saves once the fault is gone and then
            // closes.
            QTest::mouseClick(v.PctBoton, Qt::LeftButton);
            QVERIFY(!v.isVisible());
        }));
        QCOMPARE(p.dialogos.cajas.size(), 1);
        QCOMPARE(p.dialogos.inesperadas, 0);
        QCOMPARE(f.EstadoBoton[boton], 1);
        // The stored switch now matches the click: -1 when checked, 0 when not.
        QCOMPARE(f.Etiquetas.Linea[2], qint16(marcada ? -1 : 0));
        // Exactly one sound is played, for the successful save; the failed save played none.
        QCOMPARE(p.sonido.sonidos.size(), 1);
        // The memory record is what the file holds.
        if (factura) {
            QVERIFY(FormatosImpresion::CargarFTA(ruta) == f.FormatoFTA);
            QCOMPARE(SinBlancosDerecha(f.FormatoFTA.Encabezado), QStringLiteral("GARITA SUR"));
        } else {
            QVERIFY(FormatosImpresion::CargarTQE(ruta) == f.FormatoTQE);
            QCOMPARE(SinBlancosDerecha(f.FormatoTQE.Encabezado), QStringLiteral("GARITA SUR"));
            // Only the ticket-format save brings the token number button back, so this is checked
            // for that window alone.
            QVERIFY(!f.CmdNumeroFicha->isHidden());
        }
    }

    void pasarSobreGuardar()
    {
        Garita p;
        Form1& f = p.abrir();
        QVERIFY(p.conForm8([&](Form8& v) {
            // An Enter event on the save button shows its selection frame and puts its help text
            // on the main window's help line.
            QEvent entrar(QEvent::Enter);
            QApplication::sendEvent(v.PctBoton, &entrar);
            QVERIFY(!v.PctSeleccion->isHidden());
            QCOMPARE(f.LblAyuda->text(), QStringLiteral("Guardar Formato de Facturas"));
            // Moving over the window's background hides the frame again and restores the default
            // help text.
            QTest::mouseMove(v.LblFondo, QPoint(5, 5));
            QTest::mouseMove(v.LblFondo, QPoint(8, 8));
            QVERIFY(v.PctSeleccion->isHidden());
            QCOMPARE(f.LblAyuda->text(), Textos::TextoLineaAyuda);
            // A click on a switch sends the focus to the save button.
            QTest::mouseClick(v.ChkCopia, Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), v.PctBoton);
        }));
    }

    // The number box takes digits only.
    void numeroDeFactura()
    {
        Garita p;
        Form1& f = p.abrir();
        QVERIFY(p.conForm8([&](Form8& v) {
            enfocar(v.TxtNumEtiqueta);
            QApplication::processEvents();
            // Entering the number box selects its "1", so the typed digits replace it.
            QCOMPARE(v.TxtNumEtiqueta->selectedText(), QStringLiteral("1"));
            // The x is refused with one beep, and the typed leading zeros stay in the box.
            teclear(QApplication::focusWidget(), QStringLiteral("000123x"));
            QCOMPARE(v.TxtNumEtiqueta->text(), QStringLiteral("000123"));
            QTest::mouseClick(v.PctBoton, Qt::LeftButton);
        }));
        QCOMPARE(p.pitidos, 1);
        // The file's number field is compared byte for byte at its fixed offset of 5130.
        QCOMPARE(LeerArchivo(p.fta()).mid(5130, 4), QByteArray("\x7B\x00\x00\x00", 4));
        // CopiarFactura takes the next number, 124, into the memory record, while the file keeps
        // 123.
        QVERIFY(f.CopiarFactura(false));
        QCOMPARE(f.FormatoFTA.Numero, 124);
        // Stored when the invoice is issued, with its log entry.
        QCOMPARE(FormatosImpresion::CargarFTA(p.fta())->Numero, 123);
        f.ImprimirFactura(Importe::DesdeEntero(10), QStringLiteral("X"), 0);
        QCOMPARE(FormatosImpresion::CargarFTA(p.fta())->Numero, 124);
        // The log shows the number without the typed zeros, as "  124 ".
        QVERIFY(LeerArchivo(p.hfc()).contains("  124 "));
    }

    // Advancing with no invoice file makes it, with number 1 and empty texts.
    void avanzarSinArchivo()
    {
        Garita p;
        Form1& f = p.abrir();
        QVERIFY(f.CopiarFactura(false));
        f.ImprimirFactura(Importe::DesdeEntero(10), QStringLiteral("X"), 0);
        const QByteArray b = LeerArchivo(p.fta());
        // Issuing with no invoice-format file writes one whole record of 10,146 bytes, the size
        // formatoIlegible cuts short.
        QCOMPARE(b.size(), 10146);
        QCOMPARE(b.mid(5130, 4), QByteArray("\x01\x00\x00\x00", 4));
        // The record's first 100 bytes are all blanks: an empty text padded with spaces.
        QCOMPARE(b.left(100), QByteArray(100, ' '));
    }

    // Ticket on A, invoice on B, then a ticket whose name matches nothing: B.
    void impresoraActualEntreImpresiones()
    {
        Garita p;
        Form1& f = p.abrir();
        // Neither name matches a queue exactly. "termica_58mm" differs from the queue name only in
        // case. "laser DEL pasillo" matches the description of queue Oficina, not its name, as the
        // queue of the second job shows.
        f.FormatoTQE.Impresora = QStringLiteral("termica_58mm");
        f.FormatoFTA.Impresora = QStringLiteral("laser DEL pasillo");
        f.TxtCampo[0]->setText(QStringLiteral("7"));
        f.ImprimirTiquete();
        f.ImprimirFactura(Importe::DesdeEntero(10), QStringLiteral("X"), 0);
        // This name matches no queue or description, so the ticket goes to the queue of the
        // previous job, Oficina.
        f.FormatoTQE.Impresora = QStringLiteral("no existe");
        f.ImprimirTiquete();
        QCOMPARE(p.impresora.documentos.size(), 3);
        QCOMPARE(p.impresora.documentos[0].cola, QStringLiteral("Termica_58mm"));
        QCOMPARE(p.impresora.documentos[1].cola, QStringLiteral("Oficina"));
        QCOMPARE(p.impresora.documentos[2].cola, QStringLiteral("Oficina"));
        // Size 0 (no format saved) prints at 10.5.
        QCOMPARE(p.impresora.documentos[0].dim, 10.5f);
        // terminado is set on every job, so each document was finished.
        for (const auto& d : p.impresora.documentos)
            QVERIFY(d.terminado);
    }

    // No queue installed: nothing printed, and once the printing operation
    // has ended one box says so; the log still gets the invoice.
    void sinImpresoras()
    {
        Garita p;
        Form1& f = p.abrir();
        // With the printer list and the default emptied, the system shows no installed queue.
        p.impresora.lista.clear();
        p.impresora.porDefecto.clear();
        // The box text names the token as typed, "0007", zeros included.
        f.TxtCampo[0]->setText(QStringLiteral("0007"));
        f.ImprimirTiquete();
        f.ImprimirFactura(Importe::DesdeEntero(10), QStringLiteral("X"), 0);
        QVERIFY(p.impresora.documentos.isEmpty());
        // The ticket and the invoice both fail, yet only one box follows.
        QVERIFY(p.dialogos.cajas.isEmpty()); // not while the operation runs
        // qWait(0) lets queued events run. The box is posted only after the operation, so it is
        // counted only after this wait.
        QTest::qWait(0);
        QCOMPARE(p.dialogos.cajas.size(), 1);
        QCOMPARE(p.dialogos.cajas[0].titulo, QStringLiteral("Quiveral - Imposible Imprimir"));
        QVERIFY(p.dialogos.cajas[0].texto.startsWith(
            QStringLiteral("No hay ninguna impresora instalada, o el servicio de impresión (CUPS) no está en "
                           "marcha: El tiquete de la ficha 0007 no ha sido impreso.")));
        // The invoice is still written to the log although nothing printed.
        QVERIFY(LeerArchivo(p.hfc()).contains("TOTAL $ 10"));
    }

    // Copia: a second job alike 5 seconds later; one log entry, written
    // before the wait (a program ended during it keeps the entry).
    void segundaCopia()
    {
        Garita p;
        Form1& f = p.abrir();
        f.FormatoFTA.Copia = -1;
        f.FormatoFTA.Numero = 15;
        f.FormatoFTA.Prefijo = QStringLiteral("No.FACTURA") + kEsc;
        f.ImprimirFactura(Importe::DesdeEntero(12500), QStringLiteral("A"), 0);
        QCOMPARE(p.impresora.documentos.size(), 1);
        auto* espera = f.findChild<QTimer*>(QStringLiteral("TmrCopiaFactura"));
        // The copy waits on a single-shot timer named TmrCopiaFactura of 5000 ms. The test fires
        // it by hand instead of waiting for it.
        QVERIFY(espera && espera->isActive() && espera->isSingleShot());
        QCOMPARE(espera->interval(), 5000);
        QCOMPARE(LeerArchivo(p.hfc()).count("No.FACTURA  15"), 1);
        f.FormatoFTA.Numero = 16; // another invoice meanwhile does not change this one
        p.reloj.avanzar(5);
        // Invoking timeout runs the copy at once. It prints the same lines on the same queue, so
        // it still shows number 15 after the change to 16.
        QVERIFY(QMetaObject::invokeMethod(espera, "timeout"));
        QCOMPARE(p.impresora.documentos.size(), 2);
        QCOMPARE(p.impresora.documentos[1].lineas, p.impresora.documentos[0].lineas);
        QCOMPARE(p.impresora.documentos[1].cola, p.impresora.documentos[0].cola);
        QVERIFY(
            p.impresora.documentos[0].lineas.contains(QStringLiteral("N No.FACTURA  15              P01")));
        // There is still one log entry for the invoice, so the copy writes none.
        QCOMPARE(LeerArchivo(p.hfc()).count("No.FACTURA  15"), 1);
    }

    // Cash and change only while the change is shown, ending in one column.
    void efectivoYCambio_data()
    {
        QTest::addColumn<bool>("mostrado");
        QTest::addColumn<QString>("cambio");
        // The rows are: a change shown, a change hidden, and an empty change shown. Only the first
        // row prints cash and change.
        QTest::newRow("cambio mostrado") << true << "7500";
        QTest::newRow("cambio oculto") << false << "7500";
        QTest::newRow("cambio vacío") << true << "";
    }
    void efectivoYCambio()
    {
        QFETCH(bool, mostrado);
        QFETCH(QString, cambio);
        Garita p;
        Form1& f = p.abrir();
        // Cash typed with three decimals prints with two, as "20000,00". Its last digit lines up
        // with "7500,00", the change.
        f.TxtEfectivo->setText(QStringLiteral("20000,004"));
        f.LblCambio->setText(cambio);
        f.LblCambio->setVisible(mostrado);
        f.ImprimirFactura(Importe::DesdeEntero(12500), QStringLiteral("A"), 0);
        const QStringList l = p.impresora.documentos.value(0).lineas;
        const bool impresos = mostrado && !cambio.isEmpty();
        QCOMPARE(l.contains(QStringLiteral("   EFECTIVO 20000,00")), impresos);
        QCOMPARE(l.contains(QStringLiteral("     CAMBIO  7500,00")), impresos);
        // Cash and change go only on paper; the log entry never holds them.
        QVERIFY(!LeerArchivo(p.hfc()).contains("EFECTIVO"));
    }

    // A sale of extras: the next number, the article heading, the extras rate.
    void facturaDeExtras()
    {
        Garita p;
        Form1& f = p.abrir();
        // 999999 is the last number before the count starts again: the next invoice gets 1, both
        // in memory and in the file.
        f.FormatoFTA.Numero = 999999;
        f.FormatoFTA.Impuesto = 19;
        f.FormatoFTA.ImpExtras = 16;
        f.FormatoFTA.Prefijo = QStringLiteral("No.FACTURA") + kEsc;
        f.ImprimirFacturaExtras({1000000, QStringLiteral("GASEOSA           2      100.00")});
        QCOMPARE(f.FormatoFTA.Numero, 1);
        QCOMPARE(FormatosImpresion::CargarFTA(p.fta())->Numero, 1);
        const QStringList l = p.impresora.documentos.value(0).lineas;
        QVERIFY(l.contains(QStringLiteral("N No.FACTURA  1               P01")));
        QVERIFY(l.contains(QStringLiteral("  DESCRIPCION     CANT      VALOR")));
        // The extras rate of 16, not 19, sets the tax. 100.00 with 16% tax included is 100 / 1.16
        // = 86.21 of base, leaving 13.79 of tax.
        QVERIFY(l.contains(QStringLiteral("   IMPUESTO 13,79 (16,00%)")));
    }

    // The number and the log entry are written together before the paper:
    // a log that cannot be written (a folder in its place, a failing disk,
    // Recursos held by another copy) issues no invoice. Nothing prints, the
    // number is not spent, and the box says so.
    void registroNoAnotado_data()
    {
        QTest::addColumn<int>("caso");
        QTest::newRow("a folder in its place") << 0;
        QTest::newRow("the log's disk fails") << 1;
        QTest::newRow("Recursos held by another copy") << 2;
    }
    void registroNoAnotado()
    {
        QFETCH(int, caso);
        Garita p;
        Form1& f = p.abrir();
        RegistroFTA fta;
        fta.Prefijo = QStringLiteral("No.FACTURA") + kEsc;
        fta.Numero = 14;
        // The file holds 14, and CopiarFactura puts the next number, 15, into memory before the
        // failure is set up.
        QVERIFY(FormatosImpresion::GuardarFTA(p.fta(), fta));
        QVERIFY(f.CopiarFactura(false));
        QCOMPARE(f.FormatoFTA.Numero, 15);
        const QByteArray antes = LeerArchivo(p.hfc());
        const QByteArray ftaAntes = LeerArchivo(p.fta());
        std::unique_ptr<CerrojoAjeno> otra;
        if (caso == 2) {
            // A short lock wait keeps case 2 quick. The wait goes back to Cerrojo::kEspera once
            // the invoice has been tried.
            Cerrojo::FijarEspera(std::chrono::milliseconds(100));
            // CerrojoAjeno takes the Recursos lock, as another copy of the program in the same
            // folder would.
            otra = std::make_unique<CerrojoAjeno>(p.en(QStringLiteral("Recursos")));
            QVERIFY(otra->tomado());
        } else if (caso == 1) {
            Archivos::InyectarFalla({Archivos::Falla::Tipo::Escritura, 10, QStringLiteral("Quiveral.HFC")});
        } else {
            // A folder at the log's path means the log cannot be opened as a file.
            QVERIFY(QFile::remove(p.hfc()));
            QVERIFY(QDir().mkpath(p.hfc()));
        }
        p.dialogos.responder({Respuesta::Aceptar});
        f.ImprimirFactura(Importe::DesdeEntero(10), QStringLiteral("X"), 0);
        // The fault and the other lock are removed before the checks, so the later file reads see
        // the folder as the invoice left it.
        Archivos::QuitarFalla();
        otra.reset();
        Cerrojo::FijarEspera(Cerrojo::kEspera);
        QVERIFY(p.impresora.documentos.isEmpty());
        QCOMPARE(p.dialogos.cajas.size(), 1);
        const Caja& c = p.dialogos.cajas[0];
        // A held folder has its own title, while the two write failures share the print-failure
        // title.
        QCOMPARE(c.titulo, caso == 2 ? QStringLiteral("Quiveral - Carpeta Ocupada")
                                     : QStringLiteral("Quiveral - Imposible Imprimir"));
        QVERIFY(c.texto.contains(QStringLiteral("La factura no ha sido impresa.")));
        // The number file is byte for byte as before, so number 15 was not spent.
        QCOMPARE(LeerArchivo(p.fta()), ftaAntes);
        if (caso == 0)
            QVERIFY(QFileInfo(p.hfc()).isDir());
        else
            QCOMPARE(LeerArchivo(p.hfc()), antes);
        QCOMPARE(p.dialogos.inesperadas, 0);
    }

    void chkFacturaBloqueada_data()
    {
        QTest::addColumn<bool>("bloqueada");
        QTest::newRow("bloqueo 9") << true;
        QTest::newRow("sin contraseña") << false;
    }
    void chkFacturaBloqueada()
    {
        QFETCH(bool, bloqueada);
        Garita p;
        Form1& f = p.abrir();
        // The invoice switch is shown, enabled and checked, so that Space would turn it off.
        f.ChkFactura->show();
        f.ChkFactura->setEnabled(true);
        f.ChkFactura->setChecked(true);
        if (bloqueada) {
            // An administrator password is set, and the mask's ninth character is the 1 that the
            // row name "bloqueo 9" refers to.
            f.Contraseña = ClaveAdministrador::crear(QStringLiteral("12345"), 1);
            f.MascaraBloqueo = QStringLiteral("000000001000000000");
            f.ImgIndicador[0]->show();
        }
        p.dialogos.responder({Respuesta::Aceptar});
        enfocar(f.ChkFactura);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // When locked, Space is refused with a box and the switch stays checked. When unlocked,
        // the switch turns off and the focus goes to the first main button.
        QCOMPARE(f.ChkFactura->isChecked(), bloqueada);
        QCOMPARE(p.dialogos.cajas.size(), bloqueada ? 1 : 0);
        if (bloqueada)
            QCOMPARE(p.dialogos.cajas[0].texto,
                     QStringLiteral("Esta función ha sido bloqueada por el administrador."));
        else
            QCOMPARE(QApplication::focusWidget(), f.PctBoton[0]);
    }

    // From the windows to the paper: formats saved, an entry with its ticket,
    // an exit with its invoice, the log and the invoice file.
    void deExtremoAExtremo()
    {
        Garita p;
        Form1& f = p.abrir();
        QVERIFY(p.conForm3([&](Form3& v) {
            // The printer name has blanks and the wrong case. The ticket later goes to queue
            // Termica_58mm.
            v.CboImpresora->setEditText(QStringLiteral(" termica_58mm "));
            enfocar(v.TxtEtiqueta[0]);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            teclear(QApplication::focusWidget(), QStringLiteral("GARITA NORTE"));
            enfocar(v.CboDimFuente);
            // Select-all and Backspace empty the size box, so "7" is accepted as the whole new
            // size.
            v.CboDimFuente->lineEdit()->selectAll();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
            QTest::keyClick(QApplication::focusWidget(), '7');
            v.ChkEtiqueta[2]->setChecked(true);
            QTest::mouseClick(v.PctBoton, Qt::LeftButton);
        }));
        QCOMPARE(f.EstadoBoton[10], 1);
        QVERIFY(!f.CmdNumeroFicha->isHidden());
        // Saving the ticket format turns ticket printing on, shows the token number button and
        // plays the ticket-format sound.
        QCOMPARE(p.sonido.sonidos, QStringList{p.en(QStringLiteral("ELMiR/ELMiR-3.wav"))});
        const QByteArray tqe = LeerArchivo(p.tqe());
        // The ticket record is 10,106 bytes. The printer name, as typed with its blanks, is padded
        // to 100 bytes. A four-byte size field is at offset 100. The header text, padded to 5000
        // bytes, starts at offset 104.
        QCOMPARE(tqe.size(), 10106);
        QCOMPARE(tqe.left(100), BytesTexto(" termica_58mm ", 100));
        QCOMPARE(tqe.mid(100, 4), QByteArray("\x00\x00\xE0\x40", 4));
        QCOMPARE(tqe.mid(104, 5000), BytesTexto("GARITA NORTE", 5000));

        // Entry of token 12.
        teclear(f.TxtCampo[0], QStringLiteral("12"));
        QTest::keyClick(f.TxtCampo[0], Qt::Key_Return);
        teclear(f.TxtCampo[1], QStringLiteral("abc123"));
        QTest::keyClick(f.TxtCampo[1], Qt::Key_Return);
        teclear(f.TxtCampo[2], QStringLiteral("juan"));
        // The tariff box is set to AUTOMOVIL, and Insert on it records the entry once the queued
        // Sí answers its box.
        f.CboTarifa[1]->setCurrentIndex(f.CboTarifa[1]->findText(QStringLiteral("AUTOMOVIL")));
        p.dialogos.responder({Respuesta::Si});
        QTest::keyClick(f.CboTarifa[1], Qt::Key_Insert);
        QCOMPARE(p.impresora.documentos.size(), 1);
        const auto& tiquete = p.impresora.documentos[0];
        QCOMPARE(tiquete.cola, QStringLiteral("Termica_58mm"));
        QCOMPARE(tiquete.dim, 7.0f);
        // Printed lines start with "N " when bold and two blanks when regular. The first line is
        // the typed header, and the number line shows token 12 and gate P01.
        QCOMPARE(tiquete.lineas.mid(0, 5),
                 (QStringList{"  GARITA NORTE", "N   No.FICHA  12              P01",
                              "N HORA/FECHA  08:15  (13/12/2026)", "  -------------------------------",
                              "N PLACA/DOC : ABC123"}));
        QVERIFY(tiquete.lineas.contains(QStringLiteral("N CATEGORIA : AUTOMOVIL")));

        // The invoice format: number 14, then the exit of token 12.
        QVERIFY(p.conForm8([&](Form8& v) {
            v.CboImpresora->setEditText(QStringLiteral("Recibos"));
            enfocar(v.TxtNumEtiqueta);
            // Entering the number box selects its text, so "14" replaces it.
            teclear(QApplication::focusWidget(), QStringLiteral("14"));
            enfocar(v.TxtImpuesto[0]);
            // Backspace clears the selected "0,00", so "19" becomes the whole rate.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
            teclear(QApplication::focusWidget(), QStringLiteral("19"));
            // The points switch is clicked on, and the invoice later shows a *PUNTOS line.
            QTest::mouseClick(v.ChkPuntos, Qt::LeftButton);
            QTest::mouseClick(v.PctBoton, Qt::LeftButton);
        }));
        QCOMPARE(f.EstadoBoton[14], 1);
        // Eight bytes from offset 5130 are compared: the saved number field and the field that
        // follows it.
        QCOMPARE(LeerArchivo(p.fta()).mid(5130, 8), QByteArray("\x0E\x00\x00\x00\x00\x00\x98\x41", 8));

        p.reloj.avanzar(2 * 3600);
        teclear(f.TxtCampo[0], QStringLiteral("12"));
        QTest::keyClick(f.TxtCampo[0], Qt::Key_Return);
        QVERIFY(!f.PctBoton[6]->isHidden());
        QVERIFY(f.ChkFactura->isChecked());
        p.dialogos.responder({Respuesta::Si});
        QTest::keyClick(f.focusWidget(), Qt::Key_Delete);
        QCOMPARE(p.dialogos.inesperadas, 0);
        QCOMPARE(p.impresora.documentos.size(), 2);
        const auto& factura = p.impresora.documentos[1];
        // The invoice prints on queue Termica_58mm although "Recibos" was typed as its printer,
        // because "Recibos" is that queue's description.
        QCOMPARE(factura.cola, QStringLiteral("Termica_58mm"));
        // The saved 14 plus one gives number 15, stamped 10:15, two hours after the entry.
        QCOMPARE(factura.lineas[3], QStringLiteral("N No.FACTURA  15              P01"));
        QCOMPARE(factura.lineas[4], QStringLiteral("N HORA/FECHA  10:15  (13/12/2026)"));
        QVERIFY(factura.lineas.contains(QStringLiteral("N PLACA/DOC : ABC123")));
        // The new member's points after the stay: the tail of the body is bold.
        QVERIFY(factura.lineas.contains(QStringLiteral("N   *PUNTOS : 8")));
        // The 12000 charged for two hours includes 19% tax: 12000 / 1.19 = 10084.03 of base,
        // leaving 1915.97 of tax.
        QVERIFY(factura.lineas.contains(QStringLiteral("   IMPUESTO  1915,97 (19,00%)")));
        QVERIFY(factura.lineas.contains("N " + QString(15, u' ') + "TOTAL $ 12000,00"));

        const QByteArray fta = LeerArchivo(p.fta());
        // After issuing, the file's number field holds the 15 just used.
        QCOMPARE(fta.mid(5130, 4), QByteArray("\x0F\x00\x00\x00", 4));
        const QString log = bytesATexto(LeerArchivo(p.hfc()));
        // This invoice's log entry starts with three line ends, then the header and the number and
        // time lines, and the log ends with four line ends.
        QVERIFY(log.startsWith(
            QStringLiteral("\r\n\r\n\r\n        Q u i v e r a l\r\n    EXIJA SIEMPRE SU FACTURA\r\n\r\n"
                           "No.FACTURA  15              P01\r\nHORA/FECHA  10:15  (13/12/2026)\r\n")));
        QVERIFY(log.contains(QStringLiteral("     BASE 10084,03\r\n IMPUESTO  1915,97 (19,00%)\r\n")));
        QVERIFY(log.endsWith(QStringLiteral("\r\n\r\n\r\n\r\n")));
    }

    // Each " Imprimir " box stands level with the preview line of the field
    // it prints, right of its text, on top where a click lands: read from
    // the widgets, clicked there.
    void imprimirJuntoASuLinea_data()
    {
        QTest::addColumn<bool>("factura");
        QTest::newRow("Form3") << false;
        QTest::newRow("Form8") << true;
    }
    void imprimirJuntoASuLinea()
    {
        QFETCH(bool, factura);
        Garita p;
        p.abrir();
        // primera is the preview block of the first field: block 3 in the ticket window and block
        // 4 in the invoice window. Boxes 1 to 5 pair with that block and the four after it.
        const auto comprobar = [](VentanaFormato& v, int primera) {
            QPlainTextEdit* vista = v.TxtEtiqueta[1];
            for (int i = 1; i <= 5; ++i) {
                const QTextBlock linea = vista->document()->findBlockByNumber(primera + i - 1);
                QVERIFY(linea.text().endsWith(QStringLiteral(" : XXXXXXXXXX")));
                QTextCursor fin(linea);
                fin.movePosition(QTextCursor::EndOfBlock);
                const QRect r = vista->cursorRect(fin);
                const QPoint finTexto = vista->viewport()->mapTo(&v, r.center());
                QCheckBox* c = v.ChkEtiqueta[i];
                const QRect caja(c->mapTo(&v, QPoint(0, 0)), c->size());
                // Each box must be within 2 pixels, vertically, of its line's end, to the right of
                // the text and inside the preview's right edge.
                QVERIFY2(qAbs(caja.center().y() - finTexto.y()) <= 2,
                         qPrintable(QStringLiteral("box %1 at %2, its line at %3")
                                        .arg(i)
                                        .arg(caja.center().y())
                                        .arg(finTexto.y())));
                QVERIFY(caja.left() > finTexto.x());
                QVERIFY(caja.right() < vista->mapTo(&v, QPoint(vista->width(), 0)).x());
                const QPoint punto(caja.left() + 8, caja.center().y());
                // childAt confirms that nothing covers the box at the click point, 8 pixels in
                // from its left.
                QCOMPARE(v.childAt(punto), c);
                const bool antes = c->isChecked();
                QTest::mouseClick(c, Qt::LeftButton, {}, c->mapFrom(&v, punto));
                // The click toggles the switch, so a click landing there reaches it.
                QCOMPARE(c->isChecked(), !antes);
            }
        };
        QVERIFY(factura ? p.conForm8([&](Form8& v) { comprobar(v, 4); })
                        : p.conForm3([&](Form3& v) { comprobar(v, 3); }));
    }

    // Sizes and rates with the regional decimal mark, the same when the
    // window first opens and after saving and opening it again.
    void marcaDecimal_data()
    {
        QTest::addColumn<QLocale>("regional");
        QTest::newRow("comma") << QLocale(QLocale::Spanish, QLocale::Colombia);
        QTest::newRow("C") << QLocale::c();
    }
    void marcaDecimal()
    {
        QFETCH(QLocale, regional);
        Garita p;
        p.abrir();
        QLocale::setDefault(regional);
        const QString m = regional.decimalPoint();
        // The expected texts are the size, both rates and the fifth entry of the size list, each
        // with the locale's mark. The ticket window has no rate boxes, so those two are empty for
        // it.
        const QStringList esperado = {"10" + m + "5", "0" + m + "00", "0" + m + "00", "8" + m + "5"};
        const auto leer = [](VentanaFormato& v, Form8* f8) {
            return QStringList{v.CboDimFuente->currentText(), f8 ? f8->TxtImpuesto[0]->text() : QString(),
                               f8 ? f8->TxtImpuesto[1]->text() : QString(), v.CboDimFuente->itemText(4)};
        };
        // Two rounds are run: the first shows the defaults, the second the values the first round
        // saved, which must read the same.
        for (int vez = 0; vez < 2; ++vez) {
            QVERIFY(p.conForm8([&](Form8& v) {
                QCOMPARE(leer(v, &v), esperado);
                QTest::mouseClick(v.PctBoton, Qt::LeftButton);
            }));
            QVERIFY(p.conForm3([&](Form3& v) {
                QCOMPARE(leer(v, nullptr), (QStringList{esperado[0], QString(), QString(), esperado[3]}));
                QTest::mouseClick(v.PctBoton, Qt::LeftButton);
            }));
        }
        // The saved size is 10.5, whichever mark was shown.
        QCOMPARE(FormatosImpresion::CargarFTA(p.fta())->DimFuente, 10.5f);
        // No box appeared in either locale.
        QCOMPARE(p.dialogos.cajas.size(), 0);
    }

    // Saving the invoice format never writes back the number the window
    // showed: another copy in this program folder issued 11 to 13 while it
    // was open. A number the operator typed holds.
    void numeroNoRetrocede_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<int>("guardado");
        QTest::newRow("number box untouched") << QString() << 13;
        QTest::newRow("number typed") << "50" << 50;
    }
    void numeroNoRetrocede()
    {
        QFETCH(QString, tecleado);
        QFETCH(int, guardado);
        Garita p;
        Form1& f = p.abrir();
        RegistroFTA r;
        r.Impresora = QStringLiteral("Oficina");
        r.Numero = 10;
        QVERIFY(FormatosImpresion::GuardarFTA(p.fta(), r));
        f.CargarArchivoFTA();
        QVERIFY(p.conForm8([&](Form8& v) {
            QCOMPARE(v.TxtNumEtiqueta->text(), QStringLiteral("10"));
            // Another copy of the program issues three invoices meanwhile.
            for (int i = 0; i < 3; ++i) {
                // Each round issues one invoice as another copy would: the next number is read
                // from the file, then the invoice is issued under the lock. The file goes from 10
                // to 13.
                const auto siguiente = FormatosImpresion::SiguienteFTA(p.fta(), RegistroFTA{});
                QVERIFY(siguiente);
                QVERIFY(Factura::Emitir(p.programa(), *siguiente, [](const RegistroFTA& f) {
                    return QStringLiteral("FACTURA %1\r\n").arg(f.Numero);
                }));
            }
            // The rate is changed so that the save has something to write. The number box still
            // shows 10 unless the row types a number.
            enfocar(v.TxtImpuesto[0]);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
            teclear(QApplication::focusWidget(), QStringLiteral("19"));
            if (!tecleado.isEmpty()) {
                enfocar(v.TxtNumEtiqueta);
                teclear(QApplication::focusWidget(), tecleado);
            }
            QTest::mouseClick(v.PctBoton, Qt::LeftButton);
        }));
        const auto fta = FormatosImpresion::CargarFTA(p.fta());
        // Left untouched, the box's 10 is not written, so the file keeps 13. A typed 50 is
        // written.
        QCOMPARE(fta->Numero, guardado);
        QCOMPARE(fta->Impuesto, 19.0f);
        QCOMPARE(f.FormatoFTA.Numero, guardado);
        QVERIFY(f.CopiarFactura(false));
        // The next invoice counts on from the saved number.
        QCOMPARE(f.FormatoFTA.Numero, guardado + 1);
    }

    // An invoice format cut short (a record is 10,146 bytes) gives no number
    // to count from: no invoice, the box; the file as it was. Its window
    // saves only once the operator types the last number.
    void formatoIlegible_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::newRow("6000 bytes") << 6000;
        QTest::newRow("0 bytes") << 0;
    }
    void formatoIlegible()
    {
        QFETCH(int, bytes);
        Garita p;
        Form1& f = p.abrir();
        RegistroFTA r;
        r.Impresora = QStringLiteral("Oficina");
        r.Prefijo = QStringLiteral("FAC") + kEsc;
        r.Numero = 2;
        QVERIFY(FormatosImpresion::GuardarFTA(p.fta(), r));
        f.CargarArchivoFTA();
        f.EstadoBoton[14] = 1;
        // The record is cut to 6000 or to 0 bytes, shorter than a whole record.
        QVERIFY(EscribirArchivo(p.fta(), r.codificar().left(bytes)));
        const QByteArray fta = LeerArchivo(p.fta());
        const QByteArray hfc = LeerArchivo(p.hfc());
        p.dialogos.responder({Respuesta::Aceptar});
        f.ImprimirFacturaExtras({1000000, QStringLiteral("GASEOSA           1      100.00")});
        // The invoice stops before anything: nothing is printed, neither file changes, and one box
        // explains it.
        QVERIFY(p.impresora.documentos.isEmpty());
        QCOMPARE(LeerArchivo(p.fta()), fta);
        QCOMPARE(LeerArchivo(p.hfc()), hfc);
        QCOMPARE(p.dialogos.cajas.size(), 1);
        QCOMPARE(p.dialogos.cajas[0].titulo, QStringLiteral("Quiveral - Imposible Imprimir"));
        QCOMPARE(
            p.dialogos.cajas[0].texto,
            QStringLiteral("No se pudo leer el formato de facturas (\"Recursos/Quiveral.FTA\"): el número "
                           "de la última factura no se conoce. La factura no ha sido impresa. Escriba el "
                           "número de la última factura en el formato de facturas y guárdelo."));

        QVERIFY(p.conForm8([&](Form8& v) {
            p.dialogos.responder({Respuesta::Aceptar});
            // A save without a typed number is refused with the same read-error box. The window
            // stays open and the file is untouched.
            QTest::mouseClick(v.PctBoton, Qt::LeftButton);
            QVERIFY(v.isVisible());
            QCOMPARE(p.dialogos.cajas.size(), 2);
            QVERIFY(p.dialogos.cajas[1].texto.startsWith(QStringLiteral("No se pudo leer el formato")));
            QCOMPARE(LeerArchivo(p.fta()), fta);
            enfocar(v.TxtNumEtiqueta);
            // Typing "2" gives a known last number, so the save rewrites the file and the next
            // invoice is FAC 3.
            teclear(QApplication::focusWidget(), QStringLiteral("2"));
            QTest::mouseClick(v.PctBoton, Qt::LeftButton);
            QVERIFY(!v.isVisible());
        }));
        f.ImprimirFacturaExtras({1000000, QStringLiteral("GASEOSA           1      100.00")});
        QCOMPARE(p.impresora.documentos.size(), 1);
        QVERIFY(
            p.impresora.documentos[0].lineas.contains(QStringLiteral("N FAC  3                      P01")));
        QCOMPARE(p.dialogos.inesperadas, 0);
    }

    // The window says at saving when what it prints on is not there, and
    // asks: "Sí" saves, "No" keeps the window open and saves nothing.
    void impresoraAlGuardar_data()
    {
        QTest::addColumn<int>("caso");
        QTest::addColumn<bool>("factura");
        QTest::addColumn<bool>("guardar");
        QTest::addColumn<QString>("falta");
        const char* faltas[] = {
            "No hay ninguna impresora instalada, o el servicio de impresión (CUPS) no está "
            "en marcha.",
            "No se ha elegido ninguna impresora.", "La impresora \"Fantasma\" no está instalada."};
        const char* casos[] = {"no printer", "empty printer box", "printer not installed"};
        // Three cases times two answers give six rows. Only case 1, the blank printer box, uses
        // the invoice window.
        for (int caso = 0; caso < 3; ++caso)
            for (bool guardar : {true, false})
                QTest::addRow("%s, %s", casos[caso], guardar ? "Sí" : "No")
                    << caso << (caso == 1) << guardar << QString::fromUtf8(faltas[caso]);
    }
    void impresoraAlGuardar()
    {
        QFETCH(int, caso);
        QFETCH(bool, factura);
        QFETCH(bool, guardar);
        QFETCH(QString, falta);
        Garita p;
        Form1& f = p.abrir();
        // Case 0 empties the printer list and the default, as if no queue were installed.
        if (caso == 0) {
            p.impresora.lista.clear();
            p.impresora.porDefecto.clear();
        }
        const auto accion = [&](VentanaFormato& v) {
            if (caso == 1)
                v.CboImpresora->setEditText(QString());
            if (caso == 2)
                v.CboImpresora->setEditText(QStringLiteral("Fantasma"));
            // Sí or No is queued for the one warning box.
            p.dialogos.responder({guardar ? Respuesta::Si : Respuesta::No});
            QTest::mouseClick(v.PctBoton, Qt::LeftButton);
            // On No the window stays open, and conVentana then closes it with Escape.
            QCOMPARE(v.isVisible(), !guardar);
        };
        QVERIFY(factura ? p.conForm8([&](Form8& v) { accion(v); })
                        : p.conForm3([&](Form3& v) { accion(v); }));
        const QString documentos = factura ? QStringLiteral("Las facturas") : QStringLiteral("Los tiquetes");
        // All cases share one box: the cause, which documents will not print and the question,
        // with No as the default.
        QCOMPARE(
            p.dialogos.cajas,
            (QList<Caja>{{QStringLiteral("Quiveral - Impresora No Encontrada"),
                          falta + u' ' + documentos +
                              QStringLiteral(" no se imprimirán hasta que se elija una impresora instalada. "
                                             "¿Guardar el formato de todos modos?"),
                          Icono::Exclamacion, Botones::SiNo, Respuesta::No}}));
        // The file is written and the print flag set only on Sí.
        QCOMPARE(QFile::exists(factura ? p.fta() : p.tqe()), guardar);
        QCOMPARE(f.EstadoBoton[factura ? 14 : 10], guardar ? 1 : 0);
    }

    // A stored printer that is not installed: the window shows the system's default.
    void impresoraAusentePreseleccionada()
    {
        Garita p;
        Form1& f = p.abrir();
        RegistroTQE r;
        r.Impresora = QStringLiteral("Retirada");
        QVERIFY(FormatosImpresion::GuardarTQE(p.tqe(), r));
        f.CargarArchivoTQE();
        // Termica_58mm is made the current printer, yet the window shows Oficina for a stored
        // printer that is not installed.
        f.ImpresoraActual = QStringLiteral("Termica_58mm");
        QVERIFY(p.conForm3(
            [&](Form3& v) { QCOMPARE(v.CboImpresora->currentText(), QStringLiteral("Oficina")); }));
        r.Impresora = QStringLiteral(" termica_58mm ");
        QVERIFY(FormatosImpresion::GuardarTQE(p.tqe(), r));
        f.CargarArchivoTQE();
        // A stored name that matches an installed queue but for blanks and case is shown trimmed,
        // in its own case.
        QVERIFY(p.conForm3(
            [&](Form3& v) { QCOMPARE(v.CboImpresora->currentText(), QStringLiteral("termica_58mm")); }));
    }

    // A ticket or an invoice that does not come out: one box naming the
    // printer once the entry or exit has ended, at most one per operation
    // (the invoice's second copy included); the entry and the exit are
    // written all the same.
    void impresionFallida_data()
    {
        QTest::addColumn<bool>("sinImpresoras");
        QTest::newRow("no printer") << true;
        QTest::newRow("the queue refuses the job") << false;
    }
    void impresionFallida()
    {
        QFETCH(bool, sinImpresoras);
        Garita p;
        Form1& f = p.abrir();
        RegistroTQE tqe;
        tqe.Impresora = QStringLiteral("Termica_58mm");
        RegistroFTA fta;
        fta.Impresora = QStringLiteral("Termica_58mm");
        fta.Prefijo = QStringLiteral("FAC") + kEsc;
        fta.Numero = 7;
        fta.Copia = -1;
        QVERIFY(FormatosImpresion::GuardarTQE(p.tqe(), tqe));
        QVERIFY(FormatosImpresion::GuardarFTA(p.fta(), fta));
        f.CargarArchivoTQE();
        f.CargarArchivoFTA();
        f.EstadoBoton[10] = 1;
        f.EstadoBoton[14] = 1;
        // Either no queue exists at all, or the recording printer refuses jobs sent to
        // Termica_58mm.
        if (sinImpresoras) {
            p.impresora.lista.clear();
            p.impresora.porDefecto.clear();
        } else {
            p.impresora.rechazan = QStringList{QStringLiteral("Termica_58mm")};
        }
        const QString causa =
            sinImpresoras
                ? QStringLiteral("No hay ninguna impresora instalada, o el servicio de impresión (CUPS) "
                                 "no está en marcha: ")
                : QStringLiteral("La impresora \"Termica_58mm\" no recibió el trabajo (no está "
                                 "instalada, está detenida o lo rechazó): ");

        teclear(f.TxtCampo[0], QStringLiteral("12"));
        QTest::keyClick(f.TxtCampo[0], Qt::Key_Return);
        teclear(f.TxtCampo[1], QStringLiteral("abc123"));
        QTest::keyClick(f.TxtCampo[1], Qt::Key_Return);
        f.CboTarifa[1]->setCurrentIndex(f.CboTarifa[1]->findText(QStringLiteral("AUTOMOVIL")));
        // Sí answers the entry's box and Aceptar the print-failure box.
        p.dialogos.responder({Respuesta::Si, Respuesta::Aceptar});
        QTest::keyClick(f.CboTarifa[1], Qt::Key_Insert);
        // The failure box appears only after qWait lets the entry finish.
        QTest::qWait(0);
        QCOMPARE(p.dialogos.cajas.size(), 2);
        QCOMPARE(p.dialogos.cajas[1].titulo, QStringLiteral("Quiveral - Imposible Imprimir"));
        QVERIFY(p.dialogos.cajas[1].texto.startsWith(
            causa + QStringLiteral("El tiquete de la ficha 12 no ha sido impreso. "
                                   "Lo demás de la operación quedó registrado.")));
        const auto ficha = LeerRegistro<RegistroACT>(Almacen::En(f.RutaCompartida, Almacen::ACT), 12);
        QVERIFY(ficha && ficha->Ocupada != 0);

        p.reloj.avanzar(3600);
        teclear(f.TxtCampo[0], QStringLiteral("12"));
        QTest::keyClick(f.TxtCampo[0], Qt::Key_Return);
        QVERIFY(f.ChkFactura->isChecked());
        p.dialogos.responder({Respuesta::Si, Respuesta::Aceptar});
        QTest::keyClick(f.focusWidget(), Qt::Key_Delete);
        QTest::qWait(0);
        auto* copia = f.findChild<QTimer*>(QStringLiteral("TmrCopiaFactura"));
        // If a copy timer was started, it is fired now, so a second failed copy falls within the
        // same exit.
        if (copia)
            QVERIFY(QMetaObject::invokeMethod(copia, "timeout"));
        QTest::qWait(0);
        // Four boxes: the entry's question, its print failure, the exit's question and one print
        // failure for the exit, whatever copies were tried.
        QCOMPARE(p.dialogos.cajas.size(), 4);
        QVERIFY(p.dialogos.cajas[3].texto.startsWith(causa +
                                                     QStringLiteral("La factura FAC 8 no ha sido impresa.")));
        QCOMPARE(p.dialogos.inesperadas, 0);
        // The exit is recorded all the same: the token is free, number 8 is spent and logged, and
        // the history holds two records.
        QVERIFY(LeerRegistro<RegistroACT>(Almacen::En(f.RutaCompartida, Almacen::ACT), 12)->Ocupada == 0);
        QCOMPARE(FormatosImpresion::CargarFTA(p.fta())->Numero, 8);
        QVERIFY(LeerArchivo(p.hfc()).contains("FAC  8 "));
        QCOMPARE(
            *ArchivoRegistros::contar(Almacen::En(f.RutaCompartida, Almacen::HST), RegistroACT::kLongitud),
            qint64(2));
        // None of the documents started was finished.
        for (const auto& d : p.impresora.documentos)
            QVERIFY(!d.terminado);
    }

    // A log an earlier program began newest first, and this one went on
    // oldest first, is turned into one order at start-up. When it cannot be
    // (a full disk), Ctrl+F says so and shows it as it stands, and the next
    // Ctrl+F turns it. File and view then list the invoices in one order,
    // the next invoice too.
    void registroHeredado_data()
    {
        QTest::addColumn<bool>("discoLleno");
        QTest::newRow("turned at start-up") << false;
        QTest::newRow("disk full at start-up and at the first Ctrl+F") << true;
    }
    void registroHeredado()
    {
        QFETCH(bool, discoLleno);
        Garita p;
        const QString prefijo = QStringLiteral("No.FACTURA");
        QStringList e;
        // Seven entries, numbered 1 to 7, are stamped 07:01 to 07:07.
        for (int n = 1; n <= 7; ++n) {
            DatosFactura d;
            d.formato.Encabezado = QStringLiteral("    Q u i v e r a l");
            d.formato.Prefijo = prefijo + kEsc;
            d.formato.Numero = n;
            d.formato.Pie = QStringLiteral("    GRACIAS");
            d.porteria = QStringLiteral("01");
            d.total = Importe::DesdeEntero(10);
            d.moneda = QStringLiteral("$");
            d.cuerpo = QStringLiteral("X");
            d.fecha = QStringLiteral("12/12/2026");
            d.hora = QStringLiteral("07:0%1").arg(n);
            e << Factura::EntradaHFC(d);
        }
        QByteArray heredado;
        // The inherited log is entries 5 down to 1, newest first, then the five line ends the
        // earlier program added, then 6 and 7 appended oldest first.
        for (int i = 4; i >= 0; --i)
            heredado += Cp1252::codificar(e[i]);
        heredado += QByteArray("\r\n").repeated(5) + Cp1252::codificar(e[5] + e[6]);
        // Turned: the earlier program's invoices oldest first, the line ends
        // it added after them, then this program's.
        const QByteArray girado = Cp1252::codificar(e.mid(0, 5).join(QString())) +
                                  QByteArray("\r\n").repeated(5) + Cp1252::codificar(e[5] + e[6]);
        QVERIFY(QDir().mkpath(p.en(QStringLiteral("Recursos"))));
        QVERIFY(EscribirArchivo(p.hfc(), heredado));
        // Where each invoice's number line stands in `t`, in the order given.
        const auto enOrden = [&](const QString& t, const QList<int>& numeros) {
            QList<qsizetype> l;
            for (int n : numeros)
                l << t.indexOf(Factura::LineaNumero(prefijo, n, QStringLiteral("01")));
            // Every number line must be found, at strictly increasing positions. adjacent_find
            // rejects two lines found at the same place.
            return l.first() >= 0 && std::is_sorted(l.begin(), l.end()) &&
                   std::adjacent_find(l.begin(), l.end()) == l.end();
        };
        const auto ctrlF = [&p](Form1& f) {
            f.TxtCampo[0]->setFocus();
            QTest::keyClick(f.TxtCampo[0], Qt::Key_F, Qt::ControlModifier);
            // The function returns the text of the last window shown.
            return p.textosMostrados.last().second;
        };

        // The fault is armed before abrir, so the turn at start-up fails.
        if (discoLleno)
            Archivos::InyectarFalla({Archivos::Falla::Tipo::Escritura, 100, QStringLiteral("Quiveral.HFC")});
        Form1& f = p.abrir();
        if (discoLleno) {
            QCOMPARE(LeerArchivo(p.hfc()), heredado);
            p.dialogos.responder({Respuesta::Aceptar});
            // This first Ctrl+F tries the turn again, still under the fault, and shows the box.
            ctrlF(f);
            Archivos::QuitarFalla();
            QCOMPARE(p.dialogos.cajas.size(), 1);
            QCOMPARE(p.dialogos.cajas[0].titulo, QStringLiteral("Quiveral - Imposible Guardar"));
            QCOMPARE(
                p.dialogos.cajas[0].texto,
                QStringLiteral("No se pudo escribir el registro de facturas \"Recursos/Quiveral.HFC\" en "
                               "orden; quedó como estaba. El registro de facturas, empezado por un programa "
                               "anterior con la factura más reciente al comienzo, se muestra como está, sin "
                               "ponerlo en orden."));
            QCOMPARE(LeerArchivo(p.hfc()), heredado);
            QCOMPARE(p.textosMostrados.size(), 1);
            // As it stands on disk, yet the newest invoice first.
            QVERIFY(enOrden(p.textosMostrados[0].second, {7, 6, 5, 4, 3, 2, 1}));
            p.dialogos.cajas.clear();
        } else {
            QCOMPARE(LeerArchivo(p.hfc()), girado);
        }
        // With the fault gone, Ctrl+F turns the file and shows the newest invoice first.
        QVERIFY(enOrden(ctrlF(f), {7, 6, 5, 4, 3, 2, 1}));
        QCOMPARE(LeerArchivo(p.hfc()), girado);

        f.FormatoFTA.Prefijo = prefijo + kEsc;
        f.FormatoFTA.Numero = 8;
        f.ImprimirFactura(Importe::DesdeEntero(10), QStringLiteral("X"), 0);
        QVERIFY(enOrden(ctrlF(f), {8, 7, 6, 5, 4, 3, 2, 1}));
        // After invoice 8 the file stays oldest first and the view newest first.
        QVERIFY(enOrden(bytesATexto(LeerArchivo(p.hfc())), {1, 2, 3, 4, 5, 6, 7, 8}));
        QVERIFY(p.dialogos.cajas.isEmpty());
        QCOMPARE(p.dialogos.inesperadas, 0);
    }

    // A gate started with an inherited log whose newest-first head is
    // followed by a run of zero bytes with no line end: the start turns the
    // head and keeps the zeros byte for byte; Ctrl+F shows the newest first.
    // The same gate with a log it wrote itself, oldest first, whose clock
    // went back between its first two invoices: nothing is turned.
    void registroAlArrancar_data()
    {
        QTest::addColumn<bool>("heredado");
        QTest::newRow("newest-first head and zeros") << true;
        QTest::newRow("oldest first, the clock back") << false;
    }
    void registroAlArrancar()
    {
        QFETCH(bool, heredado);
        Garita p;
        QStringList e;
        for (int n = 1; n <= 3; ++n) {
            DatosFactura d;
            d.formato.Prefijo = QStringLiteral("No.FACTURA") + kEsc;
            d.formato.Numero = 100 + n;
            d.porteria = QStringLiteral("01");
            d.cuerpo = QStringLiteral("X");
            d.fecha = QStringLiteral("12/12/2026");
            // Entries 101, 102 and 103 are stamped 07:05, 07:00 and 07:07, so the clock went back
            // between the first two.
            d.hora = QStringLiteral("07:0%1").arg(n == 2 ? 0 : n + 4);
            e << Factura::EntradaHFC(d);
        }
        // 3 << 20 is 3,145,728 zero bytes, placed after the head with no line end.
        const QByteArray ceros(3 << 20, '\0');
        QByteArray enOrden, log;
        for (const QString& x : e)
            enOrden += Cp1252::codificar(x);
        if (heredado) {
            for (qsizetype i = e.size() - 1; i >= 0; --i)
                log += Cp1252::codificar(e[i]);
            log += ceros;
        } else {
            log = enOrden;
        }
        QVERIFY(QDir().mkpath(p.en(QStringLiteral("Recursos"))));
        QVERIFY(EscribirArchivo(p.hfc(), log));
        Form1& f = p.abrir();
        // An inherited log has its head turned oldest first with the zeros kept after it. A log
        // this program wrote is left as it was, even though the clock went back.
        QVERIFY(LeerArchivo(p.hfc()) == enOrden + (heredado ? ceros : QByteArray()));
        f.TxtCampo[0]->setFocus();
        QTest::keyClick(f.TxtCampo[0], Qt::Key_F, Qt::ControlModifier);
        const QString t = p.textosMostrados.value(0).second;
        const qsizetype n103 = t.indexOf(QStringLiteral("No.FACTURA  103")),
                        n102 = t.indexOf(QStringLiteral("No.FACTURA  102")),
                        n101 = t.indexOf(QStringLiteral("No.FACTURA  101"));
        QVERIFY(n103 >= 0 && n103 < n102 && n102 < n101);
        // The view drops the zero bytes.
        QVERIFY(!t.contains(QChar(0)));
        QVERIFY(p.dialogos.cajas.isEmpty());
    }

    // Ctrl+F: the invoice log in the text window, the newest invoice first.
    void registroRecientePrimero()
    {
        Garita p;
        Form1& f = p.abrir();
        f.FormatoFTA.Prefijo = QStringLiteral("No.FACTURA") + kEsc;
        for (int n = 15; n <= 16; ++n) {
            f.FormatoFTA.Numero = n;
            f.ImprimirFactura(Importe::DesdeEntero(10), QStringLiteral("X"), 0);
        }
        f.TxtCampo[0]->setFocus();
        QTest::keyClick(f.TxtCampo[0], Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(p.textosMostrados.size(), 1);
        // The text window's title is the log's file name.
        QCOMPARE(p.textosMostrados[0].first, QStringLiteral("Quiveral.HFC"));
        const QString t = p.textosMostrados[0].second;
        QVERIFY(t.indexOf(QStringLiteral("No.FACTURA  16")) >= 0);
        QVERIFY(t.indexOf(QStringLiteral("No.FACTURA  16")) < t.indexOf(QStringLiteral("No.FACTURA  15")));
        // The file holds the older invoice first, while the view shows the newer one first.
        QVERIFY(LeerArchivo(p.hfc()).indexOf("No.FACTURA  15") <
                LeerArchivo(p.hfc()).indexOf("No.FACTURA  16"));
    }
};

QTEST_MAIN(TstForm1Impresion)
#include "tst_form1_impresion.moc"
