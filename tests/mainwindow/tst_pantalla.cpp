// The main window on a 1366 x 768 screen at the scale QT_FONT_DPI gives
// (96, 120, 144: 100 %, 125 %, 150 %; CTest runs this program once for
// each). Every control the operator needs is scrolled to and clicked with
// real pointer events, sent through the X server at screen positions.

#include "ajustepantalla.h"
#include "almacen.h"
#include "archivoregistros.h"
#include "bloqueo.h"
#include "form7.h"
#include "puerta.h"
#include "qtdialogos.h"
#include "registroextras.h"
#include "registros.h"
#include "reportepagina.h"
#include "textos.h"
#include "ventanaformato.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <xcb/xcb.h>
#include <xcb/xproto.h>
#include <xcb/xtest.h>

namespace {

// ---- Real pointer events (XTEST) ---------------------------------------------------------

xcb_connection_t* conexion()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t raiz()
{
    return xcb_setup_roots_iterator(xcb_get_setup(conexion())).data->root;
}

// A point of the screen in the window system's own pixels.
QPoint nativo(QPoint global)
{
    const qreal r = QGuiApplication::primaryScreen()->devicePixelRatio();
    return QPoint(qRound(global.x() * r), qRound(global.y() * r));
}

void mover(QPoint global)
{
    const QPoint n = nativo(global);
    xcb_test_fake_input(conexion(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, raiz(), qint16(n.x()),
                        qint16(n.y()), 0);
    xcb_flush(conexion());
    QTest::qWait(30);
}

void boton(quint8 b)
{
    for (quint8 tipo : {quint8(XCB_BUTTON_PRESS), quint8(XCB_BUTTON_RELEASE)})
        xcb_test_fake_input(conexion(), tipo, b, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(conexion());
    QTest::qWait(30);
}

void clic(QPoint global)
{
    mover(global);
    boton(1);
}

// A window's name as the X server keeps it (Latin-1, or UTF-8).
QString titulo(xcb_get_property_reply_t* nombre)
{
    const QByteArray b(static_cast<const char*>(xcb_get_property_value(nombre)),
                       xcb_get_property_value_length(nombre));
    return nombre->type == XCB_ATOM_STRING ? QString::fromLatin1(b) : QString::fromUtf8(b);
}

QRect enPantalla(const QWidget* w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// Whole on the screen's available area and not cut by the window round it.
bool alAlcance(const QWidget* w)
{
    const QRect zona = w->screen()->availableGeometry();
    return w->isVisible() && zona.contains(enPantalla(w)) && w->visibleRegion() == QRegion(w->rect());
}

// A place of the window where only its bare form or its background
// (`fondos`, by name) lies: the wheel there scrolls the window, never a
// box's value.
std::optional<QPoint> fondo(const QWidget& ventana, const QStringList& fondos)
{
    const QRect zona = ventana.screen()->availableGeometry().intersected(enPantalla(&ventana));
    for (int y = zona.top() + 20; y < zona.bottom() - 20; y += 15)
        for (int x = zona.left() + 20; x < zona.right() - 20; x += 15) {
            const QWidget* w = QApplication::widgetAt(QPoint(x, y));
            if (w && w->window() == &ventana && fondos.contains(w->objectName()))
                return QPoint(x, y);
        }
    return std::nullopt;
}

// Scrolls with the wheel, down first and then up, until `w` can be reached.
bool alcanzar(const QWidget& ventana, const QWidget* w,
              const QStringList& fondos = {QStringLiteral("ImgFondo"), QStringLiteral("Form1")})
{
    for (quint8 rueda : {quint8(5), quint8(4)})
        for (int i = 0; i < 40 && !alAlcance(w); ++i) {
            const auto lugar = fondo(ventana, fondos);
            if (!lugar)
                return false;
            mover(*lugar);
            boton(rueda);
        }
    return alAlcance(w);
}

// Where `w` stands on the screen, for a failure's message.
QByteArray donde(const QWidget* w)
{
    const QRect r = enPantalla(w);
    return QStringLiteral("%1 at %2,%3 %4x%5 cannot be reached")
        .arg(w->objectName())
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toUtf8();
}

// The lines of a label's text as the label lays it out at its width.
QStringList lineas(const QLabel* l)
{
    QTextDocument d;
    d.setDefaultFont(l->font());
    d.setDocumentMargin(0);
    QTextOption o = d.defaultTextOption();
    o.setWrapMode(l->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    d.setDefaultTextOption(o);
    if (l->textFormat() == Qt::RichText ||
        (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
        d.setHtml(l->text());
    else
        d.setPlainText(l->text());
    d.setTextWidth(l->contentsRect().width());
    d.size(); // lays the text out
    QStringList r;
    for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
        for (int i = 0; i < b.layout()->lineCount(); ++i) {
            const QTextLine linea = b.layout()->lineAt(i);
            if (linea.naturalTextWidth() > l->contentsRect().width() + 1)
                r << QStringLiteral("(cut) ");
            r << b.text().mid(linea.textStart(), linea.textLength()).trimmed();
        }
    return r;
}

// The gate started, its timers held still, shown and active on the screen.
Form1& abrir(Puerta& p)
{
    Form1& f = p.crear();
    if (!f.Form_Load())
        qFatal("start-up failed");
    for (QTimer* t : {f.TmrConexion, f.TmrHorario, f.TmrHoraFecha, f.TmrMonitor})
        t->stop();
    p.dialogos.cajas.clear();
    p.dialogos.inesperadas = 0;
    f.show();
    if (!QTest::qWaitForWindowExposed(&f))
        qFatal("the window never showed");
    f.activateWindow();
    for (int i = 0; i < 100 && !f.isActiveWindow(); ++i)
        QTest::qWait(20);
    return f;
}

void teclear(QWidget* w, const QString& texto)
{
    for (const QChar c : texto)
        QTest::keyClick(w, c.toLatin1());
}

} // namespace

class TstPantalla : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(conexion(), "needs an X server");
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(conexion(), &xcb_test_id);
        QVERIFY2(xtest && xtest->present, "needs the XTEST extension");
        const xcb_screen_t* pantalla = xcb_setup_roots_iterator(xcb_get_setup(conexion())).data;
        QCOMPARE(QSize(pantalla->width_in_pixels, pantalla->height_in_pixels), QSize(1366, 768));
        AjustePantalla::Instalar();
    }

    // An entry by GUARDAR; the same token's exit with the cash box and RETIRAR.
    void guardarEfectivoRetirar()
    {
        Puerta p;
        Form1& f = abrir(p);
        QVERIFY(f.isActiveWindow());
        const QString act = Almacen::En(p.en("Multimedia"), Almacen::ACT);

        teclear(f.TxtCampo[0], QStringLiteral("7"));
        QTest::keyClick(f.TxtCampo[0], Qt::Key_Return);
        teclear(f.TxtCampo[1], QStringLiteral("ABC123"));
        f.CboTarifa[1]->setCurrentIndex(f.CboTarifa[1]->findText(QStringLiteral("AUTOMOVIL")));
        QVERIFY(!f.PctBoton[5]->isHidden());
        p.dialogos.responder({Respuesta::Si});
        QVERIFY2(alcanzar(f, f.PctBoton[5]), donde(f.PctBoton[5]));
        clic(enPantalla(f.PctBoton[5]).center());
        QTRY_COMPARE(p.dialogos.cajas.size(), 1);
        QCOMPARE(p.dialogos.cajas.first().texto, kConfirmarEntrada.texto);
        QCOMPARE(LeerRegistro<RegistroACT>(act, 7)->Ocupada, qint16(-1));

        p.reloj.avanzar(3600);
        teclear(f.TxtCampo[0], QStringLiteral("7"));
        QTest::keyClick(f.TxtCampo[0], Qt::Key_Return);
        QVERIFY(!f.PctBoton[6]->isHidden());
        f.TmrHoraFecha_Timer(); // opens the cash desk
        QVERIFY(!f.TxtEfectivo->isHidden());
        f.TxtCampo[0]->setFocus(); // the operator looks elsewhere; the click brings it back
        QVERIFY2(alcanzar(f, f.TxtEfectivo), donde(f.TxtEfectivo));
        clic(enPantalla(f.TxtEfectivo).center());
        QTRY_COMPARE(QApplication::focusWidget(), f.TxtEfectivo);
        teclear(f.TxtEfectivo, QStringLiteral("9000"));
        QCOMPARE(f.TxtEfectivo->text().toInt(), 9000); // after the "0" the click left

        p.dialogos.responder({Respuesta::Si});
        QVERIFY2(alcanzar(f, f.PctBoton[6]), donde(f.PctBoton[6]));
        clic(enPantalla(f.PctBoton[6]).center());
        QTRY_COMPARE(p.dialogos.cajas.size(), 2);
        QCOMPARE(p.dialogos.cajas.last().texto, kConfirmarSalida.texto);
        QCOMPARE(LeerRegistro<RegistroACT>(act, 7)->Ocupada, qint16(0));
        QCOMPARE(p.dialogos.inesperadas, 0);
    }

    // No browser opens a report page: the real box gives the page's path
    // whole, on one line of the box, at this scale.
    void rutaEntera()
    {
        Puerta p(QStringLiteral("Portería Norte"));
        QtDialogos cajas;
        p.ajustarServicios = [&cajas](Servicios& s) {
            s.dialogos = &cajas;
            s.abrirUrl = [](const QUrl&, std::function<void()> alFallar) {
                alFallar();
            };
        };
        Form1& f = p.crear();
        EscribirArchivo(p.escritorio.en(Form1::NombreLanzador()), "x"); // no welcome box
        QVERIFY(f.Form_Load());
        for (QTimer* t : {f.TmrConexion, f.TmrHorario, f.TmrHoraFecha, f.TmrMonitor})
            t->stop();
        cajas.setPadre(&f);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));

        const QString ruta = QDir(p.programa()).absoluteFilePath(QStringLiteral("Recursos/Quiveral.HTML"));
        QStringList vistas;
        bool vista = false;
        std::function<void()> mirar = [&] {
            auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!caja || !caja->isVisible()) {
                QTimer::singleShot(20, &f, mirar);
                return;
            }
            vista = true;
            vistas = lineas(caja->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")));
            caja->button(QMessageBox::Ok)->click();
        };
        QTimer::singleShot(20, &f, mirar);
        ReportePagina::Archivo pagina(ruta);
        QVERIFY(f.AbrirPaginaReporte(pagina));
        pagina.Linea(QStringLiteral("<html></html>"));
        f.MostrarPaginaReporte(pagina);
        QVERIFY(vista);
        QVERIFY2(vistas.contains(ruta), qPrintable(vistas.join(u'|')));
        QVERIFY(!vistas.contains(QStringLiteral("(cut) ")));
    }

    // TIQ's format window, larger than the screen at 150 %: whole on the
    // screen, its GUARDAR scrolled to and clicked turns ticket printing on.
    void ventanaFormato()
    {
        Puerta p;
        p.conRecibos();
        Form1& f = abrir(p);
        QRect marco;
        bool guardada = false;
        std::function<void()> mirar = [&] {
            auto* v = qobject_cast<VentanaFormato*>(QApplication::activeModalWidget());
            if (!v || !QTest::qWaitForWindowExposed(v)) {
                QTimer::singleShot(20, &f, mirar);
                return;
            }
            QTest::qWait(100);
            marco = v->frameGeometry();
            if (alcanzar(*v, v->PctBoton,
                         {QStringLiteral("LblFondo"), v->objectName() + QStringLiteral("Forma")}))
                clic(enPantalla(v->PctBoton).center());
            QTest::qWait(100);
            guardada = !v->isVisible();
            v->reject();
        };
        QTimer::singleShot(20, &f, mirar);
        f.MostrarForm3();
        QVERIFY2(f.screen()->availableGeometry().contains(marco), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                                 .arg(marco.x())
                                                                                 .arg(marco.y())
                                                                                 .arg(marco.width())
                                                                                 .arg(marco.height())));
        QVERIFY(guardada);
        QCOMPARE(f.EstadoBoton[10], 1);
    }

    // F9: the lock window's list opens at its top, the first function whole
    // in sight: with no password; after the password with nothing locked
    // (full at once); and the window an unlock kept hidden, at the next F9.
    void listaBloqueoArriba_data()
    {
        QTest::addColumn<QString>("mascara");
        QTest::addColumn<int>("veces");
        QTest::newRow("sin clave") << QString() << 1;
        QTest::newRow("nada bloqueado") << QStringLiteral("000000000000000000") << 1;
        QTest::newRow("la última bloqueada, otra vez F9") << QStringLiteral("000000000000000010") << 2;
    }
    void listaBloqueoArriba()
    {
        QFETCH(QString, mascara);
        QFETCH(int, veces);
        Puerta p;
        if (!mascara.isEmpty()) {
            QDir().mkpath(p.en("Recursos"));
            const Bloqueo::Estado e{ClaveAdministrador::crear(QStringLiteral("12345"), 1000), mascara};
            QCOMPARE(Bloqueo::CopiarContraseña(RegistroExtras::Ruta(p.programa()),
                                               Bloqueo::RutaClave(p.programa()), e),
                     Bloqueo::Guardado::Hecho);
        }
        Form1& f = abrir(p);
        f.IteracionesClave = 1000;
        int arriba = -1;
        bool entera = false;
        std::function<void()> mirar = [&] {
            Form7* v = f.ventanaBloqueo();
            if (!v || !v->isVisible()) {
                QTimer::singleShot(20, &f, mirar);
                return;
            }
            if (v->modo() == Form7::Modo::Compacto) {
                p.dialogos.responder({Respuesta::Aceptar});
                QTest::keyClicks(v, QStringLiteral("12345"));
                QTest::keyClick(v, Qt::Key_Return);
                if (!v->isVisible())
                    return; // kept hidden for the next F9
            }
            QTest::qWait(100);
            arriba = v->LstBloqueo->verticalScrollBar()->value();
            const QRect fila = v->LstBloqueo->visualItemRect(v->LstBloqueo->item(0));
            entera = fila.top() >= 0 && fila.bottom() < v->LstBloqueo->viewport()->height();
            v->reject();
        };
        for (int i = 0; i < veces; ++i) {
            QTimer::singleShot(20, &f, mirar);
            f.TxtCampo[0]->setFocus();
            QTest::keyClick(f.TxtCampo[0], Qt::Key_F9);
        }
        QCOMPARE(arriba, 0);
        QVERIFY(entera);
    }

    // The program itself: its window, as the X server has it, lies on the screen.
    void programaEnPantalla()
    {
        QTemporaryDir casa;
        QTemporaryDir ejecucion;
        CarpetaPrueba carpeta;
        QVERIFY(QDir().mkpath(casa.filePath(QStringLiteral("Desktop"))));
        // The launcher already made: no welcome box stands before the window.
        QVERIFY(EscribirArchivo(casa.filePath(QStringLiteral("Desktop/")) + Form1::NombreLanzador(), "x"));
        QProcess programa;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("HOME"), casa.path());
        entorno.insert(QStringLiteral("XDG_RUNTIME_DIR"), ejecucion.path());
        programa.setProcessEnvironment(entorno);
        programa.setWorkingDirectory(carpeta.ruta());
        programa.start(QStringLiteral(QUIVERAL_PROGRAMA), QStringList());
        QVERIFY(programa.waitForStarted());

        // The program's main window, found by its title among the screen's windows.
        xcb_connection_t* c = conexion();
        std::optional<QRect> marco;
        for (int i = 0; i < 1200 && !marco; ++i) { // a minute at most
            QTest::qWait(50);
            auto* arbol = xcb_query_tree_reply(c, xcb_query_tree(c, raiz()), nullptr);
            if (!arbol)
                continue;
            const xcb_window_t* hijos = xcb_query_tree_children(arbol);
            for (int k = 0; k < xcb_query_tree_children_length(arbol) && !marco; ++k) {
                auto* nombre = xcb_get_property_reply(
                    c, xcb_get_property(c, 0, hijos[k], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                    nullptr);
                auto* atributos =
                    xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, hijos[k]), nullptr);
                if (nombre && atributos && atributos->map_state == XCB_MAP_STATE_VIEWABLE &&
                    titulo(nombre) == Textos::TituloVentana) {
                    auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, hijos[k]), nullptr);
                    if (g)
                        marco = QRect(g->x, g->y, g->width, g->height);
                    free(g);
                }
                free(nombre);
                free(atributos);
            }
            free(arbol);
        }
        programa.kill();
        programa.waitForFinished();
        QVERIFY2(marco, "the program's window never showed");
        QVERIFY2(QRect(0, 0, 1366, 768).contains(*marco), qPrintable(QStringLiteral("window at %1,%2 %3x%4")
                                                                         .arg(marco->x())
                                                                         .arg(marco->y())
                                                                         .arg(marco->width())
                                                                         .arg(marco->height())));
    }
};

QTEST_MAIN(TstPantalla)
#include "tst_pantalla.moc"
