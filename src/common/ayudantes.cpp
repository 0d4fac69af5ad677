/*
 * File and folder helpers built on std::filesystem's error_code overloads, so a failure is
 * reported as false instead of being thrown. Each folder operation first uses ExisteCarpeta to
 * check that its source exists and its target does not. The file also holds helpers that play a
 * sound by its extension, wait while events are processed, and round-trip text through the
 * Windows-1252 code page.
 */
#include "ayudantes.h"

#include "cp1252.h"
#include "sonido.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path ruta(const QString& s)
{
    return fs::path(s.toStdString());
}

bool esOrdinarioVisible(const QFileInfo& fi)
{
    return fi.exists() && fi.isFile() && !fi.isHidden();
}

} // namespace

bool Existe(const QString& NombreArchivo)
{
    if (NombreArchivo.isEmpty())
        return false;
    const QFileInfo fi(NombreArchivo);
    const QString nombre = fi.fileName();
    // Wildcards are looked for only in the last part of the name. QDir::Files without QDir::Hidden
    // lists only visible regular files, which matches the test used for a plain name.
    if (nombre.contains(u'*') || nombre.contains(u'?')) {
        const QDir dir = fi.dir();
        if (!dir.exists())
            return false;
        return !dir.entryList({nombre}, QDir::Files).isEmpty();
    }
    return esOrdinarioVisible(fi);
}

bool ExisteCarpeta(const QString& r)
{
    std::error_code ec;
    return !r.isEmpty() && fs::is_directory(ruta(r), ec);
}

bool CrearCarpeta(const QString& r)
{
    if (r.isEmpty() || ExisteCarpeta(r))
        return false;
    std::error_code ec;
    // create_directory makes a single level and fails when the parent folder is missing.
    return fs::create_directory(ruta(r), ec) && !ec;
}

bool CopiarCarpeta(const QString& origen, const QString& destino)
{
    if (ExisteCarpeta(destino) || !ExisteCarpeta(origen))
        return false;
    std::error_code ec;
    fs::copy(ruta(origen), ruta(destino), fs::copy_options::recursive, ec);
    return !ec;
}

bool MoverCarpeta(const QString& origen, const QString& destino)
{
    if (ExisteCarpeta(destino) || !ExisteCarpeta(origen))
        return false;
    std::error_code ec;
    // ExisteCarpeta is false for a plain file, so a file with the target's name has to be checked
    // for separately.
    if (fs::exists(ruta(destino), ec))
        return false; // a file of that name is in the way
    fs::rename(ruta(origen), ruta(destino), ec);
    if (!ec)
        return true;
    // Another file system (a share mounted apart): copy, then remove the
    // source. A link inside is copied as a link, never read through.
    fs::copy(ruta(origen), ruta(destino), fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    // A partial copy is removed, so the source stays the only copy when the copy fails.
    if (ec) {
        std::error_code ec2;
        fs::remove_all(ruta(destino), ec2);
        return false;
    }
    fs::remove_all(ruta(origen), ec);
    return !ec;
}

bool BorrarCarpeta(const QString& r)
{
    if (!ExisteCarpeta(r))
        return false;
    std::error_code ec;
    fs::remove_all(ruta(r), ec);
    return !ec;
}

bool NombreCarpetaValido(const QString& nombre)
{
    if (nombre.isEmpty() || nombre == u"." || nombre == u"..")
        return false;
    for (QChar c : nombre) {
        // Rejects C0 control characters, DEL, and the C1 range 0x80–0x9F.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() <= 0x9F))
            return false;
        if (QStringView(u"/\\:*?\"<>|").contains(c))
            return false;
    }
    return true;
}

bool DentroDeCarpeta(const QString& r, const QString& base)
{
    std::error_code ec;
    // weakly_canonical resolves symbolic links in the part of the path that exists, so a link
    // leading out of base ends up outside it.
    const fs::path b = fs::weakly_canonical(fs::absolute(ruta(base), ec), ec);
    if (ec)
        return false;
    const fs::path p = fs::weakly_canonical(fs::absolute(ruta(r), ec), ec);
    if (ec)
        return false;
    const fs::path rel = p.lexically_relative(b);
    // The same folder as base gives ".", and that does not count as strictly inside.
    if (rel.empty() || rel == ".")
        return false;
    // For base /a, the path /a/b/../../c becomes /c, its relative form is "../c", and the leading
    // ".." means it is outside.
    return *rel.begin() != "..";
}

void MidiWav(Reproductor& reproductor, const QString& r)
{
    if (!Existe(r))
        return;
    // suffix() is the text after the last dot, so "Timbre.WAV" gives "wav". Any other extension
    // plays nothing.
    const QString ext = QFileInfo(r).suffix().toLower();
    if (ext == u"wav")
        reproductor.reproducirWav(r);
    else if (ext == u"mid")
        reproductor.reproducirMidi(r);
}

void Esperar(int segundos)
{
    if (segundos <= 0)
        return;
    QEventLoop espera;
    // A nested event loop keeps the window processing events until the single-shot timer ends it.
    QTimer::singleShot(std::chrono::seconds(segundos), Qt::PreciseTimer, &espera, &QEventLoop::quit);
    espera.exec();
}

QString UTF8toANSI(const QString& utf8Str)
{
    if (utf8Str.isEmpty())
        return {};
    // Each character becomes its single code-page byte, and those bytes are then read as UTF-8.
    const QByteArray bytes = Cp1252::codificar(utf8Str);
    const QString anchos = QString::fromUtf8(bytes);
    if (anchos.isEmpty())
        return {};
    // Passing the text through the code page once more makes characters the code page lacks come
    // out as codificar renders them.
    return Cp1252::decodificar(Cp1252::codificar(anchos));
}
