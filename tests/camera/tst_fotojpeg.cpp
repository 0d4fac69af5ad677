/*
 * Tests storing and reading photos as JPEG. GuardarFotoJpeg writes a QImage, while LeerFoto and
 * FotoEnCaja read it back, optionally scaled or fitted to a box. The cJpeg encoder beneath them is
 * also driven directly for sampling, comments and saving. Most tests use a 32×24 picture, red
 * above and blue below, and accept each decoded colour within 12 per channel of the original,
 * because JPEG is lossy. The rows add refusal cases, replacement of an existing file, and paths
 * that reach a photo or folder through a symbolic link. The optional base-folder argument bounds
 * what may be read or written. Each test writes under dir_ with its own file names so that rows do
 * not collide.
 */
#include "carpetaprivada.h"
#include "fotojpeg.h"
#include "jpegqt.h"
#include "lectorjpeg.h"
#include "plazo.h"
#include "sello.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Red above, blue below, in the given format.
QImage RojoArribaAzulAbajo(QImage::Format formato)
{
    // The picture is drawn in ARGB32 and converted at the end, so every format starts from the
    // same pixels.
    QImage im(32, 24, QImage::Format_ARGB32);
    im.fill(qRgb(220, 20, 20));
    // Rows 12 to 23 are blue; rows 0 to 11 keep the red fill.
    for (int y = 12; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            im.setPixel(x, y, qRgb(20, 20, 220));
    // Supplying the exact two colours makes the indexed conversion lossless.
    if (formato == QImage::Format_Indexed8)
        return im.convertToFormat(formato, {qRgb(220, 20, 20), qRgb(20, 20, 220)});
    return im.convertToFormat(formato);
}

QByteArray Leer(const QString& ruta)
{
    QFile f(ruta);
    // An unreadable file gives an empty array, so later checks such as startsWith fail instead of
    // erroring.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Cerca(QRgb a, QRgb b)
{
    // Alpha is ignored. The tolerance of 12 absorbs quantization loss.
    return qAbs(qRed(a) - qRed(b)) <= 12 && qAbs(qGreen(a) - qGreen(b)) <= 12 &&
           qAbs(qBlue(a) - qBlue(b)) <= 12;
}

} // namespace

class TstFotoJpeg : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void colorYOrientacion_data()
    {
        QTest::addColumn<int>("formato");
        QTest::newRow("32-bit, as Qt hands out") << int(QImage::Format_RGB32);
        QTest::newRow("32-bit with alpha") << int(QImage::Format_ARGB32);
        QTest::newRow("premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("24-bit") << int(QImage::Format_RGB888);
        QTest::newRow("16-bit") << int(QImage::Format_RGB16);
        QTest::newRow("indexed") << int(QImage::Format_Indexed8);
    }
    // Whatever the format, the photo is stored, red stays red at the top and
    // blue at the bottom.
    void colorYOrientacion()
    {
        QFETCH(int, formato);
        // The folder name contains a space and an accent, so the path handling is exercised too.
        // Naming the file after the format keeps the rows apart.
        const QString ruta = dir_.filePath(QStringLiteral("Imágenes ACT/%1.jpg").arg(formato));
        // The folder must exist first; noGuarda shows that a save into a missing folder fails.
        QDir().mkpath(dir_.filePath(QStringLiteral("Imágenes ACT")));
        QVERIFY(GuardarFotoJpeg(RojoArribaAzulAbajo(QImage::Format(formato)), ruta));
        const QImage leida(ruta);
        QCOMPARE(leida.size(), QSize(32, 24));
        // Rows 2 and 21 lie well away from row 12, where the colours meet and the blocks blend.
        QVERIFY(Cerca(leida.pixel(16, 2), qRgb(220, 20, 20)));
        QVERIFY(Cerca(leida.pixel(16, 21), qRgb(20, 20, 220)));

        // Quality 95, no subsampling.
        const CoeficientesLeidos c = LeerCoeficientes(Leer(ruta));
        QVERIFY(c.error.isEmpty());
        QCOMPARE(int(c.componentes.size()), 3);
        for (const auto& k : c.componentes)
            QCOMPARE(k.h * 10 + k.v, 11);
        QVERIFY(Leer(ruta).contains(QByteArray::fromHex("FFDB004300020202")));
    }

    void djpegLoLee()
    {
        // The test is skipped when djpeg is not on the search path.
        if (QStandardPaths::findExecutable(QStringLiteral("djpeg")).isEmpty())
            QSKIP("djpeg is not installed");
        const QString ruta = dir_.filePath(QStringLiteral("djpeg.jpg"));
        QVERIFY(GuardarFotoJpeg(RojoArribaAzulAbajo(QImage::Format_RGB32), ruta));
        QProcess p;
        p.start(QStringLiteral("djpeg"), {QStringLiteral("-ppm"), ruta});
        QVERIFY(p.waitForFinished(Plazo::Ms()));
        QCOMPARE(p.exitCode(), 0);
        // djpeg reports problems on standard error, so any text there fails the test even when the
        // exit code is 0.
        QVERIFY(p.readAllStandardError().isEmpty()); // no warning
        // The PPM header must state 32×24 with a maximum value of 255.
        QVERIFY(p.readAllStandardOutput().startsWith("P6\n32 24\n255\n"));
    }

    void reemplaza()
    {
        // The target first holds text that is not a JPEG, so the check at the next steps proves it
        // was replaced.
        const QString ruta = dir_.filePath(QStringLiteral("000007.jpg"));
        QFile viejo(ruta);
        QVERIFY(viejo.open(QIODevice::WriteOnly));
        viejo.write("foto anterior");
        viejo.close();
        QVERIFY(GuardarFotoJpeg(RojoArribaAzulAbajo(QImage::Format_RGB32), ruta));
        // The file now starts with the JPEG start-of-image bytes.
        QVERIFY(Leer(ruta).startsWith("\xFF\xD8"));
        // No hidden file named after the photo may be left in the folder after the save.
        QVERIFY(!QDir(dir_.path())
                     .entryList(QDir::Hidden | QDir::Files)
                     .contains(QRegularExpression("^\\.000007")));
    }

    // A photo is read from its own name only: a link there (to a photo
    // outside the folder) reads as no photo, by each reader.
    void lecturaSinEnlace_data()
    {
        QTest::addColumn<QString>("lector");
        QTest::newRow("LeerFoto") << QStringLiteral("LeerFoto");
        QTest::newRow("LeerFoto, scaled") << QStringLiteral("escalada");
        QTest::newRow("FotoEnCaja") << QStringLiteral("FotoEnCaja");
    }
    void lecturaSinEnlace()
    {
        QFETCH(QString, lector);
        // Selects the reader being tested by the row's name.
        const auto leer = [&](const QString& ruta) {
            return lector == u"LeerFoto"   ? LeerFoto(ruta)
                   : lector == u"escalada" ? LeerFoto(ruta, QSize(16, 12))
                                           : FotoEnCaja(ruta, QSize(64, 48));
        };
        QTemporaryDir fuera, compartida;
        const QString ajena = fuera.filePath(QStringLiteral("ajena.jpg"));
        QVERIFY(GuardarFotoJpeg(RojoArribaAzulAbajo(QImage::Format_RGB32), ajena));
        const QString carpeta = compartida.filePath(QStringLiteral("Imágenes USR"));
        QVERIFY(QDir().mkpath(carpeta));
        const QString propia = carpeta + QStringLiteral("/000001.jpg");
        QVERIFY(GuardarFotoJpeg(RojoArribaAzulAbajo(QImage::Format_RGB32), propia));
        const QString enlace = carpeta + QStringLiteral("/000002.jpg");
        // The link sits inside the photo folder, under a photo's name, but points to a valid photo
        // outside.
        QVERIFY(QFile::link(ajena, enlace));

        const QImage leida = leer(propia);
        // FotoEnCaja fills the whole 64×48 box because the picture is also 4:3.
        QCOMPARE(leida.size(), lector == u"LeerFoto"   ? QSize(32, 24)
                               : lector == u"escalada" ? QSize(16, 12)
                                                       : QSize(64, 48));
        // Row 1 is red even after scaling.
        QVERIFY(Cerca(leida.pixel(leida.width() / 2, 1), qRgb(220, 20, 20)));
        // The link resolves to a good photo, yet the reader returns null.
        QVERIFY(leer(enlace).isNull());
    }

    // A photo of the shared folder whose folder, or a folder above it
    // inside the shared folder, is a link to a private folder of the gate's
    // user holding photos under the same names: nothing is read from it or
    // written into it. The same calls work on the folders themselves.
    void carpetaPorEnlace_data()
    {
        // FilasDeEnlaces adds rows with the columns enlace, carpeta and llamada for each call
        // named.
        FilasDeEnlaces({"GuardarFotoJpeg", "LeerFoto", "LeerFoto, scaled", "FotoEnCaja"});
    }
    void carpetaPorEnlace()
    {
        QFETCH(QString, enlace);
        QFETCH(QString, carpeta);
        QFETCH(QString, llamada);
        // The blue bottom half, 32×12.
        const QImage azul = RojoArribaAzulAbajo(QImage::Format_RGB32).copy(0, 12, 32, 12);
        // The call on the photo 000004.jpg of `carpeta` in the shared folder
        // `base`: the photo it read, or wrote (read back); null for none.
        const auto llamar = [&](const QString& base) {
            // The photo 000004.jpg inside carpeta under base; base is also passed as the call's
            // third argument.
            const QString foto = base + u'/' + carpeta + QStringLiteral("/000004.jpg");
            if (llamada == u"GuardarFotoJpeg")
                return GuardarFotoJpeg(azul, foto, base) ? QImage(foto) : QImage();
            return llamada == u"LeerFoto"     ? LeerFoto(foto, QSize(), base)
                   : llamada == u"FotoEnCaja" ? FotoEnCaja(foto, QSize(64, 48), base)
                                              : LeerFoto(foto, QSize(16, 12), base);
        };
        // Control case: in a real folder with no link, the call must work and give blue.
        QTemporaryDir propia;
        QVERIFY(QDir().mkpath(propia.filePath(carpeta)));
        QVERIFY(GuardarFotoJpeg(azul, propia.filePath(carpeta + QStringLiteral("/000004.jpg"))));
        const QImage leida = llamar(propia.path());
        QVERIFY(!leida.isNull());
        QVERIFY(Cerca(leida.pixel(leida.width() / 2, leida.height() / 2), qRgb(20, 20, 220)));

        // Red photos in the private folder, under the names the call uses.
        const QImage rojo = RojoArribaAzulAbajo(QImage::Format_RGB32).copy(0, 0, 32, 12);
        QTemporaryDir hecha;
        QVERIFY(GuardarFotoJpeg(rojo, hecha.filePath(QStringLiteral("rojo.jpg"))));
        // The prefix under which the private folder holds the red photo, so that a path through
        // the link would reach it.
        const QString prefijo = DentroDelEnlace(enlace, carpeta);
        CarpetaPrivada privada(
            {{prefijo + QStringLiteral("000004.jpg"), Leer(hecha.filePath(QStringLiteral("rojo.jpg")))}});
        QVERIFY(privada.valida());
        QTemporaryDir c;
        QVERIFY(QDir().mkpath(c.filePath(carpeta)));
        // The link replaces the folder level named by enlace inside the fresh shared folder c.
        QVERIFY(privada.enlazarEn(c.filePath(enlace)));
        // A red result would mean the private photo was read, and a non-null one that the save
        // went through the link; both are excluded.
        QVERIFY(llamar(c.path()).isNull());
        // The private folder must stay unchanged, and its content must not turn up in the shared
        // folder.
        QVERIFY(privada.intacta());
        QVERIFY(!privada.copiadaEn(c.path()));
    }

    void noGuarda()
    {
        // A null image is refused and leaves no file behind.
        QVERIFY(!GuardarFotoJpeg(QImage(), dir_.filePath(QStringLiteral("nula.jpg"))));
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("nula.jpg"))));
        const QImage im = RojoArribaAzulAbajo(QImage::Format_RGB32);
        // The parent folder "falta" does not exist.
        QVERIFY(!GuardarFotoJpeg(im, dir_.filePath(QStringLiteral("falta/000001.jpg"))));
        QVERIFY(!GuardarFotoJpeg(im, QString()));
        const QString carpeta = dir_.filePath(QStringLiteral("carpeta.jpg"));
        QDir().mkpath(carpeta + "/dentro");
        // A directory with a .jpg name is neither replaced nor emptied.
        QVERIFY(!GuardarFotoJpeg(im, carpeta)); // a folder of that name stays
        QVERIFY(QDir(carpeta + "/dentro").exists());
    }

    // The adapter samples any format of picture alike, and the area asked for.
    void muestreoDeFormatos()
    {
        const QImage base = RojoArribaAzulAbajo(QImage::Format_RGB888);
        // Samples at 1:1 frequencies and quality 95, then returns component 0's coefficients. An
        // empty vector marks a failed sample.
        auto coeficientes = [](const QImage& im, int x, int y, int w, int h) {
            cJpeg j;
            j.SetSamplingFrequencies(1, 1, 1, 1, 1, 1);
            j.setQuality(95);
            // SampleHDC takes width and height before x and y. For example, (16, 8, 4, 8) samples
            // the 16×8 area at (4, 8).
            if (j.SampleHDC(im, w, h, x, y) != 0)
                return std::vector<int16_t>();
            const auto c = j.nucleo().Coeficientes(0);
            return std::vector<int16_t>(c.begin(), c.end());
        };
        const auto esperado = coeficientes(base, 0, 0, 32, 24);
        for (QImage::Format f : {QImage::Format_BGR888, QImage::Format_RGB32, QImage::Format_ARGB32,
                                 QImage::Format_RGBX8888, QImage::Format_RGB888})
            QVERIFY(coeficientes(base.convertToFormat(f), 0, 0, 32, 24) == esperado);
        // Sampling an area must equal sampling a copy of that area from (0, 0).
        QVERIFY(coeficientes(base, 4, 8, 16, 8) == coeficientes(base.copy(4, 8, 16, 8), 0, 0, 16, 8));

        cJpeg j;
        // A null image, a zero width and a width of 70000 each give 1.
        QCOMPARE(j.SampleHDC(QImage(), 4, 4, 0, 0), 1);
        QCOMPARE(j.SampleHDC(base, 0, 4, 0, 0), 1);
        QCOMPARE(j.SampleHDC(base, 70000, 4, 0, 0), 1);
    }

    void comentarioYNombres()
    {
        cJpeg j;
        // A new encoder defaults to quality 75 and an empty comment.
        QCOMPARE(j.Quality(), 75);
        QCOMPARE(j.Comment(), QString());
        QVERIFY(!j.setComment(QStringLiteral("Portería Ñ")));
        QCOMPARE(j.Comment(), QStringLiteral("Portería Ñ"));
        j.SetSamplingFrequencies(1, 1, 1, 1, 1, 1);
        QCOMPARE(j.SampleHDC(RojoArribaAzulAbajo(QImage::Format_RGB32), 32, 24, 0, 0), 0);
        const QString ruta = dir_.filePath(QStringLiteral("Imágenes DTL/ABC0001-1.jpg"));
        QDir().mkpath(dir_.filePath(QStringLiteral("Imágenes DTL")));
        QCOMPARE(j.SaveFile(QString()), 1);
        // The first save returns 0; a second save to the now existing path returns 2.
        QCOMPARE(j.SaveFile(ruta), 0);
        QCOMPARE(j.SaveFile(ruta), 2);
        const QByteArray a = Leer(ruta);
        // The length 0x000C counts its own two bytes plus the ten Latin-1 bytes of "Portería Ñ",
        // so í and Ñ take one byte each. The literal is split so that \xED does not absorb the
        // following "a" as a hex digit.
        QVERIFY(a.contains(QByteArray::fromHex("FFFE000C") + "Porter\xED"
                                                             "a \xD1"));
    }
};

QTEST_APPLESS_MAIN(TstFotoJpeg)
#include "tst_fotojpeg.moc"
