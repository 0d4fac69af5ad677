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

// True when the gate may write its record whole at closing: it read the
// file, or found none in a reachable folder.
inline bool Completa(Estado e)
{
    return e == Estado::Leido || e == Estado::Ausente;
}

// Saves the captions at closing. A gate that read the file (or found a
// fresh folder) writes its record whole. A gate that could not read it
// writes only the fields the operator changed since `alCargar`, over what
// the file holds now (the built-in values where it holds no
// record), so it never spreads its built-in values to the other
// gates; with no change it writes nothing. True when record 1 was written.
bool Guardar(const QString& rutaCompartida, const RegistroLBL& actual, const RegistroLBL& alCargar,
             bool leido);

} // namespace ArchivoEtiquetas
