/*
 * Loads the alert-mail settings from one group of an INI file through LecturaIni. An unreadable
 * file gives the defaults. A file without the group gets the group appended with the defaults.
 * Otherwise each key is read into the struct. Switches go through interruptor, so text it does not
 * recognise keeps the default rather than flipping it.
 */
#include "ajustescorreo.h"

#include "ajustes.h"

namespace {

const QString kGrupo = QStringLiteral("Correo");

QString clave(const char* nombre)
{
    return kGrupo + u'/' + QLatin1String(nombre);
}

bool interruptor(const LecturaIni& ini, const char* nombre, bool porDefecto)
{
    // The value is trimmed and lower-cased first, so " SÍ " becomes "sí" and reads true, while
    // "yes" matches neither list and gives porDefecto.
    const QString v = ini.valor(clave(nombre)).trimmed().toLower();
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
    const auto ini = LecturaIni::leer(rutaIni);
    // An unreadable file gives the defaults, and nothing is appended to it.
    if (!ini)
        return a;
    if (!ini->tieneGrupo(kGrupo)) {
        ini->agregarGrupo(rutaIni, kGrupo,
                          {{QStringLiteral("Servidor"), a.Servidor},
                           {QStringLiteral("Puerto"), a.Puerto},
                           {QStringLiteral("Autenticacion"), QString::number(a.Autenticacion ? 1 : 0)},
                           {QStringLiteral("SSL"), QString::number(a.SSL ? 1 : 0)},
                           {QStringLiteral("Usuario"), a.Usuario},
                           {QStringLiteral("Remitente"), a.Remitente},
                           {QStringLiteral("CertificadosCA"), a.CertificadosCA}});
        return a;
    }
    // A key the group lacks takes its default; nothing is written then.
    a.Servidor = ini->valor(clave("Servidor")).trimmed();
    a.Puerto = ini->valor(clave("Puerto"), a.Puerto);
    a.Autenticacion = interruptor(*ini, "Autenticacion", a.Autenticacion);
    a.SSL = interruptor(*ini, "SSL", a.SSL);
    a.Usuario = ini->valor(clave("Usuario")).trimmed();
    a.Remitente = ini->valor(clave("Remitente")).trimmed();
    a.CertificadosCA = ini->valor(clave("CertificadosCA")).trimmed();
    return a;
}
