#pragma once

#include "teclado.h"

#include <QString>
#include <optional>

// Rules of the entry form that need no window: which typed characters the
// fields take (as Teclado::CodigoTecla gives them), the token number typed.
namespace Entrada {

// Widths of the entry form's boxes.
inline constexpr int kAnchoFicha = 4;
inline constexpr int kAnchoCampo = 20;
inline constexpr int kAnchoEfectivo = 8;

// The control characters of the window's hot keys (Ctrl+A, B, C, F, I/Tab,
// T, W, X), which the fields drop so that only the window acts on them.
bool EsTeclaReservada(int codigo);

// A character typed in TxtCampo(indice), Enter excepted: the token number
// (0) takes digits and Backspace; the data fields (1..5) take any character
// of Windows-1252 but control characters.
Teclado::Tecla FiltroCampo(int indice, int codigo);
// A character typed in the cash box, Enter excepted: digits, ",", "." and Backspace.
Teclado::Tecla FiltroEfectivo(int codigo);
// A character typed in the category chooser, Enter excepted: only Ctrl+C is dropped.
Teclado::Tecla FiltroCategoria(int codigo);

// The token number named by the text of TxtCampo(0): its value when it is
// above 0 and not above `ultimaFicha`, nothing otherwise (also for an empty
// or non-numeric text).
std::optional<int> NumeroFicha(const QString& texto, qint32 ultimaFicha);

} // namespace Entrada
