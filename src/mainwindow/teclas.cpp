/*
 * Turns a key press into the action row it runs, and says whether it clicks. Elegir tries the rows
 * top to bottom and returns the first whose key, modifier sum and guard all match. The guards are
 * read only from the Guardas snapshot the caller fills. SonidoClic is decided apart from the row,
 * so a key can click whether or not its row runs.
 */
#include "teclas.h"

namespace Teclas {

Fila Elegir(int k, int s, const Guardas& g)
{
    if (k == kEsc)
        return Fila::Esc;
    if (k == kRePag)
        return Fila::RePag;
    if (k == kAvPag)
        return Fila::AvPag;
    if (k == kInicio)
        return Fila::Inicio;
    if (k == kIzquierda && g.panelUsuario)
        return Fila::Izquierda;
    if (k == kDerecha && g.panelUsuario)
        return Fila::Derecha;
    // Insert and Supr alone: with a modifier they are the text boxes' own
    // keys (Shift+Insert pastes, Ctrl+Insert copies, Shift+Delete cuts),
    // never a save or an exit.
    if (k == kInsert && s == 0 && g.boton5)
        return Fila::Insert;
    if (k == kSupr && s == 0 && g.boton6)
        return Fila::Supr;
    // Ctrl+'0' stands for category 10; any other digit needs at least that many items. With
    // categorias 2, Ctrl+3 matches no row and ends as Ninguna.
    if (k >= '0' && k <= '9' && s == kCtrl && g.categorias >= (k == '0' ? 10 : k - '0'))
        return Fila::Categoria;
    // Ctrl plus Alt, a sum of 6.
    const int ctrlAlt = kCtrl + kAlt;
    if (k == 'A' && s == kCtrl && g.camaraEncendida)
        return Fila::CtrlA;
    if (k == 'B' && s == kCtrl && g.fuente)
        return Fila::CtrlB;
    if (k == 'B' && s == ctrlAlt)
        return Fila::CtrlAltB;
    if (k == 'C' && s == kCtrl)
        return Fila::CtrlC;
    if (k == 'F' && s == kCtrl && g.registroFacturas)
        return Fila::CtrlF;
    if (k == 'I' && s == kCtrl)
        return Fila::CtrlI;
    if (k == 'I' && s == ctrlAlt)
        return Fila::CtrlAltI;
    if (k == 'K' && s == ctrlAlt)
        return Fila::CtrlAltK;
    if (k == 'L' && s == ctrlAlt)
        return Fila::CtrlAltL;
    if (k == 'M' && s == ctrlAlt)
        return Fila::CtrlAltM;
    if (k == 'P' && s == ctrlAlt)
        return Fila::CtrlAltP;
    if (k == 'R' && s == kCtrl + kShift && g.boton6)
        return Fila::CtrlShiftR;
    if (k == 'R' && s == ctrlAlt && g.desconectada)
        return Fila::CtrlAltR;
    if (k == 'T' && s == kCtrl)
        return Fila::CtrlT;
    // Ctrl+W and Alt+W run the same row; Ctrl+Alt+W (sum 6) goes on to the CtrlAltW row below.
    if (k == 'W' && (s == kCtrl || s == kAlt) && g.camaraEncendida)
        return Fila::CtrlWAltW;
    if (k == 'W' && s == kShift + kAlt)
        return Fila::ShiftAltW;
    if (k == 'W' && s == ctrlAlt && g.camaraEncendida)
        return Fila::CtrlAltW;
    if (k == kF1 && s == kCtrl)
        return Fila::CtrlF1;
    if (k == kF1 && s == kAlt)
        return Fila::AltF1;
    // Reached with any sum no earlier row took: Shift+F2 runs F2 and Shift+F1 runs F1. F6 and F11
    // have no case and end as Ninguna.
    switch (k) {
    case kF1:
        return Fila::F1;
    case kF2:
        return Fila::F2;
    case kF3:
        return Fila::F3;
    case kF4:
        return Fila::F4;
    case kF5:
        return Fila::F5;
    case kF7:
        return Fila::F7;
    case kF8:
        return Fila::F8;
    case kF9:
        return Fila::F9;
    case kF10:
        return g.barrasRojas ? Fila::F10 : Fila::Ninguna;
    case kF12:
        return Fila::F12;
    default:
        return Fila::Ninguna;
    }
}

// Alt+W runs the same row as Ctrl+W but does not click; F11 clicks only with sum 3 or 5.
bool SonidoClic(int k, int s)
{
    return (k == 'W' && s == kCtrl) || k == kEsc || k == kF9 ||
           (k == kF11 && (s == kShift + kCtrl || s == kShift + kAlt));
}

} // namespace Teclas
