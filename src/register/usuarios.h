#pragma once

#include "pasos.h"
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

// Settles and writes the member of an entry, under the shared folder's
// lock (taken here, or already held by the entry that calls it), before the
// token that names it is written. `usuario` is the number the look-up gave:
// when record `usuario` is there and holds the key it is the member;
// otherwise the key is looked for again and the member found is the one, or
// else the member is appended at the record count + 1 taken now. A known
// member keeps its number and the points stored now (only an exit changes
// them); its record gets this entry's data. A member thus added gets the
// entry `ficha` (with Usuario the number written) as new-member record
// number + 1, after the member: the two are written both or neither, and a
// member a crash left without that record gets this entry there at its next
// visit. The photos are copied after the lock (CopiarFotosUSR).
struct Guardado {
    enum class Estado {
        Nada,     // an empty key: no member
        Escrito,  // member `usuario` written
        NoEscrito // the member file could not be read or written: no member
    };
    Estado estado = Estado::Nada;
    qint32 usuario = 0;
    bool nuevo = false;         // appended by this call
    bool primeraVisita = false; // its first-visit record written by this call
    // The files as they were, for DeshacerUsuarioUSR.
    std::optional<Previo> usr, nsr;
};
Guardado GuardarUsuarioUSR(const QString& compartida, qint32 usuario, const RegistroUSR& datos,
                           const RegistroACT& ficha);

// Puts the member and new-member files back as they were before `g` (the
// entry that wrote it was not registered).
void DeshacerUsuarioUSR(const Guardado& g);

// The entry photo as the member's latest photo, and as its first-visit photo
// when its first-visit record was written with this entry. Nothing without
// a photo.
void CopiarFotosUSR(const QString& compartida, qint32 usuario, bool primeraVisita,
                    const QString& rutaFotoEntrada);

// The stored points of member `usuario`; 0 for usuario <= 0 (the file is
// then not opened), for a missing file and for a number past its end.
qint32 CargarPuntosUSR(const QString& compartida, qint32 usuario);

// The most points a member holds: past it the member starts again.
inline constexpr qint64 kPuntosMaximos = 999999;

// A point total plus the points of a stay; a sum past kPuntosMaximos starts
// again from the points of the stay. Held to the field's range.
qint32 SumaPuntos(qint32 puntos, qint64 ganados);

// Credits an exit, under the shared folder's lock: member `usuario` gets
// `ganados` added to the points stored now (SumaPuntos; or 0 in all when its
// points were `reiniciados`), `ficha.Usuario` becomes that total and `ficha`
// is appended to the points log (made by this write when missing). The
// member is written first, then its log record; the two go together or not
// at all. A number past the end of the member file credits nobody (no blank
// member is written); the log record is appended all the same. Nothing at
// all for usuario <= 0.
struct Credito {
    enum class Estado {
        Nada,       // no member
        Acreditado, // member and log written: `total` is the new total
        NoEscrito,  // neither was written
    };
    Estado estado = Estado::Nada;
    qint32 total = 0;
    // The files as they were, for DeshacerCredito.
    std::optional<Previo> usr, crd;
};
Credito SumarPuntosUSR(const QString& compartida, qint32 usuario, qint32 ganados, bool reiniciados,
                       RegistroACT& ficha);

// Puts the member and points-log files back as they were before `c`.
void DeshacerCredito(const Credito& c);

} // namespace Usuarios
