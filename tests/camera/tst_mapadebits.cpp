/*
 * Builds bitmaps in memory in the standard 40-byte BITMAPINFOHEADER layout and checks what
 * DibToPicture makes of them. Empaquetado packs a header, a colour table or masks, and the rows
 * into 32-bit words, the form DibToPicture takes. Each accepted format must decode the same 2×2
 * red, green, blue, white picture. Frames that are malformed or that DibToPicture does not handle
 * must give an empty optional.
 */
#include "bytes.h"
#include "mapadebits.h"

#include <QTest>
#include <cstring>

namespace {

// A packed bitmap: header, colour table (or masks), then the rows as given.
std::vector<uint32_t> Empaquetado(int ancho, int alto, int bits, int compresion, const QList<uint32_t>& tabla,
                                  const QByteArray& filas, int coloresDeclarados = -1)
{
    EscritorBytes e(40);
    e.largo32(40);
    e.largo32(ancho);
    e.largo32(alto);
    e.entero16(1);
    e.entero16(static_cast<qint16>(bits));
    e.largo32(compresion);
    e.largo32(static_cast<qint32>(filas.size()));
    e.largo32(0);
    e.largo32(0);
    // An explicit count wins. Otherwise, with compression 3 the three words after the header are
    // masks, not colours, so the count is 0; in any other case it is the number of table entries.
    e.largo32(coloresDeclarados >= 0 ? coloresDeclarados : (compresion == 3 ? 0 : int(tabla.size())));
    e.largo32(0);
    QByteArray todo = e.bytes();
    // Each entry is copied as its four bytes in the machine's order, so 0x00RRGGBB lies in memory
    // as blue, green, red, zero.
    for (uint32_t v : tabla)
        todo.append(reinterpret_cast<const char*>(&v), 4);
    todo += filas;
    // Rounds up to whole words and zero-fills the tail, so a 56-byte bitmap gives 14 words and a
    // 57-byte one gives 15.
    std::vector<uint32_t> palabras((todo.size() + 3) / 4, 0);
    std::memcpy(palabras.data(), todo.constData(), size_t(todo.size()));
    return palabras;
}

QByteArray Bytes(std::initializer_list<int> b)
{
    QByteArray r;
    for (int v : b)
        r += char(v);
    return r;
}

} // namespace

class TstMapaDeBits : public QObject {
    Q_OBJECT

private slots:
    void formatos_data()
    {
        QTest::addColumn<QByteArray>("filas");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("alto"); // negative: top-down
        QTest::addColumn<int>("compresion");
        QTest::addColumn<QList<uint32_t>>("tabla");
        // Two columns: the top row is red then green, the bottom row blue then white.
        QTest::newRow("32 bits, bottom-up")
            << Bytes({255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0}) << 32 << 2 << 0
            << QList<uint32_t>{};
        QTest::newRow("32 bits, top-down")
            << Bytes({0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0}) << 32 << -2 << 0
            << QList<uint32_t>{};
        // Each row of two 3-byte pixels takes 6 bytes plus 2 bytes of padding to reach a multiple
        // of 4.
        QTest::newRow("24 bits, rows padded to 8 bytes")
            << Bytes({255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0}) << 24 << 2 << 0
            << QList<uint32_t>{};
        // Compression 3 takes the table as red, green and blue masks. 0x001F (bytes 1F 00) is blue
        // and 0xF800 is red, and full 5- and 6-bit fields must come out as 255.
        QTest::newRow("16 bits 5-6-5 masks") << Bytes({0x1F, 0x00, 0xFF, 0xFF, 0x00, 0xF8, 0xE0, 0x07}) << 16
                                             << 2 << 3 << QList<uint32_t>{0xF800, 0x07E0, 0x001F};
        // Without masks, 16 bits means 5 bits per colour: 0x7C00 is red, 0x03E0 is green and
        // 0x7FFF is white.
        QTest::newRow("16 bits 5-5-5")
            << Bytes({0x1F, 0x00, 0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03}) << 16 << 2 << 0 << QList<uint32_t>{};
        QTest::newRow("8 bits with a table") << Bytes({2, 3, 0, 0, 0, 1, 0, 0}) << 8 << 2 << 0
                                             << QList<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        // The high nibble is the left pixel, so 0x23 gives entry 2 (blue) and then entry 3
        // (white).
        QTest::newRow("4 bits") << Bytes({0x23, 0, 0, 0, 0x01, 0, 0, 0}) << 4 << 2 << 0
                                << QList<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    }
    void formatos()
    {
        QFETCH(QByteArray, filas);
        QFETCH(int, bits);
        QFETCH(int, alto);
        QFETCH(int, compresion);
        QFETCH(QList<uint32_t>, tabla);
        const std::optional<QImage> im = DibToPicture(Empaquetado(2, alto, bits, compresion, tabla, filas));
        QVERIFY(im.has_value());
        QCOMPARE(im->size(), QSize(2, 2));
        QCOMPARE(im->pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(im->pixel(1, 0), qRgb(0, 255, 0));
        QCOMPARE(im->pixel(0, 1), qRgb(0, 0, 255));
        QCOMPARE(im->pixel(1, 1), qRgb(255, 255, 255));
    }

    void marcoDeCamara()
    {
        // A 32-bit frame of w x h pixels in a buffer with room to spare.
        const int w = 6, h = 5;
        std::vector<uint32_t> palabras(size_t(w * h + 40), 0);
        EscritorBytes e(40);
        e.largo32(40);
        e.largo32(w);
        e.largo32(h);
        e.entero16(1);
        e.entero16(32);
        std::memcpy(palabras.data(), e.bytes().constData(), 40);
        // Word 10 is the first word after the header. The last stored row, at 10 + 4 × 6 = 34, is
        // the top one. Read as blue 0x56, green 0x34, red 0x12, it gives the pixel at (0, 0).
        palabras[10 + (h - 1) * w] = 0x00123456; // bottom-up: the first row stored is the lowest
        const std::optional<QImage> im = DibToPicture(palabras);
        QVERIFY(im.has_value());
        QCOMPARE(im->size(), QSize(w, h));
        QCOMPARE(im->pixel(0, 0), qRgb(0x12, 0x34, 0x56));
    }

    void rechazados_data()
    {
        QTest::addColumn<std::vector<uint32_t>>("palabras");
        QTest::newRow("all zero") << std::vector<uint32_t>(200, 0);
        QTest::newRow("empty") << std::vector<uint32_t>{};
        QTest::newRow("pixels past the end") << [] {
            // A 64×64 frame at 32 bits needs 16384 bytes of pixels, but only 64 follow the header.
            auto p = Empaquetado(64, 64, 32, 0, {}, QByteArray(64, 0));
            return p;
        }();
        QTest::newRow("colour table past the end") << Empaquetado(2, 2, 8, 0, {}, QByteArray(), 1000000);
        QTest::newRow("compressed frame") << Empaquetado(2, 2, 24, 1, {}, QByteArray(64, 0));
        // Compression 3 with 32 bits and masks that do not match what DibToPicture handles.
        QTest::newRow("unknown masks")
            << Empaquetado(2, 2, 32, 3, {0xFF, 0xFF00, 0xFF0000}, QByteArray(16, 0));
        QTest::newRow("bit count 7") << Empaquetado(2, 2, 7, 0, {}, QByteArray(64, 0));
        QTest::newRow("width 0") << Empaquetado(0, 2, 24, 0, {}, QByteArray(64, 0));
    }
    void rechazados()
    {
        QFETCH(std::vector<uint32_t>, palabras);
        QVERIFY(!DibToPicture(palabras).has_value());
    }

    void tablaSinCuenta()
    {
        // Up to 8 bits a colour count of 0 means the whole table.
        QList<uint32_t> tabla(256, 0);
        tabla[7] = 0x00ABCDEF;
        const std::optional<QImage> im = DibToPicture(Empaquetado(1, 1, 8, 0, tabla, Bytes({7, 0, 0, 0}), 0));
        QVERIFY(im.has_value());
        QCOMPARE(im->pixel(0, 0), qRgb(0xAB, 0xCD, 0xEF));
    }
};

// QImage needs no application object, so the test runs without one.
QTEST_APPLESS_MAIN(TstMapaDeBits)
#include "tst_mapadebits.moc"
