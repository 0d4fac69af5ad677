#pragma once

class QCoreApplication;

// Installs Qt's own Spanish translation, so the standard buttons of every
// box read "Sí", "No", "Aceptar", "Cancelar". False when it is not installed
// on this machine (the boxes then keep Qt's English words).
bool InstalarTraduccionEspanol(QCoreApplication* app);
