#pragma once

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// The alert window: subject, message and five addresses, one line of at
// most 48 Windows-1252 characters each, and the button that stores them
// and arms the panic button. Its boxes are filled by whoever opens it.
class Form9 final : public QDialog {
    Q_OBJECT

public:
    explicit Form9(QWidget* parent = nullptr);

    QLabel* LblCall[7] = {};
    QLineEdit* TxtCall[7] = {};
    QPushButton* CmdPanico = nullptr;
    QLabel* LblFondo = nullptr;

    // What the button runs before the window closes (the main window's saving).
    std::function<void()> alActivar;

    void CmdPanico_Click();
    // Esc closes without saving. True when the key was taken.
    bool Form_KeyDown(int KeyCode, int Shift);
    // Enter moves on to the next box (from the last back to the first) and
    // is swallowed: KeyAscii 0.
    void TxtCall_KeyPress(int Index, int& KeyAscii);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// A masked input box over the active window; nothing when cancelled.
std::optional<QString> PedirClaveOculta(const QString& titulo, const QString& texto);
