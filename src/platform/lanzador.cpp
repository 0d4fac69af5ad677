#include "lanzador.h"

#include "archivos.h"

#include <QFile>

namespace {

// Exec= quoting of freedesktop desktop entries: the whole path quoted,
// with ", `, $ and \ escaped by a backslash.
QString citarExec(const QString& ruta)
{
    QString s;
    for (QChar c : ruta) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            s += u'\\';
        s += c;
    }
    return u'"' + s + u'"';
}

// Values of other keys: backslash, newline and tab escaped.
QString valor(const QString& v)
{
    QString s = v;
    s.replace(u'\\', QStringLiteral("\\\\"));
    s.replace(u'\n', QStringLiteral("\\n"));
    s.replace(u'\t', QStringLiteral("\\t"));
    s.replace(u'\r', QStringLiteral("\\r"));
    return s;
}

} // namespace

QString textoLanzador(const Lanzador& l)
{
    QString t = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
    t += QStringLiteral("Name=") + valor(l.nombre) + u'\n';
    t += QStringLiteral("Exec=") + valor(citarExec(l.ejecutable)) + u'\n';
    t += QStringLiteral("Path=") + valor(l.carpeta) + u'\n';
    if (!l.icono.isEmpty())
        t += QStringLiteral("Icon=") + valor(l.icono) + u'\n';
    t += QStringLiteral("Terminal=false\nCategories=Office;\n");
    return t;
}

bool escribirLanzador(const QString& ruta, const Lanzador& l)
{
    return Archivos::Reemplazar(ruta, textoLanzador(l).toUtf8(),
                                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}
