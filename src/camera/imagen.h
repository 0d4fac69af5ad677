#pragma once

#include <QImage>
#include <QVector>
#include <cstdint>
#include <optional>

// One bitmap of 1, 4, 8 or 24 bits per pixel held in a QImage: the bridge
// between a captured picture and the photo encoder. Where a device context
// was taken, the image itself (hDC()) stands for it.
//
// The store: 1 bit is QImage::Format_Mono, 8 bits Format_Indexed8, 24 bits
// Format_RGB888 (red, green, blue per pixel), rows from the top. A 4-bit
// image is held one byte per pixel (Format_Indexed8 with 16 colours);
// BytesPerScanLine() still gives the packed row size of its bit count. Images
// of 1, 4 and 8 bits start with a grey colour table.
class cImage {
public:
    int32_t Width() const { return imagen_.width(); }
    int32_t Height() const { return imagen_.height(); }
    int16_t BitCount() const { return bits_; }
    // The image; a null QImage when empty.
    const QImage& hDC() const { return imagen_; }
    // The first pixel row (rows lie hDC().bytesPerLine() apart); null when empty.
    uchar* DIBitsPtr();
    // ceil(Width * BitCount / 8) rounded up to a multiple of 4.
    int32_t BytesPerScanLine() const;

    // Discards the held bitmap, then makes a new one; false (and empty) for a
    // size below 1 or a bit count other than 1, 4, 8, 24.
    bool Create(int32_t lWidth, int32_t lHeight, int16_t iBitCount);
    // Copies a picture at its size; iBitCount 0 keeps the picture's own depth
    // (16 taken as 24; 32-bit pictures are refused).
    bool CopyStdPicture(const QImage& TheStdPicture, int16_t iBitCount);
    // Copies lWidth x lHeight from (lSrcLeft, lSrcTop) of `lHDC`; iBitCount 0
    // chooses the depth from the source's colour table (none: 24 bits).
    bool CopyHDC(const QImage& lHDC, int32_t lWidth, int32_t lHeight, int16_t iBitCount, int32_t lSrcLeft,
                 int32_t lSrcTop);
    // Sets the source's colour table as this image's; true when all of it was set.
    bool CopyPalletHDC(const QImage& lHDC);
    // Draws the whole image into `lHDC` at (lDestLeft, lDestTop) with a
    // raster operation (SRCCOPY 0x00CC0020, SRCPAINT, SRCAND, SRCINVERT,
    // SRCERASE, NOTSRCCOPY, NOTSRCERASE, MERGEPAINT, DSTINVERT, BLACKNESS,
    // WHITENESS); other codes draw nothing.
    void PaintHDC(QImage& lHDC, int32_t lDestLeft, int32_t lDestTop, int32_t eRop) const;

    cImage Greyscale() const;
    cImage Resample(int32_t lWidth, int32_t lHeight) const;
    cImage Mirror(bool Vertical) const;
    // 90 (a quarter turn counter-clockwise), 180 or 270 after reduction
    // modulo 360; any other angle gives nothing.
    std::optional<cImage> Rotate(int32_t Degrees) const;

    static constexpr int32_t SRCCOPY = 0x00CC0020;

private:
    // Puts `pixeles` (any format) into this image's format and colour table.
    void Asignar(const QImage& pixeles);
    cImage Igual(int32_t ancho, int32_t alto) const;

    QImage imagen_;
    int16_t bits_ = 0;
};

// The grey ramp of 2^bits entries: i * 255 / (n - 1), halves to even.
QVector<QRgb> RampaGris(int bits);
