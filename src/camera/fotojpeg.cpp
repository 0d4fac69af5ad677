/*
 * Converts the image to 24-bit RGB, carries it through cImage into cJpeg with every sampling
 * factor 1 and quality 95, and encodes it into memory. Only then does it write through an
 * Archivos::Reemplazo, which confirms the file only after opening and writing succeed.
 */
#include "fotojpeg.h"

#include "archivos.h"
#include "imagen.h"
#include "jpegqt.h"

bool GuardarFotoJpeg(const QImage& imagen, const QString& ruta, const QString& base)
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
    Archivos::Reemplazo r;
    return r.abrir(ruta, std::nullopt, base, base) &&
           r.escribir(QByteArrayView(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()))) &&
           r.confirmar();
}
