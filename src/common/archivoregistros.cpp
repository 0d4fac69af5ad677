#include "archivoregistros.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ArchivoRegistros {

namespace {

bool esArchivo(const QString& ruta)
{
    const QFileInfo fi(ruta);
    return fi.exists() && fi.isFile();
}

bool valido(int longitud, qint64 n)
{
    return longitud > 0 && n >= 1 && n <= (std::numeric_limits<qint64>::max() / longitud);
}

} // namespace

std::optional<qint64> contar(const QString& ruta, int longitud)
{
    if (longitud <= 0 || !esArchivo(ruta))
        return std::nullopt;
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.size() / longitud;
}

std::optional<QByteArray> leer(const QString& ruta, int longitud, qint64 n)
{
    if (!valido(longitud, n) || !esArchivo(ruta))
        return std::nullopt;
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray b(longitud, '\0');
    const qint64 inicio = (n - 1) * longitud;
    if (inicio < f.size()) {
        if (!f.seek(inicio))
            return std::nullopt;
        const qint64 leidos = f.read(b.data(), longitud);
        if (leidos < 0)
            return std::nullopt;
    }
    return b;
}

std::optional<QList<QByteArray>> leerTodos(const QString& ruta, int longitud, qint64 limite)
{
    if (longitud <= 0 || !esArchivo(ruta))
        return std::nullopt;
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    qint64 cuenta = f.size() / longitud;
    if (limite >= 0 && cuenta > limite)
        cuenta = limite;
    const QByteArray todo = f.read(cuenta * longitud);
    if (todo.size() != cuenta * longitud)
        return std::nullopt;
    QList<QByteArray> registros;
    registros.reserve(cuenta);
    for (qint64 i = 0; i < cuenta; ++i)
        registros.append(todo.mid(i * longitud, longitud));
    return registros;
}

bool escribir(const QString& ruta, int longitud, qint64 n, const QByteArray& registro, bool crear)
{
    if (!valido(longitud, n) || registro.size() != longitud)
        return false;
    const QFileInfo fi(ruta);
    if (fi.exists() && !fi.isFile())
        return false;
    if (!fi.exists() && !crear)
        return false;
    if (fi.exists())
        atributosNormales(ruta);
    QFile f(ruta);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    if (!f.seek((n - 1) * longitud))
        return false;
    if (f.write(registro) != longitud)
        return false;
    return f.flush();
}

std::optional<qint64> agregar(const QString& ruta, int longitud, const QByteArray& registro, bool crear)
{
    qint64 n = 1;
    if (QFileInfo::exists(ruta)) {
        const auto c = contar(ruta, longitud);
        if (!c)
            return std::nullopt;
        n = *c + 1;
    }
    if (!escribir(ruta, longitud, n, registro, crear))
        return std::nullopt;
    return n;
}

bool reemplazar(const QString& ruta, int longitud, const QList<QByteArray>& registros)
{
    const QFileInfo fi(ruta);
    if (fi.exists() && !fi.isFile())
        return false;
    for (const QByteArray& r : registros)
        if (r.size() != longitud)
            return false;
    if (fi.exists())
        atributosNormales(ruta);
    QSaveFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (const QByteArray& r : registros)
        if (f.write(r) != longitud) {
            f.cancelWriting();
            return false;
        }
    return f.commit();
}

bool atributosNormales(const QString& ruta)
{
    QFile f(ruta);
    if (!f.exists())
        return false;
    return f.setPermissions(f.permissions() | QFile::WriteOwner | QFile::ReadOwner);
}

} // namespace ArchivoRegistros
