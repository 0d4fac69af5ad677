// Text that reaches the boxes of the format windows without being typed (the
// real X clipboard and selection, the context menu, a drop, an input method)
// is taken only as typing would take it; Tab leaves the header box alone.
#include "formatos_impresion.h"
#include "formatos_prueba.h"
#include "portapapeles.h"
#include "registros.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace {

// The boxes: the size box of either window, and the two rates.
enum Caja { TamanoTiquete, TamanoFactura, Impuesto, ImpExtras };

const char* nombreCaja(int caja)
{
    static const char* const nombres[] = {"size (tickets)", "size (invoices)", "IMPUESTO", "IMP.EXTRAS"};
    return nombres[caja];
}

struct Resultado {
    QString texto;  // the box's text before saving
    float guardado; // the value saved
    int pitidos;
};

// Opens the window of `caja`, focuses the box, lets `escribir` work on it
// (given the box and the widget that gets its keys) and saves.
Resultado trabajar(Garita& p, Form1& f, int caja, const std::function<void(QLineEdit*, QWidget*)>& escribir)
{
    Resultado r{};
    const auto accion = [&](VentanaFormato& v, QLineEdit* e, QWidget* foco) {
        enfocar(foco);
        p.pitidos = 0;
        escribir(e, foco);
        r.texto = e->text();
        r.pitidos = p.pitidos;
        QTest::mouseClick(v.PctBoton, Qt::LeftButton);
    };
    const bool abierta =
        caja == TamanoTiquete
            ? p.conForm3([&](Form3& v) { accion(v, v.CboDimFuente->lineEdit(), v.CboDimFuente); })
            : p.conForm8([&](Form8& v) {
                  if (caja == TamanoFactura)
                      accion(v, v.CboDimFuente->lineEdit(), v.CboDimFuente);
                  else
                      accion(v, v.TxtImpuesto[caja - Impuesto], v.TxtImpuesto[caja - Impuesto]);
              });
    if (!abierta)
        qFatal("the format window did not open");
    switch (caja) {
    case TamanoTiquete:
        r.guardado = f.FormatoTQE.DimFuente;
        break;
    case TamanoFactura:
        r.guardado = f.FormatoFTA.DimFuente;
        break;
    case Impuesto:
        r.guardado = f.FormatoFTA.Impuesto;
        break;
    default:
        r.guardado = f.FormatoFTA.ImpExtras;
        break;
    }
    return r;
}

QAction* accionPegar(QMenu* m)
{
    for (QAction* a : m->actions()) {
        const QString t = a->text().remove(u'&');
        if (t.startsWith(QStringLiteral("Paste"), Qt::CaseInsensitive) ||
            t.startsWith(QStringLiteral("Pegar"), Qt::CaseInsensitive))
            return a;
    }
    return nullptr;
}

// Every filtered box of the invoice-format window.
enum CajaFactura { Tamano, Tasa, Numero, Prefijo, Impresora, Cabecera };

const char* nombreCajaFactura(int caja)
{
    static const char* const nombres[] = {"size", "IMPUESTO", "number", "prefix", "printer", "header"};
    return nombres[caja];
}

// The box and the widget that gets its keys.
CajaPegado abrirCaja(Form8& v, int caja)
{
    switch (caja) {
    case Tamano:
        return {v.CboDimFuente->lineEdit(), v.CboDimFuente};
    case Tasa:
        return {v.TxtImpuesto[0], v.TxtImpuesto[0]};
    case Numero:
        return {v.TxtNumEtiqueta, v.TxtNumEtiqueta};
    case Prefijo:
        return {v.TxtPrefijo, v.TxtPrefijo};
    case Impresora:
        return {v.CboImpresora->lineEdit(), v.CboImpresora};
    default:
        return {v.TxtEtiqueta[0], v.TxtEtiqueta[0]};
    }
}

} // namespace

class TstPegadoFormatos : public QObject {
    Q_OBJECT

private slots:
    // Pasted by either key over the whole box: the same text, the same value
    // saved and the same beeps as the same characters typed over it.
    void pegarConTecla_data()
    {
        QTest::addColumn<int>("caja");
        QTest::addColumn<TeclaPegar>("tecla");
        QTest::addColumn<QString>("pegado");
        QTest::addColumn<QString>("queda");
        QTest::addColumn<float>("guardado");
        // Over "10,5" in the size box and "0,00" in a rate box: nothing typed
        // leaves the selected text as it was.
        const struct {
            const char* pegado;
            const char* tamano;
            const char* tasa;
            float tamanoGuardado, tasaGuardada;
        } filas[] = {
            {"123456789", "12", "12", 12, 12},
            {"-7", "7", "7", 7, 7},
            {"abc", "10,5", "0,00", 10.5f, 0},
            {"12,5", "12,5", "12,5", 12.5f, 12.5f},
        };
        for (int caja : {TamanoTiquete, TamanoFactura, Impuesto, ImpExtras})
            for (TeclaPegar tecla : {TeclaPegar::CtrlV, TeclaPegar::ShiftInsert})
                for (const auto& f : filas) {
                    const bool tamano = caja <= TamanoFactura;
                    QTest::addRow("%s, %s, %s", nombreCaja(caja), NombreTecla(tecla), f.pegado)
                        << caja << tecla << QString::fromLatin1(f.pegado)
                        << QString::fromLatin1(tamano ? f.tamano : f.tasa)
                        << (tamano ? f.tamanoGuardado : f.tasaGuardada);
                }
    }
    void pegarConTecla()
    {
        QFETCH(int, caja);
        QFETCH(TeclaPegar, tecla);
        QFETCH(QString, pegado);
        QFETCH(QString, queda);
        QFETCH(float, guardado);
        Garita p;
        Form1& f = p.abrir();
        QVERIFY(PonerEnX(pegado));
        const Resultado conPegado = trabajar(p, f, caja, [&](QLineEdit* e, QWidget* foco) {
            e->selectAll();
            Pegar(foco, tecla);
        });
        QCOMPARE(conPegado.texto, queda);
        QCOMPARE(conPegado.guardado, guardado);
        const Resultado tecleado = trabajar(p, f, caja, [&](QLineEdit* e, QWidget* foco) {
            e->selectAll();
            teclear(foco, pegado);
        });
        QCOMPARE(conPegado.texto, tecleado.texto);
        QCOMPARE(conPegado.guardado, tecleado.guardado);
        QCOMPARE(conPegado.pitidos, tecleado.pitidos);
    }

    // The other ways in, each into an emptied box; a key that types several
    // characters (a compose sequence) types each through the filter.
    void otrasVias_data()
    {
        QTest::addColumn<QString>("via");
        QTest::addColumn<int>("caja");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("queda");
        QTest::addColumn<float>("guardado");
        QTest::addColumn<int>("pitidos");
        QTest::newRow("middle click, IMPUESTO") << "middle" << int(Impuesto) << "123456789"
                                                << "12" << 12.0f << 0;
        QTest::newRow("middle click, size") << "middle" << int(TamanoTiquete) << "-7"
                                            << "7" << 7.0f << 1;
        QTest::newRow("context menu, size") << "menu" << int(TamanoTiquete) << "-7,5"
                                            << "7,5" << 7.5f << 1;
        QTest::newRow("context menu, IMP.EXTRAS") << "menu" << int(ImpExtras) << "abc"
                                                  << "" << 0.0f << 3;
        QTest::newRow("drop, IMP.EXTRAS") << "drop" << int(ImpExtras) << "1a2.5"
                                          << "12.5" << 12.5f << 1;
        QTest::newRow("input method, IMPUESTO") << "method" << int(Impuesto) << "9x9,99"
                                                << "99,9" << 99.9f << 1;
        QTest::newRow("a key of several characters, size") << "key" << int(TamanoTiquete) << "1a2"
                                                           << "12" << 12.0f << 1;
    }
    void otrasVias()
    {
        QFETCH(QString, via);
        QFETCH(int, caja);
        QFETCH(QString, texto);
        QFETCH(QString, queda);
        QFETCH(float, guardado);
        QFETCH(int, pitidos);
        Garita p;
        Form1& f = p.abrir();
        if (via == u"middle")
            QVERIFY(PonerEnX(texto, QClipboard::Selection));
        else if (via == u"menu")
            QVERIFY(PonerEnX(texto));
        const Resultado r = trabajar(p, f, caja, [&](QLineEdit* e, QWidget* foco) {
            e->clear();
            p.pitidos = 0;
            const QPoint centro = e->rect().center();
            if (via == u"middle") {
                QTest::mouseClick(e, Qt::MiddleButton, {}, centro);
            } else if (via == u"menu") {
                QContextMenuEvent menu(QContextMenuEvent::Mouse, centro, e->mapToGlobal(centro));
                QApplication::sendEvent(e, &menu);
                QMenu* m = e->findChild<QMenu*>();
                QVERIFY(m);
                QAction* pegar = accionPegar(m);
                QVERIFY(pegar);
                pegar->trigger();
                m->close();
            } else if (via == u"drop") {
                QMimeData datos;
                datos.setText(texto);
                // The toolkit hands a drop only to the target of a drag in
                // progress; it is handed to the box's filters here as the
                // toolkit does then.
                QDropEvent soltar(QPointF(centro), Qt::CopyAction, &datos, Qt::LeftButton, {});
                bool tomada = false;
                for (QObject* filtro : e->children())
                    tomada = tomada || filtro->eventFilter(e, &soltar);
                QVERIFY(tomada);
                QVERIFY(soltar.isAccepted());
            } else if (via == u"key") {
                QTest::sendKeyEvent(QTest::Click, foco, Qt::Key_unknown, texto, Qt::NoModifier);
            } else {
                QInputMethodEvent metodo;
                metodo.setCommitString(texto);
                QApplication::sendEvent(foco, &metodo);
            }
        });
        QCOMPARE(r.texto, queda);
        QCOMPARE(r.guardado, guardado);
        QCOMPARE(r.pitidos, pitidos);
    }

    // Every filtered box, each way of pasting: what typing cannot put in a
    // box (a control character but a line end where lines are typed, one
    // beyond the BMP, the five code points Windows-1252 leaves undefined)
    // never goes in, and every other character is kept or refused as the
    // box refuses it typed.
    void cadaCaja_data()
    {
        QTest::addColumn<int>("caja");
        QTest::addColumn<QString>("pegado");
        QTest::addColumn<QString>("queda"); // in the emptied box
        // What each box keeps of "A B,C" typed.
        const char* const aBC[] = {",", ",", "", "A B,C", "A B,C", "A B,C"};
        for (int caja = Tamano; caja <= Cabecera; ++caja)
            for (const auto& [nombre, texto] : kPegadosImpropios) {
                QString queda = texto == u"A B,C" ? QString::fromLatin1(aBC[caja]) : QStringLiteral("12");
                if (caja == Cabecera && texto.contains(u'\n'))
                    queda = texto; // Enter starts a line there
                QTest::addRow("%s, %s", nombreCajaFactura(caja), nombre) << caja << texto << queda;
            }
    }
    void cadaCaja()
    {
        QFETCH(int, caja);
        QFETCH(QString, pegado);
        QFETCH(QString, queda);
        Garita p;
        p.abrir();
        QVERIFY(p.conForm8([&](Form8& v) { ComprobarPegado(abrirCaja(v, caja), pegado, queda); }));
    }

    // Ctrl+Delete in every filtered box deletes to the end of the word, as
    // the toolkit's box of its class does.
    void borrarPalabra_data()
    {
        QTest::addColumn<int>("caja");
        for (int caja = Tamano; caja <= Cabecera; ++caja)
            QTest::addRow("%s", nombreCajaFactura(caja)) << caja;
    }
    void borrarPalabra()
    {
        QFETCH(int, caja);
        Garita p;
        p.abrir();
        QVERIFY(
            p.conForm8([&](Form8& v) { ComprobarBorrarPalabra(abrirCaja(v, caja), QStringLiteral("12")); }));
    }

    // An ESC pasted into the prefix, the end mark of its field, used to be
    // stored and to cut the prefix when the file was read again: none goes
    // in, and the prefix saved is read back whole.
    void prefijoSinMarcaDeFin()
    {
        Garita p;
        Form1& f = p.abrir();
        QVERIFY(p.conForm8([&](Form8& v) {
            v.TxtPrefijo->clear();
            enfocar(v.TxtPrefijo);
            QVERIFY(PegarPor(ViaPegado::CtrlV, v.TxtPrefijo, v.TxtPrefijo,
                             QStringLiteral("FA\x1b"
                                            "C.")));
            QTest::mouseClick(v.PctBoton, Qt::LeftButton);
        }));
        const auto fta = FormatosImpresion::CargarFTA(p.fta());
        QVERIFY(fta);
        QCOMPARE(FormatosImpresion::PrefijoLeido(fta->Prefijo), QStringLiteral("FAC."));
        f.CargarArchivoFTA();
        QVERIFY(p.conForm8([&](Form8& v) { QCOMPARE(v.TxtPrefijo->text(), QStringLiteral("FAC.")); }));
    }

    // Tab from a rate box goes round the window and past the header box,
    // which keeps its text; no tab, typed or pasted, is saved with the header.
    void tabulador()
    {
        Garita p;
        Form1& f = p.abrir();
        QString antes;
        QVERIFY(p.conForm8([&](Form8& v) {
            antes = v.Texto(0);
            enfocar(v.TxtImpuesto[0]);
            bool pasoPorCabecera = false;
            for (int i = 0; i < 30; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                pasoPorCabecera = pasoPorCabecera || QApplication::focusWidget() == v.TxtEtiqueta[0];
            }
            QVERIFY(pasoPorCabecera);
            QVERIFY(QApplication::focusWidget() != v.TxtEtiqueta[0]);
            QCOMPARE(v.Texto(0), antes);
            // A pasted tab does not stay either.
            QVERIFY(PonerEnX(QStringLiteral("A\tB")));
            enfocar(v.TxtEtiqueta[0]);
            v.TxtEtiqueta[0]->moveCursor(QTextCursor::End);
            Pegar(v.TxtEtiqueta[0], TeclaPegar::CtrlV);
            QCOMPARE(v.Texto(0), antes + QStringLiteral("AB"));
            QTest::mouseClick(v.PctBoton, Qt::LeftButton);
        }));
        QVERIFY(!f.FormatoFTA.Encabezado.contains(u'\t'));
        QCOMPARE(SinBlancosDerecha(f.FormatoFTA.Encabezado), antes + QStringLiteral("AB"));
    }
};

QTEST_MAIN(TstPegadoFormatos)
#include "tst_pegadoformatos.moc"
