#pragma once

// The gate's own logs filled up to a point, for the benchmarks that write
// them: the extras log with `ventas` sales (0 to 5000, the rest end markers;
// the lock record kept, or an end marker in a new log) and the usage log with
// the day's running-time record and `eventos` events (0 to 999, the rest
// empty records).

#include "registroextras.h"
#include "registrouso.h"

#include <QFile>
#include <QList>

inline bool LlenarExtras(const QString& ruta, int ventas, const QDateTime& ahora)
{
    RegistroExtras::CrearSiVacio(ruta, RegistroExtras::MarcaFin());
    QList<RegistroEXT> registros(RegistroExtras::kVentas, RegistroExtras::MarcaFin());
    for (int i = 0; i < ventas; ++i)
        registros[i] = RegistroExtras::RegistroVenta({QStringLiteral("CAFE"), 2, 15000}, ahora);
    return RegistroExtras::Insertar(ruta, registros);
}

inline bool LlenarUso(const QString& ruta, int eventos, const QDateTime& ahora)
{
    QFile::remove(ruta);
    bool ok = RegistroUso::RegistrarHoraTrabajo(ruta, QStringLiteral("01"), QStringLiteral("0"), ahora);
    for (int i = 0; i < eventos && ok; ++i)
        ok = RegistroUso::RegistrarHoraTrabajo(ruta, QStringLiteral("01"), QStringLiteral("25"), ahora);
    return ok;
}
