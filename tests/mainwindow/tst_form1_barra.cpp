/*
 * Drives the main window Form1 inside a Puerta harness through its button bar, indicators,
 * background pictures and keyboard shortcuts, checking what each action leaves behind. The checks
 * cover the help line, the selection frame, the EstadoBoton states, the sounds played, the message
 * boxes, the usage codes from usos(), the URLs and texts opened, and the state saved on close.
 * Helpers in the anonymous namespace do the rest. They move or click the pointer, compare grabbed
 * pictures, lock one function through the password mask, and write one-colour background pictures.
 * A modal window blocks the call that opens it, so it is closed from a zero-delay timer armed
 * before that key or click. Message boxes are answered in advance through p.dialogos.responder.
 */
#include "estadopantalla.h"
#include "form2.h"
#include "form5.h"
#include "listas_prueba.h"
#include "puerta.h"
#include "textos.h"
#include "ventana.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Base colour expected in the minutes box while a monitor is on.
const QColor kRojoClaro(0xFF, 0x80, 0x80);
// Base colour expected in the minutes box once every monitor is off.
const QColor kGris(0xE0, 0xE0, 0xE0);

// Only moves the pointer, so hover handlers run without a click. The default point (2, 2) lies
// just inside the widget's top-left corner.
void pasar(QWidget* w, QPoint donde = QPoint(2, 2))
{
    QTest::mouseMove(w, donde);
}

// A click as the window system hands it over: at `donde` of the central
// widget, to whatever control stands there.
void clicEnVentana(Form1& f, QPoint donde)
{
    // The point is mapped from central-widget coordinates to window coordinates because the event
    // goes to the window handle. Qt then hands it to whatever child is on top there. A click sent
    // straight to a widget would reach it even if it were covered.
    QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {}, f.centralWidget()->mapTo(&f, donde));
}

// The window drawn where `w` stands differs with `w` and without it.
bool seDistingue(QWidget* w)
{
    // Grabs the parent's area under w, first with w shown and then with it hidden. Equal pictures
    // mean w cannot be told apart from what lies behind it. w is shown again afterwards, whatever
    // its state before.
    QWidget* padre = w->parentWidget();
    const QImage con = padre->grab(w->geometry()).toImage();
    w->hide();
    const QImage sin = padre->grab(w->geometry()).toImage();
    w->show();
    return con != sin;
}

// Every pixel of one colour.
bool liso(const QImage& img)
{
    // Converting to one format first lets pixel() compare like with like. Each pixel is compared
    // with the top-left one, and an image with no pixels counts as plain.
    const QImage i = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < i.height(); ++y)
        for (int x = 0; x < i.width(); ++x)
            if (i.pixel(x, y) != i.pixel(0, 0))
                return false;
    return true;
}

// The point (400, 200) of the central widget is expected to hit no control, so moving there takes
// the form back to its idle help line.
void pasarPorFondo(Form1& f)
{
    // A place of the bare window: the list area, where nothing stands yet.
    QTest::mouseMove(f.centralWidget(), QPoint(400, 200));
}

void clic(QWidget* w)
{
    // Delivered straight to the widget at (3, 3), whatever covers it, unlike clicEnVentana.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
}

QString sonido(const Puerta& p, const char* s)
{
    // Sound paths are recorded as full paths under the harness folder, so expected entries are
    // built the same way.
    return p.en(QLatin1String(s));
}

// Sets an administrator password and an 18-character mask of '0' with one '1' at the 1-based
// posicion. For example, posicion 6 gives "000001000000000000". CopiarContraseña(true) then
// applies it to the form. posicion must lie in 1..18. The tests use 6 for F4, 10 for extras, 11
// for the background and 14 for barcode mode.
void bloquear(Form1& f, int posicion)
{
    f.Contraseña = ClaveAdministrador::crear(QStringLiteral("12345"), 1000);
    QString mascara(18, u'0');
    mascara[posicion - 1] = u'1';
    f.MascaraBloqueo = mascara;
    f.CopiarContraseña(true);
}

// Box shown when a locked function is tried. It is answered with Aceptar.
const Caja kDenegado{QStringLiteral("Quiveral - Acceso Denegado"),
                     QStringLiteral("Esta función ha sido bloqueada por el administrador."),
                     Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar};

void fondo(const Puerta& p, const char* nombre, Qt::GlobalColor color)
{
    // The picture is one colour of 8x8 pixels saved as JPEG under Fondos. JPEG shifts colours
    // slightly, which is why parecido compares loosely.
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(color);
    QVERIFY(img.save(p.en(QStringLiteral("Fondos/") + QLatin1String(nombre)), "JPG"));
}

QColor colorFondo(const Form1& f)
{
    // Colour at (4, 4) of the displayed background, used to tell which picture file was loaded.
    return f.ImgFondo->pixmap().toImage().pixelColor(4, 4);
}

bool parecido(QColor a, QColor b)
{
    // Each channel may differ by less than 40, enough to absorb JPEG's colour shift while keeping
    // red, green, blue and yellow apart.
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
}

} // namespace

class TstForm1Barra : public QObject {
    Q_OBJECT

private slots:
    // For each of the 15 buttons and both states, moving over the background restores the default
    // help line and hides the selection frame. Moving onto the button shows its help text and a
    // frame one pixel larger on each side.
    void pasarPorLosBotones()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        for (int i = 0; i < 15; ++i) {
            QLabel* b = f.PctBoton[i];
            // raise() puts the button under test on top of the one sharing its place, so it is the
            // one that gets the hover.
            b->show(); // 5 and 6 share one place
            b->raise();
            QVERIFY(!b->pixmap().isNull());
            for (int pulsado : {0, 1}) {
                f.EstadoBoton[i] = pulsado;
                pasarPorFondo(f);
                QCOMPARE(f.LblAyuda->text(), Textos::TextoLineaAyuda);
                QVERIFY(f.PctSeleccion->isHidden());
                pasar(b);
                QCOMPARE(f.LblAyuda->text(), Barra::TextoAyuda(i, pulsado));
                QVERIFY(!f.PctSeleccion->isHidden());
                QCOMPARE(f.PctSeleccion->geometry(), b->geometry().adjusted(-1, -1, 1, 1));
                // A second move over the same button changes nothing.
                f.LblAyuda->setText(QStringLiteral("x"));
                pasar(b, QPoint(5, 5));
                QCOMPARE(f.LblAyuda->text(), QStringLiteral("x"));
            }
            f.EstadoBoton[i] = 0;
        }
        // No move left the last button, so the help line still holds "x".
        QCOMPARE(f.LblAyuda->text(), QStringLiteral("x"));
        QCOMPARE(Barra::TextoAyuda(7, false), QStringLiteral("<F1> Activar Monitor \"ULTIMOS EN INGRESAR\""));
        QCOMPARE(f.PctBoton[5]->size(), QSize(61, 35));

        pasar(f.ImgCambiarFondo);
        QCOMPARE(f.LblAyuda->text(), QStringLiteral("<CTRL+I> Cambiar Imagen de Fondo"));
        pasar(f.LblAyuda);
        QCOMPARE(f.LblAyuda->text(), Textos::TextoCreditoAutor);
        pasarPorFondo(f);
        QCOMPARE(f.LblAyuda->text(), Textos::TextoLineaAyuda);
        // Hovering alone plays no sound and shows no box.
        QVERIFY(p.sonido.sonidos.isEmpty());
        QVERIFY(p.dialogos.cajas.isEmpty());
    }

    // With every grid cell filled and the category count shown, each bar
    // button is whole and on top: the pointer finds it at its centre and
    // near its corners, and a click there as the window system hands it
    // over runs the button.
    void botonesEnteros_data()
    {
        // One row per bar button, Barra::kBotones in all.
        QTest::addColumn<int>("boton");
        for (int i = 0; i < Barra::kBotones; ++i)
            QTest::addRow("%d", i) << i;
    }
    void botonesEnteros()
    {
        QFETCH(int, boton);
        Puerta p;
        Form1& f = abrirVentana(p);
        // kConectado marks the gate as connected. Some buttons do nothing otherwise (see
        // sinConexionNada).
        f.TmrConexion->setInterval(Form1::kConectado);
        f.TablaXTR = {QStringLiteral("FOTOCOPIA = 12,5")};
        // 100 tokens inside fill two grid pages of 50, starting at records 1 and 51. Button 1
        // starts on page 51 so it has a page to go back to, while button 2 moves from 1 to 51.
        for (int n = 1; n <= 100; ++n)
            fichaAdentro(p, n, "07:00  (13/12/2026)");
        f.CargarArchivoACT();
        f.InicioPagina = boton == 1 ? 51 : 1;
        f.ImprimirIndice();
        for (QLabel* c : f.ImgFicha)
            QVERIFY(!c->pixmap().isNull());
        // Buttons 5 and 6 only show after a token number is confirmed. "200" is free and gives the
        // entry button, while "7" is inside and gives the exit button.
        if (boton == 5 || boton == 6) { // a free token for its entry, a token inside for its exit
            f.TxtCampo[0]->setFocus();
            QTest::keyClicks(f.TxtCampo[0], boton == 5 ? QStringLiteral("200") : QStringLiteral("7"));
            pulsar(Qt::Key_Return);
        }
        // Button 11 clears the typed text, so "12" gives it something to clear.
        if (boton == 11)
            QTest::keyClicks(f.TxtCampo[0], QStringLiteral("12"));

        // Clicking the count image shows the category count, here 100, in LblInfo[4], which could
        // overlap the bar.
        clicEnVentana(f, f.ImgContador->geometry().center());
        QCOMPARE(f.LblInfo[4]->text(), QStringLiteral("100"));

        QLabel* b = f.PctBoton[boton];
        QVERIFY(b->isVisible());
        const QRect r = b->geometry();
        // The centre and four points two pixels inside the corners must all resolve to the button.
        // A grid cell, the count label or the frame on top would fail here.
        for (const QPoint& q : {r.center(), r.topLeft() + QPoint(2, 2), r.topRight() + QPoint(-2, 2),
                                r.bottomLeft() + QPoint(2, -2), r.bottomRight() + QPoint(-2, -2)})
            QCOMPARE(f.centralWidget()->childAt(q), b);

        // The window a button opens is noted and closed.
        QString modal;
        // Armed before the click, this runs inside the modal's event loop. It records the window's
        // object name and rejects it. Buttons that open no modal leave the name empty.
        QTimer::singleShot(0, &f, [&] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                modal = d->objectName();
                d->reject();
            }
        });
        // The entry and exit confirmations are answered No, so no movement is recorded.
        if (boton == 5)
            p.dialogos.responder({Respuesta::No});
        if (boton == 6)
            p.dialogos.responder({Respuesta::No});
        p.sonido.sonidos.clear();
        clicEnVentana(f, r.center());
        // Quiveral-6 is the sound of a grid cell. Hearing it would mean the click fell through the
        // button.
        QVERIFY(!p.sonido.sonidos.contains(p.en("Sonidos/Quiveral-6.wav"))); // no grid cell took it
        switch (boton) {
        case 0: // the camera is off: a beep
            QCOMPARE(p.pitidos, 1);
            break;
        case 1:
            // Button 1 went back from page 51 to 1.
            QCOMPARE(f.InicioPagina, 1);
            break;
        case 2:
            QCOMPARE(f.InicioPagina, 51);
            break;
        case 3:
            QCOMPARE(p.urlsAbiertas, QList<QUrl>{QUrl::fromLocalFile(p.en("Recursos/Quiveral.HTML"))});
            break;
        case 4:
            QVERIFY(!f.Busqueda.isNull());
            QCOMPARE(f.EstadoBoton[4], 1);
            f.DescargarBusqueda();
            break;
        case 5:
            QCOMPARE(p.dialogos.cajas, QList<Caja>{kConfirmarEntrada});
            break;
        case 6:
            QCOMPARE(p.dialogos.cajas, QList<Caja>{kConfirmarSalida});
            break;
        case 7:
        case 8:
        case 9:
            QCOMPARE(f.EstadoBoton[boton], 1);
            break;
        case 11:
            QCOMPARE(f.TxtCampo[0]->text(), QString());
            break;
        // Buttons 10, 12, 13 and 14 each open a modal window, named here.
        default: {
            const QHash<int, QString> ventanas{{10, QStringLiteral("Form3")},
                                               {12, QStringLiteral("Form4")},
                                               {13, QStringLiteral("Form5")},
                                               {14, QStringLiteral("Form8")}};
            QCOMPARE(modal, ventanas.value(boton));
        }
        }
        QCOMPARE(p.dialogos.inesperadas, 0);

        // The count reads whole where no button or its frame stands.
        QVERIFY(f.LblInfo[4]->fontMetrics().horizontalAdvance(QStringLiteral("8888")) <=
                f.LblInfo[4]->width());
        // The label must fit four digits. Its centre must be the label itself, and no button's
        // selection frame may overlap it.
        QCOMPARE(f.centralWidget()->childAt(f.LblInfo[4]->geometry().center()), f.LblInfo[4]);
        for (int i = 0; i < Barra::kBotones; ++i)
            QVERIFY(!f.LblInfo[4]->geometry().intersects(Barra::Seleccion(i)));
    }

    // Each state an indicator stands for shows a picture of its own over
    // what lies behind it.
    void indicadores_data()
    {
        // One row per indicator state. Each sets the state its own way below.
        QTest::addColumn<QString>("estado");
        for (const char* e : {"turno", "memoria de rostros", "foto de detalle", "cámara apagada", "factura"})
            QTest::addRow("%s", e) << QString::fromUtf8(e);
    }
    void indicadores()
    {
        QFETCH(QString, estado);
        Puerta p;
        p.conCamara();
        Form1& f = abrirVentana(p);
        f.TmrConexion->setInterval(Form1::kConectado);
        // Arms the camera first, so the camera-off case below has a camera to turn off.
        f.WebCamConectar(4); // the watchdog's first Alt+W starts the camera
        f.TxtCampo[0]->setFocus();
        QList<QWidget*> vistos;
        if (estado == u"turno") {
            // The function menu is modal, so its COMENZAR TURNO command is clicked from a timer
            // while it is open.
            QTimer::singleShot(0, &f, [&] {
                if (Form5* m = f.menuFunciones())
                    QTest::mouseClick(m->CmdMenu[1], Qt::LeftButton); // COMENZAR TURNO
            });
            pulsar(Qt::Key_F8);
            QVERIFY(f.TurnoAbierto);
            vistos = {f.ImgIndicador[1]};
        } else if (estado == u"memoria de rostros") {
            pulsar(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
            vistos = {f.ImgIndicador[2]};
        } else if (estado == u"foto de detalle") {
            QTest::keyClicks(f.TxtCampo[0], QStringLiteral("7"));
            pulsar(Qt::Key_Return);
            QTest::keyClicks(f.TxtCampo[1], QStringLiteral("ABC123"));
            pulsar(Qt::Key_Return);
            // The photo-detail button itself must be visible against the form before it is
            // clicked.
            QVERIFY(seDistingue(f.PctFotoDetalle[0])); // the button itself
            clicEnVentana(f, f.PctFotoDetalle[0]->geometry().center());
            QCOMPARE(f.NumFotosDetalle, qint16(1));
            QCOMPARE(f.ImgIndicador[3]->toolTip(), QStringLiteral(" Fotos Adicionales "));
            vistos = {f.ImgIndicador[3]};
        } else if (estado == u"cámara apagada") {
            pulsar(Qt::Key_W, Qt::ControlModifier | Qt::AltModifier);
            vistos = {f.ImgIndicador[4], f.PctAppCamera};
        } else {
            fichaAdentro(p, 7, "07:00  (13/12/2026)");
            f.EstadoBoton[14] = 1;
            QTest::keyClicks(f.TxtCampo[0], QStringLiteral("7"));
            pulsar(Qt::Key_Return);
            vistos = {f.ImgIndicador[5]};
        }
        // Each indicator must be visible, differ from what lies behind it, and not be a single
        // flat colour.
        for (QWidget* w : vistos) {
            QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
            QVERIFY2(seDistingue(w), qPrintable(w->objectName()));
            QVERIFY2(!liso(w->grab().toImage()), qPrintable(w->objectName())); // a picture, not a fill
        }
    }

    // The buttons with a pressed state look pressed.
    void aspectoPulsado()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        // Only setting EstadoBoton changes the grabbed picture, with no event needed. Button 11 is
        // the exception: it looks the same in both states.
        for (int i : {4, 7, 8, 9, 10, 11, 14}) {
            const QImage suelto = f.PctBoton[i]->grab().toImage();
            f.EstadoBoton[i] = 1;
            const QImage pulsado = f.PctBoton[i]->grab().toImage();
            f.EstadoBoton[i] = 0;
            QCOMPARE(suelto != pulsado, i != 11);
        }
    }

    // Search and the printing modes do nothing at all while the gate is not connected.
    void sinConexionNada_data()
    {
        // Any interval other than kConectado means the gate is not connected, whether it is still
        // probing or reconnecting.
        QTest::addColumn<int>("intervalo");
        QTest::newRow("probando") << 100;
        QTest::newRow("reconectando") << 3000;
    }
    void sinConexionNada()
    {
        QFETCH(int, intervalo);
        Puerta p;
        Form1& f = abrirVentana(p);
        f.TmrConexion->setInterval(intervalo);
        const QList<qint64> antes = usos(p);
        f.TxtCampo[0]->setText(QStringLiteral("12"));
        // Buttons 4, 10 and 14 are clicked while off, then 10 and 14 again while on, which would
        // ask to turn printing off.
        for (int b : {4, 10, 14})
            clic(f.PctBoton[b]);
        f.EstadoBoton[10] = f.EstadoBoton[14] = 1;
        for (int b : {10, 14})
            clic(f.PctBoton[b]);
        // No sound, box or usage code, and the typed text and every state stay as they were.
        QVERIFY(p.sonido.sonidos.isEmpty());
        QVERIFY(p.dialogos.cajas.isEmpty());
        QCOMPARE(usos(p), antes);
        QCOMPARE(f.TxtCampo[0]->text(), QStringLiteral("12"));
        QCOMPARE(f.EstadoBoton[10], 1);
        QCOMPARE(f.EstadoBoton[4], 0);
    }

    void desactivarTiquetes()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        f.TmrConexion->setInterval(Form1::kConectado);
        f.EstadoBoton[10] = 1;
        f.CmdNumeroFicha->show();
        const Caja pregunta{QStringLiteral("Quiveral - Impresión de Tiquetes"),
                            QStringLiteral("¿Desea realmente desactivar la impresión de tiquetes?"),
                            Icono::Exclamacion, Botones::SiNo, Respuesta::No};

        // No: the attempt is logged and the form cleared; printing stays on.
        f.TxtCampo[0]->setText(QStringLiteral("12"));
        // Answering No still writes usage code 17 and clears the form, but printing stays on and
        // the token-number button stays shown.
        p.dialogos.responder({Respuesta::No});
        clic(f.PctBoton[10]);
        QCOMPARE(p.dialogos.cajas, QList<Caja>{pregunta});
        // A usage code reads as the gate number followed by the action code. Gate 01 with code 7
        // gives 17, and code 11 gives 111.
        QCOMPARE(usos(p).first(), 17); // gate 01, code 7
        QCOMPARE(f.TxtCampo[0]->text(), QString());
        QCOMPARE(f.EstadoBoton[10], 1);
        QVERIFY(!f.CmdNumeroFicha->isHidden());

        // Yes in barcode mode: the mode is left too.
        f.CambiarModoCodigo();
        // With barcode mode on, answering Yes also leaves the mode, hides the barcode field and
        // the token-number button, and plays no sound.
        QVERIFY(f.ModoCodigoBarras());
        p.dialogos.responder({Respuesta::Si});
        clic(f.PctBoton[10]);
        QCOMPARE(p.dialogos.cajas.size(), 2);
        QCOMPARE(p.dialogos.inesperadas, 0);
        QVERIFY(!f.ModoCodigoBarras());
        QVERIFY(f.CmdBarCode->isHidden());
        QCOMPARE(f.EstadoBoton[10], 0);
        QVERIFY(f.CmdNumeroFicha->isHidden());
        QVERIFY(p.sonido.sonidos.isEmpty());
    }

    void desactivarFacturasYFormatoForzado()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        f.TmrConexion->setInterval(Form1::kConectado);
        f.EstadoBoton[14] = 1;
        // Answering Si turns invoices off and logs code 18.
        p.dialogos.responder({Respuesta::Si});
        clic(f.PctBoton[14]);
        QCOMPARE(p.dialogos.cajas,
                 (QList<Caja>{{QStringLiteral("Quiveral - Impresión de Facturas"),
                               QStringLiteral("¿Desea realmente desactivar la impresión de facturas?"),
                               Icono::Exclamacion, Botones::SiNo, Respuesta::No}}));
        QCOMPARE(f.EstadoBoton[14], 0);
        QCOMPARE(usos(p).first(), 18);

        // Ctrl+Alt+K with printing on opens the format window: no question.
        f.EstadoBoton[10] = 1;
        // Printing on: Ctrl+Alt+K opens the format window straight away. It asks nothing, plays
        // the click sound and logs code 17.
        f.TxtCampo[0]->setFocus();
        bool abierta = false;
        QTimer::singleShot(0, &f, [&] {
            abierta = f.formatoTiquete() != nullptr;
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        pulsar(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(abierta);
        QCOMPARE(p.dialogos.cajas.size(), 1);
        QCOMPARE(p.sonido.sonidos, QStringList{sonido(p, "Sonidos/Quiveral-5.wav")});
        QCOMPARE(f.EtiquetaBoton[10], QStringLiteral("0"));
        QCOMPARE(usos(p).first(), 17); // gate 01, code 7
    }

    void imprimirEstado()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        // Empty list: only the click sound.
        f.EstadoBoton[10] = 1;
        f.TxtCampo[0]->setFocus();
        pulsar(Qt::Key_F4);
        QCOMPARE(p.sonido.sonidos, QStringList{sonido(p, "Sonidos/Quiveral-5.wav")});
        QVERIFY(p.dialogos.cajas.isEmpty());

        // Records and printing on: both questions.
        f.NumRegistros = 3;
        // With records and ticket printing on, two questions come. The first is answered Si and
        // the second Cancelar, and the second defaults to Si.
        p.dialogos.responder({Respuesta::Si, Respuesta::Cancelar});
        pulsar(Qt::Key_F4);
        QCOMPARE(p.dialogos.cajas.size(), 2);
        QCOMPARE(p.dialogos.cajas[1].porDefecto, Respuesta::Si);

        // Printing off: no question; the report plays its sound.
        f.EstadoBoton[10] = 0;
        // With printing off there is no question. The report plays its own sound, the second in
        // the list.
        pulsar(Qt::Key_F4);
        QCOMPARE(p.dialogos.cajas.size(), 2);
        QCOMPARE(p.sonido.sonidos.size(), 2);

        // Locked: the refusal only.
        bloquear(f, 6);
        // Position 6 locks F4. The only result is the refusal box, with no sound.
        f.NumRegistros = 0;
        p.dialogos.responder({Respuesta::Aceptar});
        pulsar(Qt::Key_F4);
        QCOMPARE(p.dialogos.cajas.last(), kDenegado);
        QCOMPARE(p.sonido.sonidos.size(), 2);
        QCOMPARE(p.dialogos.inesperadas, 0);
    }

    void menuDeFunciones()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        // The menu is modal: closed as soon as it shows.
        const auto cerrarMenu = [&f] {
            // The menu is modal, so it is closed from the event loop as soon as it opens.
            QTimer::singleShot(0, &f, [] {
                if (QWidget* w = QApplication::activeModalWidget())
                    w->close();
            });
        };
        f.TxtCampo[0]->setFocus();
        cerrarMenu();
        pulsar(Qt::Key_F8);
        QCOMPARE(p.sonido.sonidos, QStringList{sonido(p, "Sonidos/Quiveral-5.wav")});
        // The menu holds 19 lines, the last being the support contact, and the selection starts at
        // 2. Its first command is enabled on gate 01 and disabled once the gate code is "02".
        QCOMPARE(f.MenuForm5.LstMenu.size(), 19);
        QCOMPARE(f.MenuForm5.LstMenu.last(), QStringLiteral("  SOPORTE: ") + f.Ajustes.ContactoSoporte);
        QCOMPARE(f.MenuForm5.seleccionado, 2);
        QVERIFY(f.MenuForm5.CmdMenu1Habilitado);
        f.CodigoPorteria = QStringLiteral("02");
        cerrarMenu();
        clic(f.PctBoton[13]);
        QVERIFY(!f.MenuForm5.CmdMenu1Habilitado);
        QCOMPARE(f.MenuForm5.CmdMenu[1], QStringLiteral("COMENZAR TURNO"));
    }

    void extras()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        // While a token is shown for its exit, F7 beeps instead of opening extras.
        f.PctBoton[6]->show(); // a token inside is shown
        f.TxtCampo[0]->setFocus();
        pulsar(Qt::Key_F7);
        QCOMPARE(p.pitidos, 1);
        f.PctBoton[6]->hide();
        bool abierta = false;
        QTimer::singleShot(0, &f, [&] {
            abierta = f.ventanaExtras() != nullptr;
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        pulsar(Qt::Key_F7);
        QVERIFY(abierta);
        QCOMPARE(p.pitidos, 1);
        // Position 10 locks extras. Button 12 then gives only the refusal, with no further beep.
        bloquear(f, 10);
        f.PctBoton[6]->show();
        p.dialogos.responder({Respuesta::Aceptar});
        clic(f.PctBoton[12]);
        QCOMPARE(p.dialogos.cajas, QList<Caja>{kDenegado});
        QCOMPARE(p.pitidos, 1);
    }

    void bloqueoYPanico()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        f.TxtCampo[0]->setFocus();
        // F9 opens the lock window (closed here at once).
        bool bloqueo = false;
        QTimer::singleShot(0, &f, [&] {
            bloqueo = f.ventanaBloqueo() != nullptr;
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        // Shift+F9 opens the lock window, plays the click sound and logs code 112.
        pulsar(Qt::Key_F9, Qt::ShiftModifier);
        QVERIFY(bloqueo);
        QApplication::setActiveWindow(&f);
        f.TxtCampo[0]->setFocus();
        QCOMPARE(usos(p).first(), 112);
        QCOMPARE(p.sonido.sonidos, QStringList{sonido(p, "Sonidos/Quiveral-5.wav")});

        // Panic button armed: the question; No keeps it, Yes takes it away.
        f.ImgPanico->show();
        const Caja pregunta{QStringLiteral("Quiveral - Botón del Pánico"),
                            QStringLiteral("¿Desea realmente desactivar el envío de mensajes de alerta?"),
                            Icono::Exclamacion, Botones::SiNo, Respuesta::No};
        // The answers are used in order: No for the first press, which keeps the panic button
        // armed, and Si for the second, which disarms it. Each press asks the same question.
        p.dialogos.responder({Respuesta::No, Respuesta::Si});
        pulsar(Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(!f.ImgPanico->isHidden());
        pulsar(Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(f.ImgPanico->isHidden());
        QCOMPARE(p.dialogos.cajas, (QList<Caja>{pregunta, pregunta}));
        QCOMPARE(p.sonido.sonidos.size(), 1);
        // Not armed: the alert settings open with the click sound.
        bool abierta = false;
        QTimer::singleShot(0, &f, [&] {
            abierta = f.VentanaAlerta != nullptr;
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        // Once the panic button is disarmed, the same keys open the alert settings with the click
        // sound and ask nothing.
        pulsar(Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(abierta);
        QCOMPARE(p.sonido.sonidos.size(), 2);
        QCOMPARE(p.dialogos.cajas.size(), 2);
    }

    void monitores()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        QVERIFY(!f.CboMinutos->isEnabled());
        f.TxtCampo[0]->setFocus();
        // Shift+F1 turns on the first monitor, button 7. It enables the minutes box with a light
        // red base, shows the first search picture and plays ELMiR-1.
        pulsar(Qt::Key_F1, Qt::ShiftModifier);
        QCOMPARE(f.EstadoBoton[7], 1);
        QVERIFY(!f.PctBuscar[0]->isHidden());
        QVERIFY(f.CboMinutos->isEnabled());
        QCOMPARE(f.CboMinutos->palette().color(QPalette::Base), kRojoClaro);
        QCOMPARE(f.CboMinutos->currentText(), f.EtiquetaBoton[7] + QStringLiteral(" Min. ATRAS"));
        QCOMPARE(f.EtiquetaMinutos, QStringLiteral("1"));
        QCOMPARE(p.sonido.sonidos, QStringList{sonido(p, "ELMiR/ELMiR-1.wav")});

        // F2 moves from monitor 7 to monitor 8 with no sound.
        pulsar(Qt::Key_F2);
        QCOMPARE(f.EstadoBoton[7], 0);
        QCOMPARE(f.EstadoBoton[8], 1);
        QVERIFY(f.PctBuscar[0]->isHidden());
        QVERIFY(!f.PctBuscar[1]->isHidden());
        QCOMPARE(f.EtiquetaMinutos, QStringLiteral("2"));
        QCOMPARE(p.sonido.sonidos.size(), 1);

        // F2 again turns the monitor off, grays the minutes box and plays ELMiR-2.
        pulsar(Qt::Key_F2);
        QCOMPARE(f.EstadoBoton[8], 0);
        QVERIFY(f.PctBuscar[1]->isHidden());
        QCOMPARE(f.CboMinutos->currentText(), QStringLiteral("           P01 MONITOR"));
        QCOMPARE(f.EtiquetaMinutos, QStringLiteral("0"));
        QVERIFY(!f.CboMinutos->isEnabled());
        QCOMPARE(f.CboMinutos->palette().color(QPalette::Base), kGris);
        QCOMPARE(p.sonido.sonidos.last(), sonido(p, "ELMiR/ELMiR-2.wav"));

        // A disabled monitor button (the search is open) only sounds.
        f.PctBoton[9]->setEnabled(false);
        // With button 9 disabled, F3 only plays ELMiR-1 and leaves the state at 0.
        pulsar(Qt::Key_F3);
        QCOMPARE(f.EstadoBoton[9], 0);
        QCOMPARE(p.sonido.sonidos.last(), sonido(p, "ELMiR/ELMiR-1.wav"));
    }

    void paginas()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        f.TxtCampo[0]->setFocus();
        // A page holds 50 records. With 50, PageDown stays on 1, while with 51 it moves to record
        // 51. PageUp stops at 1. All four presses play a sound, even those that change nothing.
        f.NumRegistros = 50;
        pulsar(Qt::Key_PageDown);
        QCOMPARE(f.InicioPagina, 1);
        f.NumRegistros = 51;
        pulsar(Qt::Key_PageDown);
        QCOMPARE(f.InicioPagina, 51);
        pulsar(Qt::Key_PageUp);
        QCOMPARE(f.InicioPagina, 1);
        pulsar(Qt::Key_PageUp);
        QCOMPARE(f.InicioPagina, 1);
        QCOMPARE(p.sonido.sonidos.size(), 4);
    }

    void modoCodigoDeBarras()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        f.EstadoBoton[10] = 1;
        f.TxtCampo[0]->setFocus();
        p.dialogos.responder({Respuesta::Aceptar});
        // The first Ctrl+Alt+B turns barcode mode on, shows the information box, plays ELMiR-7 and
        // logs code 115.
        pulsar(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(f.ModoCodigoBarras());
        // The bars are drawn by the program: the box sends no one to install a font.
        QCOMPARE(
            p.dialogos.cajas,
            (QList<Caja>{{QStringLiteral("Quiveral - Instalar Fuente"),
                          QStringLiteral("El programa dibuja los códigos de barras Code39: no necesita "
                                         "instalar ninguna fuente. Verifique que la impresora de tiquetes "
                                         "esté instalada y elegida en el formato de tiquetes (Ctrl + Alt + "
                                         "\"K\")."),
                          Icono::Informacion, Botones::Aceptar, Respuesta::Aceptar}}));
        QVERIFY(!p.dialogos.cajas[0].texto.contains(QStringLiteral("Ctrl + \"B\"")));
        QCOMPARE(p.sonido.sonidos, QStringList{sonido(p, "ELMiR/ELMiR-7.wav")});
        QCOMPARE(usos(p).first(), 115);
        QCOMPARE(f.EtiquetaBoton[10], QStringLiteral("0"));

        // The second press turns the mode off with ELMiR-8 and no box.
        pulsar(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(!f.ModoCodigoBarras());
        QCOMPARE(p.sonido.sonidos.last(), sonido(p, "ELMiR/ELMiR-8.wav"));
        QCOMPARE(p.dialogos.cajas.size(), 1);

        // Locked: refused, logged, the mode unchanged.
        bloquear(f, 14);
        p.dialogos.responder({Respuesta::Aceptar});
        f.TxtCampo[0]->setFocus();
        // Position 14 locks barcode mode. The refused attempt is still logged as 115, giving three
        // 115 codes in a row.
        pulsar(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(p.dialogos.cajas.last(), kDenegado);
        QVERIFY(!f.ModoCodigoBarras());
        QCOMPARE(usos(p).mid(0, 3), (QList<qint64>{115, 115, 115}));
        QCOMPARE(p.dialogos.inesperadas, 0);
    }

    void memoriaDeRostros()
    {
        Puerta p;
        p.conCamara();
        Form1& f = abrirVentana(p);
        f.TxtCampo[0]->setFocus();
        // Ctrl+Alt+M turns face memory on with ELMiR-5 and off with ELMiR-6.
        pulsar(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(!f.ImgIndicador[2]->isHidden());
        pulsar(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(f.ImgIndicador[2]->isHidden());
        QCOMPARE(p.sonido.sonidos,
                 (QStringList{sonido(p, "ELMiR/ELMiR-5.wav"), sonido(p, "ELMiR/ELMiR-6.wav")}));

        // Camera off: a beep, the mode stays off; Ctrl+Alt+W again does nothing.
        pulsar(Qt::Key_W, Qt::ControlModifier | Qt::AltModifier);
        // After Ctrl+Alt+W turns the camera off, face memory cannot be turned on: it beeps.
        // Shift+Alt+W beeps too, and code 111 is logged.
        QVERIFY(!f.ImgIndicador[4]->isHidden());
        QVERIFY(!f.PctAppCamera->isHidden());
        f.TxtCampo[0]->setFocus();
        pulsar(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(f.ImgIndicador[2]->isHidden());
        QCOMPARE(p.pitidos, 1);
        pulsar(Qt::Key_W, Qt::ShiftModifier | Qt::AltModifier);
        QCOMPARE(p.pitidos, 2);
        QCOMPARE(usos(p).first(), 111); // gate 01, code 11
    }

    void documentosYCarpetas()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        f.TxtCampo[0]->setFocus();
        // Ctrl+F1 opens the read-me file and Alt+F1 the licence, both as plain texts. Ctrl+F shows
        // the invoice log.
        pulsar(Qt::Key_F1, Qt::ControlModifier);
        pulsar(Qt::Key_F1, Qt::AltModifier);
        pulsar(Qt::Key_F, Qt::ControlModifier); // the invoice log, made at start-up
        QCOMPARE(p.textosAbiertos,
                 (QList<Puerta::TextoAbierto>{{p.en("Quiveral Léame.TXT"), false, false},
                                              {p.en("Quiveral Licencia.TXT"), false, false}}));
        QCOMPARE(p.textosMostrados.value(0).first, QStringLiteral("Quiveral.HFC"));
        QCOMPARE(f.EstadoBoton[7], 0);
        pulsar(Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
        pulsar(Qt::Key_B, Qt::ControlModifier); // no font file: nothing
        QCOMPARE(p.urlsAbiertas, QList<QUrl>{QUrl::fromLocalFile(p.en("Fondos"))});
        EscribirArchivo(p.en("Fuentes/Quiveral.ttf"), "x");
        pulsar(Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(p.urlsAbiertas.last(), QUrl::fromLocalFile(p.en("Fuentes/Quiveral.ttf")));
    }

    void teclasSinEfecto_data()
    {
        // These keys have no binding, or lack what they need: Insert and Delete need a token, and
        // Ctrl+0 and Ctrl+6 ask for a tenth and sixth category that five do not provide.
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("modificadores");
        QTest::newRow("Ctrl+Shift+1") << int(Qt::Key_1) << int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("F6") << int(Qt::Key_F6) << 0;
        QTest::newRow("F11") << int(Qt::Key_F11) << 0;
        QTest::newRow("Ctrl+X") << int(Qt::Key_X) << int(Qt::ControlModifier);
        QTest::newRow("Insert sin ficha") << int(Qt::Key_Insert) << 0;
        QTest::newRow("Supr sin ficha") << int(Qt::Key_Delete) << 0;
        QTest::newRow("Ctrl+0 con 5 categorías") << int(Qt::Key_0) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+6 con 5 categorías") << int(Qt::Key_6) << int(Qt::ControlModifier);
    }
    void teclasSinEfecto()
    {
        QFETCH(int, tecla);
        QFETCH(int, modificadores);
        Puerta p;
        Form1& f = abrirVentana(p);
        f.CboTarifa[1]->clear();
        f.CboTarifa[1]->addItems({"A", "B", "C", "D", "E"});
        f.TxtCampo[0]->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
        f.CboTarifa[1]->setCurrentIndex(1);
        const QList<qint64> antes = usos(p);
        pulsar(Qt::Key(tecla), Qt::KeyboardModifiers(modificadores));
        // Neither the category, nor the typed "7", nor any button state may change, and nothing
        // may be played, shown, opened or logged.
        QCOMPARE(f.CboTarifa[1]->currentIndex(), 1);
        QCOMPARE(f.TxtCampo[0]->text().left(1), QStringLiteral("7"));
        QVERIFY(p.sonido.sonidos.isEmpty());
        QVERIFY(p.dialogos.cajas.isEmpty());
        QVERIFY(p.textosAbiertos.isEmpty());
        QCOMPARE(usos(p), antes);
        for (int b : {7, 8, 9, 10, 14})
            QCOMPARE(f.EstadoBoton[b], 0);
    }

    void ctrlCeroDecimaCategoria()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        QVERIFY(f.CboTarifa[1]->count() >= 10);
        f.TxtCampo[0]->setFocus();
        // Ctrl+0 picks the tenth category, index 9. With Shift added, Ctrl+5 is ignored, while
        // plain Ctrl+5 picks index 4.
        pulsar(Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(f.CboTarifa[1]->currentIndex(), 9);
        pulsar(Qt::Key_5, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.CboTarifa[1]->currentIndex(), 9);
        pulsar(Qt::Key_5, Qt::ControlModifier);
        QCOMPARE(f.CboTarifa[1]->currentIndex(), 4);
    }

    void ctrlEscLimpia()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        f.TxtCampo[0]->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
        // Ctrl+Esc clears the typed field and plays the click sound.
        pulsar(Qt::Key_Escape, Qt::ControlModifier);
        QCOMPARE(f.TxtCampo[0]->text(), QString());
        QCOMPARE(p.sonido.sonidos, QStringList{sonido(p, "Sonidos/Quiveral-5.wav")});
    }

    void fondos()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        // Three of the files are .jpg with the extension in mixed case, and one is .png. From
        // index "3" the next step goes back to "1", so only the three JPEG pictures count.
        fondo(p, "a.jpg", Qt::red);
        fondo(p, "B.JPG", Qt::green);
        fondo(p, "c.Jpg", Qt::blue);
        QImage png(8, 8, QImage::Format_RGB32);
        png.fill(Qt::yellow);
        QVERIFY(png.save(p.en("Fondos/d.png"), "PNG"));

        f.EtiquetaFondo = QStringLiteral("3");
        f.TxtCampo[0]->setText(QStringLiteral("5"));
        f.TxtCampo[0]->setFocus();
        pulsar(Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(f.EtiquetaFondo, QStringLiteral("1"));
        QVERIFY(parecido(colorFondo(f), Qt::red));
        QCOMPARE(f.TxtCampo[0]->text(), QString());
        clic(f.ImgCambiarFondo);
        QCOMPARE(f.EtiquetaFondo, QStringLiteral("2"));
        QVERIFY(parecido(colorFondo(f), Qt::green));

        // An index past the end keeps the picture; the next step starts again.
        f.EtiquetaFondo = QStringLiteral("9");
        // With index 9 past the three pictures, CargarFondo leaves the pixmap unchanged (same
        // cacheKey), and the next step wraps to 1.
        const qint64 antes = f.ImgFondo->pixmap().cacheKey();
        f.CargarFondo();
        QCOMPARE(f.ImgFondo->pixmap().cacheKey(), antes);
        clic(f.ImgCambiarFondo);
        QCOMPARE(f.EtiquetaFondo, QStringLiteral("1"));

        // Locked: the refusal, the index kept, the form still cleared.
        bloquear(f, 11);
        // Position 11 locks the background. The refusal keeps the index, but the form is still
        // cleared.
        f.TxtCampo[0]->setText(QStringLiteral("5"));
        p.dialogos.responder({Respuesta::Aceptar});
        clic(f.ImgCambiarFondo);
        QCOMPARE(p.dialogos.cajas, QList<Caja>{kDenegado});
        QCOMPARE(f.EtiquetaFondo, QStringLiteral("1"));
        QCOMPARE(f.TxtCampo[0]->text(), QString());
    }

    void enlaces()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        QCOMPARE(f.LblDonacion->text(), QStringLiteral("Donación"));
        QCOMPARE(f.LblAyudaCam->text(), QStringLiteral("Video Ayuda"));
        clic(f.LblDonacion);
        clic(f.LblAyudaCam);
        clic(f.LblAyuda);
        QCOMPARE(p.urlsAbiertas, (QList<QUrl>{QUrl(Textos::PaginaDonaciones), QUrl(Textos::PaginaVideoAyuda),
                                              QUrl(Textos::PaginaProducto)}));
        // AbrirEnlaceWeb refuses file: and javascript: addresses, so no fourth URL is opened.
        QVERIFY(!f.AbrirEnlaceWeb(QStringLiteral("file:///x")));
        QVERIFY(!f.AbrirEnlaceWeb(QStringLiteral("javascript:x")));
        QCOMPARE(p.urlsAbiertas.size(), 3);
    }

    // After a grid preview, the pointer on the window's frame or labels brings
    // the idle form back.
    void reposoTrasVistaPrevia_data()
    {
        // "sobre" names the widget the pointer moves onto, and empty means the bare background.
        // "barras" runs the same case in barcode mode.
        QTest::addColumn<QString>("sobre");
        QTest::addColumn<bool>("barras");
        QTest::newRow("LblConexion") << "LblConexion1" << false;
        QTest::newRow("FraFicha") << "FraFicha" << false;
        QTest::newRow("LblCampo") << "LblCampo3" << false;
        QTest::newRow("fondo") << "" << false;
        QTest::newRow("FraFicha, código de barras") << "FraFicha" << true;
    }
    void reposoTrasVistaPrevia()
    {
        QFETCH(QString, sobre);
        QFETCH(bool, barras);
        Puerta p;
        Form1& f = abrirVentana(p);
        if (barras) {
            f.EstadoBoton[10] = 1;
            f.CambiarModoCodigo();
            f.TxtBarCode->setText(QStringLiteral("X1"));
        }
        // The grid's preview: fields hidden, the stored photo in place of the camera.
        f.LblCampo[2]->setText(QStringLiteral("ABC"));
        f.CboTarifa[1]->setCurrentIndex(2);
        f.BloquearCampos(true, false);
        QVERIFY(f.TxtCampo[0]->isHidden());
        QCOMPARE(f.CboTarifa[1]->currentIndex(), 0);
        f.Picture1->hide();
        f.Picture2->show();
        f.PctFichaTag = QStringLiteral("7");
        f.CboTarifa[1]->setCurrentIndex(2);

        if (sobre.isEmpty())
            pasarPorFondo(f);
        else
            pasar(f.findChild<QWidget*>(sobre));
        // Returning to idle brings back the fields and the camera picture, clears the label,
        // category and card tag, and restarts the clock timer.
        QVERIFY(!f.TxtCampo[0]->isHidden());
        QVERIFY(!f.CboTarifa[1]->isHidden());
        QCOMPARE(f.CboTarifa[1]->currentIndex(), 0);
        QCOMPARE(f.LblCampo[2]->text(), QString());
        QVERIFY(!f.Picture1->isHidden());
        QVERIFY(f.Picture2->isHidden());
        QVERIFY(f.TmrHoraFecha->isActive());
        QCOMPARE(f.PctFichaTag, QStringLiteral("0"));
        // In barcode mode the focus goes to the barcode field and its text is cleared. Otherwise
        // the focus goes to the token field.
        QCOMPARE(QApplication::focusWidget(), barras ? static_cast<QWidget*>(f.TxtBarCode) : f.TxtCampo[0]);
        if (barras)
            QCOMPARE(f.TxtBarCode->text(), QString());
    }

    // While an entry is being prepared the pointer leaves the typed fields alone.
    void reposoConEntrada()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        f.TxtCampo[0]->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("42"));
        // After "42" is confirmed, the entry button shows. The text typed next must survive the
        // pointer's moves, and no frame or button help is left showing.
        pulsar(Qt::Key_Return);
        QVERIFY(!f.PctBoton[5]->isHidden());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ABC"));
        f.Picture1->hide();
        pasar(f.PctBoton[3]);
        pasarPorFondo(f);
        QCOMPARE(f.TxtCampo[1]->text(), QStringLiteral("ABC"));
        QVERIFY(f.PctSeleccion->isHidden());
        QCOMPARE(f.LblAyuda->text(), Textos::TextoLineaAyuda);
    }

    // A click on a grid cell unlocks the form and keeps the record's photo;
    // the cell marker stays while a token is shown for its exit.
    void clicEnCeldaYMarcador()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        f.BloquearCampos(true, false);
        f.Picture1->hide();
        f.Picture2->show();
        // Unlocking from a cell click keeps the record's picture in place of the camera.
        f.BloquearCampos(false, true);
        QVERIFY(!f.TxtCampo[0]->isHidden());
        QVERIFY(f.Picture1->isHidden());
        QVERIFY(!f.Picture2->isHidden());

        f.ShpCelda->show();
        f.PctFichaTag = QStringLiteral("4");
        f.PctBoton[6]->show();
        // LimpiarSeleccion keeps the cell marker while the exit button is shown and hides it once
        // that button is hidden. BloquearCampos(false, false) keeps the card tag.
        f.LimpiarSeleccion();
        QVERIFY(!f.ShpCelda->isHidden());
        f.BloquearCampos(false, false);
        QCOMPARE(f.PctFichaTag, QStringLiteral("4"));
        f.PctBoton[6]->hide();
        f.LimpiarSeleccion();
        QVERIFY(f.ShpCelda->isHidden());
    }

    void clicEnEtiquetaBloqueada()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        f.TxtCampo[0]->setFocus();
        // A click on the locked label sends the focus to the first bar button.
        QTest::mouseClick(f.TxtEtiqueta[2], Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), f.PctBoton[0]);
    }

    // The whole window by keys and pointer, from start to close.
    void dePrincipioAFin()
    {
        Puerta p;
        // Ticket printing on from the last run.
        EstadoPantalla::Monitor m;
        m.tiquetes = true;
        QDir().mkpath(p.en("Recursos"));
        // Writes both state records before start-up: ticket printing on and default options. The
        // window must then open with button 10 pressed.
        QVERIFY(EscribirRegistro(p.en("Recursos/Quiveral.DAT"), EstadoPantalla::kRegistroMonitor,
                                 EstadoPantalla::RegistroMonitor(m), true));
        QVERIFY(EscribirRegistro(p.en("Recursos/Quiveral.DAT"), EstadoPantalla::kRegistroOpciones,
                                 EstadoPantalla::RegistroOpciones(RegistroEXT(), EstadoPantalla::Opciones()),
                                 true));
        QDir().mkpath(p.en("Fondos"));
        fondo(p, "uno.jpg", Qt::red);
        fondo(p, "dos.jpg", Qt::blue);
        Form1& f = abrirVentana(p);
        QCOMPARE(f.EstadoBoton[10], 1);
        QVERIFY(parecido(colorFondo(f), Qt::blue)); // by name: "dos.jpg" is the first
        // Hovering over each visible button must give the help text for its current state.
        for (int i = 0; i < 15; ++i) {
            if (f.PctBoton[i]->isHidden())
                continue;
            pasar(f.PctBoton[i]);
            QCOMPARE(f.LblAyuda->text(), Barra::TextoAyuda(i, f.EstadoBoton[i] == 1));
        }
        pasarPorFondo(f);

        f.TxtCampo[0]->setFocus();
        pulsar(Qt::Key_F1);
        pulsar(Qt::Key_F2);
        pulsar(Qt::Key_F2);
        pulsar(Qt::Key_I, Qt::ControlModifier);
        QVERIFY(parecido(colorFondo(f), Qt::red));
        p.dialogos.responder({Respuesta::Aceptar});
        pulsar(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
        pulsar(Qt::Key_F1, Qt::ControlModifier);
        pasar(f.LblAyuda);
        QCOMPARE(f.LblAyuda->text(), Textos::TextoCreditoAutor);

        // Closing asks a question, answered Si, and then saves the screen state read back below.
        p.dialogos.responder({Respuesta::Si});
        QVERIFY(f.close());
        QCOMPARE(p.dialogos.inesperadas, 0);
        QCOMPARE(p.dialogos.cajas.size(), 2);
        QCOMPARE(p.dialogos.cajas[1].titulo, QStringLiteral("Quiveral - Cerrar Aplicación"));
        QCOMPARE(p.sonido.sonidos,
                 (QStringList{sonido(p, "ELMiR/ELMiR-1.wav"), sonido(p, "ELMiR/ELMiR-2.wav"),
                              sonido(p, "ELMiR/ELMiR-7.wav")}));
        QCOMPARE(p.textosAbiertos, (QList<Puerta::TextoAbierto>{{p.en("Quiveral Léame.TXT"), false, false}}));
        QCOMPARE(usos(p).mid(0, 4), (QList<qint64>{126, 115, 125, 10}));

        const auto monitor =
            EstadoPantalla::Leer(p.en("Recursos/Quiveral.DAT"), EstadoPantalla::kRegistroMonitor);
        QVERIFY(monitor);
        const EstadoPantalla::Monitor guardado = EstadoPantalla::LeerMonitor(*monitor);
        // The saved state shows no monitor on, tickets still on, no invoices, barcode mode on,
        // background index 2 (the red "uno.jpg") and the panic button off.
        QCOMPARE(guardado.monitor, QStringLiteral("0"));
        QVERIFY(guardado.tiquetes);
        QCOMPARE(guardado.facturas, qint16(0));
        const auto opciones =
            EstadoPantalla::Leer(p.en("Recursos/Quiveral.DAT"), EstadoPantalla::kRegistroOpciones);
        QVERIFY(opciones);
        const EstadoPantalla::Opciones o = EstadoPantalla::LeerOpciones(*opciones);
        QVERIFY(o.codigoBarras);
        QCOMPARE(o.fondo, QStringLiteral("2"));
        QVERIFY(!o.panico);
    }
};

QTEST_MAIN(TstForm1Barra)
#include "tst_form1_barra.moc"
