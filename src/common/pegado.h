#pragma once

#include <QString>
#include <functional>

class QLineEdit;
class QWidget;

namespace Teclado {

// Makes every way text gets into `caja` other than a typed key type it
// through `tecla`, the box's key handler (true: the character goes in), one
// character at a time (Teclado::Teclear): the paste keys (Ctrl+V,
// Shift+Insert), the context menu's Paste, a middle click, a drop and an
// input method's text. `pitar` sounds for a character that no text types.
// `foco` is the widget that gets the box's keys when that is not the box
// itself (an editable combo box). Install it after the box's own key
// filter: the paste keys are taken before that filter sees them.
void FiltrarEntradas(QLineEdit* caja, std::function<bool(int)> tecla, std::function<void()> pitar,
                     QWidget* foco = nullptr);

// What `FiltrarEntradas` does with a paste: `texto` typed into the box at
// its caret, over its selection.
void TeclearEn(QLineEdit* caja, const QString& texto, const std::function<bool(int)>& tecla,
               const std::function<void()>& pitar);

} // namespace Teclado
