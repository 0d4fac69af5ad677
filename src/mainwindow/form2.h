#pragma once

#include "listas.h"

#include <QWidget>

class Form1;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;

// The record search window. Not modal: the main window stays usable while
// it is open, with its monitors off. Its criteria fill the main window's
// record list through Form1::CargarArchivoHST.
class Form2 final : public QWidget {
    Q_OBJECT

public:
    explicit Form2(Form1& principal);
    ~Form2() override;

    void Form_Load();
    // `alTerminar`: the program is closing; the list is not refreshed and no
    // timer is started again.
    void Form_Unload(bool alTerminar = false);
    // Closes the window, which unloads it.
    void Descargar(bool alTerminar = false);
    void Form_KeyDown(int KeyCode, int Shift);
    void PctBoton_Click(int Index); // 0 search, 1 clear
    void PctBoton_MouseMove(int Index);
    void TxtCampo_Change(int Index);
    void TxtCampo_KeyPress(int Index, int& KeyAscii);
    void ChkFichas_Click();
    void Form_MouseMove();
    void ChkFichas_MouseMove();
    void FraPorteria_MouseMove();

    // The criteria as they stand in the boxes.
    Listas::Criterios Criterios() const;

    QString TextoMonitor;
    QLineEdit* TxtCampo[10] = {};
    QComboBox* CboTarifa = nullptr;
    QCheckBox* ChkFichas = nullptr;
    QLabel* LblEtiqueta[8] = {};
    QLabel* LblIndicador[2] = {};
    QLabel* LblCategoria[1] = {};
    QLabel* PctBoton[2] = {};
    QWidget* PctSeleccion = nullptr;
    QFrame* FraPorteria = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void LimpiarSeleccionBusqueda();
    void LimpiarCamposBusqueda();
    void enfocar(int Index);

    Form1& f_;
    bool descargado_ = false;
    bool alTerminar_ = false;
};
