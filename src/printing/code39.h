#pragma once

#include <QList>
#include <QString>

// Code 39 as we draw it: the 43-symbol table plus the start/stop "*".
namespace Code39 {

inline constexpr int kAncho = 3;         // a wide element is three narrow ones
inline constexpr int kZonaSilencio = 10; // quiet zone on each side, in narrow units

// Element widths in narrow units for "*", the data and "*": bar, space,
// bar ... (a bar first and last), one narrow space between symbols.
// Characters outside the table are left out.
QList<int> Elementos(const QString& datos);
// Total width of the elements in narrow units.
int Unidades(const QList<int>& elementos);
// The widest narrow element, in whole dots, that fits the symbol and its two
// quiet zones in `puntosDisponibles`; at least 1.
int Modulo(int unidades, int puntosDisponibles);

} // namespace Code39
