#pragma once

// The test stand-ins for boxes, printing, sounds and mail stop the test when
// they are reached while a folder's lock is held: the lock spans one file
// operation, never a question, a box, a print, a sound or a mail send.

#include "cerrojo.h"

#include <QtGlobal>

// `que`: what was reached ("a box", "a print").
inline void ComprobarSinCerrojo(const char* que)
{
    if (Cerrojo::Tenidas() != 0)
        qFatal("%s was reached while this thread held %d folder lock(s)", que, Cerrojo::Tenidas());
}

// The mail is sent from a worker thread: no thread of the process may hold
// a lock then.
inline void ComprobarSinCerrojoEnProceso(const char* que)
{
    if (Cerrojo::TenidasEnProceso() != 0)
        qFatal("%s was reached while %d folder lock(s) were held", que, Cerrojo::TenidasEnProceso());
}
