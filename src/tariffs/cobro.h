#pragma once

#include "numeros.h"

#include <QString>
#include <QStringList>

// The duration, charge and points of a stay, worked out from the rate table
// alone, with no window: the main window, the exit and the reports call it
// and show its result.
namespace Cobro {

// A stay in whole days, hours (0-23) and minutes (0-59).
struct Estancia {
    qint64 Dias = 0;
    qint64 Horas = 0;
    qint64 Minutos = 0;
    QString Texto = QStringLiteral("??"); // "01D 03H 05M ", "02H 00M ", "25M ", or "??"
    bool Valida = false;
};

// Measures the stay between two moments written "dd/MM/yyyy hh:mm:ss" (or
// without the seconds). Plain calendar arithmetic: no time zone, no summer
// time. A text that is not such a moment, or an entry later than the exit,
// gives "??" and a stay of zero.
Estancia CalcularTiempo(const QString& Entrada, const QString& Salida);

// What the points of the stay depend on.
struct EstadoPuntos {
    bool Miembro = false;     // the token is a member's (points button shown)
    bool Reiniciados = false; // the operator has reset the member's points for this stay
    qint64 PuntosUsuario = 0;
    qint64 PuntosGanados = 0; // kept as it is when no points are earned here
};

struct Resultado {
    Estancia Tiempo;          // the stay after the one-hour rule (Horas, Minutos may change)
    qint64 PuntosUsuario = 0; // 0 when the total would pass 999999
    qint64 PuntosGanados = 0;
    bool CategoriaEncontrada = false;
    bool ConTarifas = false;   // the category has rate lines for this stay (the charge is shown)
    Importe Valor;             // rounded to hundredths; 0 when not found, free, or out of range
    bool FueraDeRango = false; // the charge did not fit the amount range and was set to 0
};

// Points earned: 96 a day, 4 an hour, 1 for each full 15 minutes.
qint64 PuntosDe(const Estancia& e);

// The charge of the stay `e` for `categoria` by the rate table (lines
// trimmed, capitals, at most 20 characters each), with its points.
Resultado CalcularValor(const QStringList& TablaEMP, const QString& categoria, const Estancia& e,
                        const EstadoPuntos& puntos);

// Both steps for a stay between two moments.
Resultado CalcularCobro(const QStringList& TablaEMP, const QString& categoria, const QString& Entrada,
                        const QString& Salida, const EstadoPuntos& puntos);

} // namespace Cobro
