/*
 * Tests CodificadorJpeg on its quality tables, sampling factors, comments, file layout, edge
 * padding and saving, and checks it against cjpeg and an independent libjpeg reader. Test pictures
 * are made here deterministically and encoded through the Codificar helper. The results are then
 * split by Segmentos or read back with LeerCoeficientes and Decodificar. Tests that need cjpeg are
 * skipped when findExecutable cannot find it. Its files go into dir_, a temporary folder shared by
 * every test of the class.
 */
#include "codificadorjpeg.h"
#include "lectorjpeg.h"
#include "plazo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>

namespace {

// A picture with what photographs have: smooth shading, hard edges, fine
// texture and noise. Deterministic.
QImage Fotografia(int w, int h, bool detalle = true)
{
    QImage im(w, h, QImage::Format_RGB888);
    // The seed restarts at 12345 on each call, so pictures of equal size and detalle come out
    // identical.
    uint32_t semilla = 12345;
    auto azar = [&semilla] {
        // A linear congruential step. The top byte less 128 gives -128..127, and dividing by 12
        // gives noise of -10..10, added to red and green and taken from blue.
        semilla = semilla * 1664525u + 1013904223u;
        return static_cast<int>(semilla >> 24) - 128;
    };
    for (int y = 0; y < h; ++y) {
        uchar* p = im.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w, v = double(y) / h;
            double r = 120 + 90 * std::sin(6.0 * u + 2.0 * v), g = 110 + 80 * std::cos(4.0 * v - 3.0 * u * v),
                   b = 100 + 70 * std::sin(9.0 * u * v + 1.0);
            const double dx = u - 0.6, dy = v - 0.4;
            // The disc has radius 0.2 in coordinates scaled by width and height, centred at 0.6,
            // 0.4.
            if (detalle && dx * dx + dy * dy < 0.04) { // a bright disc with a texture
                r = 230 - 20 * ((x / 3 + y / 2) % 2);
                g = 200;
                b = 60 + 40 * ((x + y) % 3);
            }
            if (detalle && x > w / 5 && x < w / 4)
                r = g = b = 30; // a dark post
            // Without detalle only the smooth shading remains, with no disc, post or noise.
            // decodificable relies on that for its tolerances.
            const int n = detalle ? azar() / 12 : 0;
            p[3 * x] = static_cast<uchar>(std::clamp(int(r) + n, 0, 255));
            p[3 * x + 1] = static_cast<uchar>(std::clamp(int(g) + n, 0, 255));
            p[3 * x + 2] = static_cast<uchar>(std::clamp(int(b) - n, 0, 255));
        }
    }
    return im;
}

// Flat 8 x 8 grey blocks of pseudo-random levels.
QImage BloquesGrises(int w, int h)
{
    QImage im(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar* p = im.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // The level depends only on x / 8 and y / 8, so each aligned 8 x 8 block is flat. For
            // block (1, 0), 73 * 37 = 2701, which gives level 141.
            const int g = (((x / 8) * 73 + (y / 8) * 151) * 37) % 256;
            p[3 * x] = p[3 * x + 1] = p[3 * x + 2] = static_cast<uchar>(g);
        }
    }
    return im;
}

// Samples, then encodes. A nonzero Muestrear result or a true Codificar result gives an empty
// array, which callers test with isEmpty.
QByteArray Codificar(CodificadorJpeg& j, const QImage& rgb)
{
    if (j.Muestrear(rgb.constBits(), rgb.width(), rgb.height(), rgb.bytesPerLine(), DisposicionPixel::RGB) !=
        0)
        return {};
    std::vector<uint8_t> b;
    if (j.Codificar(b))
        return {};
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// The defaults give a factor of 1 for every component and quality 95.
QByteArray Foto(const QImage& rgb, int calidad = 95, QList<int> f = {1, 1, 1, 1, 1, 1})
{
    CodificadorJpeg j;
    j.SetSamplingFrequencies(f[0], f[1], f[2], f[3], f[4], f[5]);
    j.setQuality(calidad);
    return Codificar(j, rgb);
}

// Inverse of OrdenNatural by linear search: it returns the zig-zag position holding a natural
// index, or -1 if none does.
int Zigzag(int natural)
{
    for (int z = 0; z < 64; ++z)
        if (OrdenNatural[z] == natural)
            return z;
    return -1;
}

struct Segmento {
    uchar marcador;
    QByteArray datos; // after the length field
};

// The marker segments up to the first SOS, then each further SOS, and EOI.
QList<Segmento> Segmentos(const QByteArray& j)
{
    QList<Segmento> r;
    // Starts after the first two bytes, which are taken to be SOI without any check.
    int i = 2;
    r.append(Segmento{0xD8, {}});
    while (i + 1 < j.size()) {
        if (uchar(j[i]) != 0xFF) {
            ++i; // entropy-coded data
            continue;
        }
        const uchar m = uchar(j[i + 1]);
        // An FF followed by 00 or by D0..D7 is not a segment. These are stuffed bytes and restart
        // markers inside the entropy-coded data.
        if (m == 0x00 || (m >= 0xD0 && m <= 0xD7)) {
            i += 2;
            continue;
        }
        if (m == 0xD9) {
            r.append(Segmento{m, {}});
            i += 2;
            continue;
        }
        // The length field counts its own two bytes. So the data is largo - 2 bytes and the next
        // marker starts 2 + largo bytes on: a DQT with length 67 gives 65 data bytes.
        const int largo = (uchar(j[i + 2]) << 8) | uchar(j[i + 3]);
        r.append(Segmento{m, j.mid(i + 4, largo - 2)});
        i += 2 + largo;
    }
    return r;
}

bool EscribirPpm(const QImage& rgb, const QString& ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Binary PPM header. The rows are written unpadded at 3 bytes per pixel, so rgb must be
    // RGB888.
    f.write(QStringLiteral("P6\n%1 %2\n255\n").arg(rgb.width()).arg(rgb.height()).toLatin1());
    for (int y = 0; y < rgb.height(); ++y)
        f.write(reinterpret_cast<const char*>(rgb.constScanLine(y)), 3 * rgb.width());
    return true;
}

// cjpeg with this encoder's quality-95 tables (natural order), 4:4:4,
// optimised tables, float transform. Empty when cjpeg is not installed.
QByteArray Cjpeg(const QImage& rgb, const QString& carpeta)
{
    if (QStandardPaths::findExecutable(QStringLiteral("cjpeg")).isEmpty())
        return {};
    CodificadorJpeg j;
    j.setQuality(95);
    QString tablas;
    for (int t = 0; t < 2; ++t) {
        for (int n = 0; n < 64; ++n)
            tablas += QString::number(j.TablaCuantizacion(t)[Zigzag(n)]) + (n % 8 == 7 ? "\n" : " ");
        tablas += "\n";
    }
    QFile q(carpeta + "/q95.txt");
    q.open(QIODevice::WriteOnly);
    q.write(tablas.toLatin1());
    q.close();
    EscribirPpm(rgb, carpeta + "/entrada.ppm");
    QProcess p;
    p.start(QStringLiteral("cjpeg"),
            {"-qtables", carpeta + "/q95.txt", "-qslots", "0,1", "-sample", "1x1", "-optimize", "-dct",
             "float", "-outfile", carpeta + "/cjpeg.jpg", carpeta + "/entrada.ppm"});
    // Waits at most Plazo::Ms(). The output is read whatever the outcome, so a run that wrote
    // nothing gives an empty array and the caller skips.
    p.waitForFinished(Plazo::Ms());
    QFile r(carpeta + "/cjpeg.jpg");
    r.open(QIODevice::ReadOnly);
    return r.readAll();
}

// Mean absolute difference per byte, taken over 3 bytes per pixel. Both images must have a's size
// and RGB888 rows.
double ErrorMedio(const QImage& a, const QImage& b)
{
    double s = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < 3 * a.width(); ++x)
            s += std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x]));
    return s / (3.0 * a.width() * a.height());
}

} // namespace

class TstCodificadorJpeg : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // Each row names a quality, a table slot, a natural index into that table and the entry
    // expected there. calidad reads the entry at Zigzag(natural).
    void calidad_data()
    {
        QTest::addColumn<int>("calidad");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("natural");
        QTest::addColumn<int>("esperado");
        QTest::newRow("95: luminance 16 becomes 2") << 95 << 0 << 0 << 2;
        QTest::newRow("95: chrominance 99 becomes 10") << 95 << 1 << 63 << 10;
        QTest::newRow("95: 10 is 1.5, to even 2") << 95 << 0 << 2 << 2;
        QTest::newRow("75: 10 becomes 6, not 5") << 75 << 0 << 2 << 6;
        QTest::newRow("75: 16 becomes 8") << 75 << 0 << 0 << 8;
        QTest::newRow("50: odd 11 rises to 12") << 50 << 0 << 1 << 12;
        QTest::newRow("16: scale 312") << 16 << 0 << 0 << 50;
        // 5000 / 33 is 151.5: the scale rounds to 152 (truncated, 151 would give 44 and 150).
        QTest::newRow("33: luminance 29 becomes 45") << 33 << 0 << 27 << 45;
        QTest::newRow("33: chrominance 99 becomes 151") << 33 << 1 << 63 << 151;
        // At 100 and at 1, every entry of both tables must equal the expected value, which the
        // loop in calidad checks.
        QTest::newRow("100: all 1") << 100 << 1 << 0 << 1;
        QTest::newRow("1: all 255") << 1 << 0 << 0 << 255;
    }
    void calidad()
    {
        QFETCH(int, calidad);
        QFETCH(int, slot);
        QFETCH(int, natural);
        QFETCH(int, esperado);
        CodificadorJpeg j;
        j.setQuality(calidad);
        QCOMPARE(j.Quality(), calidad);
        QCOMPARE(int(j.TablaCuantizacion(slot)[Zigzag(natural)]), esperado);
        if (calidad == 100 || calidad == 1)
            for (int t = 0; t < 2; ++t)
                for (uint16_t v : j.TablaCuantizacion(t))
                    QCOMPARE(int(v), esperado);
    }

    // A new encoder has quality 75 and no comment. Out-of-range qualities, and a table holding
    // 256, are refused without changing table 0.
    void calidadFueraDeRango()
    {
        CodificadorJpeg j;
        QCOMPARE(j.Quality(), 75);
        QVERIFY(j.Comment().empty());
        const auto antes = j.TablaCuantizacion(0);
        for (int q : {0, 101, -5}) {
            j.setQuality(q);
            QCOMPARE(j.Quality(), 75);
            QVERIFY(j.TablaCuantizacion(0) == antes);
        }
        std::array<uint16_t, 64> mala{};
        mala.fill(1);
        mala[5] = 256;
        QCOMPARE(QString::fromStdString(j.SetQuantTable(0, mala).descripcion),
                 QStringLiteral("Bad Quantization Table"));
        QVERIFY(j.TablaCuantizacion(0) == antes);
    }

    // componentes 0 marks a refused call, and otherwise gives the expected number of components.
    // Zeros in all four chroma factors give one component, while a single zero is refused.
    void factores_data()
    {
        QTest::addColumn<QList<int>>("f");
        QTest::addColumn<int>("componentes"); // 0: refused
        QTest::newRow("callers' factors") << QList<int>{1, 1, 1, 1, 1, 1} << 3;
        QTest::newRow("greyscale, H1 3 unused") << QList<int>{3, 1, 0, 0, 0, 0} << 1;
        QTest::newRow("H1 5") << QList<int>{5, 1, 0, 0, 0, 0} << 0;
        QTest::newRow("V1 0") << QList<int>{1, 0, 1, 1, 1, 1} << 0;
        QTest::newRow("one chroma factor 0") << QList<int>{1, 1, 0, 1, 1, 1} << 0;
        QTest::newRow("V3 5") << QList<int>{1, 1, 1, 1, 1, 5} << 0;
    }
    void factores()
    {
        QFETCH(QList<int>, f);
        QFETCH(int, componentes);
        CodificadorJpeg j;
        // Starting from one component makes a refused call visible, since Componentes must still
        // be 1 afterwards.
        j.SetSamplingFrequencies(1, 1, 0, 0, 0, 0);
        const ErrorJpeg e = j.SetSamplingFrequencies(f[0], f[1], f[2], f[3], f[4], f[5]);
        if (componentes == 0) {
            QCOMPARE(e.numero, 1);
            QCOMPARE(QString::fromStdString(e.descripcion), QStringLiteral("Invalid Sampling Value"));
            QCOMPARE(j.Componentes(), 1); // left as it was
        } else {
            QVERIFY(!e);
            QCOMPARE(j.Componentes(), componentes);
        }
    }

    void comentario()
    {
        CodificadorJpeg j;
        j.SetSamplingFrequencies(1, 1, 1, 1, 1, 1);
        // 65533 is the longest comment accepted. With the two length bytes it fills the 16-bit
        // length 65535, written as FF FF.
        QVERIFY(!j.setComment(std::string(65533, 'x')));
        const ErrorJpeg e = j.setComment(std::string(65534, 'y'));
        QCOMPARE(QString::fromStdString(e.descripcion), QStringLiteral("Illegal Comment Length"));
        QCOMPARE(j.Comment().size(), size_t(65533));
        const QByteArray a = Codificar(j, Fotografia(8, 8));
        // The comment segment follows the 20-byte start checked in estructuraDelArchivo, so its
        // marker sits at offset 20 and its text at offset 24.
        QCOMPARE(a.mid(20, 4), QByteArray("\xFF\xFE\xFF\xFF"));
        QCOMPARE(a.mid(24, 65533), QByteArray(65533, 'x'));
    }

    // The callers' settings: quality 95, factors 1, no comment.
    void estructuraDelArchivo()
    {
        const QByteArray a = Foto(Fotografia(16, 8));
        QVERIFY(a.startsWith(QByteArray::fromHex("FFD8FFE000104A46494600010100000100010000")));
        QVERIFY(a.endsWith(QByteArray::fromHex("FFD9")));
        const QList<Segmento> s = Segmentos(a);
        QList<int> marcadores;
        for (const Segmento& g : s)
            marcadores << g.marcador;
        // The expected order is SOI, APP0, two quantisation tables, the frame header, four Huffman
        // tables, one scan and EOI.
        QCOMPARE(marcadores, (QList<int>{0xD8, 0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA, 0xD9}));
        // The 65 bytes are one byte for precision and table number, then 64 eight-bit entries.
        // Luminance starts 00 02 and chrominance ends with 10, matching the quality-95 rows of
        // calidad.
        QCOMPARE(s[2].datos.size(), 65);
        QCOMPARE(s[2].datos.left(2), QByteArray::fromHex("0002"));
        QCOMPARE(s[3].datos.left(1), QByteArray::fromHex("01"));
        QCOMPARE(s[3].datos.right(1), QByteArray::fromHex("0A"));
        QCOMPARE(s[4].datos, QByteArray::fromHex("08000800100301110002110103110100").left(15));
        QCOMPARE(uchar(s[5].datos[0]), uchar(0x00));
        QCOMPARE(uchar(s[6].datos[0]), uchar(0x10));
        QCOMPARE(uchar(s[7].datos[0]), uchar(0x01));
        QCOMPARE(uchar(s[8].datos[0]), uchar(0x11));
        QCOMPARE(s[9].datos, QByteArray::fromHex("0301000211031100 3F00"));
    }

    void igualQueCjpeg_data()
    {
        QTest::addColumn<QImage>("im");
        QTest::newRow("64 x 48") << BloquesGrises(64, 48);
        QTest::newRow("edge blocks padded: 61 x 45") << BloquesGrises(61, 45);
        // Luminance DC differences of categories 0 and 3 (grey 128, then 129):
        // counts tied at one, so the order of the codes rests on the ties.
        QImage empate(16, 8, QImage::Format_RGB888);
        empate.fill(QColor(128, 128, 128));
        // Columns 8 to 15 become 129, so the second block's DC differs from the first block's by
        // one level.
        for (int y = 0; y < 8; ++y)
            std::fill_n(empate.scanLine(y) + 3 * 8, 3 * 8, uchar(129));
        QTest::newRow("tied counts: 16 x 8") << empate;
        // Counts tied at two: 128, 129, 129, 128 give categories 0, 3, 0, 3.
        QImage empate2(32, 8, QImage::Format_RGB888);
        empate2.fill(QColor(128, 128, 128));
        // Columns 8 to 23 become 129, giving blocks at levels 128, 129, 129 and 128.
        for (int y = 0; y < 8; ++y)
            std::fill_n(empate2.scanLine(y) + 3 * 8, 3 * 16, uchar(129));
        QTest::newRow("tied counts of two: 32 x 8") << empate2;
    }
    // Flat grey blocks at quality 95: the very same bytes as cjpeg.
    void igualQueCjpeg()
    {
        QFETCH(QImage, im);
        const QByteArray referencia = Cjpeg(im, dir_.path());
        if (referencia.isEmpty())
            QSKIP("cjpeg is not installed");
        // Compared as hex so that a failure shows where the bytes first differ.
        QCOMPARE(Foto(im).toHex(), referencia.toHex());
    }

    void comoCjpegEnFotografias_data()
    {
        QTest::addColumn<int>("ancho");
        QTest::addColumn<int>("alto");
        QTest::newRow("320 x 240") << 320 << 240;
        QTest::newRow("203 x 117") << 203 << 117;
    }
    // Every quantised coefficient within 1 of cjpeg's; the size within 1%.
    void comoCjpegEnFotografias()
    {
        QFETCH(int, ancho);
        QFETCH(int, alto);
        const QImage im = Fotografia(ancho, alto);
        const QByteArray referencia = Cjpeg(im, dir_.path());
        if (referencia.isEmpty())
            QSKIP("cjpeg is not installed");
        const QByteArray nuestro = Foto(im);
        // Both files are read by libjpeg, so the comparison does not rest on the encoder's own
        // account of its coefficients.
        const CoeficientesLeidos a = LeerCoeficientes(nuestro), b = LeerCoeficientes(referencia);
        QVERIFY2(a.error.isEmpty(), qPrintable(a.error));
        QCOMPARE(a.componentes.size(), b.componentes.size());
        int iguales = 0, total = 0;
        for (size_t c = 0; c < a.componentes.size(); ++c) {
            const auto& x = a.componentes[c].coef;
            const auto& y = b.componentes[c].coef;
            QCOMPARE(x.size(), y.size());
            for (size_t i = 0; i < x.size(); ++i) {
                QVERIFY2(
                    std::abs(x[i] - y[i]) <= 1,
                    qPrintable(
                        QStringLiteral("component %1 value %2: %3 vs %4").arg(c).arg(i).arg(x[i]).arg(y[i])));
                iguales += x[i] == y[i];
                ++total;
            }
        }
        qInfo("%d of %d coefficients equal", iguales, total);
        // The tolerance uses integer division: 1% of the reference size, rounded down.
        QVERIFY2(std::abs(nuestro.size() - referencia.size()) <= referencia.size() / 100,
                 qPrintable(QStringLiteral("%1 vs %2 bytes").arg(nuestro.size()).arg(referencia.size())));
    }

    void decodificable_data()
    {
        QTest::addColumn<QList<int>>("f");
        QTest::addColumn<int>("ancho");
        QTest::addColumn<int>("alto");
        QTest::addColumn<QList<int>>("escaneos"); // components per scan
        QTest::addColumn<double>("tolerancia");   // mean error per sample
        const QList<int> f1{1, 1, 1, 1, 1, 1};
        // The rows cover one pixel, sizes that are not multiples of a block, subsampled chroma,
        // luminance factors that lead to more than one scan, and greyscale.
        QTest::newRow("one pixel") << f1 << 1 << 1 << QList<int>{3} << 2.0;
        QTest::newRow("20 x 12, padded edges") << f1 << 20 << 12 << QList<int>{3} << 3.0;
        QTest::newRow("callers' photo size") << f1 << 320 << 240 << QList<int>{3} << 3.0;
        QTest::newRow("2x2 chroma, 20 x 20: dummy blocks")
            << QList<int>{2, 2, 1, 1, 1, 1} << 20 << 20 << QList<int>{3} << 3.0;
        QTest::newRow("2x2 chroma, 30 x 30")
            << QList<int>{2, 2, 1, 1, 1, 1} << 30 << 30 << QList<int>{3} << 3.0;
        QTest::newRow("2x1 chroma, 45 x 17")
            << QList<int>{2, 1, 1, 1, 1, 1} << 45 << 17 << QList<int>{3} << 3.0;
        QTest::newRow("4x4 luminance: Y alone, then Cb and Cr")
            << QList<int>{4, 4, 1, 1, 1, 1} << 64 << 48 << QList<int>{1, 2} << 6.0;
        QTest::newRow("3x3 luminance: Y with Cb, then Cr")
            << QList<int>{3, 3, 1, 1, 1, 1} << 48 << 24 << QList<int>{2, 1} << 6.0;
        QTest::newRow("greyscale") << QList<int>{1, 1, 0, 0, 0, 0} << 19 << 23 << QList<int>{1} << 40.0;
    }
    // libjpeg reads back exactly the coefficients stored, and the pixels of
    // a smooth picture come back close to it.
    void decodificable()
    {
        QFETCH(QList<int>, f);
        QFETCH(int, ancho);
        QFETCH(int, alto);
        QFETCH(QList<int>, escaneos);
        QFETCH(double, tolerancia);
        const QImage im = Fotografia(ancho, alto, false);
        CodificadorJpeg j;
        QVERIFY(!j.SetSamplingFrequencies(f[0], f[1], f[2], f[3], f[4], f[5]));
        j.setQuality(95);
        const QByteArray a = Codificar(j, im);
        QVERIFY(!a.isEmpty());

        QList<int> ns;
        for (const Segmento& s : Segmentos(a))
            if (s.marcador == 0xDA)
                ns << s.datos[0];
        QCOMPARE(ns, escaneos);

        const CoeficientesLeidos l = LeerCoeficientes(a);
        QVERIFY2(l.error.isEmpty(), qPrintable(l.error));
        QCOMPARE(int(l.componentes.size()), j.Componentes());
        for (int c = 0; c < j.Componentes(); ++c) {
            const auto& k = l.componentes[c];
            const std::span<const int16_t> nuestros = j.Coeficientes(c);
            QCOMPARE(size_t(k.bloquesAncho) * k.bloquesAlto * 64, nuestros.size());
            // The coefficients libjpeg reads must equal the encoder's own, value for value, in the
            // same zig-zag and block order.
            QVERIFY(std::equal(nuestros.begin(), nuestros.end(), k.coef.begin()));
        }
        QString error;
        const QImage d = Decodificar(a, &error);
        QVERIFY2(!d.isNull(), qPrintable(error));
        QCOMPARE(d.size(), im.size());
        // With a zero first chroma factor only one component is stored, so the source is first
        // turned into grey and back to RGB before comparing.
        const double e = ErrorMedio(
            d, f[2] == 0
                   ? im.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB888)
                   : im);
        QVERIFY2(e < tolerancia, qPrintable(QString::number(e)));
    }

    // Dummy blocks need an end-of-block code even when no stored block of
    // their table ends with zeros.
    void bloquesFicticiosSinOtroFinDeBloque()
    {
        QImage ruido(20, 20, QImage::Format_RGB888);
        uint32_t s = 7;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 60; ++x) {
                // Another linear congruential step. s >> 23 keeps nine bits, and the cast to uchar
                // keeps their low eight, filling all 60 bytes of each row.
                s = s * 1103515245u + 12345u;
                ruido.scanLine(y)[x] = static_cast<uchar>(s >> 23);
            }
        CodificadorJpeg j;
        j.SetSamplingFrequencies(2, 2, 1, 1, 1, 1);
        // Quality 100 with noise is meant to leave every luminance block ending in a nonzero
        // value, which the loop below checks before the real test.
        j.setQuality(100);
        const QByteArray a = Codificar(j, ruido);
        const std::span<const int16_t> y = j.Coeficientes(0);
        for (size_t b = 0; b < y.size(); b += 64)
            QVERIFY2(y[b + 63] != 0, "every stored Y block must end with a value for this test");
        const CoeficientesLeidos l = LeerCoeficientes(a);
        QVERIFY2(l.error.isEmpty(), qPrintable(l.error));
        // The libjpeg read must succeed and match, which needs the padding blocks of a 20 x 20
        // picture at factor 2 to be coded correctly.
        QVERIFY(std::equal(y.begin(), y.end(), l.componentes[0].coef.begin()));
    }

    // Columns past the picture copy its last column, rows its last row.
    void relleno()
    {
        const QImage im = Fotografia(20, 12);
        // The same picture, extended by hand to 24 x 16 by repeating its last column and last row.
        QImage ampliada(24, 16, QImage::Format_RGB888);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                ampliada.setPixel(x, y, im.pixel(std::min(x, 19), std::min(y, 11)));
        CodificadorJpeg a, b;
        a.SetSamplingFrequencies(1, 1, 1, 1, 1, 1);
        b.SetSamplingFrequencies(1, 1, 1, 1, 1, 1);
        Codificar(a, im);
        Codificar(b, ampliada);
        for (int c = 0; c < 3; ++c) {
            // 20 x 12 needs 3 x 2 blocks, so 384 coefficients per component, the same count as 24
            // x 16.
            QCOMPARE(a.Coeficientes(c).size(), size_t(3 * 2 * 64));
            QVERIFY(std::ranges::equal(a.Coeficientes(c), b.Coeficientes(c)));
        }
    }

    void unPixel()
    {
        QImage im(1, 1, QImage::Format_RGB888);
        im.setPixel(0, 0, qRgb(200, 30, 90));
        CodificadorJpeg j;
        j.SetSamplingFrequencies(1, 1, 1, 1, 1, 1);
        j.setQuality(100);
        Codificar(j, im);
        for (int c = 0; c < 3; ++c) {
            const auto k = j.Coeficientes(c);
            QCOMPARE(k.size(), size_t(64));
            // A flat block has only a DC term, so positions 1 to 63 must all be zero.
            QVERIFY(std::all_of(k.begin() + 1, k.end(), [](int16_t v) { return v == 0; }));
        }
        // Y = 0.299 * 200 + 0.587 * 30 + 0.114 * 90 - 128 = -40.33; DC = 8 Y.
        QCOMPARE(int(j.Coeficientes(0)[0]), -323);
    }

    void muestreoRechazado()
    {
        CodificadorJpeg j;
        const uint8_t px[3] = {1, 2, 3};
        QCOMPARE(j.Muestrear(nullptr, 1, 1, 3, DisposicionPixel::RGB), 1);
        QCOMPARE(j.Muestrear(px, 0, 1, 3, DisposicionPixel::RGB), 1);
        QCOMPARE(j.Muestrear(px, 1, -1, 3, DisposicionPixel::RGB), 1);
        QCOMPARE(j.Muestrear(px, 65536, 1, 3, DisposicionPixel::RGB), 1);
    }

    void guardar()
    {
        const QString carpeta = dir_.filePath(QStringLiteral("guardar"));
        QDir().mkpath(carpeta);
        CodificadorJpeg j;
        j.SetSamplingFrequencies(1, 1, 1, 1, 1, 1);
        // Before any sampling, SaveFile returns 3, UltimoError holds number 9, and no file is
        // created.
        QCOMPARE(j.SaveFile((carpeta + "/antes.jpg").toStdString()), 3); // nothing sampled
        QCOMPARE(j.UltimoError().numero, 9);
        QVERIFY(!QFile::exists(carpeta + "/antes.jpg"));

        const QByteArray esperado = Codificar(j, Fotografia(40, 30));
        // An empty path returns 1. A usable path returns 0 and writes exactly the bytes Codificar
        // produced.
        QCOMPARE(j.SaveFile(""), 1);
        const QString ruta = carpeta + "/000001.jpg";
        QCOMPARE(j.SaveFile(ruta.toStdString()), 0);
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), esperado);
        f.close();

        QFile otro(carpeta + "/000002.jpg");
        QVERIFY(otro.open(QIODevice::WriteOnly));
        otro.write("anterior");
        otro.close();
        // Made read-only, so the save fails with 2 and the old contents must remain.
        otro.setPermissions(QFileDevice::ReadOwner);
        QCOMPARE(j.SaveFile((carpeta + "/000002.jpg").toStdString()), 2);
        QVERIFY(otro.open(QIODevice::ReadOnly));
        QCOMPARE(otro.readAll(), QByteArray("anterior"));

        // A missing folder and a path naming an existing folder both return 3. The missing folder
        // sets number 75.
        QCOMPARE(j.SaveFile((carpeta + "/falta/000003.jpg").toStdString()), 3);
        QCOMPARE(j.UltimoError().numero, 75);
        QCOMPARE(j.SaveFile(carpeta.toStdString()), 3); // a folder of that name

        // No temporary file is left behind.
        QCOMPARE(QDir(carpeta).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 (QStringList{"000001.jpg", "000002.jpg"}));
    }
};

// QTEST_APPLESS_MAIN creates no application object, since these tests build only images, files and
// processes.
QTEST_APPLESS_MAIN(TstCodificadorJpeg)
#include "tst_codificadorjpeg.moc"
