#pragma once

#include "registros.h"

#include <QString>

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

// Writes member `usuario` with `datos` after an entry. When the write added
// the member (its number lies past the records held before), the entry
// `ficha` goes into the new-member register as record usuario + 1 (the
// register is made by this write when missing) and the entry photo becomes
// the first-visit photo; the entry photo always becomes the member's latest
// photo. Nothing when usuario <= 0 or the key is empty.
void GuardarUsuarioUSR(const QString& compartida, qint32 usuario, const RegistroUSR& datos,
                       const RegistroACT& ficha, const QString& rutaFotoEntrada);

// The stored points of member `usuario`; 0 for usuario <= 0 (the file is
// then not opened), for a missing file and for a number past its end.
qint32 CargarPuntosUSR(const QString& compartida, qint32 usuario);

// Credits an exit: member `usuario` gets `total` points (the total worked
// out for the token shown), `ficha.Usuario` becomes that total and `ficha`
// is appended to the points log (made by this write when missing). A number
// past the end of the member file credits nobody (no blank member is
// written); the log record is appended all the same. Nothing at all for usuario <= 0.
void SumarPuntosUSR(const QString& compartida, qint32 usuario, qint32 total, RegistroACT& ficha);

} // namespace Usuarios
