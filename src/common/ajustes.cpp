#include "ajustes.h"

#include <QFileInfo>
#include <QSettings>

namespace {

qint32 entero(const QSettings& s, const char* clave, qint32 porDefecto, qint32 minimo, qint32 maximo)
{
    bool ok = false;
    const qint64 v = s.value(QLatin1String(clave)).toString().trimmed().toLongLong(&ok);
    if (!ok || v < minimo || v > maximo)
        return porDefecto;
    return static_cast<qint32>(v);
}

} // namespace

AjustesPorteria AjustesPorteria::cargar(const QString& ruta)
{
    AjustesPorteria a;
    if (!QFileInfo::exists(ruta)) {
        a.guardar(ruta);
        return a;
    }
    const QSettings s(ruta, QSettings::IniFormat);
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
    QSettings s(ruta, QSettings::IniFormat);
    s.setValue(QStringLiteral("PrimeraFicha"), PrimeraFicha);
    s.setValue(QStringLiteral("UltimaFicha"), UltimaFicha);
    s.setValue(QStringLiteral("LimiteReporte"), LimiteReporte);
    s.setValue(QStringLiteral("ContactoSoporte"), ContactoSoporte);
    s.setValue(QStringLiteral("DireccionSoporte"), DireccionSoporte);
    s.sync();
    return s.status() == QSettings::NoError;
}
