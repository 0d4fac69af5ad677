#pragma once

#include <QString>
#include <Qt>
#include <functional>
#include <optional>

// Rules of the entry form that need no window: which typed characters the
// fields take, the character a key stands for, the token number typed.
namespace Entrada {

// What a field does with a typed character.
enum class Tecla {
    Aceptar, // goes into the field
    Callar,  // dropped without a sound
    Pitar,   // dropped with a beep
};

inline constexpr int kEnter = 13;
inline constexpr int kRetroceso = 8;
inline constexpr int kEsc = 27;

// Widths of the entry form's boxes.
inline constexpr int kAnchoFicha = 4;
inline constexpr int kAnchoCampo = 20;
inline constexpr int kAnchoEfectivo = 8;

// The character code a key stands for, as the window's key handlers see it:
// Ctrl+letter 1..26, Enter 13, Backspace 8, Tab 9, Esc 27, else the code of
// the first character of the key's text (0 when the key types nothing).
// Alt chords give 0. Characters outside Windows-1252 give -1: no field
// takes them.
int CodigoCaracter(int teclaQt, Qt::KeyboardModifiers modificadores, const QString& texto);

// The control characters of the window's hot keys (Ctrl+A, B, C, F, I/Tab,
// T, W, X), which the fields drop so that only the window acts on them.
bool EsTeclaReservada(int codigo);

// A character typed in TxtCampo(indice), Enter excepted: the token number
// (0) takes digits and Backspace; the data fields (1..5) take any character
// of Windows-1252 but control characters.
Tecla FiltroCampo(int indice, int codigo);
// A character typed in the cash box, Enter excepted: digits, ",", "." and Backspace.
Tecla FiltroEfectivo(int codigo);
// A character typed in the category chooser, Enter excepted: only Ctrl+C is dropped.
Tecla FiltroCategoria(int codigo);

// The text of a paste, as the field would have taken it typed character by
// character; `pitar` tells whether a character was refused with a beep.
QString FiltrarPegado(const QString& texto, const std::function<Tecla(int)>& filtro, bool* pitar = nullptr);

// The token number named by the text of TxtCampo(0): its value when it is
// above 0 and not above `ultimaFicha`, nothing otherwise (also for an empty
// or non-numeric text).
std::optional<int> NumeroFicha(const QString& texto, qint32 ultimaFicha);

} // namespace Entrada
