#pragma once

// A camera backend for tests: devices chosen by the test, each frame a
// pattern of colour blocks at the format's size, and switches for "no frame"
// and "device lost". Counts what the window asks of it.

#include "camara.h"

#include <QColor>
#include <QPainter>
#include <QStringList>

class CamaraPatron : public BackendCamara {
public:
    QList<DispositivoCamara> lista; // the devices present, in enumeration order
    bool sinCuadro = false;         // started, but no frame comes
    QImage imagenFija;              // when set: every frame is this picture
    QByteArray activo;              // the started device
    FormatoCamara formato;          // its format
    QList<QByteArray> iniciados;    // every start, in order
    int detenciones = 0;            // stops of a started device
    int listados = 0;               // device lists asked for

    // A device with the usual formats: 640x480 (its default) and 320x240.
    static DispositivoCamara Dispositivo(const QByteArray& id, const QString& descripcion)
    {
        return {id,
                descripcion,
                {{640, 480, QStringLiteral("YUYV"), 30},
                 {320, 240, QStringLiteral("YUYV"), 30},
                 {1280, 720, QStringLiteral("MJPG"), 30}}};
    }

    // Quarters: white top left, red top right, green bottom left, blue bottom right.
    static QImage Patron(int ancho, int alto)
    {
        QImage img(ancho, alto, QImage::Format_RGB32);
        QPainter p(&img);
        const int w = ancho / 2, h = alto / 2;
        p.fillRect(0, 0, w, h, QColor(255, 255, 255));
        p.fillRect(w, 0, ancho - w, h, QColor(255, 0, 0));
        p.fillRect(0, h, w, alto - h, QColor(0, 255, 0));
        p.fillRect(w, h, ancho - w, alto - h, QColor(0, 0, 255));
        return img;
    }

    // The started device is unplugged: gone from the list, the preview told.
    void desconectar()
    {
        const QByteArray id = std::exchange(activo, QByteArray());
        lista.removeIf([&](const DispositivoCamara& d) { return d.id == id; });
        Q_EMIT dispositivoPerdido();
    }

    QList<DispositivoCamara> Dispositivos() override
    {
        ++listados;
        return lista;
    }
    bool Iniciar(const QByteArray& id, const std::optional<FormatoCamara>& f) override
    {
        Detener();
        for (const DispositivoCamara& d : lista) {
            if (d.id != id)
                continue;
            activo = id;
            formato = f ? *f : d.formatos.value(0);
            iniciados.append(id);
            return true;
        }
        return false;
    }
    void Detener() override
    {
        if (activo.isEmpty())
            return;
        ++detenciones;
        activo.clear();
    }
    FormatoCamara FormatoActual() const override { return activo.isEmpty() ? FormatoCamara{} : formato; }
    QImage UltimoCuadro() override
    {
        if (activo.isEmpty() || sinCuadro)
            return {};
        if (!imagenFija.isNull())
            return imagenFija;
        return Patron(formato.ancho, formato.alto);
    }
};
