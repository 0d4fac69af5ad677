#pragma once

#include "ventanaformato.h"

// The ticket-format window: header, preview and footer of the ticket, the
// print flags, the photo switch, printer and font size.
class Form3 final : public VentanaFormato {
    Q_OBJECT

public:
    explicit Form3(Enlaces enlaces, QWidget* parent = nullptr);

    QLabel* PctFoto = nullptr;
    QCheckBox* ChkFoto = nullptr;

    void LimpiarSeleccionTQT() { LimpiarSeleccionFormato(); }

protected:
    QString VistaPrevia() const override;
    int lineaPrimerCampo() const override { return 3; }
};
