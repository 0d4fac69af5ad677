#pragma once

#include <QChar>
#include <QString>
#include <functional>

// How text gets into a box whose keys are filtered: whatever way it comes (a
// typed key, a paste, a drop, an input method), each character is a key for
// the box's own key handler, which lets it in, drops it or drops it with a
// beep. The rules of the size and rate boxes of the format windows.
namespace Teclado {

// What a box does with a typed character.
enum class Tecla {
    Aceptar, // goes into the box
    Callar,  // dropped without a sound
    Pitar,   // dropped with a beep
};

inline constexpr int kRetroceso = 8;

// The character code (KeyAscii) a character of a pasted, dropped or composed
// text types; -1 for one that no such text types: a control character (a
// paste never presses Enter, Backspace or Tab) or one outside Windows-1252.
int CodigoPegado(QChar c);

// Types `texto` into a box one character at a time: each character is given
// to `tecla`, the box's key handler (true: the character goes in; it beeps
// itself for a key it refuses), and when it goes in, to `poner`, which puts
// it at the caret before the next one is tried. A character that no text
// types is refused with `pitar`.
void Teclear(const QString& texto, const std::function<bool(int)>& tecla,
             const std::function<void(QChar)>& poner, const std::function<void()>& pitar);

// The size and rate boxes' rule for a typed character, Enter excepted:
// Backspace passes; "," and "." set the length limit to 4; the digits pass;
// anything else beeps. A character other than Backspace then goes in only
// while the text less the selection it replaces (`largo` and `seleccion`
// characters) is shorter than the limit.
Tecla FiltroDecimal(int codigo, qsizetype largo, qsizetype seleccion, int& limite);

// The highest rate the rate boxes take: two digits before the decimal mark.
inline constexpr double kTasaMaxima = 99.99;

// The rate a rate box's text stands for: its leading number, "," read as
// ".", when it lies within 0 to kTasaMaxima; 0 (no tax) for any other, as
// for an empty box.
double TasaDeTexto(const QString& texto);

} // namespace Teclado
