#pragma once

#include <QString>
#include <optional>
#include <utility>

class Dialogos;

// Work shifts: starting one marks the newest record of each log the shift
// reports read. The marks stay; only the open flag in memory makes the
// reports honour them.
namespace Turnos {

// Marks record 1 of the extras log (newest first). A missing file or a
// record that is no RegistroEXT is left alone. False when nothing was marked.
bool MarcarExtras(const QString& rutaEXT);

// Marks the last whole record of a RegistroACT file (oldest first) by
// writing only its shift-mark bytes, so a record another gate rewrote
// meanwhile keeps everything else. An empty or missing file gets no mark.
bool MarcarUltimoACT(const QString& ruta);

// True when a shift is open and the record carries a mark.
inline bool ExisteTurno(bool TurnoAbierto, qint16 MarcaTurno)
{
    return TurnoAbierto && MarcaTurno != 0;
}

// The two questions of a report while ticket or invoice printing is on:
// the arguments (FormatoTiquete, ImprimirDetalle), or nothing on Cancel.
std::optional<std::pair<bool, bool>> PreguntasInforme(Dialogos& d, const QString& titulo,
                                                      const QString& tiquete, const QString& resumen);

} // namespace Turnos
