#pragma once

#include "ventanaformato.h"

// The invoice-format window: the ticket window's twin with the invoice
// number's prefix and last number, the two tax rates, the copy and points
// switches, and no photo.
class Form8 final : public VentanaFormato {
    Q_OBJECT

public:
    explicit Form8(Enlaces enlaces, QWidget* parent = nullptr);

    QLineEdit* TxtPrefijo = nullptr;
    QLineEdit* TxtNumEtiqueta = nullptr;
    QLineEdit* TxtImpuesto[2] = {};
    int LimiteImpuesto[2] = {4, 4}; // the rate boxes' length limits
    QCheckBox* ChkCopia = nullptr;
    QCheckBox* ChkPuntos = nullptr;

    void LimpiarSeleccionFCT() { LimpiarSeleccionFormato(); }

    // The last number issued as the window shows it when it opens; saving
    // keeps the file's number unless the operator typed in the box.
    void MostrarNumero(const QString& numero);
    bool NumeroCambiado() const;
    // The rate box `Index` holds: 0 when its number lies outside 0 to 99.99.
    double Tasa(int Index) const;
    // The number box's key filter, Enter and Backspace included: true when
    // the key goes in.
    bool TxtNumEtiqueta_KeyPress(int KeyAscii);

protected:
    QString VistaPrevia() const override;
    int lineaPrimerCampo() const override { return 4; }
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    // The prefix, number and rate boxes stand on the preview where their
    // values are on paper, once the preview is laid out.
    void showEvent(QShowEvent* e) override;

private:
    QString numeroMostrado_;
    void sobreLaVista(QLineEdit* caja, int linea, int columna, int caracteres);
    using VentanaFormato::sobreLaVista;
};
