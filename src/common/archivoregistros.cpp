#include "archivoregistros.h"

#include "archivos.h"

#include <QFile>
#include <limits>

namespace ArchivoRegistros {

namespace {

bool valido(int longitud, qint64 n)
{
    return longitud > 0 && n >= 1 && n <= (std::numeric_limits<qint64>::max() / longitud);
}

// Reads exactly `n` bytes (fewer only at the end of the file).
qint64 leerExacto(QFile& f, char* destino, qint64 n)
{
    qint64 hecho = 0;
    while (hecho < n) {
        const qint64 r = f.read(destino + hecho, n - hecho);
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        hecho += r;
    }
    return hecho;
}

// Writes `registro` at byte `inicio` of an open file, whole or not at all:
// on failure the bytes that were there go back and the file is cut back to
// `antes` bytes.
bool escribirEn(QFile& f, const QString& ruta, qint64 antes, qint64 inicio, const QByteArray& registro)
{
    QByteArray viejo;
    if (inicio < antes) {
        viejo.resize(std::min<qint64>(registro.size(), antes - inicio));
        if (!f.seek(inicio) || leerExacto(f, viejo.data(), viejo.size()) != viejo.size())
            return false;
    }
    if (f.seek(inicio) && Archivos::Escribir(f, ruta, registro) && Archivos::Vaciar(f, ruta))
        return true;
    if (!viejo.isEmpty() && f.seek(inicio))
        f.write(viejo);
    f.resize(antes);
    f.flush();
    return false;
}

} // namespace

qint64 bloque(int longitud)
{
    // Each read is a system call, dear on a virtual machine: a few big reads
    // cost less than many small ones, and a block still fits a core's cache.
    constexpr qint64 kMinimo = 256 * 1024;
    return longitud <= 0 ? kMinimo : (kMinimo + longitud - 1) / longitud * longitud;
}

std::optional<qint64> contar(const QString& ruta, int longitud)
{
    if (longitud <= 0)
        return std::nullopt;
    QFile f;
    if (!Archivos::Abrir(f, ruta, QIODevice::ReadOnly))
        return std::nullopt;
    return f.size() / longitud;
}

std::optional<QByteArray> leer(const QString& ruta, int longitud, qint64 n)
{
    if (!valido(longitud, n))
        return std::nullopt;
    QFile f;
    if (!Archivos::Abrir(f, ruta, QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray b(longitud, '\0');
    const qint64 inicio = (n - 1) * longitud;
    if (inicio < f.size()) {
        if (!f.seek(inicio) || leerExacto(f, b.data(), longitud) < 0)
            return std::nullopt;
    }
    return b;
}

std::optional<QList<QByteArray>> leerPrimeros(const QString& ruta, int longitud, qint64 cuantos)
{
    if (longitud <= 0 || cuantos < 0)
        return std::nullopt;
    QList<QByteArray> registros;
    const auto fin = recorrer(ruta, longitud, 1, [&](qint64, QByteArrayView r) {
        if (registros.size() >= cuantos)
            return false;
        registros.append(r.toByteArray());
        return true;
    });
    if (!fin)
        return std::nullopt;
    return registros;
}

std::optional<qint64> recorrer(const QString& ruta, int longitud, qint64 desde,
                               const std::function<bool(qint64 n, QByteArrayView registro)>& visitar)
{
    return recorrerBloques(ruta, longitud, desde, [&](qint64 primero, QByteArrayView bloque) -> qint64 {
        for (qint64 p = 0; p + longitud <= bloque.size(); p += longitud, ++primero)
            if (!visitar(primero, bloque.sliced(p, longitud)))
                return primero;
        return 0;
    });
}

std::optional<qint64>
recorrerBloques(const QString& ruta, int longitud, qint64 desde,
                const std::function<qint64(qint64 primero, QByteArrayView bloque)>& visitar, qint64* cuenta)
{
    if (!valido(longitud, std::max<qint64>(desde, 1)))
        return std::nullopt;
    QFile f;
    if (!Archivos::Abrir(f, ruta, QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 registros = f.size() / longitud;
    if (cuenta)
        *cuenta = registros;
    qint64 n = std::max<qint64>(desde, 1);
    if (n > registros)
        return 0;
    // A scan from the first record starts where the open left the file.
    if (n > 1 && !f.seek((n - 1) * longitud))
        return std::nullopt;
    // No bigger than what is left to read; the bytes past a read are never
    // handed on, so the buffer is not cleared.
    QByteArray b(std::min(bloque(longitud), (registros - n + 1) * longitud), Qt::Uninitialized);
    while (n <= registros) {
        const qint64 pedidos = std::min<qint64>(b.size() / longitud, registros - n + 1) * longitud;
        const qint64 bytes = leerExacto(f, b.data(), pedidos);
        if (bytes < 0)
            return std::nullopt;
        const qint64 leidos = bytes / longitud * longitud;
        if (leidos == 0)
            break; // the file shrank under the scan
        if (const qint64 parada = visitar(n, QByteArrayView(b.constData(), leidos)))
            return parada;
        n += leidos / longitud;
        if (leidos < pedidos)
            break;
    }
    return 0;
}

bool escribir(const QString& ruta, int longitud, qint64 n, const QByteArray& registro, bool crear)
{
    if (!valido(longitud, n) || registro.size() != longitud)
        return false;
    const bool existia = !Archivos::NoExiste(ruta);
    if (existia ? !Archivos::EsRegular(ruta) : !crear)
        return false;
    if (existia)
        atributosNormales(ruta);
    QFile f;
    if (!Archivos::Abrir(f, ruta, QIODevice::ReadWrite, crear))
        return false;
    const bool ok = escribirEn(f, ruta, f.size(), (n - 1) * longitud, registro);
    f.close();
    if (!ok && !existia)
        QFile::remove(ruta);
    return ok;
}

std::optional<qint64> agregar(const QString& ruta, int longitud, const QByteArray& registro, bool crear)
{
    if (longitud <= 0 || registro.size() != longitud)
        return std::nullopt;
    const bool existia = !Archivos::NoExiste(ruta);
    if (existia ? !Archivos::EsRegular(ruta) : !crear)
        return std::nullopt;
    if (existia)
        atributosNormales(ruta);
    QFile f;
    if (!Archivos::Abrir(f, ruta, QIODevice::ReadWrite, crear))
        return std::nullopt;
    // The count is taken on the open file, right before the write.
    const qint64 antes = f.size();
    const qint64 n = antes / longitud + 1;
    const bool ok = escribirEn(f, ruta, antes, (n - 1) * longitud, registro);
    f.close();
    if (!ok) {
        if (!existia)
            QFile::remove(ruta);
        return std::nullopt;
    }
    return n;
}

bool reemplazar(const QString& ruta, int longitud, const QList<QByteArray>& registros)
{
    if (!Archivos::NoExiste(ruta) && !Archivos::EsRegular(ruta))
        return false;
    QByteArray todo;
    todo.reserve(qsizetype(registros.size()) * longitud);
    for (const QByteArray& r : registros) {
        if (r.size() != longitud)
            return false;
        todo += r;
    }
    if (Archivos::EsRegular(ruta))
        atributosNormales(ruta);
    return Archivos::Reemplazar(ruta, todo);
}

bool atributosNormales(const QString& ruta)
{
    if (!Archivos::EsRegular(ruta))
        return false;
    QFile f(ruta);
    return f.setPermissions(f.permissions() | QFile::WriteOwner | QFile::ReadOwner);
}

} // namespace ArchivoRegistros
