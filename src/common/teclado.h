#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <Qt>
#include <functional>

// How text gets into a box whose keys are filtered, one rule for every box:
// whatever way a character comes (a typed key, a paste, a drop, an input
// method), it is a key for the box's own key handler, which lets it in,
// drops it or drops it with a beep. A character is one Unicode code point
// (a surrogate pair is one character); one that Windows-1252 does not hold
// as a character of its own never goes in. Also the rules of the size and
// rate boxes of the format windows.
namespace Teclado {

// What a box does with a typed character.
enum class Tecla {
    Aceptar, // goes into the box
    Callar,  // dropped without a sound
    Pitar,   // dropped with a beep
};

inline constexpr int kRetroceso = 8;
inline constexpr int kTabulador = 9;
inline constexpr int kEnter = 13;
inline constexpr int kEsc = 27;
inline constexpr int kSuprimir = 127;

// The Windows-1252 code of a character, control characters included; -1
// for one the code page does not hold as a character: outside it, a lone
// surrogate, or one of the five code points it leaves undefined (U+0081,
// U+008D, U+008F, U+0090, U+009D), which only stand for their bytes.
int CodigoCaracter(char32_t c);
// The character that begins at unit `i` of `texto` (0 <= i < size), and in
// `unidades` how many UTF-16 units it takes: 2 for a surrogate pair, else 1.
char32_t CaracterEn(QStringView texto, qsizetype i, qsizetype& unidades);
// The code of the first character of `texto` (0 for an empty text).
int CodigoTexto(QStringView texto);
// The number of characters of `texto`.
qsizetype Caracteres(QStringView texto);
// A control character: codes 0 to 31 and 127.
inline bool EsControl(int codigo)
{
    return (codigo >= 0 && codigo < 32) || codigo == kSuprimir;
}

// The character code (KeyAscii) a key stands for, as the key handlers see
// it: Ctrl+letter 1..26, Enter 13, Backspace 8, Tab 9, Esc 27, else the
// code of the first character of the key's text (0 when the key types
// nothing, as Delete, whatever its text). Alt chords give 0. A character
// that no box takes gives -1.
int CodigoTecla(int teclaQt, Qt::KeyboardModifiers modificadores, const QString& texto);

// The character code a character of a pasted, dropped or composed text
// types; -1 for one that no such text types: a control character (a paste
// never presses Enter, Backspace or Tab) or one no box takes.
int CodigoPegado(char32_t c);

// Types `texto` into a box one character at a time: each character is given
// to `tecla`, the box's key handler (true: the character goes in; it beeps
// itself for a key it refuses), and when it goes in, to `poner`, which puts
// it at the caret before the next one is tried. A character that no text
// types is refused with `pitar`.
void Teclear(const QString& texto, const std::function<bool(int)>& tecla,
             const std::function<void(QChar)>& poner, const std::function<void()>& pitar);

// Whether typing can put the character in a box: one a paste types, and in
// a box of several lines (`lineas`) a line end (LF, CR, or the line and
// paragraph separators of a text document), and a tab when `tabuladores`.
bool Tecleable(char32_t c, bool lineas = false, bool tabuladores = false);
// `texto` with only the characters Tecleable lets in.
QString SoloTecleable(QStringView texto, bool lineas = false, bool tabuladores = false);

// The size and rate boxes' rule for a typed character, Enter excepted:
// Backspace passes; "," and "." set the length limit to 4; the digits pass;
// anything else beeps. A character other than Backspace then goes in only
// while the text less the selection it replaces (`largo` and `seleccion`
// characters) is shorter than the limit.
Tecla FiltroDecimal(int codigo, qsizetype largo, qsizetype seleccion, int& limite);

// The highest rate the rate boxes take: two digits before the decimal mark.
inline constexpr double kTasaMaxima = 99.99;

// A rate as the rate boxes can hold it: `tasa` when it lies within 0 to
// kTasaMaxima; 0 (no tax) for any other value, not a number included.
double TasaValida(double tasa);
// The rate a rate box's text stands for: its leading number, "," read as
// ".", as TasaValida takes it (an empty box is 0 too).
double TasaDeTexto(const QString& texto);

} // namespace Teclado
