#pragma once

#include "registros.h"

#include <QString>

// The shared caption file Quiveral.LBL: one RegistroLBL with the captions of
// the six entry fields, the face-memory mode and the five print flags.
namespace ArchivoEtiquetas {

// In force while the file is missing: the six captions (without the blank
// the boxes add), face-memory mode off, every data field printed.
RegistroLBL Iniciales();

enum class Estado {
    Leido,    // record 1 read whole
    Ausente,  // no file in a reachable shared folder: a fresh store
    Corto,    // a file too short to hold a record (truncated or foreign)
    Ilegible, // shared folder gone, or the file cannot be read
};

struct Carga {
    Estado estado = Estado::Ilegible;
    RegistroLBL registro; // the record read, captions trimmed; Iniciales() otherwise
};

Carga Cargar(const QString& rutaCompartida);

enum class Guardado {
    Escrito,    // record 1 written
    SinCambios, // this gate changed nothing: nothing written
    Ocupado,    // the shared folder stayed busy: nothing written
    Fallo,      // the file could not be read or written
};

// Saves the captions at closing: only the fields this gate changed since
// `alCargar` are written, over what the file holds now (read again under
// the shared folder's lock; the built-in values where it holds no record),
// so that what another gate changed and saved meanwhile stays, and built-in
// values are never spread to the other gates.
Guardado Guardar(const QString& rutaCompartida, const RegistroLBL& actual, const RegistroLBL& alCargar);

} // namespace ArchivoEtiquetas
