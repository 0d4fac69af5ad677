#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The tariff editor: the rate file, the extras price list and the prepaid-card
// table as three pages of free text, and the currency symbol. The main window
// fills the pages and saves them through its own procedures, which read the
// controls and their changed marks.
class Form6 : public QDialog {
public:
    struct Enlaces {
        std::function<void(Form6&)> ImprimirTarifas; // fills the three pages
        std::function<void(Form6&)> Guardar;         // the save of GUARDAR
        std::function<void(const QUrl&)> abrirUrl;   // the examples page
        QString Moneda;                              // the currency symbol, padded
    };

    explicit Form6(Enlaces enlaces, QWidget* parent = nullptr);

    QLabel* LblFuncion[4] = {};
    QPlainTextEdit* TxtTarifas[3] = {};
    QLineEdit* TxtMoneda = nullptr;
    QPushButton* CmdFuncion[2] = {};
    QLabel* LblEjemplo = nullptr;

    // Changed marks: "0" after loading, "1" once the text has changed.
    QString TagTarifas[3];
    QString TagMoneda;

    void LblFuncion_Click(int Index);
    void CmdFuncion_Click(int Index);
    void LblEjemplo_Click();

    // The page shown (0 rates, 1 extras, 2 prepaid cards).
    int paginaVisible() const { return pagina_; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void Form_Load();
    Enlaces enlaces_;
    int pagina_ = 0;
};
