#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// Fixed-record files: records of one length, numbered from 1, no header.
// Every call opens the file, reads or writes whole records and closes it;
// nothing stays open between calls. No call throws: failures come back as
// an empty optional or false, and the file is left as it was.
namespace ArchivoRegistros {

// Whole part of length / record length; nothing when the path is not a
// readable ordinary file.
std::optional<qint64> contar(const QString& ruta, int longitud);

// Record n (from 1). Bytes past the end of the file read as zeros. Nothing
// when the file is missing, a folder or unreadable. Never creates the file.
std::optional<QByteArray> leer(const QString& ruta, int longitud, qint64 n);

// Records 1..count, at most `limite` of them when limite >= 0.
std::optional<QList<QByteArray>> leerTodos(const QString& ruta, int longitud, qint64 limite = -1);

// Writes record n in place. A missing file is created when `crear` is true
// (as opening for record access does); writing past the end leaves zero
// bytes between. The file is made writable for its owner first.
bool escribir(const QString& ruta, int longitud, qint64 n, const QByteArray& registro, bool crear = true);

// Appends as record count + 1; returns the number written at, or nothing.
std::optional<qint64> agregar(const QString& ruta, int longitud, const QByteArray& registro,
                              bool crear = true);

// Replaces the whole file with these records in one pass: written to a
// temporary file beside it and renamed over it, so a failure half way leaves
// the old file untouched.
bool reemplazar(const QString& ruta, int longitud, const QList<QByteArray>& registros);

// Makes the file writable for its owner (the "normal attributes" of the
// original platform). False when the file is missing.
bool atributosNormales(const QString& ruta);

} // namespace ArchivoRegistros

// Typed access through a record type's codec (kLongitud, codificar, decodificar).
template <class R>
std::optional<R> LeerRegistro(const QString& ruta, qint64 n)
{
    const auto b = ArchivoRegistros::leer(ruta, R::kLongitud, n);
    if (!b)
        return std::nullopt;
    return R::decodificar(*b);
}

template <class R>
bool EscribirRegistro(const QString& ruta, qint64 n, const R& r, bool crear = true)
{
    return ArchivoRegistros::escribir(ruta, R::kLongitud, n, r.codificar(), crear);
}

template <class R>
std::optional<qint64> AgregarRegistro(const QString& ruta, const R& r, bool crear = true)
{
    return ArchivoRegistros::agregar(ruta, R::kLongitud, r.codificar(), crear);
}

template <class R>
std::optional<qint64> ContarRegistros(const QString& ruta)
{
    return ArchivoRegistros::contar(ruta, R::kLongitud);
}
