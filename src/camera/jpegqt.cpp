/*
 * Adapts the Qt side to CodificadorJpeg. SampleHDC cuts the requested area out of a QImage and
 * hands its rows over with a pixel layout, converting only formats that have no matching layout.
 * The comment crosses as Windows-1252 bytes and the file name as the platform's encoded bytes.
 */
#include "jpegqt.h"

#include "cp1252.h"

#include <QFile>

int32_t cJpeg::SampleHDC(const QImage& lHDC, int32_t lWidth, int32_t lHeight, int32_t lSrcLeft,
                         int32_t lSrcTop)
{
    if (lHDC.isNull() || lWidth < 1 || lHeight < 1 || lWidth > 65535 || lHeight > 65535)
        return 1;
    QImage area = lHDC;
    // When the area is the whole picture it is passed uncopied; otherwise QImage::copy fills any
    // part outside the picture with zeros.
    if (lSrcLeft != 0 || lSrcTop != 0 || lWidth != lHDC.width() || lHeight != lHDC.height())
        area = lHDC.copy(lSrcLeft, lSrcTop, lWidth, lHeight);
    DisposicionPixel disposicion;
    switch (area.format()) {
    case QImage::Format_RGB888:
        disposicion = DisposicionPixel::RGB;
        break;
    case QImage::Format_BGR888:
        disposicion = DisposicionPixel::BGR;
        break;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    case QImage::Format_RGB32: // 0xffRRGGBB words: blue, green, red, unused in memory
    case QImage::Format_ARGB32:
        disposicion = DisposicionPixel::BGRX;
        break;
#endif
    // Mono, indexed and all other formats go through this conversion, as do the 32-bit formats on
    // big-endian builds.
    default:
        area = area.convertToFormat(QImage::Format_RGB888);
        disposicion = DisposicionPixel::RGB;
        break;
    }
    if (area.isNull())
        return 1;
    return nucleo_.Muestrear(area.constBits(), area.width(), area.height(), area.bytesPerLine(), disposicion);
}

ErrorJpeg cJpeg::setComment(const QString& vData)
{
    const QByteArray b = Cp1252::codificar(vData);
    return nucleo_.setComment(std::string(b.constData(), static_cast<size_t>(b.size())));
}

QString cJpeg::Comment() const
{
    const std::string& c = nucleo_.Comment();
    return Cp1252::decodificar(QByteArrayView(c.data(), static_cast<qsizetype>(c.size())));
}

int32_t cJpeg::SaveFile(const QString& FileName)
{
    if (FileName.isEmpty())
        return 1;
    return nucleo_.SaveFile(QFile::encodeName(FileName).toStdString());
}
