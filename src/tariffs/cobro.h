#pragma once

#include "numeros.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <vector>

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
// without the seconds), blanks around them ignored. The fields are read by
// their positions and the stay is plain calendar arithmetic: no time zone,
// no summer time. A text that is not such a moment, or an entry later than
// the exit, gives "??" and a stay of zero.
Estancia CalcularTiempo(QStringView Entrada, QStringView Salida);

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

// The rate lines of a category as found in the table: a range of
// TablaTarifas's lines. Empty and not found by default.
struct Bloque {
    qint32 Inicio = -1; // first rate line; -1: the category is not in the table
    qint32 Fin = -1;    // one past the last
    bool Encontrado() const { return Inicio >= 0; }
};

// The rate table read once: every rate line with its count, value in
// ten-thousandths and marks, in file order, and where each category's block
// starts. Built when the table is loaded or edited; the charge reads it only.
class TablaTarifas {
public:
    TablaTarifas() = default;
    // `TablaEMP`: the lines as kept in memory (trimmed, capitals, at most 20
    // characters each).
    explicit TablaTarifas(const QStringList& TablaEMP);

    // The block of the first line that, trimmed, equals the trimmed
    // `categoria`, letters compared without regard to case. Allocates nothing.
    Bloque Buscar(QStringView categoria) const;

    // One rate line.
    struct Linea {
        qint64 Valor = 0;        // ten-thousandths, never negative
        qint32 Cuenta = 0;       // never negative
        std::uint8_t Marcas = 0; // the flags below
    };
    enum : std::uint8_t {
        Minutos = 1,      // m or M in the line
        Horas = 2,        // h or H
        Dias = 4,         // d or D
        PorUnidad = 8,    // "*"
        Doble = 16,       // "**"
        ReglaHora = 32,   // count 1, "**" and a table line after it: the one-hour rule's candidate
        DisparaHora = 64, // the text after "=" is "0**", or the next table line is an hour line
    };
    const std::vector<Linea>& Lineas() const { return lineas_; }

private:
    struct Clave {
        QString texto; // the table line trimmed
        Bloque bloque;
    };
    std::vector<Linea> lineas_;
    std::vector<Clave> claves_; // the first line of each text, in table order
};

// The charge of the stay `e` for the block of a category (looked up once
// per token with TablaTarifas::Buscar in the same table), with its points.
// Pure; allocates nothing.
Resultado CalcularValor(const TablaTarifas& tabla, Bloque categoria, const Estancia& e,
                        const EstadoPuntos& puntos);
// The same, looking the category up first.
Resultado CalcularValor(const TablaTarifas& tabla, QStringView categoria, const Estancia& e,
                        const EstadoPuntos& puntos);

// Both steps for a stay between two moments.
Resultado CalcularCobro(const TablaTarifas& tabla, QStringView categoria, QStringView Entrada,
                        QStringView Salida, const EstadoPuntos& puntos);

} // namespace Cobro
