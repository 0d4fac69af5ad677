#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The steps of an operation of several writes (an entry: member, token,
// codes; an exit: history, points, token): what puts a record file back as
// it was when a later write fails, and the seam that ends the process
// between two writes for the tests of a crash.

// A record file as it was before one write of record `numero`.
struct Previo {
    QString ruta;
    int longitud = 0;
    qint64 numero = 0;
    qint64 tamano = -1;                 // -1: the file was not there
    std::optional<QByteArray> registro; // record `numero` as it was, when the file held it

    // Taken right before the write; nothing when the file is there but
    // cannot be read (then the write is not to be made).
    static std::optional<Previo> Tomar(const QString& ruta, int longitud, qint64 numero);
    // Puts the record and the file's length back (removes a file the write made).
    bool Restaurar() const;
};

namespace Caida {

// A test's helper process names a step, and the operation that reaches it
// ends the process there at once (exit code kCodigo), with nothing flushed
// or undone, as a power cut or a kill would. The program names no step, so
// there it does nothing.
inline constexpr int kCodigo = 86;

// The step at which the process ends; empty: none.
void Fijar(const QString& paso);

// A step between two writes: ends the process when it is the one named.
void Paso(const char* paso);

} // namespace Caida
