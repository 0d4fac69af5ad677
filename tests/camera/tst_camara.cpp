// The camera below the window: the preview control over the test pattern,
// the capture-format file and the pager's stepping.
#include "camarapatron.h"
#include "dspreview.h"
#include "guion.h"
#include "paginador.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QTest>

// Each test builds its own Banco, so no state passes from one test to the next.
class TstCamara : public QObject {
    Q_OBJECT

    struct Banco {
        CarpetaPrueba carpeta;
        CamaraPatron patron;
        QComboBox cbo;
        QLabel picture4;
        int reconexiones = 0;
        // Declared last, v is destroyed first, before the combo box, label, pattern camera and
        // folder it was handed.
        std::unique_ptr<DSPreview> v;
        // The constructor creates the Recursos folder, offers two pattern devices and shows a 320
        // x 240 preview that counts reconnection requests. Calling LoadCamera is left to each
        // test.
        Banco()
        {
            QDir().mkpath(carpeta.en(QStringLiteral("Recursos")));
            patron.lista = {CamaraPatron::Dispositivo("/dev/video0", QStringLiteral("Cam A")),
                            CamaraPatron::Dispositivo("/dev/video1", QStringLiteral("Cam B"))};
            DSPreview::Anfitrion a;
            a.CboDriver = &cbo;
            a.Picture4 = &picture4;
            a.carpetaPrograma = carpeta.ruta();
            // Captures this, so a Banco must stay where it was built for as long as v lives.
            a.reconectar = [this] {
                ++reconexiones;
            };
            v = std::make_unique<DSPreview>(&patron, a);
            v->resize(320, 240);
            v->show();
        }
    };

private slots:
    void iniciarYDetener()
    {
        Banco b;
        QVERIFY(EscribirArchivo(b.v->RutaRLD(), "x"));
        b.v->LoadCamera();
        QVERIFY(!QFile::exists(b.v->RutaRLD())); // a stale restart marker goes
        QCOMPARE(b.cbo.count(), 2);
        // Index 1 of the combo box selects the second device, which the pattern camera then
        // reports as active.
        b.cbo.setCurrentIndex(1);
        QVERIFY(b.v->StartCamera(QString()));
        QCOMPARE(b.patron.activo, QByteArray("/dev/video1"));
        QCOMPARE(b.v->State(), 2);
        QVERIFY(b.v->shpBorder->isHidden());
        // A second start changes nothing.
        QVERIFY(!b.v->StartCamera(QString()));
        // iniciados still holds a single entry after the refused second start.
        QCOMPARE(b.patron.iniciados.size(), 1);
        QVERIFY(b.v->PauseCamera());
        QCOMPARE(b.v->State(), 1);
        QVERIFY(b.v->ResumeCamera());
        QCOMPARE(b.v->State(), 2);
        b.v->StopCamera();
        QCOMPARE(b.v->State(), 0);
        QCOMPARE(b.patron.activo, QByteArray());
        QVERIFY(!b.v->shpBorder->isHidden());
        QVERIFY(!b.v->PauseCamera() && !b.v->ResumeCamera());

        // The list was used up: a start without a new list finds no device
        // and stays held until the next stop.
        QVERIFY(!b.v->StartCamera(QString()));
        b.v->LoadCamera();
        QVERIFY(!b.v->StartCamera(QString()));
        // Only StopCamera clears the hold. The start that follows succeeds because the list was
        // loaded again before it.
        b.v->StopCamera();
        QVERIFY(b.v->StartCamera(QString()));
        QCOMPARE(b.v->State(), 2);
    }

    void instantaneaSinCuadro()
    {
        Banco b;
        // Before any start there is no frame, and this empty snapshot does not ask to reconnect.
        QVERIFY(b.v->Snap().isNull());
        QCOMPARE(b.reconexiones, 0);
        b.v->LoadCamera();
        QVERIFY(b.v->StartCamera(QString()));
        const QImage foto = b.v->Snap();
        // The pattern frame is 640 x 480, with white near the top left and blue near the bottom
        // right.
        QCOMPARE(foto.size(), QSize(640, 480));
        QCOMPARE(foto.pixel(10, 10), qRgb(255, 255, 255));
        QCOMPARE(foto.pixel(630, 470), qRgb(0, 0, 255));
        QCOMPARE(b.reconexiones, 0);
        // When the pattern gives no frame, an empty Snap from a running preview asks for one
        // reconnection.
        b.patron.sinCuadro = true;
        QVERIFY(b.v->Snap().isNull());
        QCOMPARE(b.reconexiones, 1);
        // Lost: the preview ends at once; a snapshot still asks to reconnect.
        b.patron.sinCuadro = false;
        b.patron.desconectar();
        QCOMPARE(b.v->State(), 0);
        QVERIFY(b.v->Snap().isNull());
        QCOMPARE(b.reconexiones, 2);
    }

    void borde()
    {
        Banco b;
        // Only styles 0 and 1 are accepted. The refused values leave the style at 1 with the
        // border shown.
        QCOMPARE(b.v->BorderStyle(), 1);
        QVERIFY(!b.v->setBorderStyle(2));
        QVERIFY(!b.v->setBorderStyle(-1));
        QCOMPARE(b.v->BorderStyle(), 1);
        QVERIFY(!b.v->shpBorder->isHidden());
        QVERIFY(b.v->setBorderStyle(0));
        QVERIFY(b.v->shpBorder->isHidden());
        // With style 0 the border is hidden, but it still follows the widget's full size, as the
        // resize to 200 x 100 shows.
        QCOMPARE(b.v->shpBorder->geometry(), QRect(0, 0, 320, 240));
        b.v->resize(200, 100);
        QCOMPARE(b.v->shpBorder->geometry(), QRect(0, 0, 200, 100));
    }

    // The preview paints the newest frame, and the background while idle.
    void pintar()
    {
        Banco b;
        b.v->setBackColor(QColor(0x80, 0x80, 0x80));
        QCOMPARE(b.v->grab().toImage().pixel(160, 120), qRgb(0x80, 0x80, 0x80));
        b.v->LoadCamera();
        QVERIFY(b.v->StartCamera(QString()));
        const QImage visto = b.v->grab().toImage();
        // These points lie in the top-left and bottom-right quarters of the 320 x 240 widget, the
        // same corners checked on the 640 x 480 snapshot.
        QCOMPARE(visto.pixel(40, 30), qRgb(255, 255, 255));
        QCOMPARE(visto.pixel(280, 200), qRgb(0, 0, 255));
        b.patron.desconectar();
        QCOMPARE(b.v->grab().toImage().pixel(160, 120), qRgb(0x80, 0x80, 0x80));
    }

    void archivoCFG_data()
    {
        QTest::addColumn<QByteArray>("texto");
        QTest::addColumn<bool>("valido");
        // A valid file has a header line, then id as hex text, width, height, pixel format and
        // frame rate. Each field is on its own line, in this order.
        const QByteArray bueno(
            "QUIVERAL-CFG 1\nid=2f6465762f766964656f30\nancho=320\nalto=240\npixeles=YUYV\n"
            "cuadros=30\n");
        QTest::newRow("good") << bueno << true;
        // CR LF line ends are accepted. Each of the remaining rows breaks one rule and must be
        // refused.
        QTest::newRow("CR LF") << QByteArray(bueno).replace("\n", "\r\n") << true;
        QTest::newRow("garbage") << QByteArray("garbage") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("zero width") << QByteArray(bueno).replace("ancho=320", "ancho=0") << false;
        QTest::newRow("no number") << QByteArray(bueno).replace("alto=240", "alto=x") << false;
        QTest::newRow("bad id") << QByteArray(bueno).replace("id=2f", "id=zz") << false;
        // Fields in another order are refused even when every value is valid.
        QTest::newRow("lines swapped")
            << QByteArray(bueno).replace("ancho=320\nalto=240", "alto=240\nancho=320") << false;
        QTest::newRow("extra line") << bueno + "x=1\n" << false;
    }
    void archivoCFG()
    {
        QFETCH(QByteArray, texto);
        QFETCH(bool, valido);
        const auto a = ArchivoCFG::Decodificar(texto);
        QCOMPARE(a.has_value(), valido);
        if (valido) {
            QCOMPARE(a->id, QByteArray("/dev/video0"));
            QCOMPARE(a->formato, (FormatoCamara{320, 240, QStringLiteral("YUYV"), 30}));
            // Encoding the parsed file and decoding it again must give back the same format.
            QCOMPARE(ArchivoCFG::Decodificar(a->Codificar())->formato, a->formato);
        }
    }

    // entrada chooses between the entry and the token case, and posicion is the current photo.
    // indice 0 steps back and 1 steps forward, as the row names show. nueva, pitidos and foto are
    // the expected position, beep count and photo.
    void paginar_data()
    {
        QTest::addColumn<bool>("entrada");
        QTest::addColumn<int>("posicion");
        QTest::addColumn<int>("fotos"); // NumFotosDetalle, or for a token the photos on disk 1..n
        QTest::addColumn<QList<int>>("faltan");
        QTest::addColumn<int>("indice");
        QTest::addColumn<int>("nueva");
        QTest::addColumn<int>("pitidos");
        QTest::addColumn<int>("foto");
        // For example, the first row is an entry at 3 with three photos that steps back. It
        // expects position 2, no beep and photo 2.
        QTest::newRow("entry, back from 3") << true << 3 << 3 << QList<int>{} << 0 << 2 << 0 << 2;
        QTest::newRow("entry, back from 1: member") << true << 1 << 3 << QList<int>{} << 0 << 0 << 1 << 0;
        QTest::newRow("entry, back from 0: member") << true << 0 << 3 << QList<int>{} << 0 << 0 << 1 << 0;
        QTest::newRow("entry, forward below the last") << true << 1 << 3 << QList<int>{} << 1 << 2 << 0 << 2;
        QTest::newRow("entry, forward from 0") << true << 0 << 3 << QList<int>{} << 1 << 1 << 0 << 1;
        QTest::newRow("entry, forward from the last") << true << 3 << 3 << QList<int>{} << 1 << 0 << 2 << 0;
        QTest::newRow("entry, no photo, forward") << true << 0 << 0 << QList<int>{} << 1 << 0 << 2 << 0;
        // For an entry, a missing photo 2 still lands on 2. The token row with photo 2 missing
        // instead expects position 1 and two beeps.
        QTest::newRow("entry, onto a missing one") << true << 1 << 3 << QList<int>{2} << 1 << 2 << 0 << 2;
        QTest::newRow("token, forward") << false << 1 << 2 << QList<int>{} << 1 << 2 << 0 << 2;
        QTest::newRow("token, forward from the last") << false << 2 << 2 << QList<int>{} << 1 << 1 << 2 << 1;
        QTest::newRow("token, back from 1") << false << 1 << 2 << QList<int>{} << 0 << 1 << 1 << 1;
        QTest::newRow("token, back from 2") << false << 2 << 2 << QList<int>{} << 0 << 1 << 0 << 1;
        QTest::newRow("token, photo 2 missing") << false << 1 << 3 << QList<int>{2} << 1 << 1 << 2 << 1;
        QTest::newRow("token without photos, forward") << false << 1 << 0 << QList<int>{} << 1 << 1 << 2 << 1;
    }
    void paginar()
    {
        QFETCH(bool, entrada);
        QFETCH(int, posicion);
        QFETCH(int, fotos);
        QFETCH(QList<int>, faltan);
        QFETCH(int, indice);
        // A photo counts as existing only if it lies within 1..fotos and is not listed in faltan.
        auto existe = [&](int k) {
            return k >= 1 && k <= fotos && !faltan.contains(k);
        };
        const PasoFoto p = PasarFoto(entrada, posicion, fotos, indice, existe);
        QTEST(p.posicion, "nueva");
        QTEST(p.pitidos, "pitidos");
        QTEST(p.foto, "foto");
    }
};

// QTEST_MAIN creates the application object that the widgets in Banco need.
QTEST_MAIN(TstCamara)
#include "tst_camara.moc"
