/*
 * Tests cImage, a bitmap object whose pixels are exposed as a QImage through hDC. The tests cover
 * creation at 1, 4, 8 and 24 bits with grey colour tables, copying from pictures and picture
 * areas, and palette copying. They also cover rotation by quarter turns, mirroring, resampling,
 * greyscale conversion, and painting onto a QImage with raster operations. Patron gives every
 * pixel its own colour, so a check can tell where a given pixel ended up.
 */
#include "imagen.h"

#include <QTest>

namespace {

// A small picture of distinct colours: pixel (x, y) = (40x, 40y, 200).
QImage Patron(int w, int h, QImage::Format f = QImage::Format_RGB888)
{
    // Drawn in RGB888 and converted at the end, so an Indexed8 request gets a palette holding
    // exactly these colours. x and y stay at most 5 in these tests, so 40x never passes 255.
    QImage im(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            im.setPixel(x, y, qRgb(40 * x, 40 * y, 200));
    return im.convertToFormat(f);
}

} // namespace

class TstImagen : public QObject {
    Q_OBJECT

private slots:
    void crear_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("creada");
        QTest::addColumn<int>("bytesPorFila");
        QTest::addColumn<QList<int>>("grises"); // first, second and last table entries
        // For a width of 5, a row of 5 bits needs 1 byte and is padded to 4. Likewise 4 bits need
        // 3 bytes padded to 4, 8 bits need 5 padded to 8, and 24 bits need 15 padded to 16. Rows
        // round up to a multiple of 4 bytes.
        QTest::newRow("1 bit") << 1 << true << 4 << QList<int>{0, 255, 255};
        // The grey step is 255/15 = 17 for 16 entries and 1 for 256 entries.
        QTest::newRow("4 bits") << 4 << true << 4 << QList<int>{0, 17, 255};
        QTest::newRow("8 bits") << 8 << true << 8 << QList<int>{0, 1, 255};
        QTest::newRow("24 bits") << 24 << true << 16 << QList<int>{};
        QTest::newRow("16 bits refused") << 16 << false << 0 << QList<int>{};
        QTest::newRow("32 bits refused") << 32 << false << 0 << QList<int>{};
    }
    void crear()
    {
        QFETCH(int, bits);
        QFETCH(bool, creada);
        QFETCH(int, bytesPorFila);
        QFETCH(QList<int>, grises);
        cImage im;
        // A previously held image proves that a refused Create clears it, as the null checks below
        // show.
        QVERIFY(im.Create(7, 2, 24)); // an image held before
        QCOMPARE(im.Create(5, 3, static_cast<int16_t>(bits)), creada);
        if (!creada) {
            QVERIFY(im.hDC().isNull());
            QVERIFY(im.DIBitsPtr() == nullptr);
            return;
        }
        QCOMPARE(im.Width(), 5);
        QCOMPARE(im.Height(), 3);
        QCOMPARE(int(im.BitCount()), bits);
        QCOMPARE(im.BytesPerScanLine(), bytesPorFila);
        QVERIFY(im.DIBitsPtr() != nullptr);
        if (!grises.isEmpty()) {
            const QVector<QRgb> t = im.hDC().colorTable();
            // The table has 2^bits entries: 2, 16 or 256.
            QCOMPARE(t.size(), 1 << bits);
            QCOMPARE(qGray(t[0]), grises[0]);
            QCOMPARE(qGray(t[1]), grises[1]);
            QCOMPARE(qGray(t.last()), grises[2]);
        }
    }

    void crearSinTamano()
    {
        cImage im;
        // A zero width or a negative height is refused.
        QVERIFY(!im.Create(0, 3, 24));
        QVERIFY(!im.Create(3, -1, 8));
        QVERIFY(im.hDC().isNull());
    }

    void copyStdPicture_data()
    {
        QTest::addColumn<int>("formato");
        QTest::addColumn<int>("bitsPedidos");
        QTest::addColumn<int>("bitsResultado"); // 0: refused
        // A requested depth of 0 keeps the source depth when it is accepted. A 16-bit source
        // becomes 24 bits, and a 32-bit source is taken only when 24 is asked for.
        QTest::newRow("24-bit picture") << int(QImage::Format_RGB888) << 0 << 24;
        QTest::newRow("16-bit picture becomes 24") << int(QImage::Format_RGB16) << 0 << 24;
        QTest::newRow("32-bit picture refused") << int(QImage::Format_RGB32) << 0 << 0;
        QTest::newRow("32-bit picture asked as 24") << int(QImage::Format_RGB32) << 24 << 24;
        QTest::newRow("indexed picture keeps its colours") << int(QImage::Format_Indexed8) << 0 << 8;
    }
    void copyStdPicture()
    {
        QFETCH(int, formato);
        QFETCH(int, bitsPedidos);
        QFETCH(int, bitsResultado);
        const QImage origen = Patron(4, 3, QImage::Format(formato));
        cImage im;
        QCOMPARE(im.CopyStdPicture(origen, static_cast<int16_t>(bitsPedidos)), bitsResultado != 0);
        if (bitsResultado == 0)
            return;
        QCOMPARE(int(im.BitCount()), bitsResultado);
        QCOMPARE(im.hDC().size(), origen.size());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                QCOMPARE(im.hDC().pixel(x, y), origen.pixel(x, y));
    }

    void copyHDC()
    {
        const QImage origen = Patron(5, 4);
        cImage im;
        // Copies the 2×2 area whose top-left is (3, 1), so pixel (1, 1) comes from (4, 2).
        QVERIFY(im.CopyHDC(origen, 2, 2, 0, 3, 1)); // no colour table: 24 bits
        QCOMPARE(int(im.BitCount()), 24);
        QCOMPARE(im.hDC().pixel(0, 0), origen.pixel(3, 1));
        QCOMPARE(im.hDC().pixel(1, 1), origen.pixel(4, 2));

        QImage indexada(4, 1, QImage::Format_Indexed8);
        indexada.setColorTable({qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)});
        for (int x = 0; x < 4; ++x)
            indexada.setPixel(x, 0, uint(x % 3));
        // Three colours fit in 4 bits, and the table is padded to 16 entries.
        QVERIFY(im.CopyHDC(indexada, 4, 1, 0, 0, 0)); // 3 colours: 4 bits
        QCOMPARE(int(im.BitCount()), 4);
        QCOMPARE(im.hDC().colorTable().size(), 16);
        QCOMPARE(im.hDC().pixel(2, 0), qRgb(0, 0, 255));
    }

    void paleta()
    {
        QImage cuatro(2, 2, QImage::Format_Indexed8);
        cuatro.setColorTable({qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9), qRgb(10, 11, 12)});
        cImage im;
        QVERIFY(im.Create(2, 2, 8));
        // Only the source's 4 entries are copied. Entry 4 keeps the 8-bit grey ramp, whose step is
        // 1.
        QVERIFY(im.CopyPalletHDC(cuatro));
        QCOMPARE(im.hDC().colorTable()[3], qRgb(10, 11, 12));
        QCOMPARE(im.hDC().colorTable()[4], qRgb(4, 4, 4)); // the ramp goes on
        QVERIFY(!im.CopyPalletHDC(Patron(2, 2)));          // no table to read
        QVERIFY(im.Create(2, 2, 24));
        // 24-bit images have no colour table to copy into.
        QVERIFY(!im.CopyPalletHDC(cuatro)); // a 24-bit image has none
    }

    void girar_data()
    {
        QTest::addColumn<int>("grados");
        QTest::addColumn<QSize>("tamano"); // invalid: no image
        QTest::addColumn<QPoint>("dondeQuedaArribaIzquierda");
        // The 4×2 source becomes 2×4. A top-left pixel that moves to the bottom-left means a
        // counter-clockwise turn.
        QTest::newRow("90: counter-clockwise") << 90 << QSize(2, 4) << QPoint(0, 3);
        QTest::newRow("-90 equals 270") << -90 << QSize(2, 4) << QPoint(1, 0);
        QTest::newRow("270: clockwise") << 270 << QSize(2, 4) << QPoint(1, 0);
        QTest::newRow("180") << 180 << QSize(4, 2) << QPoint(3, 1);
        // Angles are taken modulo 360. A full turn or any angle that is not a multiple of 90 gives
        // no image.
        QTest::newRow("450 is 90") << 450 << QSize(2, 4) << QPoint(0, 3);
        QTest::newRow("360: none") << 360 << QSize() << QPoint();
        QTest::newRow("45: none") << 45 << QSize() << QPoint();
    }
    void girar()
    {
        QFETCH(int, grados);
        QFETCH(QSize, tamano);
        QFETCH(QPoint, dondeQuedaArribaIzquierda);
        // Each case is run on both a 24-bit and an indexed 8-bit image, and the depth must be
        // kept.
        for (int bits : {24, 8}) {
            cImage im;
            QVERIFY(im.CopyStdPicture(
                Patron(4, 2, bits == 8 ? QImage::Format_Indexed8 : QImage::Format_RGB888), 0));
            const std::optional<cImage> r = im.Rotate(grados);
            QCOMPARE(r.has_value(), tamano.isValid());
            if (!r)
                continue;
            QCOMPARE(r->hDC().size(), tamano);
            QCOMPARE(int(r->BitCount()), bits);
            QCOMPARE(r->hDC().pixel(dondeQuedaArribaIzquierda), im.hDC().pixel(0, 0));
        }
    }

    void espejo()
    {
        cImage im;
        QVERIFY(im.CopyStdPicture(Patron(3, 2), 0));
        // true swaps the rows, and false swaps the columns; the middle column of 3 stays put.
        const cImage v = im.Mirror(true);
        const cImage h = im.Mirror(false);
        for (int x = 0; x < 3; ++x) {
            QCOMPARE(v.hDC().pixel(x, 0), im.hDC().pixel(x, 1));
            QCOMPARE(v.hDC().pixel(x, 1), im.hDC().pixel(x, 0));
        }
        for (int y = 0; y < 2; ++y) {
            QCOMPARE(h.hDC().pixel(0, y), im.hDC().pixel(2, y));
            QCOMPARE(h.hDC().pixel(1, y), im.hDC().pixel(1, y));
            QCOMPARE(h.hDC().pixel(2, y), im.hDC().pixel(0, y));
        }
    }

    void remuestrear()
    {
        cImage im;
        QVERIFY(im.CopyStdPicture(Patron(6, 4), 0));
        const cImage igual = im.Resample(6, 4);
        // Resampling to the same size reproduces the pixels exactly.
        QCOMPARE(igual.hDC(), im.hDC());

        QImage liso(8, 8, QImage::Format_RGB888);
        liso.fill(qRgb(10, 120, 230));
        QVERIFY(im.CopyStdPicture(liso, 0));
        const cImage mitad = im.Resample(4, 3);
        QCOMPARE(mitad.hDC().size(), QSize(4, 3));
        QCOMPARE(int(mitad.BitCount()), 24);
        // A plain colour must come through the 8×8 to 4×3 shrink unchanged, even at the far
        // corner.
        QCOMPARE(mitad.hDC().pixel(3, 2), qRgb(10, 120, 230));

        cImage vacia; // no bit count to make the new image with
        QVERIFY(vacia.Resample(3, 3).hDC().isNull());
    }

    void grises()
    {
        QImage rojo(2, 2, QImage::Format_RGB888);
        rojo.fill(qRgb(255, 0, 0));
        cImage im;
        QVERIFY(im.CopyStdPicture(rojo, 0));
        const cImage g = im.Greyscale();
        QCOMPARE(int(g.BitCount()), 8);
        const QRgb p = g.hDC().pixel(1, 1);
        QCOMPARE(qRed(p), qBlue(p));
        // 85 is 255/3, the grey g that minimizes (255 − g)² + g² + g², the squared distance to
        // pure red.
        QVERIFY(qAbs(qRed(p) - 85) <= 1); // the nearest grey to pure red
    }

    void pintar()
    {
        cImage im;
        QVERIFY(im.CopyStdPicture(Patron(2, 2), 0));
        QImage destino(4, 4, QImage::Format_RGB888);
        destino.fill(qRgb(9, 9, 9));
        const QImage antes = destino;
        // The image's top-left lands at (1, 2), so its 2×2 pixels cover columns 1–2 and rows 2–3.
        im.PaintHDC(destino, 1, 2, cImage::SRCCOPY);
        // The target's format is kept after painting.
        QCOMPARE(destino.format(), QImage::Format_RGB888);
        QCOMPARE(destino.pixel(1, 2), im.hDC().pixel(0, 0));
        QCOMPARE(destino.pixel(2, 3), im.hDC().pixel(1, 1));
        QCOMPARE(destino.pixel(0, 0), qRgb(9, 9, 9));

        destino = antes;
        // XOR with the same pixels twice gives back the original.
        im.PaintHDC(destino, 0, 0, 0x00660046); // SRCINVERT twice restores
        QVERIFY(destino != antes);
        im.PaintHDC(destino, 0, 0, 0x00660046);
        QCOMPARE(destino, antes);

        // An unknown raster operation must leave the target untouched.
        im.PaintHDC(destino, 0, 0, 0x12345678); // unknown: nothing drawn
        QCOMPARE(destino, antes);
    }
};

QTEST_APPLESS_MAIN(TstImagen)
#include "tst_imagen.moc"
