#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// Fixed-record files: records of one length, numbered from 1, no header.
// Every call opens the file, reads or writes whole records and closes it;
// nothing stays open between calls. No call throws: failures come back as
// an empty optional or false, and the file is left as it was. Only regular
// files are opened (see Archivos). No call reads more than it is asked for:
// scans go through the file in record-aligned blocks.
namespace ArchivoRegistros {

// The size of one block of a scan: whole records, at least 256 KiB.
qint64 bloque(int longitud);

// Whole part of length / record length; nothing when the path is not a
// readable ordinary file.
std::optional<qint64> contar(const QString& ruta, int longitud);

// The same, with 0 for a file that is not there at all.
std::optional<qint64> contarSiExiste(const QString& ruta, int longitud);

// Record n (from 1). Bytes past the end of the file read as zeros. Nothing
// when the file is missing, a folder or unreadable. Never creates the file.
std::optional<QByteArray> leer(const QString& ruta, int longitud, qint64 n);

// Records 1..min(count, cuantos): never more than the caller's format holds.
std::optional<QList<QByteArray>> leerPrimeros(const QString& ruta, int longitud, qint64 cuantos);

// Goes through records desde..count in order, in blocks, handing each
// record's raw bytes to `visitar` until it returns false. Gives the number
// of the record it stopped at (0 when it went through to the end), or
// nothing when the file cannot be read.
std::optional<qint64> recorrer(const QString& ruta, int longitud, qint64 desde,
                               const std::function<bool(qint64 n, QByteArrayView registro)>& visitar);

// The same, a block of whole records at a time: `visitar` gets the number
// of the block's first record and its bytes, and gives the number of the
// record to stop at, or 0 to go on. `cuenta`, when given, gets the record
// count taken on the file the scan opened (the records it can reach).
std::optional<qint64>
recorrerBloques(const QString& ruta, int longitud, qint64 desde,
                const std::function<qint64(qint64 primero, QByteArrayView bloque)>& visitar,
                qint64* cuenta = nullptr);

// Writes record n in place. A missing file is created when `crear` is true
// (as opening for record access does); writing past the end leaves zero
// bytes between. The file is made writable for its owner first. A write
// that fails half way is undone: the record's old bytes are put back and the
// file is cut back to its old length.
bool escribir(const QString& ruta, int longitud, qint64 n, const QByteArray& registro, bool crear = true);

// Appends as record count + 1 (the count taken just before the write);
// returns the number written at, or nothing (the file then as before).
std::optional<qint64> agregar(const QString& ruta, int longitud, const QByteArray& registro,
                              bool crear = true);

// Replaces the whole file with these records in one pass through
// Archivos::Reemplazar: the old file stays untouched when anything fails.
bool reemplazar(const QString& ruta, int longitud, const QList<QByteArray>& registros);

// Makes the file writable for its owner (the "normal attributes" of the
// original platform). False when the file is missing.
bool atributosNormales(const QString& ruta);

} // namespace ArchivoRegistros

// Typed access through a record type's codec (kLongitud, codificar, decodificar).
template <class R> std::optional<R> LeerRegistro(const QString& ruta, qint64 n)
{
    const auto b = ArchivoRegistros::leer(ruta, R::kLongitud, n);
    if (!b)
        return std::nullopt;
    return R::decodificar(*b);
}

template <class R> bool EscribirRegistro(const QString& ruta, qint64 n, const R& r, bool crear = true)
{
    return ArchivoRegistros::escribir(ruta, R::kLongitud, n, r.codificar(), crear);
}

template <class R> std::optional<qint64> AgregarRegistro(const QString& ruta, const R& r, bool crear = true)
{
    return ArchivoRegistros::agregar(ruta, R::kLongitud, r.codificar(), crear);
}

template <class R> std::optional<qint64> ContarRegistros(const QString& ruta)
{
    return ArchivoRegistros::contar(ruta, R::kLongitud);
}
