#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Prints one line on a photo as the photo box prints it: at a position given
// in twips (15 to a pixel) from the top-left corner, in Courier New 8.25
// points, dark red (192, 0, 0), glyphs only.
void SellarFoto(QImage& foto, int xTwips, int yTwips, const QString& linea);

// A photo file read from a descriptor opened without following a link at
// its name (a link there reads nothing), decoded at `escala` when that is
// valid; null when it is missing, not a regular file or cannot be decoded.
// With `base` (the shared folder) no link at the name of a folder inside it
// is followed either (Archivos::AbrirCarpeta): such a photo reads nothing.
QImage LeerFoto(const QString& ruta, QSize escala = QSize(), const QString& base = QString());

// The whole photo file stretched over a box of `caja`; null when the file is
// missing or cannot be read (as LeerFoto reads it).
QImage FotoEnCaja(const QString& ruta, QSize caja, const QString& base = QString());
