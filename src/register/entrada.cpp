/*
 * Sorts each character typed in an entry box into accepted, silently dropped or beeped, and turns
 * the token-number text into a checked number.
 */
#include "entrada.h"

#include "registros.h"

namespace Entrada {

using Teclado::kEsc;
using Teclado::kRetroceso;
using Teclado::Tecla;

bool EsTeclaReservada(int codigo)
{
    switch (codigo) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 9:
    case 20:
    case 23:
    case 24:
        return true;
    default:
        return false;
    }
}

namespace {

bool esDigito(int codigo)
{
    return codigo >= '0' && codigo <= '9';
}

} // namespace

Tecla FiltroCampo(int indice, int codigo)
{
    // The order matters: digits and Backspace are accepted first, then Esc in the token box is
    // dropped, then the reserved keys, and any other key in the token box beeps.
    if (codigo == kRetroceso || esDigito(codigo))
        return Tecla::Aceptar;
    if (indice == 0 && codigo == kEsc)
        return Tecla::Callar;
    if (EsTeclaReservada(codigo))
        return Tecla::Callar;
    if (indice == 0)
        return Tecla::Pitar;
    // Control characters and characters outside the code page never reach a record.
    if (codigo < 32 || codigo == 127 || codigo > 255)
        return codigo == kEsc ? Tecla::Callar : Tecla::Pitar;
    return Tecla::Aceptar;
}

Tecla FiltroEfectivo(int codigo)
{
    if (codigo == kRetroceso || codigo == ',' || codigo == '.' || esDigito(codigo))
        return Tecla::Aceptar;
    if (EsTeclaReservada(codigo) || codigo == kEsc)
        return Tecla::Callar;
    return Tecla::Pitar;
}

Tecla FiltroCategoria(int codigo)
{
    return codigo == 3 ? Tecla::Callar : Tecla::Aceptar;
}

std::optional<int> NumeroFicha(const QString& texto, qint32 ultimaFicha)
{
    const QString t = SinBlancos(texto);
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    // With ultimaFicha 1000, " 0042 " gives 42, while "1001", "0" and text that toLongLong
    // rejects, such as "1.5", give nothing.
    const qint64 n = t.toLongLong(&ok);
    if (!ok || n <= 0 || n > ultimaFicha)
        return std::nullopt;
    return static_cast<int>(n);
}

} // namespace Entrada
