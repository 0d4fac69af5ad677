#pragma once

#include "diario.h"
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
        Ocupada,    // another gate's operation may still be half done in the folder: nothing read
    };
    Resultado resultado = Resultado::SinClave;
    qint32 usuario = 0; // UsuarioActual
    QString ficha;      // EnUso: the 4-digit token that carries the key
    RegistroUSR datos;
};

// The box of a key refused because token `ficha` (4 digits) carries it.
inline const QString kTituloEnUso = QStringLiteral("Quiveral - Ingreso Denegado");
inline QString TextoEnUso(const QString& ficha)
{
    return QStringLiteral("La información digitada ya se encuentra en uso por la ficha ") + ficha + u'.';
}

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

// Settles the member of an entry under the shared folder's lock (held by
// the caller) and plans its writes into the entry's operation, before the
// token that names it. `usuario` is the number the look-up gave: when
// record `usuario` is there and holds the key it is the member; otherwise
// the key is looked for again and the member found is the one, or else the
// member is appended at the record count + 1 taken now. A known member
// keeps its number and the points stored now (only an exit changes them);
// its record gets this entry's data. A member without its first-visit
// record (a new one, or one whose record is a zero gap a later member's
// record left) gets the entry `ficha` there, with Usuario the member's
// number, as new-member record number + 1. The photos are copied after the
// lock (CopiarFotosUSR).
struct Guardado {
    enum class Estado {
        Nada,     // an empty key: no member
        Escrito,  // member `usuario` written (planned, for PlanearUsuarioUSR)
        NoEscrito // the member file could not be read or written: no member
    };
    Estado estado = Estado::Nada;
    qint32 usuario = 0;
    bool nuevo = false;         // appended by this entry
    bool primeraVisita = false; // its first-visit record written by this entry
};
Guardado PlanearUsuarioUSR(Diario::Operacion& op, const QString& compartida, qint32 usuario,
                           const RegistroUSR& datos, const RegistroACT& ficha);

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

// What an exit credits member `usuario`, read under the shared folder's
// lock (held by the caller): the member's total after the credit (the points
// stored now plus `ganados`, by SumaPuntos; 0 when its points were
// `reiniciados`) and the member's record as read. Nobody is credited (no
// record) for usuario <= 0 (the total is then 0) or for a number past the end
// of the member file. Nothing when the member file cannot be read.
struct Abono {
    qint32 total = 0;
    std::optional<RegistroUSR> miembro;
};
std::optional<Abono> LeerAbono(const QString& compartida, qint32 usuario, qint32 ganados, bool reiniciados);

// Plans the credit into an exit's operation: member `usuario` with its new
// total, then `visita` with Usuario the total appended to the points log
// (made by this write when missing). Nothing for nobody. False when the
// member file or the log cannot be read.
bool PlanearAbono(Diario::Operacion& op, const QString& compartida, qint32 usuario, const Abono& a,
                  const RegistroACT& visita);

} // namespace Usuarios
