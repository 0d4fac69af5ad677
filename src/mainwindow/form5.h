#pragma once

#include <QDialog>
#include <optional>

class Form1;
class QListWidget;
class QPushButton;

// The function menu: seven report and shift buttons and a list of further
// functions. Most list items close the menu and hand a hot key to the main
// window's key table, so every function runs in one place.
class Form5 : public QDialog {
    Q_OBJECT

public:
    explicit Form5(Form1& principal, QWidget* parent = nullptr);

    QPushButton* CmdMenu[7] = {};
    QListWidget* LstMenu = nullptr;

    void CmdMenu_Click(int Index);
    void LstMenu_Click();

    // What the menu left to do once closed: a hot key for the main window
    // (key code, shift state) or the support page.
    std::optional<std::pair<int, int>> teclaPendiente;
    bool soportePendiente = false;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void cerrarConTecla(int KeyCode, int Shift);
    Form1& f_;
};
