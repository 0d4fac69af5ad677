#pragma once

// A gate's end, asked by the system (SIGTERM at a shutdown, SIGHUP when its
// session closes) or by the operator: no operation is cut half way (the
// ones running finish, or are refused at a lock they would wait for; none
// starts after), every thread's emptied journal
// is removed, and this process's signs that a folder's lock does not
// exclude are cleared, so that the gate leaves nothing behind in the shared
// folder. Then the process ends as the signal would have ended it (the
// first process of a pid namespace, which cannot be ended so by its own
// signal, exits with 128 + the signal).
namespace Terminacion {

// Makes SIGTERM and SIGHUP end the process that way. Once per process.
void Instalar();

// What a gate does as it ends normally (the window closed): its signs
// cleared. Its journals go with its threads.
void AlTerminar();

} // namespace Terminacion
