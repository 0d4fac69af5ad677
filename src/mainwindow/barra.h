#pragma once

#include "dialogos.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <utility>

// The window's button bar and background, as data.
namespace Barra {

inline constexpr int kBotones = 15;

// Where button i stands, in pixels (the window's twips divided by 15). The
// top row stands 10 pixels higher than its twips say, and the record grid
// starts below it with room for a monitor's marker: the twips would put the
// grid's first row over the lower half of the top row's buttons.
QRect Posicion(int Index);
// Grid cell k (row * 10 + column): 82 x 62 pixels, 81 and 61 apart, so
// that neighbouring cells overlap by one pixel.
QRect Celda(int k);
inline constexpr int kArribaGrilla = 43;
// The selection frame around button i: one pixel all round.
QRect Seleccion(int Index);
// The marker of a monitor or of the search: two pixels all round.
QRect Marcador(int Index);
// Where the selection frame rests: no button's frame stands there.
inline constexpr int kSeleccionReposoX = 93, kSeleccionReposoY = 4;

// The help line's text for button i; `pulsado`: its EstadoBoton is 1.
QString TextoAyuda(int Index, bool pulsado);

// The report questions of button 3, asked while a printing mode is on: the
// arguments of ImprimirEstado (FormatoTiquete, ImprimirDetalle), or nothing
// when the operator cancels.
std::optional<std::pair<bool, bool>> PreguntasEstado(Dialogos& d);

// The function menu, as the bar fills it for the menu window.
struct Menu {
    QString CmdMenu[2];
    bool CmdMenu1Habilitado = true;
    QStringList LstMenu;
    int seleccionado = -1; // list index selected
};
Menu MenuFunciones(bool TurnoAbierto, const QString& CodigoPorteria, bool panico, bool memoriaRostros,
                   bool codigoBarras, const QString& ContactoSoporte);

// The pictures of a backgrounds folder: its files ending ".jpg" in any
// letter case, by name ignoring case.
QStringList Fondos(const QString& carpeta);
// The background index after the background button, from the tag and the
// number of pictures: the next one, wrapping to 1.
QString SiguienteFondo(const QString& Tag, int n);

// Only web pages are opened from the window's links.
bool EsEnlaceWeb(const QUrl& url);

} // namespace Barra
