/*
 * Draws a line of text on a photo, and reads photo files opened through Archivos::Abrir with Qt's
 * image reader.
 */
#include "sello.h"

#include "archivos.h"
#include "ayudantes.h"

#include <QFont>
#include <QImageReader>
#include <QPainter>

void SellarFoto(QImage& foto, int xTwips, int yTwips, const QString& linea)
{
    if (foto.isNull())
        return;
    QPainter p(&foto);
    QFont letra(QStringLiteral("Courier New"));
    letra.setStyleHint(QFont::TypeWriter);
    letra.setPixelSize(11); // 8.25 points at 96 dots per inch
    p.setFont(letra);
    p.setPen(QColor(192, 0, 0));
    // Twips become pixels by integer division: 150 twips is 10 pixels and 20 is 1. The text box
    // starts there and has the photo's own size.
    p.drawText(QRect(xTwips / 15, yTwips / 15, foto.width(), foto.height()), Qt::AlignLeft | Qt::AlignTop,
               linea);
}

QImage LeerFoto(const QString& ruta, QSize escala, const QString& base)
{
    QFile f;
    if (!Archivos::Abrir(f, ruta, QIODevice::ReadOnly, false, base))
        return {};
    QImageReader lector(&f);
    if (escala.isValid())
        lector.setScaledSize(escala);
    return lector.read();
}

QImage FotoEnCaja(const QString& ruta, QSize caja, const QString& base)
{
    // A missing file gives a null image before any open is tried.
    if (!Existe(ruta))
        return {};
    const QImage foto = LeerFoto(ruta, QSize(), base);
    if (foto.isNull())
        return {};
    return foto.scaled(caja, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
