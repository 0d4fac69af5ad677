/*
 * Reads and writes files of fixed-length records, opening the file through Archivos on every call
 * and locating record n at byte (n - 1) × longitud. Each scan goes through recorrerBloques, which
 * fills one reused buffer with runs of whole records. recorrer and leerPrimeros add a per-record
 * callback on top of that. Single writes go through Archivos::EscribirEn and appends through
 * EscribirEnAbierto, while reemplazar builds the whole content first and hands it to
 * Archivos::Reemplazar.
 */
#include "archivoregistros.h"

#include "archivos.h"

#include <QFile>
#include <limits>

namespace ArchivoRegistros {

namespace {

// n × longitud must fit in a qint64, so the offset (n - 1) × longitud computed by callers cannot
// overflow; with 100-byte records, n may go up to max / 100.
bool valido(int longitud, qint64 n)
{
    return longitud > 0 && n >= 1 && n <= (std::numeric_limits<qint64>::max() / longitud);
}

} // namespace

qint64 bloque(int longitud)
{
    // Each read is a system call, dear on a virtual machine: a few big reads
    // cost less than many small ones, and a block still fits a core's cache.
    constexpr qint64 kMinimo = 256 * 1024;
    // Rounds 256 KiB up to whole records: for 100-byte records, (262144 + 99) / 100 = 2622, and
    // 2622 × 100 = 262200 bytes.
    return longitud <= 0 ? kMinimo : (kMinimo + longitud - 1) / longitud * longitud;
}

std::optional<qint64> contar(const QString& ruta, int longitud)
{
    if (longitud <= 0)
        return std::nullopt;
    QFile f;
    if (!Archivos::Abrir(f, ruta, QIODevice::ReadOnly))
        return std::nullopt;
    // Integer division drops a trailing partial record: 250 bytes of 100-byte records count as 2.
    return f.size() / longitud;
}

std::optional<qint64> contarSiExiste(const QString& ruta, int longitud)
{
    // A missing file counts as 0 records only for a usable length, so it agrees with contar, which
    // refuses a length of 0 or less.
    if (Archivos::NoExiste(ruta))
        return longitud > 0 ? std::optional<qint64>(0) : std::nullopt;
    return contar(ruta, longitud);
}

std::optional<QByteArray> leer(const QString& ruta, int longitud, qint64 n)
{
    if (!valido(longitud, n))
        return std::nullopt;
    QFile f;
    if (!Archivos::Abrir(f, ruta, QIODevice::ReadOnly))
        return std::nullopt;
    // The record starts as zeros, so a record that begins at or past the end of the file comes
    // back as all zeros without any read.
    QByteArray b(longitud, '\0');
    const qint64 inicio = (n - 1) * longitud;
    if (inicio < f.size()) {
        if (!f.seek(inicio) || Archivos::LeerExacto(f, b.data(), longitud) < 0)
            return std::nullopt;
    }
    return b;
}

std::optional<QList<QByteArray>> leerPrimeros(const QString& ruta, int longitud, qint64 cuantos)
{
    if (longitud <= 0 || cuantos < 0)
        return std::nullopt;
    QList<QByteArray> registros;
    // Stops the scan by returning false once cuantos records are held; with cuantos 0 it stops at
    // the first record. The stop number from recorrer is not needed, only whether the read failed.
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
        // Steps through the block one record at a time, moving primero along with p, so the number
        // given to visitar is always the record's own number.
        for (qint64 p = 0; p + longitud <= bloque.size(); p += longitud, ++primero)
            if (!visitar(primero, bloque.sliced(p, longitud)))
                return primero;
        // Returning 0 asks recorrerBloques to go on to the next block; a non-zero value is the
        // record where visitar said false.
        return 0;
    });
}

std::optional<qint64>
recorrerBloques(const QString& ruta, int longitud, qint64 desde,
                const std::function<qint64(qint64 primero, QByteArrayView bloque)>& visitar, qint64* cuenta)
{
    // A desde below 1 is treated as 1, both here and for the starting record.
    if (!valido(longitud, std::max<qint64>(desde, 1)))
        return std::nullopt;
    QFile f;
    if (!Archivos::Abrir(f, ruta, QIODevice::ReadOnly))
        return std::nullopt;
    // The count is fixed when the file is opened, so records appended during the scan are not
    // reached.
    const qint64 registros = f.size() / longitud;
    if (cuenta)
        *cuenta = registros;
    qint64 n = std::max<qint64>(desde, 1);
    // A start past the last record reads nothing and reports 0, the same as a scan that ran to the
    // end.
    if (n > registros)
        return 0;
    // A scan from the first record starts where the open left the file.
    if (n > 1 && !f.seek((n - 1) * longitud))
        return std::nullopt;
    // No bigger than what is left to read; the bytes past a read are never
    // handed on, so the buffer is not cleared.
    QByteArray b(std::min(bloque(longitud), (registros - n + 1) * longitud), Qt::Uninitialized);
    while (n <= registros) {
        // Asks only for whole records and never for more than remain. For example, with 10 records
        // of 100 bytes left, it asks for 1000 bytes.
        const qint64 pedidos = std::min<qint64>(b.size() / longitud, registros - n + 1) * longitud;
        const qint64 bytes = Archivos::LeerExacto(f, b.data(), pedidos);
        if (bytes < 0)
            return std::nullopt;
        // A short read is cut down to whole records, so visitar never sees a partial record.
        const qint64 leidos = bytes / longitud * longitud;
        if (leidos == 0)
            break; // the file shrank under the scan
        // A non-zero answer from visitar ends the scan and is passed back as the stop record.
        if (const qint64 parada = visitar(n, QByteArrayView(b.constData(), leidos)))
            return parada;
        n += leidos / longitud;
        // A read shorter than requested means the file ended early, so the loop stops instead of
        // reading again.
        if (leidos < pedidos)
            break;
    }
    return 0;
}

bool escribir(const QString& ruta, int longitud, qint64 n, const QByteArray& registro, bool crear)
{
    // The record must be exactly one record long, and valido ensures that (n - 1) × longitud fits
    // in a qint64.
    if (!valido(longitud, n) || registro.size() != longitud)
        return false;
    return Archivos::EscribirEn(ruta, (n - 1) * longitud, registro, crear);
}

std::optional<qint64> agregar(const QString& ruta, int longitud, const QByteArray& registro, bool crear)
{
    if (longitud <= 0 || registro.size() != longitud)
        return std::nullopt;
    // An existing path must be a regular file; a missing one is accepted only when crear allows it
    // to be created.
    const bool existia = !Archivos::NoExiste(ruta);
    if (existia ? !Archivos::EsRegular(ruta) : !crear)
        return std::nullopt;
    if (existia)
        Archivos::HacerEscribible(ruta);
    QFile f;
    if (!Archivos::Abrir(f, ruta, QIODevice::ReadWrite, crear))
        return std::nullopt;
    // The count is taken on the open file, right before the write.
    const qint64 antes = f.size();
    // The new record number comes from the size of the open file. With 250 bytes and 100-byte
    // records, n is 3 and the record is written at byte 200, where the partial tail begins.
    const qint64 n = antes / longitud + 1;
    const bool ok = Archivos::EscribirEnAbierto(f, ruta, antes, (n - 1) * longitud, registro);
    f.close();
    if (!ok) {
        // A file that this call created is removed again, so a failed append does not leave a new
        // file behind.
        if (!existia)
            QFile::remove(ruta);
        return std::nullopt;
    }
    return n;
}

bool reemplazar(const QString& ruta, int longitud, const QList<QByteArray>& registros)
{
    // A path that exists but is not a regular file is refused before anything else is done.
    if (!Archivos::NoExiste(ruta) && !Archivos::EsRegular(ruta))
        return false;
    QByteArray todo;
    todo.reserve(qsizetype(registros.size()) * longitud);
    for (const QByteArray& r : registros) {
        // Every record's length is checked before any write, so one wrong length returns false
        // with the file untouched.
        if (r.size() != longitud)
            return false;
        todo += r;
    }
    // The file is made writable only when it is already there, because atributosNormales reports
    // false for a missing file.
    if (Archivos::EsRegular(ruta))
        atributosNormales(ruta);
    return Archivos::Reemplazar(ruta, todo);
}

bool atributosNormales(const QString& ruta)
{
    return Archivos::HacerEscribible(ruta);
}

} // namespace ArchivoRegistros
