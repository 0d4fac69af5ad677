#pragma once

#include <QImage>
#include <QString>

// Stores a photo as the entry, history and detail photos are kept: a
// baseline JPEG at quality 95 with no chroma subsampling (factors
// 1,1,1,1,1,1) and no comment. Any image format is taken (it is made 24-bit
// RGB first). The file is written whole under a hidden temporary name beside
// `ruta`, synced and then renamed (Archivos::Reemplazo), so an existing photo
// of that name is replaced in one step and no reader ever sees half a file.
// With `base` (the shared folder) the photo's folder is reached from it
// without following a link at any folder's name (Archivos::AbrirCarpeta),
// and the photo takes the mode and group of its records. False when the
// image is null or the file could not be written (an existing photo is then
// left as it was).
bool GuardarFotoJpeg(const QImage& imagen, const QString& ruta, const QString& base = QString());
