#include "fotojpeg.h"

#include "imagen.h"
#include "jpegqt.h"

#include <QFile>

bool GuardarFotoJpeg(const QImage& imagen, const QString& ruta)
{
    if (imagen.isNull() || ruta.isEmpty())
        return false;
    cImage img;
    if (!img.CopyStdPicture(imagen.convertToFormat(QImage::Format_RGB888), 0))
        return false;
    cJpeg jpeg;
    jpeg.SetSamplingFrequencies(1, 1, 1, 1, 1, 1);
    jpeg.setQuality(95);
    jpeg.setComment(QString());
    if (jpeg.SampleHDC(img.hDC(), img.Width(), img.Height(), 0, 0) != 0)
        return false;
    std::vector<uint8_t> bytes;
    if (jpeg.nucleo().Codificar(bytes))
        return false;
    return !EscribirArchivoCompleto(QFile::encodeName(ruta).toStdString(), bytes, true);
}
