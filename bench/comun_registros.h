#pragma once

// The gate's own logs filled up to a point, for the benchmarks that write
// them: the extras log with `ventas` sales (0 to 5000, the rest end markers,
// then the lock record) and the usage log with the day's running-time record
// and `eventos` events (0 to 999, the rest empty records).

#include "registroextras.h"
#include "registrouso.h"

#include <QFile>

inline bool LlenarExtras(const QString& ruta, int ventas, const QDateTime& ahora)
{
    QFile::remove(ruta);
    QList<RegistroEXT> registros;
    for (int i = 0; i < ventas; ++i)
        registros.append(RegistroExtras::RegistroVenta({QStringLiteral("CAFE"), 2, 15000}, ahora));
    return RegistroExtras::CrearSiVacio(ruta, RegistroExtras::MarcaFin()) &&
           (ventas == 0 || RegistroExtras::Insertar(ruta, registros));
}

inline bool LlenarUso(const QString& ruta, int eventos, const QDateTime& ahora)
{
    QFile::remove(ruta);
    std::optional<QTime> tiempo;
    bool ok =
        RegistroUso::RegistrarHoraTrabajo(ruta, QStringLiteral("01"), QStringLiteral("0"), ahora, tiempo);
    for (int i = 0; i < eventos && ok; ++i)
        ok = RegistroUso::RegistrarHoraTrabajo(ruta, QStringLiteral("01"), QStringLiteral("25"), ahora,
                                               tiempo);
    return ok;
}
