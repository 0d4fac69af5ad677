#pragma once

#include <QString>

// The gate's own settings, kept in Objetos/Porteria.INI (created with the
// defaults when missing). A value that is missing or out of range reads as
// its default; the file is never rewritten over what the administrator typed.
struct AjustesPorteria {
    qint32 PrimeraFicha = 1;
    qint32 UltimaFicha = 1000;
    qint32 LimiteReporte = 5000;
    QString ContactoSoporte = QStringLiteral("soporte@quiveral.org");
    QString DireccionSoporte = QStringLiteral("https://www.quiveral.org/soporte");

    static QString nombreArchivo() { return QStringLiteral("Porteria.INI"); }

    // Reads the file at `ruta`; writes it with the defaults when missing.
    static AjustesPorteria cargar(const QString& ruta);
    bool guardar(const QString& ruta) const;
};
