#include "form2.h"
#include "listas_prueba.h"
#include "plazo.h"
#include "textos.h"
#include "ventana.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>

namespace {

const QDate kHoy(2026, 12, 13);

QString sonido(const Puerta& p, const char* s)
{
    return p.en(QLatin1String(s));
}

void clic(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
}

Form1& abrir(Puerta& p)
{
    Form1& f = abrirVentana(p);
    f.TmrConexion->setInterval(Form1::kConectado);
    for (const char* s : {"Sonidos/Quiveral-6.wav", "ELMiR/ELMiR-14.wav"})
        EscribirArchivo(p.en(QLatin1String(s)), "RIFF");
    p.reloj.momento = QDateTime(kHoy, QTime(10, 30));
    return f;
}

// History: 2 an exit of yesterday; 3 today 09:00, token 0007, field 1
// "XABCY"; 4 today 10:00, "Motocicleta". Token 12 inside since 08:00.
void fijarBusqueda(const QString& multimedia)
{
    salidaHST(multimedia, 3, "07:00  (12/12/2026)", "08:00  (12/12/2026)", "AUTOMOVIL", "XYZ987");
    salidaHST(multimedia, 7, "08:00  (13/12/2026)", "09:00  (13/12/2026)", "AUTOMOVIL", "XABCY");
    salidaHST(multimedia, 9, "08:30  (13/12/2026)", "10:00  (13/12/2026)", "Motocicleta", "XYZ987");
    fichaAdentro(multimedia, 12, "08:00  (13/12/2026)", "AUTOMOVIL", "XYZ987");
}

// The search window in front, the focus in box `i`.
Form2* enfocar(Form1& f, int i)
{
    Form2* b = f.Busqueda;
    QApplication::setActiveWindow(b);
    b->TxtCampo[i]->setFocus();
    return b;
}

void escribir(const QString& texto)
{
    QTest::keyClicks(QApplication::focusWidget(), texto);
}

// A move of the pointer over `w`, sent to it (the search window lies over
// the main window, so a move by position may reach the other).
void mover(QWidget* w)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The window gone after its unload.
void esperarCierre(Form1& f)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!f.Busqueda);
}

const Caja kNada{QStringLiteral("Quiveral - Búsqueda de Registros"),
                 QStringLiteral("No se encontró ninguna coincidencia."), Icono::Informacion, Botones::Aceptar,
                 Respuesta::Aceptar};

} // namespace

class TstForm2 : public QObject {
    Q_OBJECT

private slots:
    void abrirBuscarYCerrar()
    {
        Puerta p;
        Form1& f = abrir(p);
        fijarBusqueda(compartida(p));
        f.EtiquetaBoton[8] = QStringLiteral("30");
        f.TxtCampo[0]->setFocus();
        pulsar(Qt::Key_F2);
        QCOMPARE(f.CboMinutos->currentText(), QStringLiteral("30 Min. ADENTRO"));
        QCOMPARE(lista(f), QList<qint32>{12});
        QVERIFY(EscribirArchivo(p.en("Recursos/Quiveral.HTML"), "<html>"));
        QVERIFY(EscribirArchivo(p.en("Recursos/Quiveral.RGT"), "x"));

        // F5 opens the window; the list and the monitors wait.
        f.TmrMonitor->start();
        pulsar(Qt::Key_F5);
        Form2* b = f.Busqueda;
        QVERIFY(b && b->isVisible());
        QCOMPARE(b->windowTitle(), QStringLiteral("Quiveral  -  Búsqueda de Registros"));
        // A dialog window of the main window's, which window managers keep in
        // front of it, centred on it.
        QCOMPARE(b->windowType(), Qt::Dialog);
        QVERIFY(b->windowHandle() && b->windowHandle()->transientParent() == f.windowHandle());
        const QPoint desvio = b->frameGeometry().center() - f.frameGeometry().center();
        QVERIFY2(qAbs(desvio.x()) <= 1 && qAbs(desvio.y()) <= 1,
                 qPrintable(QStringLiteral("%1,%2").arg(desvio.x()).arg(desvio.y())));
        QCOMPARE(f.EstadoBoton[4], 1);
        QCOMPARE(f.EstadoBoton[8], 0);
        for (int i = 7; i <= 9; ++i)
            QVERIFY(!f.PctBoton[i]->isEnabled());
        QCOMPARE(f.CboMinutos->currentText(), QStringLiteral("           P01 MONITOR"));
        QVERIFY(!f.CboMinutos->isEnabled());
        QVERIFY(!f.PctBuscar[4]->isHidden());
        QCOMPARE(f.NumRegistros, 0);
        QCOMPARE(f.LblInfo[0]->text(), QStringLiteral("0 ( 1/1 )  "));
        QVERIFY(!f.TmrMonitor->isActive());
        QCOMPARE(b->TxtCampo[0]->text(), QStringLiteral("00:00"));
        QCOMPARE(b->TxtCampo[1]->text(), QStringLiteral("13/12/2026"));
        QCOMPARE(b->TxtCampo[2]->text(), QStringLiteral("23:59"));
        QCOMPARE(b->TxtCampo[3]->text(), QStringLiteral("13/12/2026"));
        QCOMPARE(b->LblEtiqueta[2]->text(), QStringLiteral("NUMERO FICHA "));
        QCOMPARE(b->LblEtiqueta[3]->text(), f.TxtEtiqueta[1]->text());
        QCOMPARE(b->CboTarifa->count(), f.CboTarifa[1]->count() + 1);
        QCOMPARE(b->CboTarifa->itemText(0), QString());
        QCOMPARE(p.sonido.sonidos.last(), sonido(p, "ELMiR/ELMiR-13.wav"));

        // The defaults: today's exits, newest first.
        clic(b->PctBoton[0]);
        QCOMPARE(lista(f), (QList<qint32>{4, 3}));
        // The records found, then the report of them.
        QCOMPARE(p.sonido.sonidos.last(2),
                 (QStringList{sonido(p, "Sonidos/Quiveral-6.wav"), sonido(p, "Sonidos/Quiveral-5.wav")}));
        QCOMPARE(f.LblInfo[0]->text(), QStringLiteral("2 ( 1/1 )  "));
        QCOMPARE(f.ImgFicha[0]->property("ficha").toString(), QStringLiteral("0009"));
        // The main window has the focus, the search window stays open over it.
        QVERIFY(b->isVisible());
        QVERIFY(b->windowHandle()->transientParent() == f.windowHandle());

        // The tokens inside first; the tick sends the focus to the search button.
        QApplication::setActiveWindow(b);
        clic(b->ChkFichas);
        QVERIFY(b->ChkFichas->isChecked());
        QCOMPARE(QApplication::focusWidget(), b->PctBoton[0]);
        clic(b->PctBoton[0]);
        QCOMPARE(lista(f), (QList<qint32>{12, 4, 3}));

        // An exit while the search is open runs the search again.
        salidaHST(p, 20, "08:00  (13/12/2026)", "10:20  (13/12/2026)");
        f.RefrescarListas();
        QCOMPARE(lista(f), (QList<qint32>{12, 5, 4, 3}));

        // F5 in the window closes it: F2 back on with its minutes, refreshed.
        enfocar(f, 4);
        pulsar(Qt::Key_F5);
        esperarCierre(f);
        QCOMPARE(f.EstadoBoton[4], 0);
        QCOMPARE(f.EstadoBoton[8], 1);
        QCOMPARE(f.CboMinutos->currentText(), QStringLiteral("30 Min. ADENTRO"));
        QVERIFY(f.CboMinutos->isEnabled());
        for (int i = 7; i <= 9; ++i)
            QVERIFY(f.PctBoton[i]->isEnabled());
        QVERIFY(f.PctBuscar[4]->isHidden());
        QCOMPARE(lista(f), QList<qint32>{12});
        // The report page handed to the browser stays for the browser to read.
        QVERIFY(QFile::exists(p.en("Recursos/Quiveral.HTML")));
        QVERIFY(!QFile::exists(p.en("Recursos/Quiveral.RGT")));
        QCOMPARE(p.sonido.sonidos.last(), sonido(p, "ELMiR/ELMiR-14.wav"));
        QVERIFY(f.TmrMonitor->isActive());
        QVERIFY(!f.TmrHorario->isActive());
        QCOMPARE(p.dialogos.inesperadas, 0);
    }

    void teclasYBotones()
    {
        Puerta p;
        Form1& f = abrir(p);
        fijarBusqueda(compartida(p));
        clic(f.PctBoton[4]);
        Form2* b = enfocar(f, 4);

        // The token box: digits only; "0" + Enter empties it and the focus stays.
        const int pitidos = p.pitidos;
        pulsar(Qt::Key_A);
        QCOMPARE(b->TxtCampo[4]->text(), QString());
        QCOMPARE(p.pitidos, pitidos + 1);
        escribir(QStringLiteral("0"));
        pulsar(Qt::Key_Return);
        QCOMPARE(b->TxtCampo[4]->text(), QString());
        QCOMPARE(QApplication::focusWidget(), b->TxtCampo[4]);
        escribir(QStringLiteral("7"));
        pulsar(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), b->TxtCampo[5]);
        escribir(QStringLiteral("abc"));
        QCOMPARE(b->TxtCampo[5]->text(), QStringLiteral("ABC"));
        pulsar(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), b->TxtCampo[6]);
        // Enter in box 9 searches: token 7 with "ABC" in field 1.
        b->TxtCampo[9]->setFocus();
        pulsar(Qt::Key_Return);
        QCOMPARE(lista(f), QList<qint32>{3});
        QCOMPARE(QApplication::focusWidget(), b->TxtCampo[4]);

        // Esc empties the token and field boxes only.
        b->TxtCampo[0]->setText(QStringLiteral("01:00"));
        b->ChkFichas->setChecked(true);
        b->CboTarifa->setCurrentIndex(1);
        b->TxtCampo[8]->setText(QStringLiteral("X"));
        p.sonido.sonidos.clear();
        pulsar(Qt::Key_Escape);
        for (int i = 4; i < 10; ++i)
            QCOMPARE(b->TxtCampo[i]->text(), QString());
        QCOMPARE(b->TxtCampo[0]->text(), QStringLiteral("01:00"));
        QVERIFY(b->ChkFichas->isChecked());
        QCOMPARE(b->CboTarifa->currentIndex(), 1);
        QCOMPARE(f.NumRegistros, 0);
        QCOMPARE(f.LblInfo[0]->text(), QStringLiteral("0 ( 1/1 )  "));
        QCOMPARE(p.sonido.sonidos, QStringList{sonido(p, "Sonidos/Quiveral-5.wav")});

        // Nothing found between 22:00 and 06:00: the box, then the window again.
        b->CboTarifa->setCurrentIndex(0);
        b->TxtCampo[0]->setText(QStringLiteral("22:00"));
        b->TxtCampo[2]->setText(QStringLiteral("06:00"));
        b->TxtCampo[9]->setFocus();
        p.dialogos.responder({Respuesta::Aceptar});
        pulsar(Qt::Key_Return);
        QCOMPARE(p.dialogos.cajas, QList<Caja>{kNada});
        QCOMPARE(lista(f), QList<qint32>{});
        QCOMPARE(QApplication::activeWindow(), b);

        // The selection frame and the help line.
        mover(b->PctBoton[0]);
        QVERIFY(!b->PctSeleccion->isHidden());
        QCOMPARE(b->PctSeleccion->x(), b->PctBoton[0]->x() - 1);
        QCOMPARE(f.LblAyuda->text(), QStringLiteral("Iniciar Búsqueda"));
        mover(b->PctBoton[1]);
        QCOMPARE(f.LblAyuda->text(), QStringLiteral("<ESC> Limpiar Campos"));
        mover(b->FraPorteria);
        QVERIFY(b->PctSeleccion->isHidden());
        QCOMPARE(f.LblAyuda->text(), Textos::TextoLineaAyuda);

        // Button 4 again unloads it; with no monitor on, the tokens inside return.
        f.activateWindow();
        QApplication::setActiveWindow(&f);
        clic(f.PctBoton[4]);
        esperarCierre(f);
        QCOMPARE(lista(f), QList<qint32>{12});
        QCOMPARE(p.dialogos.inesperadas, 0);
    }

    void fechasEscritas_data()
    {
        // Typed into boxes 0 to 3; what the search finds and the range its
        // report writes (nothing found: no report).
        QTest::addColumn<QStringList>("cajas");
        QTest::addColumn<QList<qint32>>("esperado");
        QTest::addColumn<QStringList>("rango");
        const QList<qint32> hoy{4, 3};
        const QStringList dia{QStringLiteral("00:00  (13/12/2026)"), QStringLiteral("23:59  (13/12/2026)")};
        QTest::newRow("four-digit years")
            << QStringList{"00:00", "13/12/2026", "23:59", "13/12/2026"} << hoy << dia;
        QTest::newRow("two-digit years")
            << QStringList{"00:00", "13/12/26", "23:59", "13/12/26"} << hoy << dia;
        QTest::newRow("dashes and points")
            << QStringList{"0:0", "13-12-2026", "23:59", "13.12.26"} << hoy << dia;
        QTest::newRow("one-digit times")
            << QStringList{"9:5", "12/12/26", "23:59", "13/12/26"} << QList<qint32>{4}
            << QStringList{QStringLiteral("09:05  (12/12/2026)"), QStringLiteral("23:59  (13/12/2026)")};
        QTest::newRow("garbage latest date")
            << QStringList{"00:00", "13/12/26", "23:59", "13/12/2x"} << QList<qint32>{} << QStringList{};
    }

    void fechasEscritas()
    {
        QFETCH(QStringList, cajas);
        QFETCH(QList<qint32>, esperado);
        QFETCH(QStringList, rango);
        Puerta p;
        Form1& f = abrir(p);
        fijarBusqueda(compartida(p));
        clic(f.PctBoton[4]);
        Form2* b = enfocar(f, 4);
        for (int i = 0; i < 4; ++i) {
            QTest::mouseDClick(b->TxtCampo[i], Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
            QCOMPARE(QApplication::focusWidget(), b->TxtCampo[i]);
            QCOMPARE(b->TxtCampo[i]->selectedText(), b->TxtCampo[i]->text());
            escribir(cajas[i]);
            QCOMPARE(b->TxtCampo[i]->text(), cajas[i].toUpper());
        }
        if (esperado.isEmpty())
            p.dialogos.responder({Respuesta::Aceptar});
        clic(b->PctBoton[0]);
        QCOMPARE(lista(f), esperado);
        QCOMPARE(p.dialogos.cajas, esperado.isEmpty() ? QList<Caja>{kNada} : QList<Caja>{});
        const QByteArray pagina = LeerArchivo(p.en("Recursos/Quiveral.HTML"));
        QCOMPARE(pagina.isEmpty(), esperado.isEmpty());
        const char* rotulos[] = {">INICIO</td>", ">FINAL</td>"};
        for (int i = 0; i < rango.size(); ++i)
            QVERIFY(pagina.contains(QByteArray(rotulos[i]) +
                                    "\r\n  <td class=xl2725893> </td>\r\n"
                                    "  <td class=xl2825893 style='border-left:none'>" +
                                    rango[i].toLatin1() + "</td>"));
    }

    void busquedaPorPasos()
    {
        // A history with 20,000 records of zero bytes among today's exits,
        // read a block a step: the window answers between the steps, and
        // the list, its page and the report come once the scan has ended.
        // A new search, Esc or the window's closing drop a scan still going.
        Puerta p;
        Form1& f = abrir(p);
        fijarBusqueda(compartida(p));
        const QString hst = Almacen::En(compartida(p), Almacen::HST);
        QVERIFY(EscribirArchivo(hst, LeerArchivo(hst) + QByteArray(188 * 20000, '\0')));
        const qint32 ultima = salidaHST(p, 30, "08:00  (13/12/2026)", "10:25  (13/12/2026)");
        f.PasoBusqueda = std::chrono::milliseconds(0); // a block a step
        f.TxtCampo[0]->setFocus();
        pulsar(Qt::Key_F5);
        Form2* b = f.Busqueda;
        const qsizetype sonidos = p.sonido.sonidos.size();

        clic(b->PctBoton[0]);
        QVERIFY(f.BusquedaEnCurso());
        QCOMPARE(f.NumRegistros, 0);
        QCOMPARE(p.sonido.sonidos.size(), sonidos); // no sound, no report yet
        bool atendido = false;
        QMetaObject::invokeMethod(
            &f, [&] { atendido = f.BusquedaEnCurso(); }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(!f.BusquedaEnCurso(), Plazo::Ms());
        QVERIFY(atendido);
        QCOMPARE(lista(f), (QList<qint32>{ultima, 4, 3}));
        QCOMPARE(f.LblInfo[0]->text(), QStringLiteral("3 ( 1/1 )  "));
        QCOMPARE(p.sonido.sonidos.mid(sonidos),
                 (QStringList{sonido(p, "Sonidos/Quiveral-6.wav"), sonido(p, "Sonidos/Quiveral-5.wav")}));

        // The search again while one reads: one list, one report.
        clic(b->PctBoton[0]);
        QVERIFY(f.BusquedaEnCurso());
        clic(b->PctBoton[0]);
        QTRY_VERIFY_WITH_TIMEOUT(!f.BusquedaEnCurso(), Plazo::Ms());
        QCOMPARE(lista(f), (QList<qint32>{ultima, 4, 3}));
        QCOMPARE(p.sonido.sonidos.mid(sonidos + 2),
                 (QStringList{sonido(p, "Sonidos/Quiveral-6.wav"), sonido(p, "Sonidos/Quiveral-5.wav")}));

        // Esc while it reads: the list stays empty, nothing comes after.
        clic(b->PctBoton[0]);
        QVERIFY(f.BusquedaEnCurso());
        enfocar(f, 4);
        pulsar(Qt::Key_Escape);
        QVERIFY(!f.BusquedaEnCurso());
        QTest::qWait(50);
        QCOMPARE(f.NumRegistros, 0);
        QCOMPARE(p.sonido.sonidos.mid(sonidos + 4), QStringList{sonido(p, "Sonidos/Quiveral-5.wav")});

        // F5 while it reads: the window closes and the list of the tokens
        // inside comes back; the search's never does.
        clic(b->PctBoton[0]);
        QVERIFY(f.BusquedaEnCurso());
        enfocar(f, 4);
        pulsar(Qt::Key_F5);
        esperarCierre(f);
        QVERIFY(!f.BusquedaEnCurso());
        QTest::qWait(50);
        QCOMPARE(lista(f), QList<qint32>{12});
        QCOMPARE(p.dialogos.inesperadas, 0);
    }

    void cierreDelPrograma()
    {
        // Closing the program unloads the search and puts the monitor back
        // for the screen state, with no refresh and no timer started again.
        Puerta p;
        Form1& f = abrir(p);
        f.EtiquetaBoton[9] = QStringLiteral("15");
        f.TxtCampo[0]->setFocus();
        pulsar(Qt::Key_F3);
        clic(f.PctBoton[4]);
        QVERIFY(f.Busqueda);
        p.dialogos.responder({Respuesta::Si});
        QVERIFY(f.close());
        esperarCierre(f);
        QCOMPARE(f.EstadoBoton[9], 1);
        QCOMPARE(f.EtiquetaMinutos, QStringLiteral("3"));
        QVERIFY(!f.TmrMonitor->isActive());
        QVERIFY(!f.TmrHorario->isActive());
    }

    void puertaClientePorTeclasYRaton()
    {
        // The main gate's shared folder, reached from a client gate.
        CarpetaPrueba principal;
        const QString mm = principal.en(QStringLiteral("Multimedia"));
        for (const char* c : {"", "/Imágenes ACT", "/Imágenes HST"})
            QVERIFY(QDir().mkpath(mm + QString::fromUtf8(c)));
        QVERIFY(Almacen::CrearArchivoACT(mm));
        QVERIFY(Almacen::CrearArchivoHST(mm));
        fichaAdentro(mm, 5, "10:10  (13/12/2026)", "AUTOMOVIL", "CLI555");
        fijarBusqueda(mm);
        Puerta p;
        QDir().mkpath(p.en("Objetos"));
        QVERIFY(EscribirArchivo(p.en("Objetos/Servidor.INI"), mm.toUtf8() + "\r\n"));
        Form1& f = abrir(p);
        QVERIFY(f.EsCliente);
        QCOMPARE(f.RutaCompartida, mm);
        f.EtiquetaBoton[7] = f.EtiquetaBoton[9] = QStringLiteral("30");

        // F1: entered in the last 30 minutes.
        f.TxtCampo[0]->setFocus();
        pulsar(Qt::Key_F1);
        QCOMPARE(lista(f), QList<qint32>{5});
        QCOMPARE(f.ImgFicha[0]->property("ficha").toString(), QStringLiteral("0005"));
        QCOMPARE(p.sonido.sonidos.last(), sonido(p, "ELMiR/ELMiR-1.wav"));
        // A client gate refreshes with every tick.
        fichaAdentro(mm, 6, "10:20  (13/12/2026)");
        f.TmrMonitor_Timer();
        QCOMPARE(lista(f), (QList<qint32>{5, 6}));

        // Hover shows the token, a click loads it for its exit; Esc clears it.
        QTest::mouseMove(f.ImgFicha[0], QPoint(3, 3));
        QCOMPARE(f.LblCampo[1]->text(), QStringLiteral("CLI555"));
        QCOMPARE(f.LblInfo[1]->text(), QStringLiteral("20M "));
        clic(f.ImgFicha[0]);
        QCOMPARE(p.sonido.sonidos.last(), sonido(p, "Sonidos/Quiveral-6.wav"));
        QVERIFY(!f.PctBoton[6]->isHidden());
        pulsar(Qt::Key_Escape);
        QVERIFY(f.PctBoton[6]->isHidden());

        // F3: exits at least 30 minutes old.
        pulsar(Qt::Key_F3);
        QCOMPARE(lista(f), (QList<qint32>{4, 3}));
        QCOMPARE(f.LblInfo[0]->text(), QStringLiteral("2 ( 1/1 )  "));

        // F5: the search, criteria typed, Enter in box 9 with its box answered.
        pulsar(Qt::Key_F5);
        QVERIFY(f.Busqueda);
        QCOMPARE(lista(f), QList<qint32>{});
        enfocar(f, 4);
        escribir(QStringLiteral("9"));
        pulsar(Qt::Key_Return);
        for (int i = 5; i < 9; ++i)
            pulsar(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f.Busqueda->TxtCampo[9]);
        escribir(QStringLiteral("nada"));
        p.dialogos.responder({Respuesta::Aceptar});
        pulsar(Qt::Key_Return);
        QCOMPARE(p.dialogos.cajas, QList<Caja>{kNada});
        QCOMPARE(lista(f), QList<qint32>{});
        // Esc, then the token alone finds the visit.
        enfocar(f, 9);
        pulsar(Qt::Key_Escape);
        QCOMPARE(f.Busqueda->TxtCampo[9]->text(), QString());
        QCOMPARE(QApplication::focusWidget(), f.Busqueda->TxtCampo[4]);
        escribir(QStringLiteral("9"));
        f.Busqueda->TxtCampo[9]->setFocus();
        pulsar(Qt::Key_Return);
        QCOMPARE(lista(f), QList<qint32>{4});
        // The records found, then the report of them.
        QCOMPARE(p.sonido.sonidos.last(2),
                 (QStringList{sonido(p, "Sonidos/Quiveral-6.wav"), sonido(p, "Sonidos/Quiveral-5.wav")}));
        QCOMPARE(f.ImgFicha[0]->property("ficha").toString(), QStringLiteral("0009"));

        // F5 closes: F3 back on and refreshed.
        enfocar(f, 4);
        pulsar(Qt::Key_F5);
        esperarCierre(f);
        QCOMPARE(f.EstadoBoton[9], 1);
        QCOMPARE(f.CboMinutos->currentText(), QStringLiteral("30 Min. AFUERA"));
        QCOMPARE(lista(f), (QList<qint32>{4, 3}));
        QCOMPARE(p.sonido.sonidos.last(), sonido(p, "ELMiR/ELMiR-14.wav"));
        QCOMPARE(p.dialogos.inesperadas, 0);
    }
};

QTEST_MAIN(TstForm2)
#include "tst_form2.moc"
