#pragma once

#include <QString>
#include <functional>

class Reloj;
class Dialogos;
class Reproductor;

// What the main window needs of the world outside the program: clock, boxes,
// sound, the folders it works in and the single-instance test. Production
// fills it in main(); tests fill it with their own fakes.
struct Servicios {
    Reloj* reloj = nullptr;
    Dialogos* dialogos = nullptr;
    Reproductor* sonido = nullptr;

    QString carpetaPrograma;   // the program folder (the current directory in production)
    QString carpetaEscritorio; // where the desktop launcher goes
    QString ejecutable;        // full path of the program, for the launcher
    QString icono;             // full path of the program icon, for the launcher

    // True when another copy of the program is running already.
    std::function<bool()> otraCopiaEnMarcha = [] { return false; };
    // Ends the program after a fatal stop (production: leave the event loop).
    std::function<void(int)> terminar = [](int) {};
};
