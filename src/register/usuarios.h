#pragma once

#include "registros.h"

#include <QString>
#include <optional>

// Members: the shared member file Quiveral.USR (record number = member
// number), the new-member register Quiveral.NSR, the points log
// Quiveral.CRD and the member photos in Imágenes USR and Imágenes INI.
namespace Usuarios {

struct Busqueda {
    enum class Resultado {
        SinClave,   // empty key: no member
        EnUso,      // a token inside carries the key: the entry is refused
        Nuevo,      // no member holds the key: it becomes member `usuario` at the save
        Encontrado, // member `usuario` holds the key; `datos` is its record
        SinLectura, // the token or member file cannot be read: the entry goes on without a member
    };
    Resultado resultado = Resultado::SinClave;
    qint32 usuario = 0; // UsuarioActual
    QString ficha;      // EnUso: the 4-digit token that carries the key
    RegistroUSR datos;
};

// The look-up of the key typed for a new entry. A missing member file makes
// the key member 1; a member file that is there but cannot be read numbers
// nobody, so that no later save can write over member 1.
Busqueda BuscarUsuarioUSR(const QString& compartida, const QString& clave, qint32 ultimaFicha);

// Member photos: <folder>/<6-digit member number>.jpg.
QString RutaFotoUSR(const QString& compartida, qint32 usuario);
QString RutaFotoINI(const QString& compartida, qint32 usuario);

// The first member from record `desde` on whose key (trimmed Campo1,
// without regard to case) is `clave`: its number, or 0 when none; nothing
// when the member file is there but cannot be read. The file is opened once,
// read in blocks and compared as raw bytes; only a match is decoded (into
// `datos`). `cuenta`, when given, gets the record count of the file as that
// open found it (0 for a missing file).
std::optional<qint64> BuscarClave(const QString& rutaUSR, const QString& clave, qint64 desde = 1,
                                  RegistroUSR* datos = nullptr, qint64* cuenta = nullptr);

// Writes the member of an entry. The number is settled right before the
// write, since another gate may have written members since the look-up:
// when record `usuario` is there and holds the key it is replaced; when it
// holds another key, or `usuario` lies past the end, the key is looked for
// again and the member found is replaced, or else the member is appended
// at the record count + 1 taken at the write. A member thus added gets the
// entry `ficha` (with Usuario the number written) as new-member record
// number + 1 (the member and that record are written both or neither) and
// the entry photo as its first-visit photo; the entry photo
// always becomes the member's latest photo. The member's points are those
// stored at the write (only an exit changes them). The number is settled and
// the records written under the shared folder's lock; the photos are copied
// after it.
struct Guardado {
    enum class Estado {
        Nada,     // usuario <= 0 or an empty key: no member
        Escrito,  // member `usuario` written
        NoEscrito // the member file could not be read or written: no member
    };
    Estado estado = Estado::Nada;
    qint32 usuario = 0;
    bool nuevo = false;
};
Guardado GuardarUsuarioUSR(const QString& compartida, qint32 usuario, const RegistroUSR& datos,
                           const RegistroACT& ficha, const QString& rutaFotoEntrada);

// The stored points of member `usuario`; 0 for usuario <= 0 (the file is
// then not opened), for a missing file and for a number past its end.
qint32 CargarPuntosUSR(const QString& compartida, qint32 usuario);

// A point total plus the points of a stay, held to the field's range.
qint32 SumaPuntos(qint32 puntos, qint64 ganados);

// Credits an exit, under the shared folder's lock: member `usuario` gets
// `ganados` added to the points stored now (or 0 in all when its points were
// `reiniciados`), `ficha.Usuario` becomes that total and `ficha` is appended
// to the points log (made by this write when missing). The credit and its
// log record go together or not at all. A number past the end of the member
// file credits nobody (no blank member is written); the log record is
// appended all the same. Nothing at all for usuario <= 0.
struct Credito {
    enum class Estado {
        Nada,       // no member
        Acreditado, // member and log written: `total` is the new total
        NoEscrito,  // neither was written
    };
    Estado estado = Estado::Nada;
    qint32 total = 0;
};
Credito SumarPuntosUSR(const QString& compartida, qint32 usuario, qint32 ganados, bool reiniciados,
                       RegistroACT& ficha);

} // namespace Usuarios
