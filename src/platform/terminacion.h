#pragma once

// A gate's end, asked by the system (SIGTERM at a shutdown, SIGHUP when its
// session closes), by Ctrl+C in the terminal it was started from (SIGINT),
// or by the operator: no operation is cut half way (the ones running
// finish, or are refused at a lock they would wait for; none starts after),
// an operation whose only whole journal is in memory is written to its
// journal and put back (Diario::Terminar, which says on standard error
// which), every thread's emptied journal is removed, and this process's
// signs that a folder's lock does not exclude are cleared, so that the gate
// leaves nothing behind in the shared folder. Then the process ends as the
// signal would have ended it (the first process of a pid namespace, which
// cannot be ended so by its own signal, exits with 128 + the signal).
//
// Of a signal's end and the window's, whichever comes first is carried
// out; the other waits for the process to end, and never for what exit()
// has already destroyed.
namespace Terminacion {

// Makes SIGTERM, SIGHUP and SIGINT end the process that way. Once per process.
void Instalar();

// What a gate does as it ends normally (the window closed, or the start
// given up), once no operation runs: as above, without the signal. Call it
// on every way out of main.
void AlTerminar();

} // namespace Terminacion
