#include "ajustes.h"

#include "archivos.h"

#include <QSettings>
#include <QTemporaryDir>

namespace {

qint32 entero(const QSettings& s, const char* clave, qint32 porDefecto, qint32 minimo, qint32 maximo)
{
    bool ok = false;
    const qint64 v = s.value(QLatin1String(clave)).toString().trimmed().toLongLong(&ok);
    if (!ok || v < minimo || v > maximo)
        return porDefecto;
    return static_cast<qint32>(v);
}

// A settings file is small: what lies past this is not read.
constexpr qint64 kMaximo = 64 * 1024;

} // namespace

AjustesPorteria AjustesPorteria::cargar(const QString& ruta)
{
    AjustesPorteria a;
    if (Archivos::NoExiste(ruta)) {
        a.guardar(ruta);
        return a;
    }
    // The settings are parsed from a private copy of the file's head, so that
    // nothing in the file's place (a FIFO, a huge file) can hold or flood the
    // parser; anything but a regular file reads as the defaults.
    const auto bytes = Archivos::LeerInicio(ruta, kMaximo);
    QTemporaryDir copia;
    const QString rutaCopia = copia.filePath(QStringLiteral("Porteria.INI"));
    if (!bytes || !copia.isValid() || !Archivos::Reemplazar(rutaCopia, *bytes))
        return a;
    const QSettings s(rutaCopia, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return a;
    a.UltimaFicha = entero(s, "UltimaFicha", a.UltimaFicha, 1, 1000);
    a.PrimeraFicha = entero(s, "PrimeraFicha", a.PrimeraFicha, 1, a.UltimaFicha);
    a.LimiteReporte = entero(s, "LimiteReporte", a.LimiteReporte, 1, std::numeric_limits<qint32>::max());
    a.ContactoSoporte = s.value(QStringLiteral("ContactoSoporte"), a.ContactoSoporte).toString();
    a.DireccionSoporte = s.value(QStringLiteral("DireccionSoporte"), a.DireccionSoporte).toString();
    return a;
}

bool AjustesPorteria::guardar(const QString& ruta) const
{
    // Written by the settings class into a private folder, then put in place
    // whole through the file layer.
    QTemporaryDir copia;
    if (!copia.isValid() || (!Archivos::NoExiste(ruta) && !Archivos::EsRegular(ruta)))
        return false;
    const QString rutaCopia = copia.filePath(QStringLiteral("Porteria.INI"));
    {
        QSettings s(rutaCopia, QSettings::IniFormat);
        s.setValue(QStringLiteral("PrimeraFicha"), PrimeraFicha);
        s.setValue(QStringLiteral("UltimaFicha"), UltimaFicha);
        s.setValue(QStringLiteral("LimiteReporte"), LimiteReporte);
        s.setValue(QStringLiteral("ContactoSoporte"), ContactoSoporte);
        s.setValue(QStringLiteral("DireccionSoporte"), DireccionSoporte);
        s.sync();
        if (s.status() != QSettings::NoError)
            return false;
    }
    const auto bytes = Archivos::LeerInicio(rutaCopia, kMaximo);
    return bytes && Archivos::Reemplazar(ruta, *bytes);
}
