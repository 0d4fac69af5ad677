#pragma once

// The capture device's own controls (brightness, contrast, white balance,
// exposure, focus, ...) as its settings page sees them: listed in the
// device's order, each set at once. `ControlesV4L2` reads and sets them
// through the V4L2 device node; tests use a set of their own.

#include <QList>
#include <QString>
#include <memory>

struct ControlCamara {
    enum class Tipo {
        Entero,     // a number from `minimo` to `maximo` in steps of `paso`
        Booleano,   // 0 or 1
        Menu,       // one of `opciones` (texts)
        MenuEntero, // one of `opciones` (numbers, shown as text)
        Boton,      // an action: setting any value runs it; no value of its own
    };
    struct Opcion {
        qint32 indice = 0; // the value that chooses it
        QString texto;
        bool operator==(const Opcion&) const = default;
    };

    quint32 id = 0;
    QString nombre;
    Tipo tipo = Tipo::Entero;
    qint32 minimo = 0;
    qint32 maximo = 0;
    qint32 paso = 1;
    qint32 porDefecto = 0;
    qint32 valor = 0;
    bool inactivo = false;    // depends on another control (e.g. automatic mode on)
    bool soloLectura = false; // the device shows it but takes no new value
    QList<Opcion> opciones;   // menus only: the items the device names

    bool operator==(const ControlCamara&) const = default;
};

class ControlesCamara {
public:
    virtual ~ControlesCamara() = default;
    // The controls the device reports now, in its order; empty when it has
    // none or is gone.
    virtual QList<ControlCamara> Controles() = 0;
    // Sets one control at once; false when the device refuses the value or
    // is gone.
    virtual bool Fijar(quint32 id, qint32 valor) = 0;
};

// The controls of a V4L2 device node ("/dev/video0"). The node is opened
// without blocking and kept open while the object lives; a device that goes
// away answers with no controls and refuses every value.
class ControlesV4L2 final : public ControlesCamara {
public:
    // Nothing when `ruta` is not an absolute path to a character device that
    // opens for reading and writing.
    static std::unique_ptr<ControlesV4L2> Abrir(const QString& ruta);
    ~ControlesV4L2() override;

    QList<ControlCamara> Controles() override;
    bool Fijar(quint32 id, qint32 valor) override;

private:
    explicit ControlesV4L2(int fd) : fd_(fd) {}
    int fd_;
};
