#pragma once

// The window's key table: which row a key press runs. Key codes are the
// virtual-key numbers (Esc 27, F1 112, "A" 65 ...); the modifier sum is
// 1 Shift + 2 Ctrl + 4 Alt.
namespace Teclas {

enum Vk {
    kEsc = 27,
    kRePag = 33,
    kAvPag = 34,
    kInicio = 36,
    kIzquierda = 37,
    kDerecha = 39,
    kInsert = 45,
    kSupr = 46,
    kF1 = 112,
    kF2 = 113,
    kF3 = 114,
    kF4 = 115,
    kF5 = 116,
    kF7 = 118,
    kF8 = 119,
    kF9 = 120,
    kF10 = 121,
    kF11 = 122,
    kF12 = 123,
};

inline constexpr int kShift = 1, kCtrl = 2, kAlt = 4;

// The rows in the order they are tried; Ninguna: the key does nothing.
enum class Fila {
    Ninguna,
    Esc,
    RePag,
    AvPag,
    Inicio,
    Izquierda,
    Derecha,
    Insert,
    Supr,
    Categoria,
    CtrlA,
    CtrlB,
    CtrlAltB,
    CtrlC,
    CtrlF,
    CtrlI,
    CtrlAltI,
    CtrlAltK,
    CtrlAltL,
    CtrlAltM,
    CtrlAltP,
    CtrlShiftR,
    CtrlAltR,
    CtrlT,
    CtrlWAltW,
    ShiftAltW,
    CtrlAltW,
    CtrlF1,
    AltF1,
    F1,
    F2,
    F3,
    F4,
    F5,
    F7,
    F8,
    F9,
    F10,
    F12,
};

// What the rows' guards read of the window. Rows guarded by the function
// lock are chosen by their key alone: the lock is asked (and may refuse with
// its box) when the row runs.
struct Guardas {
    bool panelUsuario = false;     // PctUsuario(0) visible
    bool boton5 = false;           // PctBoton(5) visible
    bool boton6 = false;           // PctBoton(6) visible
    int categorias = 0;            // items of CboTarifa(1)
    bool camaraEncendida = true;   // ImgIndicador(4) hidden
    bool fuente = false;           // Fuentes/Quiveral.ttf exists
    bool registroFacturas = false; // Recursos/Quiveral.HFC exists
    bool desconectada = false;     // the watchdog interval is 3000 ms
    bool barrasRojas = false;      // the connection bars are light red
};

// The first row whose key, modifier sum and guard match: a row named with
// modifiers takes exactly that sum, one without takes any sum no earlier
// row took, except Insert and Supr, which take no modifier at all: with one
// they are the keys of the box with the focus (Shift+Insert pastes,
// Ctrl+Insert copies, Shift+Delete cuts) and no hot key.
Fila Elegir(int KeyCode, int Shift, const Guardas& g);

// The click sound of Ctrl+W, Esc, F9, Shift+Ctrl+F11 and Shift+Alt+F11.
bool SonidoClic(int KeyCode, int Shift);

} // namespace Teclas
