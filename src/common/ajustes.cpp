/*
 * Reads INI files through a private copy, appends a group to such a file, and loads and saves
 * AjustesPorteria. LecturaIni::leer keeps the first 64 KiB and every key as text. agregarGrupo
 * appends only when that read was whole and the file still holds exactly those bytes. cargar falls
 * back to the default for each bad or out-of-range value, and guardar writes through a temporary
 * folder.
 */
#include "ajustes.h"

#include "archivos.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <limits>

namespace {

// A settings file is small: what lies past this is not read.
constexpr qint64 kMaximo = 64 * 1024;

qint32 entero(const LecturaIni& ini, const QString& clave, qint32 porDefecto, qint32 minimo, qint32 maximo)
{
    bool ok = false;
    // The value is parsed as 64 bits, so one beyond qint32, such as 3000000000, is refused rather
    // than wrapped; surrounding blanks are ignored.
    const qint64 v = ini.valor(clave).trimmed().toLongLong(&ok);
    if (!ok || v < minimo || v > maximo)
        return porDefecto;
    return static_cast<qint32>(v);
}

} // namespace

std::optional<LecturaIni> LecturaIni::leer(const QString& ruta)
{
    // One byte past the limit is requested, so a longer file shows up as incomplete.
    const auto bytes = Archivos::LeerInicio(ruta, kMaximo + 1);
    if (!bytes)
        return std::nullopt;
    LecturaIni l;
    l.completa_ = bytes->size() <= kMaximo;
    l.bytes_ = bytes->left(kMaximo);
    // The settings class parses a private copy: it never sees the file itself.
    QTemporaryDir copia;
    const QString rutaCopia = copia.filePath(QStringLiteral("lectura.ini"));
    if (!copia.isValid() || !Archivos::Reemplazar(rutaCopia, l.bytes_))
        return std::nullopt;
    const QSettings s(rutaCopia, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return std::nullopt;
    // Keys inside a group come back as group/key.
    for (const QString& clave : s.allKeys())
        l.valores_.insert(clave, s.value(clave).toString());
    l.grupos_ = s.childGroups();
    return l;
}

QString LecturaIni::valor(const QString& clave, const QString& porDefecto) const
{
    return valores_.value(clave, porDefecto);
}

bool LecturaIni::tieneGrupo(const QString& grupo) const
{
    if (grupos_.contains(grupo))
        return true;
    // A group is also found by its raw header line, which catches one the parsed groups do not
    // list.
    const QByteArray encabezado = '[' + grupo.toUtf8() + ']';
    for (const QByteArray& linea : bytes_.split('\n'))
        if (linea.trimmed() == encabezado)
            return true;
    return false;
}

bool LecturaIni::agregarGrupo(const QString& ruta, const QString& grupo,
                              const QList<std::pair<QString, QString>>& claves) const
{
    if (!completa_)
        return false;
    QFile f;
    if (!Archivos::Abrir(f, ruta, QIODevice::ReadWrite))
        return false;
    // The file is read again right before the write: one that changed since
    // is left alone.
    const qint64 antes = f.size();
    if (antes != bytes_.size() || f.read(antes) != bytes_)
        return false;

    const qsizetype lf = bytes_.indexOf('\n');
    // Copies the ending of the first line: a \r just before the first newline gives \r\n,
    // otherwise \n. A newline at byte 0 gives \n.
    const QByteArray fin = lf > 0 && bytes_.at(lf - 1) == '\r' ? QByteArray("\r\n") : QByteArray("\n");
    QByteArray texto;
    // A blank line separates the new group from the existing text, after an unfinished last line
    // has been ended; an empty file gets no blank line.
    if (!bytes_.isEmpty()) {
        if (!bytes_.endsWith('\n'))
            texto += fin;
        texto += fin;
    }
    texto += '[' + grupo.toUtf8() + ']' + fin;
    for (const auto& [clave, valor] : claves)
        texto += clave.toUtf8() + '=' + valor.toUtf8() + fin;

    if (f.seek(antes) && Archivos::Escribir(f, ruta, texto) && Archivos::Vaciar(f, ruta))
        return true;
    // On any failure the file is cut back to its earlier size, dropping a partial append.
    f.resize(antes);
    f.flush();
    return false;
}

AjustesPorteria AjustesPorteria::cargar(const QString& ruta)
{
    AjustesPorteria a;
    if (Archivos::NoExiste(ruta)) {
        // A missing file is created with the defaults, and those defaults are also returned.
        a.guardar(ruta);
        return a;
    }
    // Anything but a regular file reads as the defaults.
    const auto ini = LecturaIni::leer(ruta);
    if (!ini)
        return a;
    a.UltimaFicha = entero(*ini, QStringLiteral("UltimaFicha"), a.UltimaFicha, 1, 1000);
    // UltimaFicha is read first because it bounds PrimeraFicha: with UltimaFicha at 50, a
    // PrimeraFicha of 60 falls back to the default.
    a.PrimeraFicha = entero(*ini, QStringLiteral("PrimeraFicha"), a.PrimeraFicha, 1, a.UltimaFicha);
    a.LimiteReporte =
        entero(*ini, QStringLiteral("LimiteReporte"), a.LimiteReporte, 1, std::numeric_limits<qint32>::max());
    a.ContactoSoporte = ini->valor(QStringLiteral("ContactoSoporte"), a.ContactoSoporte);
    a.DireccionSoporte = ini->valor(QStringLiteral("DireccionSoporte"), a.DireccionSoporte);
    return a;
}

bool AjustesPorteria::guardar(const QString& ruta) const
{
    // Written by the settings class into a private folder, then put in place
    // whole through the file layer.
    QTemporaryDir copia;
    // A path that exists but is not a regular file is never written.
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
        // sync writes the copy now, so the status shows whether the write worked.
        if (s.status() != QSettings::NoError)
            return false;
    }
    // At most 64 KiB of the copy is read back.
    const auto bytes = Archivos::LeerInicio(rutaCopia, kMaximo);
    return bytes && Archivos::Reemplazar(ruta, *bytes);
}
