#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QUrl;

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

// Starts `programa` with `argumentos` as they are (never through a shell),
// without waiting for it. `alFallar` runs, later, when it cannot be started
// or ends with an error or by a signal; nothing runs when it ends well. One
// still running when the application ends is ended with it.
void Ejecutar(const QString& programa, const QStringList& argumentos, std::function<void()> alFallar);

// Opens a web address, a file or a folder with the desktop's opener
// (xdg-open; a local path is handed over as the path). It ends with an error
// when no program takes the URL or the program it chose refused to run, as a
// browser does under root: then `alFallar` runs.
void AbrirConEscritorio(const QUrl& url, std::function<void()> alFallar);
