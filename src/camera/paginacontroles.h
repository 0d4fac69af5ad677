#pragma once

// The capture device's settings page: one row per control the device
// reports, with a slider, a check box, a list or a button as its type asks,
// showing the device's current value. A change is set on the device at once;
// a value the device refuses springs back to the one it had. Inactive and
// read-only controls show, disabled. "Predeterminados" puts every control
// that can be set back to the device's default.

#include "controlescamara.h"

#include <QDialog>

class QLabel;
class QPushButton;

class PaginaControles : public QDialog {
    Q_OBJECT

public:
    explicit PaginaControles(ControlesCamara& controles, QWidget* parent = nullptr);

    // Shows the page, modal, over `padre`. False, with nothing shown, when
    // the device reports no control it can show.
    static bool Mostrar(QWidget* padre, ControlesCamara& controles);

    // The widget of control `id` (QSlider, QCheckBox, QComboBox or
    // QPushButton) and, for a number, the label that gives it; null when the
    // page has no such control.
    QWidget* Editor(quint32 id) const;
    QLabel* Cifra(quint32 id) const;
    bool Vacia() const { return filas_.isEmpty(); }

    QPushButton* BtnPredeterminados = nullptr;
    QPushButton* BtnCerrar = nullptr;

private:
    struct Fila {
        ControlCamara c;
        QWidget* editor = nullptr;
        QLabel* cifra = nullptr;
    };

    void cambiar(quint32 id, qint32 valor);
    void predeterminados();
    void mostrar(Fila& f);
    Fila* fila(quint32 id);

    ControlesCamara& controles_;
    QList<Fila> filas_;
};
