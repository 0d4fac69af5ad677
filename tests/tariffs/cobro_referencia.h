#pragma once

#include "cobro.h"

#include <QStringList>

// The previous charge engine, kept unchanged as an oracle (tests) and as a
// reference loop (bench_cobro). Same results as Cobro, from the plain rate
// lines (trimmed, capitals, at most 20 characters each) read at every call.
namespace CobroReferencia {

Cobro::Estancia CalcularTiempo(const QString& Entrada, const QString& Salida);
Cobro::Resultado CalcularValor(const QStringList& TablaEMP, const QString& categoria,
                               const Cobro::Estancia& e, const Cobro::EstadoPuntos& puntos);
Cobro::Resultado CalcularCobro(const QStringList& TablaEMP, const QString& categoria, const QString& Entrada,
                               const QString& Salida, const Cobro::EstadoPuntos& puntos);

} // namespace CobroReferencia
