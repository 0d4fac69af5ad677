#pragma once

// One gate in a temporary program folder, with scripted boxes, a fixed clock
// and recorded sounds and opened texts. For tests that drive the real Form1
// (they link quiveral_mainwindow).

#include "form1.h"
#include "guion.h"

#include <QList>
#include <memory>

struct Puerta {
    struct TextoAbierto {
        QString ruta;
        bool editable = false;
        bool utf8 = false;
        bool operator==(const TextoAbierto&) const = default;
    };

    CarpetaPrueba carpeta;
    CarpetaPrueba escritorio;
    DialogosGuionados dialogos;
    RelojFijo reloj;
    ReproductorGrabador sonido;
    bool otraCopia = false;
    int terminaciones = 0;
    QList<TextoAbierto> textosAbiertos;
    std::unique_ptr<Form1> ventana;

    Form1& crear()
    {
        Servicios s;
        s.reloj = &reloj;
        s.dialogos = &dialogos;
        s.sonido = &sonido;
        s.carpetaPrograma = carpeta.ruta();
        s.carpetaEscritorio = escritorio.ruta();
        s.ejecutable = QStringLiteral("/usr/bin/quiveral");
        s.otraCopiaEnMarcha = [this] {
            return otraCopia;
        };
        s.terminar = [this](int) {
            ++terminaciones;
        };
        s.abrirTexto = [this](const QString& ruta, bool editable, bool utf8) {
            textosAbiertos.append({ruta, editable, utf8});
        };
        ventana = std::make_unique<Form1>(s);
        return *ventana;
    }
    QString en(const QString& r) const { return carpeta.en(r); }
};
