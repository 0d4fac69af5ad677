#pragma once

// The camera as the window sees it: devices in the order the system lists
// them, each with the capture formats it offers; one device started at a
// time; the newest frame kept so a snapshot never waits. Backends: Qt
// Multimedia (camaraqt.h) for the program, a test pattern for the tests.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// One capture format: size, pixel-format name ("YUYV", "MJPG", ...) and
// frames per second.
struct FormatoCamara {
    int ancho = 0;
    int alto = 0;
    QString pixeles;
    int cuadros = 0;

    // "640x480 YUYV 30", as the format dialog lists it.
    QString Texto() const;
    bool operator==(const FormatoCamara&) const = default;
};

struct DispositivoCamara {
    QByteArray id;       // the system's own name of the device; never shown
    QString descripcion; // what the camera list shows
    QList<FormatoCamara> formatos;
};

class BackendCamara : public QObject {
    Q_OBJECT

public:
    // A frame older than this counts as no frame: a stalled device never
    // gives an old picture as the present one.
    static constexpr qint64 kEdadMaximaMs = 2000;

    // The devices present now, in enumeration order.
    virtual QList<DispositivoCamara> Dispositivos() = 0;
    // Starts the device `id` with `formato` (one of that device's own
    // formats; nothing: the device's default). Any running device is stopped
    // first. False when the device is not there or cannot start. Never waits
    // for the first frame.
    virtual bool Iniciar(const QByteArray& id, const std::optional<FormatoCamara>& formato) = 0;
    virtual void Detener() = 0;
    // The format in use while started (size 0 while none is known).
    virtual FormatoCamara FormatoActual() const = 0;
    // The newest frame as a picture; null when started on no device, when no
    // frame has come yet or when the newest is older than kEdadMaximaMs.
    virtual QImage UltimoCuadro() = 0;

Q_SIGNALS:
    void cuadroNuevo();
    // The started device went away (unplugged, an error of the device).
    void dispositivoPerdido();
};

// Recursos/Quiveral.CFG: the capture format chosen for one device.
// UTF-8 lines: "QUIVERAL-CFG 1", then id=, ancho=, alto=, pixeles=, cuadros=.
struct ArchivoCFG {
    QByteArray id;
    FormatoCamara formato;

    QByteArray Codificar() const;
    // Nothing when the text is not such a file.
    static std::optional<ArchivoCFG> Decodificar(const QByteArray& texto);
};
