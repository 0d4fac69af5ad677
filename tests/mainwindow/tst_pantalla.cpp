// The program's windows on a 1366 x 768 or 1280 x 720 screen at the scale
// QT_FONT_DPI gives (96, 120, 144: 100 %, 125 %, 150 %; CTest runs this
// program once for each screen and scale). Every control the operator needs
// is reached with real keys and scrolled to and clicked with real pointer
// events, sent through the X server (xreal.h).

#include "ajustepantalla.h"
#include "almacen.h"
#include "archivoregistros.h"
#include "bloqueo.h"
#include "entrada_prueba.h"
#include "form7.h"
#include "paginacontroles.h"
#include "plazo.h"
#include "portapapeles.h"
#include "puerta.h"
#include "qtdialogos.h"
#include "registroextras.h"
#include "registros.h"
#include "reportepagina.h"
#include "teclas.h"
#include "textos.h"
#include "ventanaformato.h"
#include "ventanatexto.h"
#include "xreal.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

namespace {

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
            MoverX(*lugar);
            BotonX(rueda);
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
    if (!QTest::qWaitForWindowExposed(&f, Plazo::Ms()))
        qFatal("the window never showed");
    f.activateWindow();
    (void)QTest::qWaitForWindowActive(&f, Plazo::Ms());
    return f;
}

// Whole in sight: on the screen's available area and not cut by the
// windows round it (a scroll area's edges). A control larger than that room
// is in sight when the spot where its keys act (a list's current line) is.
// What lies over it aside.
bool enVista(const QWidget* w)
{
    if (!w->isVisible())
        return false;
    const QRect r = enPantalla(w);
    QRect sitio = w->screen()->availableGeometry();
    for (const QWidget* a = w; !a->isWindow(); a = a->parentWidget())
        sitio &= enPantalla(a->parentWidget());
    if (sitio.contains(r))
        return true;
    const QRect punto = w->inputMethodQuery(Qt::ImCursorRectangle).toRect().translated(r.topLeft());
    return (r.width() > sitio.width() || r.height() > sitio.height()) && sitio.contains(punto);
}

// `w` has the keyboard focus and lies whole in sight.
bool focoEnVista(QWidget* w)
{
    return QApplication::focusWidget() == w && enVista(w);
}

// Where the focus is, for a failure's message.
QByteArray foco()
{
    QWidget* w = QApplication::focusWidget();
    return w ? donde(w) + " has the focus" : QByteArray("nothing has the focus");
}

// Tab pressed round `ventana` from the control that has the focus, back to
// it: every stop is a control in sight (scrolled to) and not under
// another. Empty when so; else what went wrong, with the stops so far.
QString recorrerTab(QWidget& ventana);

// Whether Tab has anywhere else to go in `ventana` from `desde`: another
// control of it in the focus chain that takes the focus by Tab, and `desde`
// not a box of several lines that types Tab as a character.
bool otraParada(QWidget& ventana, QWidget* desde)
{
    if (const auto* t = qobject_cast<QPlainTextEdit*>(desde); t && !t->tabChangesFocus() && !t->isReadOnly())
        return false;
    if (const auto* t = qobject_cast<QTextEdit*>(desde); t && !t->tabChangesFocus() && !t->isReadOnly())
        return false;
    for (QWidget* w = desde->nextInFocusChain(); w && w != desde; w = w->nextInFocusChain())
        if (w->window() == &ventana && w != &ventana && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            return true;
    return false;
}

QString recorrerTab(QWidget& ventana)
{
    QWidget* primero = QApplication::focusWidget();
    if (!primero || primero->window() != &ventana)
        return QStringLiteral("%1 has no focus").arg(ventana.objectName());
    if (primero != &ventana && !focoEnVista(primero))
        return QString::fromUtf8(foco());
    QStringList paradas;
    for (int i = 0; i < 100; ++i) {
        QWidget* antes = QApplication::focusWidget();
        // A window with one stop keeps the focus where it is; any other
        // moves it, however long the machine takes.
        if (antes == primero && !otraParada(ventana, antes))
            return QString();
        TeclaX(kXTab);
        if (!QTest::qWaitFor([&] { return QApplication::focusWidget() != antes; }, Plazo::Ms()))
            return QStringLiteral("Tab stays on %1").arg(antes->objectName());
        QWidget* w = QApplication::focusWidget();
        paradas << w->objectName();
        if (w == primero)
            return QString();
        if (!focoEnVista(w))
            return QString::fromUtf8(foco()) + u' ' + paradas.join(u' ');
        const QWidget* arriba = QApplication::widgetAt(enPantalla(w).center());
        if (!arriba || (arriba != w && !w->isAncestorOf(arriba)))
            return QStringLiteral("%1 lies under %2")
                .arg(w->objectName(), arriba ? arriba->objectName() : QString());
    }
    return QStringLiteral("Tab never comes back: ") + paradas.join(u' ');
}

// A camera that reports many settings: its page is taller than any screen.
struct ControlesMuchos final : ControlesCamara {
    QList<ControlCamara> Controles() override
    {
        QList<ControlCamara> r;
        for (quint32 i = 1; i <= 40; ++i) {
            ControlCamara c;
            c.id = i;
            c.nombre = QStringLiteral("Ajuste %1").arg(i);
            c.maximo = 100;
            r.append(c);
        }
        return r;
    }
    bool Fijar(quint32, qint32) override { return true; }
};

// A window as it showed: its name and title, its frame, and what its Tab
// round found wrong (recorrerTab).
struct Vista {
    QString nombre;
    QRect marco;
    QString tab;
};

// Runs `abrir`, which shows a window besides `f` (modal or not); that
// window, once on the screen, is looked at, Tab pressed round it, and
// closed. Nothing when no window showed.
std::optional<Vista> mirarVentana(Form1& f, const std::function<void()>& abrir)
{
    std::optional<Vista> visto;
    std::function<void()> mirar = [&] {
        QWidget* otra = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t != &f && t->isVisible() && (t->windowType() == Qt::Window || t->windowType() == Qt::Dialog))
                otra = t;
        if (!otra || !QTest::qWaitForWindowExposed(otra, Plazo::Ms())) {
            if (!Plazo::Fin().hasExpired())
                QTimer::singleShot(20, &f, mirar);
            return;
        }
        // A window that is not modal is the operator's once clicked.
        otra->activateWindow();
        (void)QTest::qWaitFor([otra] { return otra->isActiveWindow(); }, Plazo::Ms());
        QTest::qWait(100);
        visto = {otra->objectName() + u' ' + otra->windowTitle(), otra->frameGeometry(), recorrerTab(*otra)};
        if (auto* d = qobject_cast<QDialog*>(otra))
            d->reject();
        else
            otra->close();
    };
    QTimer::singleShot(20, &f, mirar);
    abrir();
    (void)QTest::qWaitFor([&] { return bool(visto); }, Plazo::Ms());
    return visto;
}

} // namespace

class TstPantalla : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(HayXTest(), "needs an X server with the XTEST extension");
        QVERIFY2(PantallaX() == QSize(1366, 768) || PantallaX() == QSize(1280, 720),
                 "needs a screen of 1366 x 768 or 1280 x 720");
        AjustePantalla::Instalar();
    }

    // The operator's keys alone, from the start: the token number typed
    // loads the token, Enter goes from box to box, Insert saves the entry
    // and Delete takes the token out; the box with the focus is always in
    // sight.
    void teclasDelOperador()
    {
        Puerta p;
        Form1& f = abrir(p);
        const QString act = Almacen::En(p.en("Multimedia"), Almacen::ACT);
        QTRY_VERIFY2_WITH_TIMEOUT(focoEnVista(f.TxtCampo[0]), foco(), Plazo::Ms());

        EscribirX(QStringLiteral("7"));
        TeclaX(kXReturn);
        QTRY_VERIFY2_WITH_TIMEOUT(focoEnVista(f.TxtCampo[1]), foco(), Plazo::Ms());
        EscribirX(QStringLiteral("abc123"));
        QTRY_COMPARE_WITH_TIMEOUT(f.TxtCampo[1]->text(), QStringLiteral("ABC123"), Plazo::Ms());
        for (int i = 2; i <= 5; ++i) {
            TeclaX(kXReturn);
            QTRY_VERIFY2_WITH_TIMEOUT(focoEnVista(f.TxtCampo[i]), foco(), Plazo::Ms());
        }
        TeclaX(kXReturn);
        QTRY_VERIFY2_WITH_TIMEOUT(focoEnVista(f.CboTarifa[1]), foco(), Plazo::Ms());
        p.dialogos.responder({Respuesta::Si});
        TeclaX(kXInsert);
        QTRY_COMPARE_WITH_TIMEOUT(p.dialogos.cajas.size(), 1, Plazo::Ms());
        QCOMPARE(p.dialogos.cajas.first().texto, kConfirmarEntrada.texto);
        QCOMPARE(LeerRegistro<RegistroACT>(act, 7)->Ocupada, qint16(-1));
        QCOMPARE(LeerRegistro<RegistroACT>(act, 7)->Campo1.trimmed(), QStringLiteral("ABC123"));
        QTRY_VERIFY2_WITH_TIMEOUT(focoEnVista(f.TxtCampo[0]), foco(), Plazo::Ms());

        p.reloj.avanzar(3600);
        EscribirX(QStringLiteral("7"));
        TeclaX(kXReturn);
        QTRY_VERIFY_WITH_TIMEOUT(!f.PctBoton[6]->isHidden(), Plazo::Ms());
        f.TmrHoraFecha_Timer(); // opens the cash desk
        QTRY_VERIFY2_WITH_TIMEOUT(focoEnVista(f.TxtEfectivo), foco(), Plazo::Ms());
        p.dialogos.responder({Respuesta::Si});
        TeclaX(kXDelete);
        QTRY_COMPARE_WITH_TIMEOUT(p.dialogos.cajas.size(), 2, Plazo::Ms());
        QCOMPARE(p.dialogos.cajas.last().texto, kConfirmarSalida.texto);
        QCOMPARE(LeerRegistro<RegistroACT>(act, 7)->Ocupada, qint16(0));
        QTRY_VERIFY2_WITH_TIMEOUT(focoEnVista(f.TxtCampo[0]), foco(), Plazo::Ms());
        QCOMPARE(p.dialogos.inesperadas, 0);
    }

    // A paste by either key into PLACA of a prepared entry: the text goes
    // in and no box opens (Shift+Insert is the paste key, not Insert).
    void pegarEnPlaca_data()
    {
        QTest::addColumn<bool>("shiftInsert");
        QTest::newRow("Shift+Insert") << true;
        QTest::newRow("Ctrl+V") << false;
    }
    void pegarEnPlaca()
    {
        QFETCH(bool, shiftInsert);
        Puerta p;
        Form1& f = abrir(p);
        QTRY_VERIFY2_WITH_TIMEOUT(focoEnVista(f.TxtCampo[0]), foco(), Plazo::Ms());
        EscribirX(QStringLiteral("7"));
        TeclaX(kXReturn);
        QTRY_VERIFY2_WITH_TIMEOUT(focoEnVista(f.TxtCampo[1]), foco(), Plazo::Ms());
        QVERIFY(PonerEnX(QStringLiteral("xyz9")));
        if (shiftInsert)
            TeclaX(kXInsert, {kXShift});
        else
            TeclaX(u'v', {kXControl});
        QTRY_COMPARE_WITH_TIMEOUT(f.TxtCampo[1]->text(), QStringLiteral("XYZ9"), Plazo::Ms());
        QCOMPARE(p.dialogos.cajas.size(), 0);
        QCOMPARE(p.dialogos.inesperadas, 0);
        QVERIFY(!f.PctBoton[5]->isHidden());
        QCOMPARE(LeerRegistro<RegistroACT>(Almacen::En(p.en("Multimedia"), Almacen::ACT), 7)->Ocupada,
                 qint16(0));
    }

    // The copy and cut keys of the box with the keyboard copy and cut, and
    // ask nothing: with a token prepared for its entry, Ctrl+Insert copies
    // PLACA's selection and Insert alone asks to save; with a token shown
    // for its exit and the cash typed, Shift+Delete cuts the cash and the
    // token stays inside, and Delete alone asks to take it out.
    void copiarYCortarNoPreguntan()
    {
        Garita p;
        Form1& f = abrir(p);
        p.adentro(8, 60, QStringLiteral("ABC123"));
        const auto ocupada = [&p](int ficha) {
            return LeerRegistro<RegistroACT>(p.act(), ficha)->Ocupada;
        };
        QClipboard* portapapeles = QGuiApplication::clipboard();
        QTRY_VERIFY2_WITH_TIMEOUT(focoEnVista(f.TxtCampo[0]), foco(), Plazo::Ms());

        EscribirX(QStringLiteral("7"));
        TeclaX(kXReturn);
        QTRY_VERIFY2_WITH_TIMEOUT(focoEnVista(f.TxtCampo[1]), foco(), Plazo::Ms());
        EscribirX(QStringLiteral("xyz9"));
        QTRY_COMPARE_WITH_TIMEOUT(f.TxtCampo[1]->text(), QStringLiteral("XYZ9"), Plazo::Ms());
        QVERIFY(PonerEnX(QStringLiteral("antes")));
        f.TxtCampo[1]->selectAll();
        TeclaX(kXInsert, {kXControl});
        QTRY_COMPARE_WITH_TIMEOUT(portapapeles->text(), QStringLiteral("XYZ9"), Plazo::Ms());
        QCOMPARE(f.TxtCampo[1]->text(), QStringLiteral("XYZ9"));
        QCOMPARE(p.dialogos.cajas.size(), 0);
        QVERIFY(!f.PctBoton[5]->isHidden());
        QCOMPARE(ocupada(7), qint16(0));
        p.dialogos.responder({Respuesta::No});
        TeclaX(kXInsert);
        QTRY_COMPARE_WITH_TIMEOUT(p.dialogos.cajas.size(), 1, Plazo::Ms());
        QCOMPARE(p.dialogos.cajas.last().texto, kConfirmarEntrada.texto);
        QCOMPARE(ocupada(7), qint16(0));

        TeclaX(kXEscape);
        QTRY_VERIFY2_WITH_TIMEOUT(focoEnVista(f.TxtCampo[0]), foco(), Plazo::Ms());
        EscribirX(QStringLiteral("8"));
        TeclaX(kXReturn);
        QTRY_VERIFY_WITH_TIMEOUT(!f.PctBoton[6]->isHidden(), Plazo::Ms());
        f.TmrHoraFecha_Timer(); // opens the cash desk
        QTRY_VERIFY2_WITH_TIMEOUT(focoEnVista(f.TxtEfectivo), foco(), Plazo::Ms());
        EscribirX(QStringLiteral("50000"));
        QTRY_COMPARE_WITH_TIMEOUT(f.TxtEfectivo->text(), QStringLiteral("50000"), Plazo::Ms());
        f.TxtEfectivo->selectAll();
        TeclaX(kXDelete, {kXShift});
        QTRY_COMPARE_WITH_TIMEOUT(portapapeles->text(), QStringLiteral("50000"), Plazo::Ms());
        QCOMPARE(f.TxtEfectivo->text(), QString());
        QCOMPARE(p.dialogos.cajas.size(), 1);
        QVERIFY(!f.PctBoton[6]->isHidden());
        QCOMPARE(ocupada(8), qint16(-1));
        p.dialogos.responder({Respuesta::No});
        TeclaX(kXDelete);
        QTRY_COMPARE_WITH_TIMEOUT(p.dialogos.cajas.size(), 2, Plazo::Ms());
        QCOMPARE(p.dialogos.cajas.last().texto, kConfirmarSalida.texto);
        QCOMPARE(ocupada(8), qint16(-1));
        QCOMPARE(p.dialogos.inesperadas, 0);
    }

    // Tab goes round the whole window and stops only on controls the
    // operator sees: at rest, with a new entry prepared and with a token
    // shown for its exit.
    void tabSoloEnLoVisible_data()
    {
        QTest::addColumn<int>("estado"); // 0 at rest, 1 new entry, 2 exit
        QTest::newRow("en reposo") << 0;
        QTest::newRow("entrada nueva") << 1;
        QTest::newRow("salida") << 2;
    }
    void tabSoloEnLoVisible()
    {
        QFETCH(int, estado);
        Garita p;
        Form1& f = abrir(p);
        if (estado == 2)
            p.adentro(7, 60, QStringLiteral("ABC123"));
        QTRY_VERIFY2_WITH_TIMEOUT(focoEnVista(f.TxtCampo[0]), foco(), Plazo::Ms());
        if (estado > 0) {
            EscribirX(QStringLiteral("7"));
            TeclaX(kXReturn);
            QTRY_VERIFY_WITH_TIMEOUT(!f.PctBoton[estado == 1 ? 5 : 6]->isHidden(), Plazo::Ms());
        }
        if (estado == 2)
            f.TmrHoraFecha_Timer(); // opens the cash desk

        const QString falla = recorrerTab(f);
        QVERIFY2(falla.isEmpty(), qPrintable(falla));
        QCOMPARE(p.dialogos.cajas.size(), 0);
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
        ClicX(enPantalla(f.PctBoton[5]).center());
        QTRY_COMPARE_WITH_TIMEOUT(p.dialogos.cajas.size(), 1, Plazo::Ms());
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
        ClicX(enPantalla(f.TxtEfectivo).center());
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), f.TxtEfectivo, Plazo::Ms());
        teclear(f.TxtEfectivo, QStringLiteral("9000"));
        QCOMPARE(f.TxtEfectivo->text().toInt(), 9000); // after the "0" the click left

        p.dialogos.responder({Respuesta::Si});
        QVERIFY2(alcanzar(f, f.PctBoton[6]), donde(f.PctBoton[6]));
        ClicX(enPantalla(f.PctBoton[6]).center());
        QTRY_COMPARE_WITH_TIMEOUT(p.dialogos.cajas.size(), 2, Plazo::Ms());
        QCOMPARE(p.dialogos.cajas.last().texto, kConfirmarSalida.texto);
        QCOMPARE(LeerRegistro<RegistroACT>(act, 7)->Ocupada, qint16(0));
        QCOMPARE(p.dialogos.inesperadas, 0);
    }

    // No browser opens a report page: the real box gives the page's path
    // whole at this scale, also a path wider than the standard box: on one
    // line where the screen has room for it, else on lines of its own.
    void rutaEntera()
    {
        Puerta p(QStringLiteral("Portería Norte de Vehículos y Visitas del Edificio"));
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
        QVERIFY(QTest::qWaitForWindowExposed(&f, Plazo::Ms()));

        const QString ruta = QDir(p.programa()).absoluteFilePath(QStringLiteral("Recursos/Quiveral.HTML"));
        QStringList vistas;
        bool vista = false;
        bool cabe = false;
        std::function<void()> mirar = [&] {
            auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!caja || !caja->isVisible()) {
                QTimer::singleShot(20, &f, mirar);
                return;
            }
            vista = true;
            const auto* etiqueta = caja->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            vistas = lineas(etiqueta);
            cabe = etiqueta->fontMetrics().horizontalAdvance(ruta) + caja->frameGeometry().width() -
                       etiqueta->contentsRect().width() <
                   caja->screen()->availableGeometry().width();
            caja->button(QMessageBox::Ok)->click();
        };
        QTimer::singleShot(20, &f, mirar);
        ReportePagina::Archivo pagina(ruta);
        QVERIFY(f.AbrirPaginaReporte(pagina));
        pagina.Linea(QStringLiteral("<html></html>"));
        f.MostrarPaginaReporte(pagina);
        QVERIFY(vista);
        QVERIFY2(!vistas.contains(QStringLiteral("(cut) ")), qPrintable(vistas.join(u'|')));
        if (cabe)
            QVERIFY2(vistas.contains(ruta), qPrintable(vistas.join(u'|')));
        else
            QVERIFY2(vistas.join(QString()).contains(ruta), qPrintable(vistas.join(u'|')));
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
            if (!v || !QTest::qWaitForWindowExposed(v, Plazo::Ms())) {
                QTimer::singleShot(20, &f, mirar);
                return;
            }
            QTest::qWait(100);
            marco = v->frameGeometry();
            if (alcanzar(*v, v->PctBoton,
                         {QStringLiteral("LblFondo"), v->objectName() + QStringLiteral("Forma")})) {
                ClicX(enPantalla(v->PctBoton).center());
                guardada = QTest::qWaitFor([v] { return !v->isVisible(); }, Plazo::Ms());
            }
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

    // Every window the program opens lies whole on the screen's available
    // area, the resizable ones too, and Tab stops only on what it shows.
    void ventanasEnPantalla_data()
    {
        QTest::addColumn<int>("ventana");
        const char* nombres[] = {"búsqueda",
                                 "formato de tiquetes",
                                 "formato de facturas",
                                 "extras",
                                 "menú de funciones",
                                 "tarifas",
                                 "bloqueo",
                                 "alerta",
                                 "registro de facturas",
                                 "documento de ayuda",
                                 "formato de captura",
                                 "controles de la cámara",
                                 "caja de mensaje"};
        for (int i = 0; i < int(std::size(nombres)); ++i)
            QTest::newRow(nombres[i]) << i;
    }
    void ventanasEnPantalla()
    {
        QFETCH(int, ventana);
        Puerta p;
        p.conRecibos();
        if (ventana == 10)
            p.conCamara();
        QtDialogos cajas;
        p.ajustarServicios = [&cajas, ventana](Servicios& s) {
            s.abrirTexto = [](const QString& ruta, bool editable, bool utf8) {
                VentanaTexto::Abrir(
                    ruta, utf8 ? VentanaTexto::Codificacion::Utf8 : VentanaTexto::Codificacion::Windows1252,
                    editable);
            };
            s.mostrarTexto = [](const QString& titulo, const QString& texto) {
                VentanaTexto::Mostrar(titulo, texto);
            };
            s.elegirFormatoCamara = nullptr;
            if (ventana == 12)
                s.dialogos = &cajas;
        };
        // The launcher already made: no welcome box at the start.
        QVERIFY(EscribirArchivo(p.escritorio.en(Form1::NombreLanzador()), "x"));
        Form1& f = abrir(p);
        cajas.setPadre(&f);
        ControlesMuchos controles;
        const std::function<void()> abrirVentana[] = {
            [&] { f.AbrirCerrarBusqueda(); },
            [&] { f.MostrarForm3(); },
            [&] { f.MostrarForm8(); },
            [&] {
                f.TablaXTR = {QStringLiteral("CAFE = 5000")};
                f.MostrarForm4();
            },
            [&] { f.MostrarForm5(); },
            [&] { f.AbrirEditorTarifas(); },
            [&] { f.MostrarForm7(); },
            [&] { f.MostrarForm9(); },
            [&] { f.MostrarRegistroFacturas(); },
            [&] { f.Form_KeyDown(Teclas::kF1, Teclas::kCtrl); },
            [&] {
                f.WebCamConectar(4);
                f.ConfigCamera();
            },
            [&] { PaginaControles::Mostrar(&f, controles); },
            [&] {
                cajas.informar(QStringLiteral("Quiveral - Prueba"),
                               QStringLiteral("Una línea de aviso bastante larga. ").repeated(40));
            },
        };
        const auto v = mirarVentana(f, abrirVentana[ventana]);
        QVERIFY2(v, "no window showed");
        QVERIFY2(f.screen()->availableGeometry().contains(v->marco),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                .arg(v->nombre)
                                .arg(v->marco.x())
                                .arg(v->marco.y())
                                .arg(v->marco.width())
                                .arg(v->marco.height())));
        QVERIFY2(v->tab.isEmpty(), qPrintable(v->nombre + QStringLiteral(": ") + v->tab));
    }

    // The program itself: its window, as the X server has it, lies on the
    // screen; the token number typed at the start loads the token, Insert
    // saves it and Delete takes it out (Enter answers each question "Sí").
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
        QVERIFY(programa.waitForStarted(Plazo::Ms()));
        const auto terminar = qScopeGuard([&programa] {
            programa.kill();
            programa.waitForFinished(Plazo::Ms());
        });

        const auto ventana = EsperarVentanaX(Textos::TituloVentana);
        QVERIFY2(ventana, "the program's window never showed");
        QVERIFY2(QRect(QPoint(0, 0), PantallaX()).contains(ventana->second),
                 qPrintable(QStringLiteral("window at %1,%2 %3x%4")
                                .arg(ventana->second.x())
                                .arg(ventana->second.y())
                                .arg(ventana->second.width())
                                .arg(ventana->second.height())));

        // The keys, as a window manager gives the window the keyboard.
        const QString act = Almacen::En(carpeta.en(QStringLiteral("Multimedia")), Almacen::ACT);
        const auto ocupada = [&act] {
            const auto r = LeerRegistro<RegistroACT>(act, 7);
            return r ? int(r->Ocupada) : 1;
        };
        const auto responderSi = [](const QString& titulo) {
            const auto caja = EsperarVentanaX(titulo);
            if (!caja)
                return false;
            EnfocarX(caja->first);
            TeclaX(kXReturn);
            return true;
        };
        EnfocarX(ventana->first);
        EscribirX(QStringLiteral("7"));
        TeclaX(kXReturn);
        TeclaX(kXInsert);
        QVERIFY2(responderSi(QStringLiteral("Quiveral - Confirmar Datos")), "no question to save the token");
        QTRY_COMPARE_WITH_TIMEOUT(ocupada(), -1, Plazo::Ms());

        EnfocarX(ventana->first);
        EscribirX(QStringLiteral("7"));
        TeclaX(kXReturn);
        TeclaX(kXDelete);
        QVERIFY2(responderSi(QStringLiteral("Quiveral - Confirmar Ficha")),
                 "no question to take the token out");
        QTRY_COMPARE_WITH_TIMEOUT(ocupada(), 0, Plazo::Ms());
    }
};

QTEST_MAIN(TstPantalla)
#include "tst_pantalla.moc"
