#pragma once

#include "dialogos.h"

#include <QDialog>
#include <QString>

class Form1;
class QLabel;
class QListWidget;
class QPushButton;

// The function-lock window: a keypad for the administrator password, the
// list of lockable functions and two tabs, "lock the chosen functions" and
// "change the password". With a password set it opens compact and asks for
// it; the right one lifts the lock and leads to the full window.
//
// The typed digits live only in this window's buffer; they are cleared by
// LimpiarDigitos and when the window closes, and never shown: the frames of
// the full window tell only how many digits have been typed.
class Form7 : public QDialog {
    Q_OBJECT

public:
    enum class Modo { Compacto, Completo };
    enum class Pestana { Bloquear = 0, Cambiar = 1 };
    static constexpr int kDigitos = 5;
    static constexpr int kConfirmar = 11;
    static constexpr int kBorrar = 10;

    explicit Form7(Form1& principal, QWidget* parent = nullptr);
    ~Form7() override;

    QPushButton* ImgBoton[12] = {}; // 0 to 9 the digits, 10 clear, 11 confirm
    QLabel* LblSeleccion[6] = {};   // (0)..(4) the typed-digit count, (5) around the confirm key
    QLabel* LblFuncion[2] = {};     // the tabs
    QListWidget* LstBloqueo = nullptr;

    void LimpiarDigitos();
    void MarcarFuncionesBloqueadas();
    void LeerFuncionesBloqueadas();
    void Form_Load();
    void ImgBoton_Click(int Index);
    void LblFuncion_Click(int Index);
    void LstBloqueo_Click();
    void Form_KeyPress(int KeyAscii);
    void Form_KeyDown(int KeyCode, int Shift);

    Modo modo() const { return modo_; }
    Pestana pestana() const { return pestana_; }
    int digitosEscritos() const { return cuenta_; }

    // Shows the window modally until it is closed or an unlock hides it.
    void mostrar();
    // Closed from the screen: the owner lets it go. False while an unlock
    // keeps it hidden for the next F9.
    bool descargada() const { return descargada_; }
    // The program ends while an unlock keeps the window hidden: the lock is
    // set again as it was loaded, without a box.
    void DescargarAlSalir();

    // The items of LstBloqueo, in order (position n is item n - 1).
    static const QStringList& Funciones();

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void showEvent(QShowEvent* e) override;

private:
    void Form_Unload();
    void ponerModo(Modo m);
    void confirmarCompacto();
    void confirmarCompleto();
    void guardarNuevaContraseña();
    void borrarBuffer();
    void aviso(const QString& titulo, const QString& texto, Icono icono);

    Form1& f_;
    Modo modo_ = Modo::Completo;
    Pestana pestana_ = Pestana::Bloquear;
    QString digitos_;
    int cuenta_ = 0;
    bool descargando_ = false; // Form_Unload is running
    bool descargada_ = false;
};
