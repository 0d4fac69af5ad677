#include "ajustescorreo.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const QString kGrupo = QStringLiteral("Correo");

bool interruptor(const QSettings& s, const QString& clave, bool porDefecto)
{
    const QString v = s.value(clave).toString().trimmed().toLower();
    if (v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("si") ||
        v == QStringLiteral("sí"))
        return true;
    if (v == QLatin1String("0") || v == QLatin1String("false") || v == QLatin1String("no"))
        return false;
    return porDefecto;
}

} // namespace

AjustesCorreo AjustesCorreo::cargar(const QString& rutaIni)
{
    AjustesCorreo a;
    if (!QFileInfo(rutaIni).isFile())
        return a;
    QSettings s(rutaIni, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return a;
    if (!s.childGroups().contains(kGrupo)) {
        s.beginGroup(kGrupo);
        s.setValue(QStringLiteral("Servidor"), a.Servidor);
        s.setValue(QStringLiteral("Puerto"), a.Puerto);
        s.setValue(QStringLiteral("Autenticacion"), a.Autenticacion ? 1 : 0);
        s.setValue(QStringLiteral("SSL"), a.SSL ? 1 : 0);
        s.setValue(QStringLiteral("Usuario"), a.Usuario);
        s.setValue(QStringLiteral("Remitente"), a.Remitente);
        s.setValue(QStringLiteral("CertificadosCA"), a.CertificadosCA);
        s.endGroup();
        s.sync();
        return a;
    }
    s.beginGroup(kGrupo);
    a.Servidor = s.value(QStringLiteral("Servidor")).toString().trimmed();
    a.Puerto = s.value(QStringLiteral("Puerto"), a.Puerto).toString();
    a.Autenticacion = interruptor(s, QStringLiteral("Autenticacion"), a.Autenticacion);
    a.SSL = interruptor(s, QStringLiteral("SSL"), a.SSL);
    a.Usuario = s.value(QStringLiteral("Usuario")).toString().trimmed();
    a.Remitente = s.value(QStringLiteral("Remitente")).toString().trimmed();
    a.CertificadosCA = s.value(QStringLiteral("CertificadosCA")).toString().trimmed();
    return a;
}
