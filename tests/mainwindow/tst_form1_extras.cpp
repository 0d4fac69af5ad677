// The extras sale window on the real main window, driven by clicks and keys,
// and the two extras reports it feeds.
#include "../printing/limiteescritura.h"
#include "archivos.h"
#include "cerrojo.h"
#include "cerrojoajeno.h"
#include "form4.h"
#include "form5.h"
#include "form6.h"
#include "formatos_impresion.h"
#include "plazo.h"
#include "puerta.h"
#include "registroextras.h"
#include "ventanatexto.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

namespace {

// A Puerta set up for the extras tests. It uses the C locale unless told otherwise and a single
// receipt printer as the default. It stops all four timers, provides sound 5, and shows and
// activates the window so that clicks and keys reach it.
struct Garita : Puerta {
    Form1& abrir(const QLocale& regional = QLocale::c())
    {
        // The default locale is set before the window is built, so the reports' number formats
        // follow it. The reportes test passes Colombian Spanish to get a comma decimal.
        QLocale::setDefault(regional);
        impresora.lista = {{QStringLiteral("Recibos"), QStringLiteral("Termica")}};
        impresora.porDefecto = QStringLiteral("Recibos");
        Form1& f = crear();
        // A failed start-up ends the whole test run, because none of the checks could mean
        // anything without the window.
        if (!f.Form_Load())
            qFatal("start-up failed");
        for (QTimer* t : {f.TmrConexion, f.TmrHorario, f.TmrHoraFecha, f.TmrMonitor})
            t->stop();
        // marcarYDesmarcar expects exactly this sound after opening and closing the sale window.
        EscribirArchivo(en(QStringLiteral("Sonidos/Quiveral-5.wav")), "RIFF");
        dialogos.cajas.clear();
        dialogos.inesperadas = 0;
        sonido.sonidos.clear();
        f.show();
        // Makes the main window active, so focus and key clicks land in it.
        QApplication::setActiveWindow(&f);
        return f;
    }
    QString ext() const { return en(QStringLiteral("Recursos/Quiveral.EXT")); }
    QString rgt() const { return en(QStringLiteral("Recursos/Quiveral.RGT")); }

    // Opens the sale window through the opener and runs `accion` in it; the
    // window is closed with Esc afterwards if the action left it open.
    bool conForm4(const std::function<void(Form4&)>& accion)
    {
        bool abierta = false;
        // The checks are queued on a zero-delay timer, so they run from the event loop while
        // MostrarForm4 is showing the window. abierta stays false if no sale window was found.
        QTimer::singleShot(0, ventana.get(), [&] {
            Form4* v = ventana->ventanaExtras();
            if (!v)
                return;
            abierta = true;
            QApplication::setActiveWindow(v);
            // Lets activation and focus settle before the action sends any input.
            QApplication::processEvents();
            accion(*v);
            if (v->isVisible())
                QTest::keyClick(v, Qt::Key_Escape);
        });
        ventana->MostrarForm4();
        // True only if the sale window existed when the queued call ran.
        return abierta;
    }
};

// A click on the check box of a list line.
void marcar(QListWidget* l, int linea)
{
    // Builds the same style option the list would use to draw that line, so the style can report
    // where the check box sits. Clicking its centre ticks or unticks the line as a user would,
    // instead of merely selecting it.
    QStyleOptionViewItem opt;
    opt.initFrom(l->viewport());
    opt.rect = l->visualItemRect(l->item(linea));
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    opt.text = l->item(linea)->text();
    opt.font = l->font();
    const QRect r = l->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, l);
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
}

// The text window shown, if any.
VentanaTexto* ventanaDeTexto()
{
    // Returns the first visible VentanaTexto among the top-level widgets, or null if there is
    // none.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<VentanaTexto*>(w); v && v->isVisible())
            return v;
    return nullptr;
}

void teclear(const QString& texto)
{
    // Sends each character to whatever has focus at that moment. A focus change caused by one key
    // therefore redirects the keys that follow.
    for (const QChar c : texto)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

// Makes n price-list lines named ART 00, ART 01 and so on, with line i priced at precio times i+1.
// For example, lista(25, 10) runs from 10 up to 250.
QStringList lista(int n, int precio)
{
    QStringList t;
    for (int i = 0; i < n; ++i)
        t << QStringLiteral("ART %1 = %2").arg(i, 2, 10, QChar(u'0')).arg(precio * (i + 1));
    return t;
}

// Records of the log, by number from 1.
QByteArray registro(const QByteArray& todo, int n)
{
    return todo.mid((n - 1) * 46, 46);
}

// The expected 46-byte log record for one sale: date and a name padded to 15 as text fields, a
// 2-byte zero, the price times 10000 in 8 bytes, the hour as hhmm and the quantity.
// venta("13/12/26", "FOTOCOPIA", 3, 100, 815) is three copies at 100 sold at 08:15.
QByteArray venta(const char* fecha, const char* nombre, int cantidad, qint64 precio, int hora)
{
    return BytesRegistroEXT(BytesCampoTexto(fecha) + BytesCampoTexto(BytesTexto(nombre, 15)) +
                            BytesNumero(0, 2) + BytesNumero(precio * 10000, 8) + BytesNumero(hora, 2) +
                            BytesNumero(cantidad, 2));
}

// The expected report bytes: lines joined and ended with CRLF, in Latin-1.
QByteArray lineas(const QStringList& l)
{
    return l.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
}

} // namespace

class TstForm1Extras : public QObject {
    Q_OBJECT

private slots:
    // Ticking and unticking by clicks; Esc leaves the log as it was.
    void marcarYDesmarcar()
    {
        Garita p;
        Form1& f = p.abrir();
        // Three articles, so only the first three of the kFilas rows show their quantity and total
        // boxes.
        f.TablaXTR = {"CAFE = 5000", "FOTOCOPIA = 100", "CARAMELO = 1"};
        const QByteArray antes = LeerArchivo(p.ext());
        QVERIFY(p.conForm4([&](Form4& v) {
            QCOMPARE(v.windowTitle(), QStringLiteral("Quiveral  -  Extras"));
            QVERIFY(v.isModal());
            QVERIFY(v.ChkFactura->isHidden());
            QVERIFY(v.ImgIndicador->isHidden());
            QCOMPARE(v.LstArticulo->count(), 3);
            for (int r = 0; r < Form4::kFilas; ++r) {
                QCOMPARE(v.CboCantidad[r]->isVisible(), r < 3);
                QCOMPARE(v.TxtTotal[r]->isVisible(), r < 3);
            }
            // Each quantity box offers 50 choices, the last being 50.
            QCOMPARE(v.CboCantidad[0]->count(), 50);
            QCOMPARE(v.CboCantidad[0]->itemText(49), QStringLiteral("50"));
            QCOMPARE(v.CboCantidad[1]->currentText(), QStringLiteral("0"));
            QVERIFY(!v.CboCantidad[1]->isEnabled());

            // Ticking a line sets its quantity to 1, selected and focused, so typing replaces it.
            // TxtTotal[20] holds the grand total across all lines.
            marcar(v.LstArticulo, 1);
            QCOMPARE(v.CboCantidad[1]->currentText(), QStringLiteral("1"));
            QCOMPARE(v.CboCantidad[1]->lineEdit()->selectedText(), QStringLiteral("1"));
            QCOMPARE(QApplication::focusWidget(), v.CboCantidad[1]);
            QCOMPARE(v.TxtTotal[1]->text(), QStringLiteral("100"));
            QCOMPARE(v.TxtTotal[20]->text(), QStringLiteral("100"));
            marcar(v.LstArticulo, 0);
            QCOMPARE(v.TxtTotal[0]->text(), QStringLiteral("5000"));
            QCOMPARE(v.TxtTotal[20]->text(), QStringLiteral("5100"));

            // Unticking resets the row to 0 and disables it. It also clears the article's quantity
            // in Form1.
            marcar(v.LstArticulo, 1);
            QCOMPARE(v.CboCantidad[1]->currentText(), QStringLiteral("0"));
            QVERIFY(!v.CboCantidad[1]->isEnabled());
            QCOMPARE(v.TxtTotal[1]->text(), QStringLiteral("0"));
            QCOMPARE(v.TxtTotal[20]->text(), QStringLiteral("5000"));
            QCOMPARE(f.Articulos[1].Cantidad, 0);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(!v.isVisible());
        }));
        QVERIFY(!f.ventanaExtras());
        // Leaving with Esc wrote nothing to the log.
        QCOMPARE(LeerArchivo(p.ext()), antes);
        QCOMPARE(p.sonido.sonidos, QStringList{p.en(QStringLiteral("Sonidos/Quiveral-5.wav"))});
        QCOMPARE(p.dialogos.cajas.size(), 0);
    }

    // Digits up to three, the fourth dropped, a letter beeps, Enter goes to
    // REGISTRAR; an item picked from the list.
    void teclasDeCantidad()
    {
        Garita p;
        Form1& f = p.abrir();
        f.TablaXTR = {"CAFE = 5000"};
        QVERIFY(p.conForm4([&](Form4& v) {
            marcar(v.LstArticulo, 0);
            teclear(QStringLiteral("257"));
            QCOMPARE(v.CboCantidad[0]->currentText(), QStringLiteral("257"));
            // A fourth digit is dropped without a beep.
            teclear(QStringLiteral("3"));
            QCOMPARE(p.pitidos, 0);
            // Enter on the list registers nothing.
            v.LstArticulo->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QVERIFY(v.isVisible());
            v.CboCantidad[0]->setFocus();
            // Each non-digit beeps and changes nothing, so two characters give two beeps.
            teclear(QStringLiteral("x-"));
            QCOMPARE(p.pitidos, 2);
            QCOMPARE(v.CboCantidad[0]->currentText(), QStringLiteral("257"));
            // 257 times 5000 is 1285000.
            QCOMPARE(v.TxtTotal[0]->text(), QStringLiteral("1285000"));
            QCOMPARE(v.TxtTotal[20]->text(), QStringLiteral("1285000"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
            // Backspace removes the last digit, and Form1's article quantity follows the box down
            // to 25.
            QCOMPARE(v.CboCantidad[0]->currentText(), QStringLiteral("25"));
            QCOMPARE(f.Articulos[0].Cantidad, 25);
            // Enter in the quantity box only moves focus to REGISTRAR; nothing is registered yet.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), v.CmdRegistrar);
            QCOMPARE(v.CboCantidad[0]->currentText(), QStringLiteral("25"));
            v.CboCantidad[0]->setFocus();
            // The Down key steps to the next choice, 26, which makes the total 26 times 5000,
            // 130000.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QCOMPARE(v.CboCantidad[0]->currentText(), QStringLiteral("26"));
            QCOMPARE(v.TxtTotal[20]->text(), QStringLiteral("130000"));
            // Enter on REGISTRAR presses it.
            v.CmdRegistrar->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QVERIFY(!v.isVisible());
        }));
        // The stored sale has quantity 26, the value at the moment REGISTRAR was pressed.
        QCOMPARE(RegistroExtras::LeerVentas(p.ext(), false).value(0).Cantidad, 26);
    }

    // A paste (Shift+Insert) is typed through the same rule: over the
    // selected "1", digits up to three, the letter beeps, the rest dropped.
    void cantidadPegada()
    {
        Garita p;
        Form1& f = p.abrir();
        f.TablaXTR = {"CAFE = 5000"};
        QVERIFY(p.conForm4([&](Form4& v) {
            marcar(v.LstArticulo, 0);
            QCOMPARE(QApplication::focusWidget(), v.CboCantidad[0]);
            QApplication::clipboard()->setText(QStringLiteral("12a345"));
            // Resets the beep count so that only beeps caused by the paste are counted.
            p.pitidos = 0;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert, Qt::ShiftModifier);
            // The paste replaces the selected 1. The 1 and 2 are accepted and the a beeps. The 3
            // becomes the third digit, and the 4 and 5 are dropped silently.
            QCOMPARE(v.CboCantidad[0]->currentText(), QStringLiteral("123"));
            QCOMPARE(p.pitidos, 1);
            QCOMPARE(f.Articulos[0].Cantidad, 123);
        }));
    }

    // A line total past 999999999 is refused: the box gets the kept quantity
    // back with a beep and the sale records what the screen shows.
    void lineaDemasiadoGrande()
    {
        Garita p;
        Form1& f = p.abrir();
        f.TablaXTR = {"TELEVISOR = 5000000"};
        QVERIFY(p.conForm4([&](Form4& v) {
            marcar(v.LstArticulo, 0);
            // 99 times 5000000 is 495000000, but 999 would give 4995000000, which is past the
            // limit. The third 9 is therefore refused with one beep, and the cursor stays after
            // two digits.
            teclear(QStringLiteral("999"));
            QCOMPARE(v.CboCantidad[0]->currentText(), QStringLiteral("99"));
            QCOMPARE(v.CboCantidad[0]->lineEdit()->cursorPosition(), 2);
            QCOMPARE(p.pitidos, 1);
            QCOMPARE(v.TxtTotal[0]->text(), QStringLiteral("495000000"));
            QTest::mouseClick(v.CmdRegistrar, Qt::LeftButton);
        }));
        const auto ventas = RegistroExtras::LeerVentas(p.ext(), false);
        QCOMPARE(ventas.size(), 1);
        QCOMPARE(ventas[0].Cantidad, 99);
    }

    // 25 articles scrolled by 5 lines: row 0 stands for line 5.
    void desplazamiento()
    {
        Garita p;
        Form1& f = p.abrir();
        f.TablaXTR = lista(25, 10);
        QVERIFY(p.conForm4([&](Form4& v) {
            // 25 lines against 20 visible rows leave a scroll range of 0 to 5.
            QCOMPARE(v.LstArticulo->verticalScrollBar()->maximum(), 5);
            marcar(v.LstArticulo, 5);
            teclear(QStringLiteral("3"));
            QCOMPARE(v.TxtTotal[5]->text(), QStringLiteral("180"));
            v.LstArticulo->verticalScrollBar()->setValue(5);
            QCOMPARE(v.IndiceSuperior(), 5);
            QCOMPARE(v.CboCantidad[0]->currentText(), QStringLiteral("3"));
            QVERIFY(v.CboCantidad[0]->isEnabled());
            QCOMPARE(v.TxtTotal[0]->text(), QStringLiteral("180"));
            QCOMPARE(v.CboCantidad[5]->currentText(), QStringLiteral("0"));
            for (int r = 0; r < Form4::kFilas; ++r)
                QVERIFY(v.CboCantidad[r]->isVisible());
            // A line ticked after the scroll is still found by its row.
            marcar(v.LstArticulo, 24);
            QCOMPARE(v.TxtTotal[19]->text(), QStringLiteral("250"));
            QCOMPARE(v.TxtTotal[20]->text(), QStringLiteral("430"));
        }));
    }

    // Lines 3 and 7 registered: records 1 and 2 in list order, the old ones
    // moved down, record 5001 kept; the invoice only with invoice printing.
    void registrar_data()
    {
        QTest::addColumn<bool>("facturas");
        QTest::newRow("facturas") << true;
        QTest::newRow("sin facturas") << false;
    }
    void registrar()
    {
        QFETCH(bool, facturas);
        Garita p;
        Form1& f = p.abrir();
        // Setting EstadoBoton[14] turns on invoice printing, which the check box and indicator
        // then show.
        f.EstadoBoton[14] = facturas ? 1 : 0;
        QByteArray antes = LeerArchivo(p.ext());
        // Record 1 is replaced by an older sale so that the shift of the old records can be
        // traced.
        antes.replace(0, 46, venta("01/12/26", "VIEJA", 1, 10, 800));
        QVERIFY(EscribirArchivo(p.ext(), antes));
        QVERIFY(p.conForm4([&](Form4& v) {
            QCOMPARE(v.ChkFactura->isVisible(), facturas);
            QCOMPARE(v.ChkFactura->isChecked(), facturas);
            QCOMPARE(v.ImgIndicador->isVisible(), facturas);
            if (facturas) {
                // Clicking the check box hands focus back to the list, and two clicks leave it
                // ticked.
                QTest::mouseClick(v.ChkFactura, Qt::LeftButton);
                QCOMPARE(QApplication::focusWidget(), v.LstArticulo);
                QTest::mouseClick(v.ChkFactura, Qt::LeftButton);
                QVERIFY(v.ChkFactura->isChecked());
            }
            marcar(v.LstArticulo, 7);
            marcar(v.LstArticulo, 3);
            QTest::mouseClick(v.CmdRegistrar, Qt::LeftButton);
            QVERIFY(!v.isVisible());
        }));
        const QByteArray ext = LeerArchivo(p.ext());
        QCOMPARE(ext.size(), 5001 * 46);
        QCOMPARE(registro(ext, 1), venta("13/12/26", "CASCO MOTO", 1, 120000, 815));
        QCOMPARE(registro(ext, 2), venta("13/12/26", "BATERIA AUTO", 1, 350000, 815));
        // Records 3 to 5000 are the old records 1 to 4998, pushed down two places. Record 5001
        // stays in place, so old records 4999 and 5000 are gone.
        QCOMPARE(ext.mid(2 * 46, 4998 * 46), antes.left(4998 * 46));
        QCOMPARE(registro(ext, 5001), registro(antes, 5001));
        QCOMPARE(p.impresora.documentos.size(), facturas ? 1 : 0);
        if (facturas)
            QVERIFY(p.impresora.documentos[0].texto().contains(
                QStringLiteral("CASCO MOTO        1   120000.00")));
    }

    // A sale that cannot be stored (the disk refuses it, or another copy of
    // the program in this folder holds the log's lock): a box says so, no
    // invoice prints and no number is spent, and the window stays open with
    // the sale for another try.
    void ventaNoGuardada_data()
    {
        QTest::addColumn<bool>("ocupada");
        QTest::newRow("disk full") << false;
        QTest::newRow("Recursos busy") << true;
    }
    void ventaNoGuardada()
    {
        QFETCH(bool, ocupada);
        Garita p;
        Form1& f = p.abrir();
        f.EstadoBoton[14] = 1;
        const QByteArray antes = LeerArchivo(p.ext());
        const qint32 numero = f.FormatoFTA.Numero;
        // otra holds the Recursos lock as another copy of the program would. The lock wait is cut
        // to 200 ms so the refusal comes quickly.
        std::optional<CerrojoAjeno> otra;
        if (ocupada) {
            otra.emplace(p.en(QStringLiteral("Recursos")));
            QVERIFY(otra->tomado());
            Cerrojo::FijarEspera(std::chrono::milliseconds(200));
        } else {
            // Otherwise, a fault is injected so that writes to Quiveral.EXT fail.
            Archivos::InyectarFalla({Archivos::Falla::Tipo::Escritura, 100, QStringLiteral("Quiveral.EXT")});
        }
        // The single expected box is answered with Aceptar.
        p.dialogos.responder({Respuesta::Aceptar});
        QVERIFY(p.conForm4([&](Form4& v) {
            marcar(v.LstArticulo, 3);
            QTest::mouseClick(v.CmdRegistrar, Qt::LeftButton);
            QVERIFY(v.isVisible());
            QVERIFY(v.LstArticulo->item(3)->checkState() == Qt::Checked);
        }));
        // The fault and the wait are restored before any check, so a failing check cannot leave
        // them set for the tests that follow.
        Archivos::QuitarFalla();
        Cerrojo::FijarEspera(Cerrojo::kEspera);
        QCOMPARE(LeerArchivo(p.ext()), antes);
        QCOMPARE(p.impresora.documentos.size(), 0);
        // No invoice number was used up.
        QCOMPARE(f.FormatoFTA.Numero, numero);
        QCOMPARE(p.dialogos.cajas.size(), 1);
        QCOMPARE(p.dialogos.cajas[0].titulo, ocupada ? QStringLiteral("Quiveral - Carpeta Ocupada")
                                                     : QStringLiteral("Quiveral - Imposible Guardar"));
        QVERIFY(
            p.dialogos.cajas[0].texto.contains(QStringLiteral("La venta de extras no ha sido registrada.")));
    }

    // Nothing ticked: REGISTRAR closes and writes nothing.
    void registrarSinMarcas()
    {
        Garita p;
        Form1& f = p.abrir();
        f.EstadoBoton[14] = 1;
        const QByteArray antes = LeerArchivo(p.ext());
        QVERIFY(p.conForm4([&](Form4& v) {
            QTest::mouseClick(v.CmdRegistrar, Qt::LeftButton);
            QVERIFY(!v.isVisible());
        }));
        QCOMPARE(LeerArchivo(p.ext()), antes);
        QCOMPARE(p.impresora.documentos.size(), 0);
    }

    // An empty price list opens the tariff editor instead.
    void listaVacia()
    {
        Garita p;
        Form1& f = p.abrir();
        // Neither line gives an article with a price, so the sale window has nothing to list.
        f.TablaXTR = {" ", "SIN PRECIO"};
        bool editor = false;
        // The queued call records whether the tariff editor is open. It then closes the active
        // modal widget so that MostrarForm4 can return.
        QTimer::singleShot(0, &f, [&] {
            editor = f.editorTarifas() != nullptr;
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        f.MostrarForm4();
        QVERIFY(editor);
        QVERIFY(!f.ventanaExtras());
    }

    // The reports: write-protected file, missing log, shift open.
    void reportes()
    {
        Garita p;
        Form1& f = p.abrir(QLocale(QLocale::Spanish, QLocale::Colombia));
        // Under the Colombian locale, the price 12,5 is written with a comma decimal.
        f.TablaXTR = {"FOTOCOPIA = 12,5"};
        QByteArray ext = LeerArchivo(p.ext());
        ext.replace(0, 46, venta("13/12/26", "FOTOCOPIA", 1, 0, 800));
        // Overwrites record 1's 8-byte price at byte 33 with 125000, which the report shows as
        // 12,5.
        ext.replace(33, 8, BytesNumero(125000, 8));
        ext.replace(46 + 31, 2, BytesNumero(1, 2)); // the shift mark on record 2
        // Record 3 is dated the day before and lies after the mark, and it does not appear in the
        // shift report.
        ext.replace(46 * 2, 46, venta("12/12/26", "FOTOCOPIA", 2, 10, 800));
        QVERIFY(EscribirArchivo(p.ext(), ext));
        f.TurnoAbierto = true;
        f.InicioTurno = QStringLiteral("07:00  (13/12/2026)");
        f.ImprimirValorExtra();
        QCOMPARE(LeerArchivo(p.rgt()),
                 lineas({"", " Quiveral   TURNO DE TRABAJO P01", " INICIO -->  07:00  (13/12/2026)",
                         "  FINAL -->  08:15  (13/12/2026)", " -------------------------------",
                         " DESCRIPCION   CANTIDAD    VALOR", " -------------------------------", "",
                         " (13/12/2026)", " FOTOCOPIA            1     12,5",
                         " ===============================", "                    TOTAL $ 12,5",
                         " -------------------------------", "", "", ""}));

        // With the log gone and no shift open, the extras report prints its headings with no
        // article lines.
        QVERIFY(QFile::remove(p.ext()));
        f.TurnoAbierto = false;
        f.ImprimirValorExtra();
        QCOMPARE(LeerArchivo(p.rgt()),
                 lineas({"", " Quiveral             EXTRAS P01", " HORA/FECHA  08:15  (13/12/2026)",
                         " -------------------------------", " DESCRIPCION   CANTIDAD    VALOR",
                         " -------------------------------", "", "", ""}));
        // Each of the two reports opened the RGT file once.
        QCOMPARE(p.textosAbiertos, (QList<Puerta::TextoAbierto>(2, {p.rgt(), false, false})));

        // A full disk keeps the old report; a folder in its place cannot be opened.
        const QByteArray viejo = LeerArchivo(p.rgt());
        {
            // LimiteEscritura caps writes at 100 bytes while it is in scope. Afterwards the file
            // still holds the old report, and nothing is opened.
            LimiteEscritura limite(100);
            f.ImprimirContadorExtra();
        }
        QCOMPARE(LeerArchivo(p.rgt()), viejo);
        QCOMPARE(p.textosAbiertos.size(), 2);
        QVERIFY(QFile::remove(p.rgt()));
        QVERIFY(QDir().mkpath(p.rgt()));
        f.ImprimirContadorExtra();
        QCOMPARE(p.textosAbiertos.size(), 2);
        // The full disk and the folder in place of the file both show the same box, which names
        // the program folder.
        QCOMPARE(p.dialogos.cajas,
                 QList<Caja>(2, Caja{"Quiveral - Imposible Imprimir",
                                     "La carpeta '" + p.programa() +
                                         "' está protegida contra escritura. No es posible crear el archivo "
                                         "de impresión \"Quiveral.RGT\".",
                                     Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar}));
    }
    // The report's text window comes up over the function menu, active and
    // taking clicks, and stays open when the menu closes.
    void ventanaDelReporteActiva()
    {
        Garita p;
        // Routes text opening to a real VentanaTexto window, so its activation and clicks can be
        // checked.
        p.ajustarServicios = [](Servicios& s) {
            s.abrirTexto = [](const QString& ruta, bool editable, bool) {
                VentanaTexto::Abrir(ruta, VentanaTexto::Codificacion::Windows1252, editable);
            };
        };
        Form1& f = p.abrir();
        bool activa = false;
        bool cerradaConClic = false;
        QPointer<VentanaTexto> detalle;
        // The queued call runs while the F8 menu is up. It works through the menu's buttons and
        // ends with Esc, so the key click below can return.
        QTimer::singleShot(0, &f, [&] {
            Form5* menu = f.menuFunciones();
            if (!menu)
                return;
            QTest::mouseClick(menu->CmdMenu[2], Qt::LeftButton); // EXTRAS
            const QPointer<VentanaTexto> resumen = ventanaDeTexto();
            if (!resumen)
                return;
            // Waits up to the harness timeout for the summary window to become active.
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == resumen, Plazo::Ms());
            activa = true;
            // A click as the window system hands it over: a blocked window drops it.
            QWidget* cerrar = resumen->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close);
            // The click is sent to the window handle rather than the widget, so it goes through
            // the window system's handling of blocked windows.
            QTest::mouseClick(resumen->windowHandle(), Qt::LeftButton, {},
                              cerrar->mapTo(resumen, cerrar->rect().center()));
            cerradaConClic = !resumen || !resumen->isVisible();
            QTest::mouseClick(menu->CmdMenu[3], Qt::LeftButton); // DETALLE
            detalle = ventanaDeTexto();
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        QTest::keyClick(f.TxtCampo[0], Qt::Key_F8);
        QVERIFY(activa);
        QVERIFY(cerradaConClic);
        // Esc closed the menu, but the detail window outlives it.
        QVERIFY(!f.menuFunciones());
        QVERIFY(detalle && detalle->isVisible());
        QVERIFY(detalle->texto().contains(QStringLiteral("DETALLE")));
        detalle->close();
        // Closing the window destroys it, which clears the QPointer.
        QTRY_VERIFY_WITH_TIMEOUT(!detalle, Plazo::Ms());
    }

    // From the opener to the reports: a sale of two articles with its
    // invoice, then the summary and the detail of the log.
    void deExtremoAExtremo()
    {
        Garita p;
        Form1& f = p.abrir();
        f.EstadoBoton[14] = 1;
        const QByteArray antes = LeerArchivo(p.ext());
        QVERIFY(p.conForm4([&](Form4& v) {
            QCOMPARE(v.LstArticulo->item(9)->text(), QStringLiteral("CAFE COLOMBIANO"));
            marcar(v.LstArticulo, 9);
            teclear(QStringLiteral("2"));
            marcar(v.LstArticulo, 1);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
            teclear(QStringLiteral("3"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), v.CmdRegistrar);
            // 3 times 100 plus 2 times 5000 is 10300.
            QCOMPARE(v.TxtTotal[20]->text(), QStringLiteral("10300"));
            QTest::mouseClick(v.CmdRegistrar, Qt::LeftButton);
        }));
        const QByteArray ext = LeerArchivo(p.ext());
        QCOMPARE(registro(ext, 1), venta("13/12/26", "FOTOCOPIA", 3, 100, 815));
        QCOMPARE(registro(ext, 2), venta("13/12/26", "CAFE COLOMBIANO", 2, 5000, 815));
        // From byte 92, after the two new records, come old records 1 to 4998 and then old record
        // 5001.
        QCOMPARE(ext.mid(92), antes.left(4998 * 46) + registro(antes, 5001));
        QCOMPARE(p.impresora.documentos.size(), 1);
        const QStringList factura = p.impresora.documentos[0].texto();
        const qsizetype k = factura.indexOf(QStringLiteral("FOTOCOPIA         3      300.00"));
        QVERIFY(k > 0);
        QCOMPARE(factura.value(k + 1), QStringLiteral("CAFE COLOMBIANO   2    10000.00"));
        // The first invoice takes number 1.
        QCOMPARE(f.FormatoFTA.Numero, 1);

        const QString guiones = QStringLiteral(" -------------------------------");
        const QString iguales = QStringLiteral(" ===============================");
        const QString total = QString(19, u' ') + QStringLiteral("TOTAL $ 10300");
        f.ImprimirValorExtra();
        // The summary lists every article in the price list, including those at zero, with
        // quantity and value by name.
        QCOMPARE(LeerArchivo(p.rgt()), lineas({"",
                                               " Quiveral             EXTRAS P01",
                                               " HORA/FECHA  08:15  (13/12/2026)",
                                               guiones,
                                               " DESCRIPCION   CANTIDAD    VALOR",
                                               guiones,
                                               "",
                                               " (13/12/2026)",
                                               " MINUTO CELULAR       0        0",
                                               " FOTOCOPIA            3      300",
                                               " TARJETA PREPAGO      0        0",
                                               " CASCO MOTO           0        0",
                                               " ALARMA MOTO          0        0",
                                               " AMBIENTADOR LIQ      0        0",
                                               " CERA BRILLANTE       0        0",
                                               " BATERIA AUTO         0        0",
                                               " BOTELLA AGUA         0        0",
                                               " CAFE COLOMBIANO      2    10000",
                                               iguales,
                                               total,
                                               guiones,
                                               "",
                                               "",
                                               ""}));
        f.ImprimirContadorExtra();
        // The detail lists each sale with its hour and the name cut to 11 characters. It then
        // lists a counter for each article, with names cut the same way.
        QCOMPARE(LeerArchivo(p.rgt()), lineas({"",
                                               " Quiveral     DETALLE EXTRAS P01",
                                               " HORA/FECHA  08:15  (13/12/2026)",
                                               guiones,
                                               " HORA  DESCRIPCION CANT    VALOR",
                                               guiones,
                                               "",
                                               " (13/12/2026)",
                                               " 08:15 FOTOCOPIA      3      300",
                                               " 08:15 CAFE COLOMB    2    10000",
                                               iguales,
                                               total,
                                               guiones,
                                               "",
                                               "",
                                               guiones,
                                               "       DESC    CONTADOR    VALOR",
                                               guiones,
                                               "",
                                               "       MINUTO CELU    0        0",
                                               "       FOTOCOPIA      3      300",
                                               "       TARJETA PRE    0        0",
                                               "       CASCO MOTO     0        0",
                                               "       ALARMA MOTO    0        0",
                                               "       AMBIENTADOR    0        0",
                                               "       CERA BRILLA    0        0",
                                               "       BATERIA AUT    0        0",
                                               "       BOTELLA AGU    0        0",
                                               "       CAFE COLOMB    2    10000",
                                               iguales,
                                               total,
                                               guiones,
                                               "",
                                               ""}));
        QCOMPARE(p.textosAbiertos, (QList<Puerta::TextoAbierto>(2, {p.rgt(), false, false})));
        QCOMPARE(p.dialogos.cajas.size(), 0);
        QCOMPARE(p.dialogos.inesperadas, 0);
    }
};

QTEST_MAIN(TstForm1Extras)
#include "tst_form1_extras.moc"
