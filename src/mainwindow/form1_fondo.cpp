// Background picture.
#include "ayudantes.h"
#include "barra.h"
#include "form1.h"
#include "numeros.h"

#include <QLabel>
#include <QPixmap>

void Form1::CargarFondo()
{
    const QStringList fondos = Barra::Fondos(Ruta(QStringLiteral("Fondos")));
    if (fondos.isEmpty())
        return;
    // EtiquetaFondo is a 1-based index. For example, "3" with 5 pictures loads fondos[2]. An index
    // out of range, a missing file or an unloadable picture keeps the current background.
    const double n = NumeroInicial(EtiquetaFondo);
    if (n < 1 || n > fondos.size())
        return;
    const QString ruta = Ruta(QStringLiteral("Fondos/") + fondos[static_cast<int>(n) - 1]);
    if (!Existe(ruta))
        return;
    const QPixmap fondo(ruta);
    if (!fondo.isNull())
        ImgFondo->setPixmap(fondo);
}

void Form1::ImgCambiarFondo_Click()
{
    if (ExisteFuncion(EstadoMascara(11), false)) {
        const QStringList fondos = Barra::Fondos(Ruta(QStringLiteral("Fondos")));
        if (!fondos.isEmpty()) {
            EtiquetaFondo = Barra::SiguienteFondo(EtiquetaFondo, fondos.size());
            CargarFondo();
        }
    }
    // Fields are cleared even when the function is denied or no pictures exist.
    LimpiarCampos();
}

void Form1::ImgCambiarFondo_MouseMove()
{
    LblAyuda->setText(QStringLiteral("<CTRL+I> Cambiar Imagen de Fondo"));
}
