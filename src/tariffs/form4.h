#pragma once

#include "articulos.h"
#include "registroextras.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The extras sale window: one line per article of the price list with a
// check box, and beside the 20 visible lines their quantities and line
// totals; the grand total, the invoice box and REGISTRAR. The sale items
// (quantity and unit price per list line) belong to the main window.
class Form4 : public QDialog {
public:
    static constexpr int kFilas = 20;
    static constexpr int kTotal = 20; // TxtTotal(20): the grand total

    struct Enlaces {
        // False: the sale was not stored (the main window said why); the
        // window stays open with the sale.
        std::function<bool(const VentaExtras&)> RegistrarValorExtra;
        std::function<void()> Pitar;
    };

    Form4(Enlaces enlaces, QList<ArticuloVenta>& articulos, QWidget* parent = nullptr);

    QListWidget* LstArticulo = nullptr;
    QComboBox* CboCantidad[kFilas] = {};
    QLineEdit* TxtTotal[kFilas + 1] = {};
    QLabel* LblItem[4] = {};
    QPushButton* CmdRegistrar = nullptr;
    QCheckBox* ChkFactura = nullptr;
    QLabel* ImgIndicador = nullptr;

    // The list's first visible line.
    int IndiceSuperior() const;
    // Adds the articles as the last lines of the list.
    void AgregarArticulos(const QList<ArticuloLista>& lista);
    // The items "1" to "50" of the twenty quantity boxes.
    void AgregarCantidades();
    // The 20 rows brought up to date with the list and the sale items.
    void ActualizarInfo();

    void CboCantidad_Change(int Index);
    void CboCantidad_Click(int Index);
    // False when the key must not reach the box.
    bool CboCantidad_KeyPress(int Index, int KeyAscii);
    void TxtTotal_Change(int Index);
    void LstArticulo_ItemCheck(int Item);
    void LstArticulo_Scroll();
    void ChkFactura_Click();
    void CmdRegistrar_Click();
    // True when the key was the window's own.
    bool Form_KeyDown(int KeyCode, int Shift);

    // The grand total as computed; empty while the box shows "¡ERROR!".
    std::optional<Importe> totalGeneral() const { return total_; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool marcada(int linea) const;
    // Sets a box's text and runs its change handler even when the text stays.
    void ponerCantidad(int fila, const QString& texto);
    void ponerTotal(int fila, const QString& texto);
    bool cantidadCambia(int Index, bool esChange);

    Enlaces enlaces_;
    QList<ArticuloVenta>& articulos_;
    std::optional<Importe> total_ = Importe();
    bool llenando_ = false;
};
