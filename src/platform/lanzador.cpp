#include "lanzador.h"

#include "archivos.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <memory>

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

void Ejecutar(const QString& programa, const QStringList& argumentos, std::function<void()> alFallar)
{
    // Owned by the application: one still running at the program's end is
    // ended with it.
    auto* proceso = new QProcess(QCoreApplication::instance());
    proceso->setProgram(programa);
    proceso->setArguments(argumentos);
    // Nothing is read from it: its output must never fill a pipe and stop it.
    proceso->setStandardInputFile(QProcess::nullDevice());
    proceso->setStandardOutputFile(QProcess::nullDevice());
    proceso->setStandardErrorFile(QProcess::nullDevice());
    // The process is let go first: `alFallar` may show a box and run a
    // nested event loop.
    auto fin =
        std::make_shared<std::function<void(bool)>>([proceso, alFallar = std::move(alFallar)](bool bien) {
            QObject::disconnect(proceso, nullptr, nullptr, nullptr);
            proceso->deleteLater();
            if (!bien && alFallar)
                alFallar();
        });
    QObject::connect(proceso, &QProcess::errorOccurred, proceso, [fin](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            const auto terminar = fin; // outlives the connection it ends
            (*terminar)(false);
        }
    });
    QObject::connect(proceso, &QProcess::finished, proceso, [fin](int codigo, QProcess::ExitStatus estado) {
        const auto terminar = fin;
        (*terminar)(estado == QProcess::NormalExit && codigo == 0);
    });
    proceso->start();
}

void AbrirConEscritorio(const QUrl& url, std::function<void()> alFallar)
{
    Ejecutar(QStringLiteral("xdg-open"),
             {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)}, std::move(alFallar));
}
