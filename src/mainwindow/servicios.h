#pragma once

#include "servicioscorreo.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class Reloj;
class Dialogos;
class Reproductor;
class Impresora;
class BackendCamara;

// What the main window needs of the world outside the program: clock, boxes,
// sound, the folders it works in and the single-instance test. Production
// fills it in main(); tests fill it with their own fakes.
struct Servicios {
    Reloj* reloj = nullptr;
    Dialogos* dialogos = nullptr;
    Reproductor* sonido = nullptr;
    // The receipt printer's queues; none: nothing is printed.
    Impresora* impresora = nullptr;

    QString carpetaPrograma;   // the program folder (the current directory in production)
    QString carpetaEscritorio; // where the desktop launcher goes
    QString ejecutable;        // full path of the program, for the launcher
    QString icono;             // full path of the program icon, for the launcher

    // True when another copy of the program is running already.
    std::function<bool()> otraCopiaEnMarcha = [] {
        return false;
    };
    // Ends the program after a fatal stop (production: leave the event loop).
    std::function<void(int)> terminar = [](int) {
    };
    // The beep of a refused key; empty: the desktop's own beep.
    std::function<void()> pitar;

    // Shows a text file in the program's text window (what Notepad was for):
    // read-only, or for editing and saving; `utf8` for files kept in UTF-8,
    // else Windows-1252. Not waited for.
    std::function<void(const QString& ruta, bool editable, bool utf8)> abrirTexto = [](const QString&, bool,
                                                                                       bool) {
    };
    // Shows a text read-only in the same window, titled `titulo` (a file as
    // the program presents it, e.g. the invoice log newest first).
    std::function<void(const QString& titulo, const QString& texto)> mostrarTexto = [](const QString&,
                                                                                       const QString&) {
    };
    // Opens a web address, an HTML file or a folder with the desktop (file://
    // URLs for local paths). Not waited for; `alFallar` runs, at once or
    // later, when nothing opened it (no browser, or the browser refused to run).
    std::function<void(const QUrl& url, std::function<void()> alFallar)> abrirUrl =
        [](const QUrl&, std::function<void()>) {
        };

    // The alert e-mail: transport, network state, password store and the
    // masked password box; empty members are the production ones.
    ServiciosCorreo correo;
    // ---- Camera ----
    // The camera devices; empty: the window runs Qt Multimedia's own.
    BackendCamara* camara = nullptr;
    // The capture-format dialog: the formats' texts and the current one give
    // the chosen index, or nothing for Cancel. Empty: the window's own dialog.
    std::function<std::optional<int>(const QStringList& formatos, int actual)> elegirFormatoCamara;
    // The camera's settings page for the device of this id (its own
    // controls), modal. Empty: the window's own page over the device's V4L2
    // controls, skipped when the device has none.
    std::function<void(const QByteArray& dispositivo)> paginaControlesCamara;
};
