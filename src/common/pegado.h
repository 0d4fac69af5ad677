#pragma once

#include <QString>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace Teclado {

// Makes every way text gets into `caja` other than a typed key type it
// through `tecla`, the box's key handler (true: the character goes in), one
// character at a time (Teclado::Teclear): the paste keys (Ctrl+V and
// Shift+Insert the clipboard, Ctrl+Shift+Insert the X selection, as the
// toolkit's own line box takes them), the context menu's Paste, a middle
// click, a drop, an input method's text and a key that types more than one
// character. `pitar`
// sounds for a character that no text types. `foco` is the widget that
// gets the box's keys when that is not the box itself (an editable combo
// box). Install it after the box's own key filter: the paste keys are taken
// before that filter sees them.
void FiltrarEntradas(QLineEdit* caja, std::function<bool(int)> tecla, std::function<void()> pitar,
                     QWidget* foco = nullptr);
// The same for a box with no key handler of its own: every typed character
// goes through `tecla` too. Keys that type no character (Enter, Tab, Esc,
// Backspace, Delete, arrows, Ctrl chords) are left to the box.
void FiltrarCaracteres(QLineEdit* caja, std::function<bool(int)> tecla, std::function<void()> pitar,
                       QWidget* foco = nullptr);

// A box of several lines keeps only what typing can put in it
// (Teclado::Tecleable): whatever way a character came, one it could not
// have been typed as is taken out at once, silently; so is one its text is
// set with.
void FiltrarLineas(QPlainTextEdit* caja, bool tabuladores);

// What `FiltrarEntradas` does with a paste: `texto` typed into the box at
// its caret, over its selection.
void TeclearEn(QLineEdit* caja, const QString& texto, const std::function<bool(int)>& tecla,
               const std::function<void()>& pitar);

} // namespace Teclado
