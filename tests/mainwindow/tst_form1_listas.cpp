#include "carpetaprivada.h"
#include "form5.h"
#include "formatos.h"
#include "listas_prueba.h"
#include "plazo.h"
#include "ventana.h"

#include <QBuffer>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>

namespace {

const QDate kHoy(2026, 12, 13);

QString sonido(const Puerta& p, const char* s)
{
    return p.en(QLatin1String(s));
}

void pasar(QWidget* w)
{
    QTest::mouseMove(w, QPoint(3, 3));
}

void clic(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
}

// A started gate, connected, with the click and list sounds in place.
Form1& abrir(Puerta& p)
{
    Form1& f = abrirVentana(p);
    f.TmrConexion->setInterval(Form1::kConectado);
    for (const char* s : {"Sonidos/Quiveral-6.wav", "Sonidos/Quiveral-9.wav", "ELMiR/ELMiR-14.wav"})
        EscribirArchivo(p.en(QLatin1String(s)), "RIFF");
    return f;
}

// Tokens 0001 to n inside since 07:00 of 13/12/2026, straight into the list.
void listaDeFichas(Form1& f, int n)
{
    f.LiberarMemoria();
    for (int i = 1; i <= n; ++i) {
        RegistroACT r;
        r.HoraEntrada = QStringLiteral("07:00  (13/12/2026)");
        r.Ficha = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        r.PS = QStringLiteral("??");
        r.Registro = i;
        f.ListaRegistros.agregar(r);
    }
    f.NumRegistros = n;
}

} // namespace

class TstForm1Listas : public QObject {
    Q_OBJECT

private slots:
    void monitoresPorTeclas()
    {
        Puerta p;
        Form1& f = abrir(p);
        fichaAdentro(p, 2, "09:45  (13/12/2026)");
        fichaAdentro(p, 3, "09:44  (13/12/2026)");
        fichaAdentro(p, 4, "10:00  (12/12/2026)");
        salidaHST(p, 5, "08:00  (13/12/2026)", "11:45  (13/12/2026)");
        salidaHST(p, 6, "08:00  (13/12/2026)", "11:50  (13/12/2026)");
        p.reloj.momento = QDateTime(kHoy, QTime(10, 15, 40));
        f.EtiquetaBoton[7] = f.EtiquetaBoton[9] = QStringLiteral("30");

        // The start-up refresh with no monitor: every token inside.
        f.ActivarMonitorGuardado(QStringLiteral("0"));
        QCOMPARE(lista(f), (QList<qint32>{2, 3, 4}));
        QCOMPARE(f.LblInfo[0]->text(), QStringLiteral("3 ( 1/1 )  "));

        f.TxtCampo[0]->setFocus();
        pulsar(Qt::Key_F1);
        QCOMPARE(f.CboMinutos->currentText(), QStringLiteral("30 Min. ATRAS"));
        QCOMPARE(lista(f), QList<qint32>{2});

        // F3 at 12:15:40: the exit of 11:45 only.
        p.reloj.momento = QDateTime(kHoy, QTime(12, 15, 40));
        pulsar(Qt::Key_F3);
        QCOMPARE(f.CboMinutos->currentText(), QStringLiteral("30 Min. AFUERA"));
        QCOMPARE(lista(f), QList<qint32>{2});
        QCOMPARE(f.ListaRegistros.registro(1)->Ficha, QStringLiteral("0005"));

        // An exit while F3 is on refreshes from the history.
        salidaHST(p, 7, "08:00  (13/12/2026)", "11:40  (13/12/2026)");
        f.RefrescarListas();
        QCOMPARE(lista(f), (QList<qint32>{4, 2}));

        // History gone: the list stays, the watchdog tests at once.
        QFile::remove(Almacen::En(compartida(p), Almacen::HST));
        f.TmrMonitor_Timer();
        QCOMPARE(lista(f), (QList<qint32>{4, 2}));
        QCOMPARE(f.TmrConexion->interval(), int(Form1::kProbarYa));

        // The main gate with no monitor and the usage timer on does not refresh.
        pulsar(Qt::Key_F3);
        f.TmrHorario->start();
        fichaAdentro(p, 9, "09:45  (13/12/2026)");
        f.TmrMonitor_Timer();
        QCOMPARE(lista(f), (QList<qint32>{2, 3, 4}));
        f.TmrHorario->stop();
    }

    void ultimosEnSalirPorPasos()
    {
        // A history longer than one step reads: the window answers between
        // the steps, shows the old list until the scan ends, and then the
        // whole new one.
        Puerta p;
        Form1& f = abrir(p);
        fichaAdentro(p, 2, "09:45  (13/12/2026)");
        {
            QFile h(Almacen::En(compartida(p), Almacen::HST));
            QVERIFY(h.open(QIODevice::WriteOnly));
            RegistroACT r;
            r.HoraEntrada = QStringLiteral("08:00  (13/12/2026)");
            r.HoraSalida = QStringLiteral("11:00  (13/12/2026)");
            r.PS = QStringLiteral("01");
            h.write(QByteArray(188, '\0'));
            for (qint32 n = 2; n <= 5001; ++n) {
                r.Registro = n;
                h.write(r.codificar());
            }
        }
        p.reloj.momento = QDateTime(kHoy, QTime(12, 15, 40));
        f.EtiquetaBoton[9] = QStringLiteral("0");
        f.PasoMonitorHST = std::chrono::milliseconds(0); // a block a step
        f.ActivarMonitorGuardado(QStringLiteral("0"));

        f.TxtCampo[0]->setFocus();
        pulsar(Qt::Key_F3);
        QVERIFY(f.MonitorHSTEnCurso());
        QCOMPARE(lista(f), QList<qint32>{2});
        QCOMPARE(f.LblInfo[0]->text(), QStringLiteral("1 ( 1/1 )  "));
        bool atendido = false;
        QMetaObject::invokeMethod(
            &f, [&] { atendido = f.MonitorHSTEnCurso(); }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(!f.MonitorHSTEnCurso(), Plazo::Ms());
        QVERIFY(atendido);
        QCOMPARE(f.NumRegistros, 5000);
        QCOMPARE(f.ListaRegistros.registro(1)->Registro, 5001);
        QCOMPARE(f.ListaRegistros.registro(5000)->Registro, 2);
        QCOMPARE(f.LblInfo[0]->text(), QStringLiteral("5000 ( 1/100 )  "));

        // Another list filled meanwhile wins: F3 off before the scan ends.
        f.TmrMonitor_Timer();
        QVERIFY(f.MonitorHSTEnCurso());
        pulsar(Qt::Key_F3);
        QVERIFY(!f.MonitorHSTEnCurso());
        QTest::qWait(50);
        QCOMPARE(lista(f), QList<qint32>{2});
        QCOMPARE(f.LblInfo[0]->text(), QStringLiteral("1 ( 1/1 )  "));
    }

    void cajaDeMinutos()
    {
        Puerta p;
        Form1& f = abrir(p);
        fichaAdentro(p, 2, "09:35  (13/12/2026)");
        fichaAdentro(p, 3, "08:50  (13/12/2026)");
        p.reloj.momento = QDateTime(kHoy, QTime(10, 15, 40));
        f.EtiquetaBoton[7] = QStringLiteral("30");
        pulsar(Qt::Key_F1);
        QCOMPARE(lista(f), QList<qint32>{});

        // "45" typed: N 45 at the refresh, confirmed when the pointer moves on.
        f.CboMinutos->setEditText(QString());
        f.CboMinutos->lineEdit()->setFocus();
        pulsar(Qt::Key_4);
        pulsar(Qt::Key_5);
        QCOMPARE(f.CboMinutos->currentText(), QStringLiteral("45"));
        pulsar(Qt::Key_Return);
        QCOMPARE(lista(f), QList<qint32>{2});
        QCOMPARE(f.CboMinutos->currentText(), QStringLiteral("45"));
        f.Form_MouseMove();
        QCOMPARE(f.CboMinutos->currentText(), QStringLiteral("45 Min. ATRAS"));
        QCOMPARE(f.EtiquetaBoton[7], QStringLiteral("45"));

        // "90 Minutos" picked: refreshed at once with N 90.
        f.CboMinutos->setCurrentIndex(4);
        emit f.CboMinutos->activated(4);
        QCOMPARE(f.CboMinutos->currentText(), QStringLiteral("90 Minutos"));
        QCOMPARE(lista(f), (QList<qint32>{2, 3}));

        // At most three digits; a letter beeps, the fourth digit is dropped silently.
        f.CboMinutos->setEditText(QStringLiteral("120"));
        f.CboMinutos->lineEdit()->setFocus();
        f.CboMinutos->lineEdit()->end(false);
        const int pitidos = p.pitidos;
        pulsar(Qt::Key_5);
        QCOMPARE(f.CboMinutos->currentText(), QStringLiteral("120"));
        QCOMPARE(p.pitidos, pitidos);
        pulsar(Qt::Key_A);
        QCOMPARE(f.CboMinutos->currentText(), QStringLiteral("120"));
        QCOMPARE(p.pitidos, pitidos + 1);
        pulsar(Qt::Key_Backspace);
        QCOMPARE(f.CboMinutos->currentText(), QStringLiteral("12"));

        // No monitor on: nothing confirmed, the form is not cleared.
        pulsar(Qt::Key_F1);
        f.TxtCampo[0]->setText(QStringLiteral("12"));
        f.ActualizarMinutosMonitor();
        QCOMPARE(f.TxtCampo[0]->text(), QStringLiteral("12"));
    }

    void contador()
    {
        Puerta p;
        Form1& f = abrir(p);
        fichaAdentro(p, 2, "09:20  (13/12/2026)", "Motocicleta");
        fichaAdentro(p, 3, "08:50  (13/12/2026)", "AUTOMOVIL");
        fichaAdentro(p, 4, "08:50  (13/12/2026)", "MOTOCICLETA");
        f.ActivarMonitorGuardado(QStringLiteral("0"));
        f.CboTarifa[1]->addItem(QStringLiteral("MOTOCICLETA"));
        f.CboTarifa[1]->setCurrentIndex(f.CboTarifa[1]->count() - 1);
        f.TxtCampo[0]->setFocus();
        pulsar(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(f.LblInfo[4]->text(), QStringLiteral("2"));
        QCOMPARE(p.sonido.sonidos.last(), sonido(p, "Sonidos/Quiveral-9.wav"));
        QTRY_COMPARE_WITH_TIMEOUT(f.LblInfo[4]->text(), QString(), Plazo::Ms());

        pasar(f.ImgContador);
        QCOMPARE(f.LblAyuda->text(), QStringLiteral("<CTRL+C> Contador de Categoría"));
        f.LiberarMemoria();
        clic(f.ImgContador);
        QCOMPARE(f.LblInfo[4]->text(), QStringLiteral("0"));
    }

    void paginas_data()
    {
        QTest::addColumn<int>("num");
        QTest::addColumn<int>("inicio");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("celda0");
        QTest::newRow("0") << 0 << 1 << QStringLiteral("0 ( 1/1 )  ") << QString();
        QTest::newRow("50") << 50 << 1 << QStringLiteral("50 ( 1/1 )  ") << QStringLiteral("0001");
        QTest::newRow("51") << 51 << 51 << QStringLiteral("51 ( 2/2 )  ") << QStringLiteral("0051");
    }

    void paginas()
    {
        QFETCH(int, num);
        QFETCH(int, inicio);
        QFETCH(QString, caption);
        QFETCH(QString, celda0);
        Puerta p;
        Form1& f = abrir(p);
        listaDeFichas(f, num);
        f.InicioPagina = inicio;
        f.ImprimirIndice();
        QCOMPARE(f.LblInfo[0]->text(), caption);
        QCOMPARE(f.ImgFicha[0]->property("ficha").toString(), celda0);
        QCOMPARE(f.ImgFicha[1]->pixmap().isNull(), num != 50);
    }

    void paginaTrasElFinal()
    {
        // The list shrinks from 120 to 30 entries while page 3 is shown: the
        // drawing steps back to page 1, with the page-back click at each step,
        // and leaves the focus in the first field as that button does.
        Puerta p;
        Form1& f = abrir(p);
        for (int i = 1; i <= 120; ++i)
            fichaAdentro(p, i, i <= 30 ? "10:10  (13/12/2026)" : "09:00  (13/12/2026)");
        p.reloj.momento = QDateTime(kHoy, QTime(10, 15, 40));
        f.EtiquetaBoton[7] = QStringLiteral("180");
        f.TxtCampo[0]->setFocus();
        pulsar(Qt::Key_F1);
        QCOMPARE(f.NumRegistros, 120);
        clic(f.PctBoton[2]);
        clic(f.PctBoton[2]);
        QCOMPARE(f.InicioPagina, 101);
        QCOMPARE(f.LblInfo[0]->text(), QStringLiteral("120 ( 3/3 )  "));

        // 10 minutes typed into the monitor's box, then Enter: 30 entries.
        f.CboMinutos->setEditText(QString());
        clic(f.CboMinutos->lineEdit());
        QCOMPARE(QApplication::focusWidget(), f.CboMinutos);
        pulsar(Qt::Key_1);
        pulsar(Qt::Key_0);
        p.sonido.sonidos.clear();
        pulsar(Qt::Key_Return);
        QCOMPARE(f.NumRegistros, 30);
        QCOMPARE(f.InicioPagina, 1);
        QCOMPARE(f.LblInfo[0]->text(), QStringLiteral("30 ( 1/1 )  "));
        QCOMPARE(f.ImgFicha[0]->property("ficha").toString(), QStringLiteral("0001"));
        QCOMPARE(p.sonido.sonidos, QStringList(2, sonido(p, "Sonidos/Quiveral-5.wav")));
        QCOMPARE(QApplication::focusWidget(), f.TxtCampo[0]);

        // A page start inside the list leaves the focus where it is.
        clic(f.CboMinutos->lineEdit());
        pulsar(Qt::Key_Return);
        QCOMPARE(f.InicioPagina, 1);
        QCOMPARE(QApplication::focusWidget(), f.CboMinutos);
    }

    void celdaSinFotoYConFoto()
    {
        Puerta p;
        Form1& f = abrir(p);
        fichaAdentro(p, 7, "09:20  (13/12/2026)");
        fichaAdentro(p, 8, "09:20  (13/12/2026)");
        fichaAdentro(p, 9, "09:20  (13/12/2026)");
        QImage foto(320, 240, QImage::Format_RGB32);
        foto.fill(Qt::blue);
        QVERIFY(foto.save(compartida(p) + QStringLiteral("/Imágenes ACT/000008.jpg"), "JPG"));
        QVERIFY(EscribirArchivo(compartida(p) + QStringLiteral("/Imágenes ACT/000009.jpg"), "not a photo"));
        f.ActivarMonitorGuardado(QStringLiteral("0"));

        const QImage celda = f.ImgFicha[0]->pixmap().toImage();
        QCOMPARE(f.ImgFicha[0]->property("ficha").toString(), QStringLiteral("0007"));
        QCOMPARE(celda.size(), QSize(82, 62));
        QCOMPARE(QColor(celda.pixel(1, 1)), QColor(0xE0, 0xE0, 0xE0));
        bool rojo = false;
        for (int y = 5; y < 30 && !rojo; ++y)
            for (int x = 5; x < 60 && !rojo; ++x)
                rojo = QColor(celda.pixel(x, y)).red() > 150 && QColor(celda.pixel(x, y)).green() < 100;
        QVERIFY(rojo);

        const QImage miniatura = f.ImgFicha[1]->pixmap().toImage();
        QVERIFY(!miniatura.isNull());
        QVERIFY(QColor(miniatura.pixel(40, 30)).blue() > 200);
        // An undecodable photo: an empty cell, and the file stays.
        QVERIFY(f.ImgFicha[2]->pixmap().isNull());
        QVERIFY(QFile::exists(compartida(p) + QStringLiteral("/Imágenes ACT/000009.jpg")));

        // A changed photo is read again.
        foto.fill(Qt::green);
        QTest::qWait(20);
        QVERIFY(foto.save(compartida(p) + QStringLiteral("/Imágenes ACT/000008.jpg"), "JPG"));
        QFile(compartida(p) + QStringLiteral("/Imágenes ACT/000008.jpg"))
            .setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
        f.ImprimirIndice();
        QVERIFY(QColor(f.ImgFicha[1]->pixmap().toImage().pixel(40, 30)).green() > 200);
    }

    // A link at a token's photo name, to a photo outside the shared folder,
    // is never read: the cell stays empty.
    void celdaConEnlace()
    {
        Puerta p;
        Form1& f = abrir(p);
        fichaAdentro(p, 7, "09:20  (13/12/2026)");
        CarpetaPrueba fuera;
        QImage foto(320, 240, QImage::Format_RGB32);
        foto.fill(Qt::blue);
        QVERIFY(foto.save(fuera.en(QStringLiteral("ajena.jpg")), "JPG"));
        QVERIFY(QFile::link(fuera.en(QStringLiteral("ajena.jpg")),
                            compartida(p) + QStringLiteral("/Imágenes ACT/000007.jpg")));
        f.ActivarMonitorGuardado(QStringLiteral("0"));
        QVERIFY(f.ImgFicha[0]->pixmap().isNull());
    }

    // A photo folder of the shared folder replaced by a link to a private
    // folder of the gate's user holding green photos under the names of the
    // listed visits: no cell and no preview shows any of them.
    void carpetaDeFotosPorEnlace_data()
    {
        QTest::addColumn<QString>("carpeta");
        QTest::newRow("entry photos") << QStringLiteral("Imágenes ACT");
        QTest::newRow("history photos") << QStringLiteral("Imágenes HST");
    }
    void carpetaDeFotosPorEnlace()
    {
        QFETCH(QString, carpeta);
        Puerta p;
        Form1& f = abrir(p);
        fichaAdentro(p, 7, "10:00  (13/12/2026)");
        const qint32 n = salidaHST(p, 4, "08:00  (13/12/2026)", "09:00  (13/12/2026)");
        p.reloj.momento = QDateTime(kHoy, QTime(10, 25, 59));
        QImage verde(320, 240, QImage::Format_RGB32);
        verde.fill(Qt::green);
        QByteArray jpeg;
        QBuffer b(&jpeg);
        QVERIFY(b.open(QIODevice::WriteOnly) && verde.save(&b, "JPG"));
        CarpetaPrivada privada({{QStringLiteral("000007.jpg"), jpeg},
                                {QStringLiteral("%1.jpg").arg(n, 6, 10, QLatin1Char('0')), jpeg}});
        QVERIFY(privada.valida());
        QVERIFY(privada.enlazarEn(compartida(p) + u'/' + carpeta));
        const auto conVerde = [](const QPixmap& m) {
            const QImage im = m.toImage();
            for (int y = 0; y < im.height(); ++y)
                for (int x = 0; x < im.width(); ++x)
                    if (const QColor c(im.pixel(x, y)); c.green() > 150 && c.red() < 100 && c.blue() < 100)
                        return true;
            return false;
        };

        // The token inside, then the visit that has left, on one page.
        f.ActivarMonitorGuardado(QStringLiteral("0"));
        f.ListaRegistros.agregar(*LeerRegistro<RegistroACT>(Almacen::En(compartida(p), Almacen::HST), n));
        f.NumRegistros = 2;
        f.ImprimirIndice();
        for (int k = 0; k < 2; ++k) {
            QVERIFY2(!conVerde(f.ImgFicha[k]->pixmap()), qPrintable(QString::number(k)));
            pasar(f.ImgFicha[k]);
            QVERIFY2(!conVerde(f.Picture2->pixmap()), qPrintable(QString::number(k)));
        }
        QVERIFY(privada.intacta());
    }

    void vistaPrevia()
    {
        Puerta p;
        Form1& f = abrir(p);
        fichaAdentro(p, 7, "10:00  (13/12/2026)");
        const qint32 n = salidaHST(p, 4, "08:00  (13/12/2026)", "09:00  (13/12/2026)");
        p.reloj.momento = QDateTime(kHoy, QTime(10, 25, 59));
        f.ActivarMonitorGuardado(QStringLiteral("0"));
        // The token inside, then a visit that has left, on one page.
        f.ListaRegistros.agregar(*LeerRegistro<RegistroACT>(Almacen::En(compartida(p), Almacen::HST), n));
        f.NumRegistros = 2;
        f.ImprimirIndice();

        pasar(f.ImgFicha[0]);
        QCOMPARE(f.PctFichaTag, QStringLiteral("1"));
        QCOMPARE(f.LblInfo[1]->text(), QStringLiteral("25M "));
        QCOMPARE(f.LblFechaSal->text(), QStringLiteral("??"));
        QCOMPARE(f.LblFechaEnt->text(), QStringLiteral("10:00  (13/12/2026)"));
        QCOMPARE(f.LblCampo[0]->text(), QStringLiteral("0007"));
        QCOMPARE(f.LblCampo[1]->text(), QStringLiteral("ABC123"));
        QVERIFY(!f.ShpCelda->isHidden());
        QCOMPARE(f.ShpCelda->pos(), f.ImgFicha[0]->pos());
        QVERIFY(!f.LblWebCamMsg->isHidden());
        QVERIFY(f.TxtCampo[0]->isHidden());
        QCOMPARE(f.ImgFicha[0]->cursor().shape(), Qt::ArrowCursor);

        // A second move in the cell does nothing.
        f.LblInfo[1]->setText(QStringLiteral("x"));
        QTest::mouseMove(f.ImgFicha[0], QPoint(10, 10));
        QCOMPARE(f.LblInfo[1]->text(), QStringLiteral("x"));

        // A visit that has left: both stamps, the custom pointer.
        pasar(f.ImgFicha[1]);
        QCOMPARE(f.LblFechaSal->text(), QStringLiteral("09:00  (13/12/2026)"));
        QCOMPARE(f.ImgFicha[1]->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(f.PctFichaTag, QStringLiteral("2"));

        // An empty cell brings the idle form back.
        pasar(f.ImgFicha[2]);
        QVERIFY(!f.TxtCampo[0]->isHidden());
        QVERIFY(f.ShpCelda->isHidden());
    }

    // The clock goes on while a grid cell is shown and leaves the cell's
    // stamps alone while the pointer is on it; once a window (a box, the
    // function menu) took the pointer away without crossing the main
    // window, the next tick ends the preview and shows the date and time,
    // with no stay left from the cell.
    void relojTrasVistaPrevia()
    {
        Puerta p;
        Form1& f = abrir(p);
        fichaAdentro(p, 7, "10:00  (13/12/2026)");
        p.reloj.momento = QDateTime(kHoy, QTime(10, 25, 59));
        f.ActivarMonitorGuardado(QStringLiteral("0"));
        f.ImprimirIndice();
        f.TmrHoraFecha->start(); // as the connected gate runs it
        const QString estampa = QStringLiteral("10:00  (13/12/2026)");
        const QString reloj = SinBlancosDerecha(EstampaTiempo(p.reloj.momento));
        // The pointer left out of every window at the end.
        const auto fuera =
            qScopeGuard([&f] { QCursor::setPos(f.frameGeometry().bottomRight() + QPoint(300, 300)); });

        pasar(f.ImgFicha[0]);
        QCOMPARE(f.LblFechaEnt->text(), estampa);
        QVERIFY(f.TmrHoraFecha->isActive());
        f.PulsoHoraFecha();
        QCOMPARE(f.LblFechaEnt->text(), estampa);
        QCOMPARE(f.LblInfo[1]->text(), QStringLiteral("25M "));

        // Another window takes the pointer.
        QWidget otra;
        otra.setGeometry(QRect(f.frameGeometry().bottomRight() + QPoint(20, 20), QSize(80, 60)));
        otra.show();
        QVERIFY(QTest::qWaitForWindowExposed(&otra, Plazo::Ms()));
        QTest::mouseMove(&otra, QPoint(10, 10));
        otra.close();
        QVERIFY(f.TmrHoraFecha->isActive());
        f.PulsoHoraFecha();
        QCOMPARE(f.LblFechaEnt->text(), reloj);
        QCOMPARE(f.LblInfo[1]->text(), QString());
        QVERIFY(f.ShpCelda->isHidden());
        QVERIFY(!f.TxtCampo[0]->isHidden());

        // The function menu (F8) takes it; Esc closes the menu.
        pasar(f.ImgFicha[0]);
        QCOMPARE(f.LblFechaEnt->text(), estampa);
        bool menu = false;
        QTimer::singleShot(0, &f, [&] {
            Form5* m = f.menuFunciones();
            if (!m || QApplication::activeModalWidget() != m)
                return;
            menu = true;
            QTest::mouseMove(m->LstMenu, QPoint(5, 5));
            QTest::keyClick(m->LstMenu, Qt::Key_Escape);
        });
        QApplication::setActiveWindow(&f);
        QWidget* enfocado = QApplication::focusWidget();
        QTest::keyClick(enfocado ? enfocado : static_cast<QWidget*>(&f), Qt::Key_F8);
        QVERIFY(menu);
        QVERIFY(f.TmrHoraFecha->isActive());
        f.PulsoHoraFecha();
        QCOMPARE(f.LblFechaEnt->text(), reloj);
        QCOMPARE(f.LblInfo[1]->text(), QString());
    }

    void clics()
    {
        Puerta p;
        Form1& f = abrir(p);
        f.UltimaFicha = 500;
        fichaAdentro(p, 7, "10:00  (13/12/2026)");
        fichaAdentro(p, 600, "10:00  (13/12/2026)");
        salidaHST(p, 4, "08:00  (13/12/2026)", "09:00  (13/12/2026)");
        p.reloj.momento = QDateTime(kHoy, QTime(10, 25, 59));
        f.UltimaFicha = 1000;
        f.ActivarMonitorGuardado(QStringLiteral("0"));
        f.UltimaFicha = 500;
        QCOMPARE(lista(f), (QList<qint32>{7, 600}));

        // A token inside: loaded for its exit.
        pasar(f.ImgFicha[0]);
        p.sonido.sonidos.clear();
        clic(f.ImgFicha[0]);
        QCOMPARE(p.sonido.sonidos.first(), sonido(p, "Sonidos/Quiveral-6.wav"));
        QVERIFY(!f.PctBoton[6]->isHidden());
        QCOMPARE(f.TxtCampo[0]->text(), QStringLiteral("0007"));
        QVERIFY(!f.ShpCelda->isHidden());

        // Any cell while a token is shown: the form is cleared.
        pasar(f.ImgFicha[1]);
        clic(f.ImgFicha[1]);
        QVERIFY(f.PctBoton[6]->isHidden());
        QCOMPARE(f.TxtCampo[0]->text(), QString());

        // A token above the last token number: the print button, nothing loaded.
        pasar(f.ImgFicha[1]);
        p.sonido.sonidos.clear();
        clic(f.ImgFicha[1]);
        QVERIFY(f.PctBoton[6]->isHidden());
        QVERIFY(!p.sonido.sonidos.contains(sonido(p, "Sonidos/Quiveral-6.wav")));

        // An empty cell: Esc clears the form.
        f.TxtCampo[0]->setText(QStringLiteral("12"));
        clic(f.ImgFicha[5]);
        QCOMPARE(f.TxtCampo[0]->text(), QString());
    }

    void estampaDelReloj()
    {
        // The clock measures the stay of the entry the preview names; a name
        // past the list's end falls back to the token shown.
        Puerta p;
        Form1& f = abrir(p);
        listaDeFichas(f, 2);
        f.FichaActual.HoraEntrada = QStringLiteral("09:00  (13/12/2026)");
        f.PctFichaTag = QStringLiteral("2");
        QCOMPARE(f.EstampaEntradaMostrada(),
                 QStringLiteral("07:00  (13/12/2026) ")); // as the record holds it
        f.PctFichaTag = QStringLiteral("3");
        QCOMPARE(f.EstampaEntradaMostrada(), QStringLiteral("09:00  (13/12/2026)"));
    }
};

QTEST_MAIN(TstForm1Listas)
#include "tst_form1_listas.moc"
