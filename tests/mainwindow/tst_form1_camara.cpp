// The camera in the window: camera choice and connection, the capture
// format, snapshots into the entry photos, detail photos and the pager.
//
// Calls marked "key:" stand where the window's key table calls the entry
// point (Ctrl+W, Alt+W, Shift+Alt+W, Ctrl+A, Left, Right); they can become
// key events once that table sends them.
#include "almacen.h"
#include "archivoregistros.h"
#include "archivos.h"
#include "dspreview.h"
#include "lectorjpeg.h"
#include "puerta.h"

#include <QApplication>
#include <QCameraDevice>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMediaDevices>
#include <QTest>
#include <QTimer>

namespace {

struct Garita : Puerta {
    // Closes the window as the program does, and opens it again in the same folder.
    Form1& reabrir()
    {
        ventana->Form_Unload();
        ventana.reset();
        return arrancarQuieta();
    }
    QString compartida() const { return en(QStringLiteral("Multimedia")); }
    QString dtl(const QString& r) const { return compartida() + QStringLiteral("/Imágenes DTL/") + r; }
    QString wcm() const { return en(QStringLiteral("Recursos/Quiveral.WCM")); }
    QString cfg() const { return en(QStringLiteral("Recursos/Quiveral.CFG")); }
    // One camera, started as the watchdog's first Alt+W starts it.
    Form1& abrirConCamara()
    {
        camaras({{"/dev/video0", "Cam A"}});
        Form1& f = arrancarQuieta();
        f.WebCamConectar(4);
        return f;
    }
    void camaras(std::initializer_list<std::pair<const char*, const char*>> lista)
    {
        for (const auto& [id, nombre] : lista)
            patron.lista.append(CamaraPatron::Dispositivo(id, QString::fromUtf8(nombre)));
    }
};

QImage leerJpeg(const QString& ruta)
{
    return Decodificar(LeerArchivo(ruta));
}

QStringList elementos(const QComboBox* c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l.append(c->itemText(i));
    return l;
}

bool parecido(QRgb c, QRgb esperado)
{
    return qAbs(qRed(c) - qRed(esperado)) < 40 && qAbs(qGreen(c) - qGreen(esperado)) < 40 &&
           qAbs(qBlue(c) - qBlue(esperado)) < 40;
}

// The pattern's quarters where a 320x240 photo holds them.
void comprobarPatron(const QImage& foto)
{
    QCOMPARE(foto.size(), QSize(320, 240));
    QVERIFY(parecido(foto.pixel(80, 60), qRgb(255, 255, 255)));
    QVERIFY(parecido(foto.pixel(240, 60), qRgb(255, 0, 0)));
    QVERIFY(parecido(foto.pixel(80, 180), qRgb(0, 255, 0)));
    QVERIFY(parecido(foto.pixel(240, 180), qRgb(0, 0, 255)));
}

// Some dark-red stamp pixel in the top-left corner.
bool sellada(const QImage& foto)
{
    for (int y = 0; y < 12; ++y)
        for (int x = 3; x < 160; ++x)
            if (qRed(foto.pixel(x, y)) > 120 && qGreen(foto.pixel(x, y)) < 90 && qBlue(foto.pixel(x, y)) < 90)
                return true;
    return false;
}

void tecla(QWidget* w, Qt::Key k)
{
    QTest::keyClick(w, k);
}

// Token number and first field, each taken with Enter.
void prepararEntrada(Form1& f, const QString& ficha, const QString& clave)
{
    QTest::keyClicks(f.TxtCampo[0], ficha);
    tecla(f.TxtCampo[0], Qt::Key_Return);
    f.TxtCampo[1]->insert(clave);
    tecla(f.TxtCampo[1], Qt::Key_Return);
}

QStringList archivosDTL(const Garita& p)
{
    QStringList l;
    const QDir d(p.dtl(QString()));
    for (const QString& c : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& a : QDir(d.filePath(c)).entryList(QDir::Files))
            l.append(c + u'/' + a);
    return l;
}

} // namespace

class TstForm1Camara : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { Archivos::QuitarFalla(); }

    void seleccionGuardada_data()
    {
        QTest::addColumn<QByteArray>("wcm"); // empty: no file
        QTest::addColumn<int>("indice");
        QTest::newRow("no file: the first") << QByteArray() << 0;
        QTest::newRow("the second") << QByteArray("\x01\x00\x00\x00", 4) << 1;
        QTest::newRow("beyond the list: the first") << QByteArray("\x05\x00\x00\x00", 4) << 0;
        QTest::newRow("none selected: the first") << QByteArray("\xFF\xFF\xFF\xFF", 4) << 0;
    }
    void seleccionGuardada()
    {
        QFETCH(QByteArray, wcm);
        QFETCH(int, indice);
        Garita p;
        p.camaras({{"/dev/video0", "Cam A"}, {"/dev/video2", "Cam B"}});
        QDir().mkpath(p.en(QStringLiteral("Recursos")));
        if (!wcm.isEmpty())
            QVERIFY(EscribirArchivo(p.wcm(), wcm));
        Form1& f = p.arrancarQuieta();
        QCOMPARE(elementos(f.CboDriver), (QStringList{QStringLiteral("Cam A"), QStringLiteral("Cam B")}));
        QCOMPARE(f.CboDriver->currentIndex(), indice);
        QVERIFY(p.patron.iniciados.isEmpty()); // the watchdog's Alt+W starts it, not the start-up
        QVERIFY(f.ImgIndicador[4]->isHidden());
    }

    // Two cameras of one name are both reachable; the choice is kept by position.
    void cambiarCamara()
    {
        Garita p;
        p.camaras({{"/dev/video0", "Cam A"}, {"/dev/video1", "Cam A"}, {"/dev/video4", "Cam B"}});
        QDir().mkpath(p.en(QStringLiteral("Recursos")));
        QVERIFY(EscribirArchivo(p.wcm(), QByteArray("\x01\x00\x00\x00", 4)));
        Form1& f = p.arrancarQuieta();
        f.show();
        QApplication::setActiveWindow(&f);
        f.TxtCampo[0]->setFocus();
        const auto ctrlW = [] {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
        };
        QCOMPARE(elementos(f.CboDriver),
                 (QStringList{QStringLiteral("Cam A"), QStringLiteral("Cam A"), QStringLiteral("Cam B")}));
        QCOMPARE(f.CboDriver->currentIndex(), 1);

        ctrlW();
        QCOMPARE(f.CboDriver->currentIndex(), 2);
        QCOMPARE(LeerArchivo(p.wcm()), QByteArray("\x02\x00\x00\x00", 4));
        QCOMPARE(p.patron.activo, QByteArray("/dev/video4"));
        QCOMPARE(f.dspPreview->State(), 2);

        ctrlW();
        QCOMPARE(f.CboDriver->currentIndex(), 0);
        QCOMPARE(LeerArchivo(p.wcm()), QByteArray(4, '\0'));
        QCOMPARE(p.patron.activo, QByteArray("/dev/video0"));

        ctrlW();
        QCOMPARE(p.patron.activo, QByteArray("/dev/video1"));

        // Closing keeps the choice; the next start takes the same camera.
        Form1& g = p.reabrir();
        QCOMPARE(LeerArchivo(p.wcm()), QByteArray("\x01\x00\x00\x00", 4));
        QCOMPARE(p.patron.activo, QByteArray()); // stopped at closing
        QCOMPARE(g.CboDriver->currentIndex(), 1);
    }

    void unaSolaCamara()
    {
        Garita p;
        p.camaras({{"/dev/video0", "Cam A"}});
        Form1& f = p.arrancarQuieta();
        f.WebCamConectar(2); // key: Ctrl+W
        QCOMPARE(f.CboDriver->currentIndex(), 0);
        QCOMPARE(LeerArchivo(p.wcm()), QByteArray(4, '\0'));
        QCOMPARE(p.patron.activo, QByteArray("/dev/video0"));
    }

    void sinCamara()
    {
        Garita p;
        Form1& f = p.arrancarQuieta();
        QCOMPARE(f.CboDriver->count(), 0);
        QCOMPARE(f.CboDriver->currentText(), QString());
        QVERIFY(!f.ImgIndicador[4]->isHidden()); // no camera: the camera is off
        f.Form_Unload();
        QCOMPARE(LeerArchivo(p.wcm()), QByteArray("\xFF\xFF\xFF\xFF", 4));
    }

    // The program's own Qt Multimedia camera where the machine has no video
    // device: an empty list at once.
    void camaraQtSinDispositivo()
    {
        if (!QMediaDevices::videoInputs().isEmpty())
            QSKIP("this machine has a video device");
        Garita p;
        p.camaraQt = true;
        Form1& f = p.arrancarQuieta();
        QCOMPARE(f.CboDriver->count(), 0);
        f.WebCamConectar(4); // key: Alt+W
        QCOMPARE(f.dspPreview->State(), 0);
        QVERIFY(f.dspPreview->Snap().isNull());
    }

    // Alt+W while running: one stop, one fresh list, one start on the same device.
    void reconectar()
    {
        Garita p;
        p.camaras({{"/dev/video0", "Cam A"}, {"/dev/video1", "Cam B"}});
        QDir().mkpath(p.en(QStringLiteral("Recursos")));
        QVERIFY(EscribirArchivo(p.wcm(), QByteArray("\x01\x00\x00\x00", 4)));
        Form1& f = p.arrancarQuieta();
        f.WebCamConectar(4); // key: Alt+W
        QCOMPARE(p.patron.activo, QByteArray("/dev/video1"));
        QCOMPARE(f.dspPreview->State(), 2);
        // Picture4 holds one frame at the frame's own size plus 4.
        QCOMPARE(f.Picture4->size(), QSize(644, 484));

        p.patron.iniciados.clear();
        p.patron.detenciones = 0;
        p.patron.listados = 0;
        f.WebCamConectar(4); // key: Alt+W
        QCOMPARE(p.patron.detenciones, 1);
        QCOMPARE(p.patron.listados, 1);
        QCOMPARE(p.patron.iniciados, QList<QByteArray>{"/dev/video1"});
        QCOMPARE(f.dspPreview->State(), 2);
    }

    void formatoDeCaptura()
    {
        Garita p;
        p.camaras({{"/dev/video0", "Cam A"}});
        QDir().mkpath(p.en(QStringLiteral("Recursos")));
        QVERIFY(EscribirArchivo(p.cfg(), "garbage"));
        Form1& f = p.arrancarQuieta();
        f.WebCamConectar(4);              // key: Alt+W
        QVERIFY(!QFile::exists(p.cfg())); // a file that does not parse goes
        QCOMPARE(f.dspPreview->State(), 2);
        QCOMPARE(f.dspPreview->Snap().size(), QSize(640, 480));

        // Cancel saves the format running, after the device's settings page,
        // which follows the format dialog, Cancel or not.
        bool guardadoAntes = true;
        p.enPaginaControles = [&] {
            guardadoAntes = QFile::exists(p.cfg());
        };
        f.ConfigCamera(); // key: Shift+Alt+W
        f.WebCamConectar(0);
        QCOMPARE(p.formatosMostrados,
                 (QStringList{QStringLiteral("640x480 YUYV 30"), QStringLiteral("320x240 YUYV 30"),
                              QStringLiteral("1280x720 MJPG 30")}));
        QVERIFY(!guardadoAntes);
        QCOMPARE(LeerArchivo(p.cfg()), QByteArray("QUIVERAL-CFG 1\nid=2f6465762f766964656f30\nancho=640\n"
                                                  "alto=480\npixeles=YUYV\ncuadros=30\n"));
        QCOMPARE(p.paginasControles, QList<QByteArray>{"/dev/video0"});
        QVERIFY(QFile::remove(p.cfg()));

        // The chosen format runs while the settings page is open; it is
        // saved when the page closes.
        p.formatoElegido = 1;
        FormatoCamara durante;
        guardadoAntes = true;
        p.enPaginaControles = [&] {
            durante = p.patron.formato;
            guardadoAntes = QFile::exists(p.cfg());
        };
        f.ConfigCamera(); // key: Shift+Alt+W
        QCOMPARE(durante, (FormatoCamara{320, 240, QStringLiteral("YUYV"), 30}));
        QVERIFY(!guardadoAntes);
        QCOMPARE(p.paginasControles.size(), 2);
        f.WebCamConectar(0);
        QCOMPARE(f.dspPreview->Snap().size(), QSize(320, 240));
        QCOMPARE(f.Picture4->size(), QSize(324, 244));
        QCOMPARE(LeerArchivo(p.cfg()), QByteArray("QUIVERAL-CFG 1\nid=2f6465762f766964656f30\nancho=320\n"
                                                  "alto=240\npixeles=YUYV\ncuadros=30\n"));

        Form1& g = p.reabrir();
        g.WebCamConectar(4); // key: Alt+W
        QCOMPARE(g.dspPreview->Snap().size(), QSize(320, 240));
    }

    // A format that cannot be saved: a box says so, the file stays as it was
    // and the camera goes on with the format the file holds, now and after
    // a restart.
    void formatoNoGuardado_data()
    {
        QTest::addColumn<Archivos::Falla::Tipo>("falla");
        QTest::addColumn<QByteArray>("cfg"); // empty: no file
        QTest::addColumn<QSize>("tamano");
        const QByteArray cfg("QUIVERAL-CFG 1\nid=2f6465762f766964656f30\nancho=320\nalto=240\npixeles=YUYV\n"
                             "cuadros=30\n");
        QTest::newRow("disk full, 320x240 stored")
            << Archivos::Falla::Tipo::Escritura << cfg << QSize(320, 240);
        QTest::newRow("flush fails, 320x240 stored")
            << Archivos::Falla::Tipo::Vaciado << cfg << QSize(320, 240);
        QTest::newRow("rename fails, nothing stored")
            << Archivos::Falla::Tipo::Renombre << QByteArray() << QSize(640, 480);
    }
    void formatoNoGuardado()
    {
        QFETCH(Archivos::Falla::Tipo, falla);
        QFETCH(QByteArray, cfg);
        QFETCH(QSize, tamano);
        Garita p;
        p.camaras({{"/dev/video0", "Cam A"}});
        QDir().mkpath(p.en(QStringLiteral("Recursos")));
        if (!cfg.isEmpty())
            QVERIFY(EscribirArchivo(p.cfg(), cfg));
        Form1& f = p.arrancarQuieta();
        f.WebCamConectar(4); // key: Alt+W
        QCOMPARE(f.dspPreview->Snap().size(), tamano);

        p.formatoElegido = 2; // 1280x720 MJPG
        QSize durante;
        p.enPaginaControles = [&] {
            durante = QSize(p.patron.formato.ancho, p.patron.formato.alto);
        };
        p.dialogos.responder({Respuesta::Aceptar});
        Archivos::InyectarFalla({falla, 0, QStringLiteral("/Recursos/Quiveral.CFG")});
        f.TxtCampo[0]->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ShiftModifier | Qt::AltModifier);
        Archivos::QuitarFalla();
        QCOMPARE(durante, QSize(1280, 720));
        const Caja noGuardado{QStringLiteral("Quiveral - Imposible Guardar"),
                              QStringLiteral("No se pudo guardar el archivo \"Recursos/Quiveral.CFG\". El "
                                             "archivo quedó como estaba."),
                              Icono::Critico, Botones::Aceptar, Respuesta::Aceptar};
        QCOMPARE(p.dialogos.cajas, QList<Caja>{noGuardado});
        QCOMPARE(p.dialogos.inesperadas, 0);
        QCOMPARE(QFile::exists(p.cfg()), !cfg.isEmpty());
        if (!cfg.isEmpty())
            QCOMPARE(LeerArchivo(p.cfg()), cfg);
        QCOMPARE(f.dspPreview->State(), 2);
        QCOMPARE(f.dspPreview->Snap().size(), tamano);
        QCOMPARE(f.Picture4->size(), tamano + QSize(4, 4));

        Form1& g = p.reabrir();
        g.WebCamConectar(4); // key: Alt+W
        QCOMPARE(g.dspPreview->Snap().size(), tamano);
    }

    void archivoDeFormato_data()
    {
        QTest::addColumn<QByteArray>("cfg");
        QTest::addColumn<bool>("queda");
        QTest::addColumn<QSize>("tamano");
        // Another device's file is kept and not applied.
        QTest::newRow("another device") << QByteArray("QUIVERAL-CFG 1\nid=2f6465762f766964656f39\nancho=320\n"
                                                      "alto=240\npixeles=YUYV\ncuadros=30\n")
                                        << true << QSize(640, 480);
        // A format the device lacks: deleted.
        QTest::newRow("format not offered")
            << QByteArray("QUIVERAL-CFG 1\nid=2f6465762f766964656f30\nancho=800\n"
                          "alto=600\npixeles=YUYV\ncuadros=30\n")
            << false << QSize(640, 480);
        QTest::newRow("another version")
            << QByteArray("QUIVERAL-CFG 2\nid=2f6465762f766964656f30\nancho=320\n"
                          "alto=240\npixeles=YUYV\ncuadros=30\n")
            << false << QSize(640, 480);
    }
    void archivoDeFormato()
    {
        QFETCH(QByteArray, cfg);
        QFETCH(bool, queda);
        QFETCH(QSize, tamano);
        Garita p;
        p.camaras({{"/dev/video0", "Cam A"}});
        QDir().mkpath(p.en(QStringLiteral("Recursos")));
        QVERIFY(EscribirArchivo(p.cfg(), cfg));
        Form1& f = p.arrancarQuieta();
        f.WebCamConectar(4); // key: Alt+W
        QCOMPARE(QFile::exists(p.cfg()), queda);
        QCOMPARE(f.dspPreview->Snap().size(), tamano);
    }

    void instantanea()
    {
        Garita p;
        p.camaras({{"/dev/video0", "Cam A"}});
        Form1& f = p.arrancarQuieta();
        // Never started: nothing, and no reconnection.
        const int listados = p.patron.listados;
        QVERIFY(f.dspPreview->Snap().isNull());
        QCOMPARE(p.patron.listados, listados);

        f.WebCamConectar(4); // key: Alt+W
        QCOMPARE(f.dspPreview->Snap().size(), QSize(640, 480));
        // No frame: nothing, after exactly one reconnection.
        p.patron.sinCuadro = true;
        p.patron.listados = 0;
        p.patron.iniciados.clear();
        QVERIFY(f.dspPreview->Snap().isNull());
        QCOMPARE(p.patron.listados, 1);
        QCOMPARE(p.patron.iniciados.size(), 1);
    }

    void camaraDesconectada()
    {
        Garita p;
        Form1& f = p.abrirConCamara();
        QCOMPARE(f.dspPreview->State(), 2);
        p.patron.desconectar();
        QCOMPARE(f.dspPreview->State(), 0);
        QVERIFY(!f.dspPreview->shpBorder->isHidden()); // the idle frame again

        prepararEntrada(f, QStringLiteral("9"), QStringLiteral("ABC123"));
        p.dialogos.responder({Respuesta::Si});
        tecla(f.TxtCampo[1], Qt::Key_Insert);
        QCOMPARE(LeerRegistro<RegistroACT>(Almacen::En(p.compartida(), Almacen::ACT), 9)->Ocupada,
                 qint16(-1));
        QVERIFY(!QFile::exists(p.compartida() + QStringLiteral("/Imágenes ACT/000009.jpg")));
        // The snapshot's reconnection found no camera left: the camera is off.
        QCOMPARE(f.CboDriver->count(), 0);
        QCOMPARE(f.dspPreview->State(), 0);
        QVERIFY(!f.ImgIndicador[4]->isHidden());
    }

    void fotosDetalle()
    {
        Garita p;
        Form1& f = p.abrirConCamara();
        QVERIFY(EscribirArchivo(p.en(QStringLiteral("Sonidos/Quiveral-2.wav")), "RIFF"));
        prepararEntrada(f, QStringLiteral("7"), QStringLiteral("KXP459"));
        QVERIFY(!f.PctFotoDetalle[0]->isHidden());
        QVERIFY(f.TxtCampo[1]->isReadOnly());

        // The button with a real click, then Ctrl+A.
        QTest::mouseMove(f.PctFotoDetalle[0]);
        QCOMPARE(f.LblAyuda->text(), QStringLiteral("<CTRL+A> Tomar Fotos Adicionales"));
        QTest::mouseClick(f.PctFotoDetalle[0], Qt::LeftButton);
        f.PctFotoDetalle_Click(0); // key: Ctrl+A
        QCOMPARE(archivosDTL(p), (QStringList{QStringLiteral("KXP4590007/0007-1.jpg"),
                                              QStringLiteral("KXP4590007/0007-2.jpg")}));
        const QImage foto = leerJpeg(p.dtl(QStringLiteral("KXP4590007/0007-2.jpg")));
        comprobarPatron(foto);
        QVERIFY(!sellada(foto));
        QCOMPARE(f.NumFotosDetalle, qint16(2));
        QCOMPARE(f.PosicionFoto, qint16(2));
        QCOMPARE(f.ContadorRafaga, qint16(0));
        QVERIFY(!f.ImgIndicador[3]->isHidden());
        QVERIFY(!f.PctUsuario[1]->isHidden());
        QVERIFY(!f.ImgUsuario->pixmap().isNull());
        QVERIFY(parecido(f.PctUsuario[0]->pixmap().toImage().pixel(10, 10), qRgb(255, 255, 255)));
        QCOMPARE(p.sonido.sonidos.count(p.en(QStringLiteral("Sonidos/Quiveral-2.wav"))), 2);
    }

    void carpetaConBlanco()
    {
        Garita p;
        Form1& f = p.abrirConCamara();
        f.ImgIndicador[2]->show(); // face-memory mode
        prepararEntrada(f, QStringLiteral("12"), QStringLiteral("ab 12c"));
        for (int i = 0; i < 3; ++i)
            f.PctFotoDetalle_Click(0); // key: Ctrl+A
        QVERIFY(QFile::exists(p.dtl(QStringLiteral("AB 12C0012/0012-3.jpg"))));
        // "PE01 08:15 13/12/2026" in dark red at the top left.
        QVERIFY(sellada(leerJpeg(p.dtl(QStringLiteral("AB 12C0012/0012-3.jpg")))));
    }

    void sinFotoDetalle_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::newRow("first field not taken") << "campo";
        QTest::newRow("no entry") << "ficha";
        QTest::newRow("key refused as a folder name") << "A/B";
        QTest::newRow("no frame") << "cuadro";
        QTest::newRow("no camera chosen") << "lista";
    }
    void sinFotoDetalle()
    {
        QFETCH(QString, caso);
        Garita p;
        Form1& f = p.abrirConCamara();
        QVERIFY(EscribirArchivo(p.en(QStringLiteral("Sonidos/Quiveral-2.wav")), "RIFF"));
        QImage anterior(320, 240, QImage::Format_RGB32);
        anterior.fill(Qt::yellow);
        f.Picture2->setPixmap(QPixmap::fromImage(anterior));
        qint16 numero = 0;
        if (caso == u"campo") {
            QTest::keyClicks(f.TxtCampo[0], QStringLiteral("7"));
            tecla(f.TxtCampo[0], Qt::Key_Return);
            f.TxtCampo[1]->insert(QStringLiteral("KXP459"));
        } else if (caso == u"A/B") {
            prepararEntrada(f, QStringLiteral("7"), caso);
            numero = 1; // the counter still rises
        } else if (caso != u"ficha") {
            prepararEntrada(f, QStringLiteral("7"), QStringLiteral("KXP459"));
            if (caso == u"cuadro")
                p.patron.sinCuadro = true;
            else
                f.CboDriver->setCurrentIndex(-1);
        }
        f.PctFotoDetalle_Click(0); // key: Ctrl+A
        QCOMPARE(archivosDTL(p), QStringList());
        QCOMPARE(QDir(p.dtl(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 caso == u"cuadro" || caso == u"lista" ? QStringList{QStringLiteral("KXP4590007")}
                                                       : QStringList());
        QCOMPARE(f.NumFotosDetalle, numero);
        // The folder refused: the sound still plays, as when the share is away.
        QCOMPARE(p.sonido.sonidos.count(p.en(QStringLiteral("Sonidos/Quiveral-2.wav"))), numero);
        QVERIFY(f.ImgIndicador[3]->isHidden());
        QVERIFY(!QDir(p.programa()).entryList({QStringLiteral("PIC1TMP*")}).size());
    }

    // The pager in the window, with the arrows clicked.
    void paginador()
    {
        Garita p;
        Form1& f = p.abrirConCamara();
        prepararEntrada(f, QStringLiteral("7"), QStringLiteral("KXP459"));
        f.PctFotoDetalle_Click(0); // key: Ctrl+A
        f.PctFotoDetalle_Click(0); // key: Ctrl+A
        // A member's photo, all yellow.
        QImage rostro(320, 240, QImage::Format_RGB32);
        rostro.fill(qRgb(255, 255, 0));
        f.UsuarioActual = 3;
        QVERIFY(rostro.save(p.compartida() + QStringLiteral("/Imágenes USR/000003.jpg"), "JPEG"));
        // Photo 1 becomes all blue, so each step shows which it is.
        QImage azul(320, 240, QImage::Format_RGB32);
        azul.fill(Qt::blue);
        QVERIFY(azul.save(p.dtl(QStringLiteral("KXP4590007/0007-1.jpg")), "JPEG"));
        f.ImgUsuario_MouseMove();
        QVERIFY(!f.PctUsuario[0]->isHidden());
        QCOMPARE(f.ImgFotoDetalle[0]->toolTip(), QStringLiteral(" Imagen Anterior "));
        QCOMPARE(f.ImgFotoDetalle[1]->toolTip(), QStringLiteral(" Imagen Siguiente "));
        auto visto = [&] {
            return f.PctUsuario[0]->pixmap().toImage().pixel(80, 60);
        };

        p.pitidos = 0;
        QTest::mouseClick(f.ImgFotoDetalle[1], Qt::LeftButton); // past the last: the member
        QCOMPARE(f.PosicionFoto, qint16(0));
        QCOMPARE(p.pitidos, 2);
        QVERIFY(parecido(visto(), qRgb(255, 255, 0)));
        QTest::mouseClick(f.ImgFotoDetalle[1], Qt::LeftButton);
        QCOMPARE(f.PosicionFoto, qint16(1));
        QVERIFY(parecido(visto(), qRgb(0, 0, 255)));
        f.ImgFotoDetalle_Click(1); // key: Right
        QCOMPARE(f.PosicionFoto, qint16(2));
        QVERIFY(parecido(visto(), qRgb(255, 255, 255)));
        f.ImgFotoDetalle_Click(0); // key: Left
        QCOMPARE(f.PosicionFoto, qint16(1));
        QVERIFY(parecido(visto(), qRgb(0, 0, 255)));
        QCOMPARE(p.pitidos, 2);
    }

    // A whole visit: detail photos at the entry, paging, the entry and
    // history photos from the camera, the exit moving the detail photos.
    void visitaCompleta()
    {
        Garita p;
        Form1& f = p.abrirConCamara();
        prepararEntrada(f, QStringLiteral("42"), QStringLiteral("KXP459"));
        f.PctFotoDetalle_Click(0); // key: Ctrl+A
        f.PctFotoDetalle_Click(0); // key: Ctrl+A
        f.ImgFotoDetalle_Click(1); // key: Right
        f.ImgFotoDetalle_Click(0); // key: Left
        QCOMPARE(f.PosicionFoto, qint16(0));
        p.dialogos.responder({Respuesta::Si});
        tecla(f.TxtCampo[1], Qt::Key_Insert);
        comprobarPatron(leerJpeg(p.compartida() + QStringLiteral("/Imágenes ACT/000042.jpg")));

        p.reloj.avanzar(3600);
        QTest::keyClicks(f.TxtCampo[0], QStringLiteral("42"));
        tecla(f.TxtCampo[0], Qt::Key_Return);
        QCOMPARE(f.PosicionFoto, qint16(1));
        f.ImgFotoDetalle_Click(1); // key: Right
        QCOMPARE(f.PosicionFoto, qint16(2));
        p.dialogos.responder({Respuesta::Si});
        tecla(f.focusWidget(), Qt::Key_Delete);
        QCOMPARE(p.dialogos.inesperadas, 0);

        comprobarPatron(leerJpeg(p.compartida() + QStringLiteral("/Imágenes HST/000002.jpg")));
        QCOMPARE(archivosDTL(p), (QStringList{QStringLiteral("KXP459 P01 13-12-2026 091500/0042-1.jpg"),
                                              QStringLiteral("KXP459 P01 13-12-2026 091500/0042-2.jpg")}));
        comprobarPatron(leerJpeg(p.dtl(QStringLiteral("KXP459 P01 13-12-2026 091500/0042-2.jpg"))));
    }
};

QTEST_MAIN(TstForm1Camara)
#include "tst_form1_camara.moc"
