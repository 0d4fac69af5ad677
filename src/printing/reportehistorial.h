#pragma once

#include "reporteestado.h"

#include <QString>
#include <functional>

namespace Listas {
class LectorHistorial;
}

// The reports over the shared record files, each read from its newest
// record backwards: the day history or work-shift report of Quiveral.HST,
// and the new-member (Quiveral.NSR) and points (Quiveral.CRD) pages.
namespace ReporteHistorial {

struct Datos : ReporteEstado::Comun {
    bool turnoAbierto = false; // shift mode
    QString inicioTurno;       // "hh:mm  (dd/MM/yyyy)"
    // True when a shift is open and the record carries the shift mark.
    std::function<bool(qint16 marcaTurno)> existeTurno;
    qint32 limiteReporte = 0; // new-member and points pages: records before a day may stop them
};

// The history report: the page to one sink and, with `formatoTiquete`, the
// printed detail and summary to the other. `resumen` is rebuilt when
// printing. The reading ends at the first record that closes the day (or
// the shift), at record 1, or at a record that cannot be read.
void Historial(const Datos& d, Listas::LectorHistorial& hst, const ReportePagina::Sumidero& pagina,
               const ReporteEstado::Impreso& impreso, QList<ReporteEstado::EntradaResumen>& resumen);

// True when the register named is the new-member register ("Quiveral.NSR",
// letter case ignored); any other name gives the points page.
bool EsNuevos(const QString& archivo);

// The new-member or points page of a register.
void DocumentoID(const Datos& d, bool nuevos, Listas::LectorHistorial& registro,
                 const ReportePagina::Sumidero& pagina);

} // namespace ReporteHistorial
