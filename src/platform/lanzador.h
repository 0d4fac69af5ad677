#pragma once

#include <QString>

// The desktop launcher that stands for the Windows shortcut.
struct Lanzador {
    QString nombre;     // shown name, also the file's base name
    QString ejecutable; // full path of the program
    QString carpeta;    // working folder (the program folder)
    QString icono;      // full path of the icon file, may be empty
};

// The text of a freedesktop .desktop file for the launcher.
QString textoLanzador(const Lanzador& l);

// Writes the launcher as `ruta` (owner may execute it, as desktops require
// of trusted launchers). False when it cannot be written.
bool escribirLanzador(const QString& ruta, const Lanzador& l);
