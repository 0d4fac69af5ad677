/*
 * Backs cImage with a QImage of 1, 4, 8 or 24 bits per pixel, where 4-bit images are held as 8-bit
 * indexed ones. Create makes a blank image, giving indexed depths a grey table. Every fill goes
 * through Asignar, which converts the source to the held format and keeps it only when its size
 * matches. Resampling, mirroring and rotation start from Igual, a blank image with the same depth
 * and colour table, and then assign the transformed pixels. PaintHDC instead draws onto another
 * image with a raster operation.
 */
#include "imagen.h"

#include <QHash>
#include <QPainter>
#include <QTransform>
#include <climits>
#include <cmath>

namespace {

// Each colour to the nearest entry of the table (least squared distance, as
// the display does); an indexed source is taken by its colours.
QImage Indexar(const QImage& origen, QImage::Format formato, const QVector<QRgb>& tabla)
{
    // Colours are made opaque before lookup, so alpha never splits the cache. The cache searches
    // the table once per distinct colour, and a tie keeps the lowest index.
    const QImage color = origen.convertToFormat(QImage::Format_RGB32);
    QImage r(color.size(), formato);
    r.setColorTable(tabla);
    QHash<QRgb, uint> cercanos;
    for (int y = 0; y < color.height(); ++y) {
        const auto* fila = reinterpret_cast<const QRgb*>(color.constScanLine(y));
        for (int x = 0; x < color.width(); ++x) {
            const QRgb c = fila[x] | 0xFF000000u;
            auto it = cercanos.constFind(c);
            if (it == cercanos.constEnd()) {
                uint mejor = 0;
                int distancia = INT_MAX;
                for (int i = 0; i < tabla.size(); ++i) {
                    const int dr = qRed(c) - qRed(tabla[i]), dg = qGreen(c) - qGreen(tabla[i]),
                              db = qBlue(c) - qBlue(tabla[i]);
                    const int d = dr * dr + dg * dg + db * db;
                    if (d < distancia) {
                        distancia = d;
                        mejor = uint(i);
                    }
                }
                it = cercanos.insert(c, mejor);
            }
            r.setPixel(x, y, *it);
        }
    }
    return r;
}

QImage::Format FormatoDe(int16_t bits)
{
    switch (bits) {
    case 1:
        return QImage::Format_Mono;
    case 4:
    case 8:
        return QImage::Format_Indexed8;
    case 24:
        return QImage::Format_RGB888;
    default:
        return QImage::Format_Invalid;
    }
}

// Sets the first entries of the image's colour table; the number set.
int PonerTabla(QImage& imagen, const QVector<QRgb>& entradas)
{
    QVector<QRgb> tabla = imagen.colorTable();
    // Extra entries on either side are ignored, and the entries set are made opaque.
    const int n = static_cast<int>(std::min(tabla.size(), entradas.size()));
    for (int i = 0; i < n; ++i)
        tabla[i] = entradas[i] | 0xFF000000u;
    imagen.setColorTable(tabla);
    return n;
}

// A raster operation of the drawing layer as a QPainter mode.
std::optional<QPainter::CompositionMode> ModoDe(int32_t rop)
{
    switch (static_cast<uint32_t>(rop)) {
    case 0x00CC0020: // SRCCOPY
        return QPainter::CompositionMode_Source;
    case 0x00EE0086: // SRCPAINT
        return QPainter::RasterOp_SourceOrDestination;
    case 0x008800C6: // SRCAND
        return QPainter::RasterOp_SourceAndDestination;
    case 0x00660046: // SRCINVERT
        return QPainter::RasterOp_SourceXorDestination;
    case 0x00440328: // SRCERASE
        return QPainter::RasterOp_SourceAndNotDestination;
    case 0x00330008: // NOTSRCCOPY
        return QPainter::RasterOp_NotSource;
    case 0x001100A6: // NOTSRCERASE
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case 0x00BB0226: // MERGEPAINT
        return QPainter::RasterOp_NotSourceOrDestination;
    case 0x00550009: // DSTINVERT
        return QPainter::RasterOp_NotDestination;
    default:
        return std::nullopt;
    }
}

} // namespace

QVector<QRgb> RampaGris(int bits)
{
    const int n = 1 << bits;
    QVector<QRgb> tabla(n);
    for (int i = 0; i < n; ++i) {
        // Examples: 1 bit gives 0 and 255; 4 bits give steps of 17 (0, 17, ..., 255); 8 bits give
        // each grey level once.
        const int g = static_cast<int>(std::nearbyint(i * 255.0 / (n - 1)));
        tabla[i] = qRgb(g, g, g);
    }
    return tabla;
}

uchar* cImage::DIBitsPtr()
{
    return imagen_.isNull() ? nullptr : imagen_.bits();
}

// Rows are padded to a multiple of 4 bytes and computed from bits_ and the width. Example: width
// 10 gives 4 bytes at 1 bit, 8 at 4 bits, 12 at 8 bits and 32 at 24 bits.
int32_t cImage::BytesPerScanLine() const
{
    const int64_t w = Width();
    switch (bits_) {
    case 1:
        return static_cast<int32_t>(((w - 1) / 8 + 4) & ~int64_t{3});
    case 4:
        return static_cast<int32_t>(((w - 1) / 2 + 4) & ~int64_t{3});
    case 8:
        return static_cast<int32_t>((w + 3) & ~int64_t{3});
    default:
        return static_cast<int32_t>((3 * w + 3) & ~int64_t{3});
    }
}

bool cImage::Create(int32_t lWidth, int32_t lHeight, int16_t iBitCount)
{
    // The old image is dropped first, so any failure leaves an empty image with bits_ at 0.
    imagen_ = QImage();
    bits_ = 0;
    const QImage::Format formato = FormatoDe(iBitCount);
    if (formato == QImage::Format_Invalid || lWidth < 1 || lHeight < 1)
        return false;
    QImage nueva(lWidth, lHeight, formato);
    if (nueva.isNull())
        return false;
    if (iBitCount <= 8)
        nueva.setColorTable(RampaGris(iBitCount));
    nueva.fill(0);
    imagen_ = std::move(nueva);
    bits_ = iBitCount;
    return true;
}

// Does nothing before Create, and keeps the current pixels when the converted source has another
// size.
void cImage::Asignar(const QImage& pixeles)
{
    if (pixeles.isNull() || imagen_.isNull())
        return;
    QImage nueva;
    if (bits_ == 24) {
        nueva = pixeles.convertToFormat(QImage::Format_RGB888);
    } else {
        nueva = Indexar(pixeles, imagen_.format(), imagen_.colorTable());
    }
    if (nueva.size() == imagen_.size())
        imagen_ = std::move(nueva);
}

bool cImage::CopyStdPicture(const QImage& TheStdPicture, int16_t iBitCount)
{
    if (TheStdPicture.isNull())
        return false;
    int16_t bits = iBitCount;
    // With bit count 0 the source's depth is used and 16 becomes 24; a 32-bit source gives 32,
    // which Create refuses, so the call returns false.
    if (bits == 0)
        bits = static_cast<int16_t>(TheStdPicture.depth() == 16 ? 24 : TheStdPicture.depth());
    if (!Create(TheStdPicture.width(), TheStdPicture.height(), bits))
        return false;
    // The source's own colours replace the leading grey entries only when the depth came from the
    // source.
    if (iBitCount == 0 && bits <= 8 && TheStdPicture.colorCount() > 0)
        PonerTabla(imagen_, TheStdPicture.colorTable().mid(0, 1 << bits));
    Asignar(TheStdPicture);
    return true;
}

bool cImage::CopyHDC(const QImage& lHDC, int32_t lWidth, int32_t lHeight, int16_t iBitCount, int32_t lSrcLeft,
                     int32_t lSrcTop)
{
    QVector<QRgb> tabla;
    int16_t bits = iBitCount;
    if (bits == 0) {
        tabla = lHDC.colorTable().mid(0, 256);
        const auto n = tabla.size();
        // Example: a table of 2 colours gives 1 bit, 16 gives 4, 200 gives 8, and no table gives
        // 24.
        bits = n == 0 ? 24 : n <= 2 ? 1 : n <= 16 ? 4 : 8;
    }
    if (!Create(lWidth, lHeight, bits))
        return false;
    if (!tabla.isEmpty())
        PonerTabla(imagen_, tabla);
    Asignar(lHDC.copy(lSrcLeft, lSrcTop, lWidth, lHeight));
    return true;
}

bool cImage::CopyPalletHDC(const QImage& lHDC)
{
    if (imagen_.isNull() || bits_ > 8)
        return false;
    const QVector<QRgb> leidas = lHDC.colorTable().mid(0, std::min(1 << bits_, 256));
    if (leidas.isEmpty())
        return false;
    // True only when every entry read was set into the table.
    return PonerTabla(imagen_, leidas) == leidas.size();
}

void cImage::PaintHDC(QImage& lHDC, int32_t lDestLeft, int32_t lDestTop, int32_t eRop) const
{
    const uint32_t rop = static_cast<uint32_t>(eRop);
    // These two fill the area and ignore the image's pixels.
    const bool relleno = rop == 0x00000042 || rop == 0x00FF0062; // BLACKNESS, WHITENESS
    const auto modo = ModoDe(eRop);
    if (imagen_.isNull() || lHDC.isNull() || (!modo && !relleno))
        return;
    // Raster operations are drawn on 32-bit pixels, then put back into the
    // destination's own format and colour table.
    QImage lienzo = lHDC.convertToFormat(QImage::Format_RGB32);
    {
        QPainter p(&lienzo);
        const QRect zona(lDestLeft, lDestTop, Width(), Height());
        if (relleno) {
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(zona, rop == 0x00000042 ? Qt::black : Qt::white);
        } else {
            p.setCompositionMode(*modo);
            p.drawImage(zona.topLeft(), imagen_.convertToFormat(QImage::Format_RGB32));
        }
    }
    // An indexed destination gets each drawn colour mapped to the nearest entry of its own table.
    lHDC = lHDC.colorCount() > 0 ? Indexar(lienzo, lHDC.format(), lHDC.colorTable())
                                 : lienzo.convertToFormat(lHDC.format());
}

cImage cImage::Igual(int32_t ancho, int32_t alto) const
{
    cImage r;
    // Indexed depths copy the colour table so Asignar maps the new pixels onto the same colours.
    if (r.Create(ancho, alto, bits_) && bits_ != 24)
        r.CopyPalletHDC(imagen_);
    return r;
}

cImage cImage::Greyscale() const
{
    cImage r;
    // The 8-bit grey table makes Asignar pick the nearest grey for each colour.
    if (r.Create(Width(), Height(), 8))
        r.Asignar(imagen_);
    return r;
}

cImage cImage::Resample(int32_t lWidth, int32_t lHeight) const
{
    cImage r = Igual(lWidth, lHeight);
    if (QSize(lWidth, lHeight) == imagen_.size())
        r.Asignar(imagen_);
    else if (!imagen_.isNull())
        r.Asignar(imagen_.scaled(lWidth, lHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return r;
}

cImage cImage::Mirror(bool Vertical) const
{
    cImage r = Igual(Width(), Height());
    // With Vertical false the picture is flipped left to right.
    r.Asignar(imagen_.mirrored(!Vertical, Vertical));
    return r;
}

std::optional<cImage> cImage::Rotate(int32_t Degrees) const
{
    // Negative angles wrap around, so -90 becomes 270; anything other than a quarter turn gives
    // nothing.
    int angulo = Degrees % 360;
    if (angulo < 0)
        angulo += 360;
    if (angulo != 90 && angulo != 180 && angulo != 270)
        return std::nullopt;
    const bool cuarto = angulo != 180;
    // Quarter turns swap the sides: 640x480 turned by 90 gives 480x640.
    cImage r = Igual(cuarto ? Height() : Width(), cuarto ? Width() : Height());
    // The screen's y axis points down: a counter-clockwise quarter turn is
    // a rotation by -90 degrees.
    r.Asignar(imagen_.transformed(QTransform().rotate(-angulo)));
    return r;
}
