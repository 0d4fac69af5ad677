#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// The usage log Recursos/Quiveral.FDR: exactly 1000 RegistroEXT records,
// newest first. Record 1 is the running-time record of the latest day the
// program ran; each day's events follow its running-time record. An empty
// record (Hora -1) ends the data. Only the 1000 records are ever read. The
// running minute rewrites record 1 in place; every other write builds the
// new log in memory and replaces the file in one pass (a longer file is cut
// to its 1000 records then), so a failure leaves the old log.
namespace RegistroUso {

inline constexpr int kRegistros = 1000;

QString Ruta(const QString& carpetaPrograma);

// "dd/MM/yyyy  hh:mm", 17 characters.
QString FechaUso(const QDateTime& momento);

// The number made of the gate code followed by the function code, as
// Currency: gate "01" with code "13" gives 113.
qint64 ValorFuncion(const QString& porteria, const QString& funcion);

// Writes one entry: code "0" keeps the running-time record of the day (and
// starts a new one on a new day), any other code adds an event record under
// it. The day's running time is the one the log holds, read again under the
// lock: code "0" adds `minutos` to it (the running minutes counted since the
// last code "0"), so copies of the program sharing the folder each add their
// own. False when the log could not be read or written; it is then left as
// it was.
bool RegistrarHoraTrabajo(const QString& ruta, const QString& porteria, const QString& funcion,
                          const QDateTime& ahora, int minutos = 0);

// The report name of a function code, "" for a code outside 0 to 26.
QString NombreFuncion(const QString& codigo);

// The lines of the usage report (no line ends). A missing log gives the head
// and the separators only.
QStringList LineasHoraTrabajo(const QString& ruta, const QString& porteria);

// What one tick of the work-hour timer has to do.
struct PasoHorario {
    bool cambioHora = false;      // log code "24"
    bool renovarRevision = false; // UltimaRevision becomes now
    bool minutoNuevo = false;     // one more running minute, log code "0", UltimoMinuto becomes now's
    bool cancelarSalida = false;  // send Esc and play sound 7
};

// `estampaSalida`: the exit stamp ("hh:mm  (dd/MM/yyyy)") of a token shown
// for its exit and not yet confirmed, when there is one.
PasoHorario TmrHorario(const QDateTime& ultimaRevision, int ultimoMinuto, const QDateTime& ahora,
                       const std::optional<QString>& estampaSalida);

} // namespace RegistroUso
