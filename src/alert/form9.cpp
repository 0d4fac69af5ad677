/*
 * Builds the fixed-size panic-alert dialog: seven labelled text boxes for subject, message and
 * five addresses, and one button that runs the alActivar callback and closes the dialog as
 * accepted. Keys are routed through the dialog's event filter. Escape anywhere rejects the dialog,
 * and Enter in a box moves focus to the next box instead of pressing a button. PedirClaveOculta is
 * a separate helper that asks for a password with masked input.
 */
#include "form9.h"

#include "alerta.h"
#include "pegado.h"
#include "teclado.h"

#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kEtiquetas[7] = {
    QStringLiteral("Asunto "),    QStringLiteral("Mensaje "),   QStringLiteral("E-MAIL #1 "),
    QStringLiteral("E-MAIL #2 "), QStringLiteral("E-MAIL #3 "), QStringLiteral("E-MAIL #4 "),
    QStringLiteral("E-MAIL #5 "),
};

using Teclado::kEnter;
using Teclado::kEsc;

} // namespace

Form9::Form9(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("Quiveral  -  Botón del Pánico"));
    setStyleSheet(QStringLiteral("QDialog#Form9 { background: #c0c0c0; }"));
    constexpr int izquierda = 8, anchoEtiqueta = 100, columna = 116, anchoCaja = 300, alto = 22, paso = 26,
                  arriba = 10;
    // With these values the dialog is 116+300+12 = 428 wide and 10+7*26+52 = 244 high, which
    // leaves room for the button below the seventh box.
    setFixedSize(columna + anchoCaja + 12, arriba + 7 * paso + 52);

    LblFondo = new QLabel(this);
    LblFondo->setObjectName(QStringLiteral("LblFondo"));
    // A black band 3 pixels wider than the box column on every side sits behind the boxes and
    // frames them: it runs from y 7 to 191, while the last box ends at 10+6*26+22 = 188.
    LblFondo->setGeometry(columna - 3, arriba - 3, anchoCaja + 6, 7 * paso + 2);
    LblFondo->setStyleSheet(QStringLiteral("background: #000000;"));

    for (int i = 0; i < 7; ++i) {
        LblCall[i] = new QLabel(kEtiquetas[i], this);
        LblCall[i]->setObjectName(QStringLiteral("LblCall%1").arg(i));
        LblCall[i]->setGeometry(izquierda, arriba + i * paso, anchoEtiqueta, alto);
        LblCall[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        LblCall[i]->setFont(QFont(QStringLiteral("Lucida Sans Unicode"), 9));
        LblCall[i]->setStyleSheet(QStringLiteral("background: #ffc080; color: #404040;"));

        TxtCall[i] = new QLineEdit(this);
        TxtCall[i]->setObjectName(QStringLiteral("TxtCall%1").arg(i));
        TxtCall[i]->setGeometry(columna, arriba + i * paso, anchoCaja, alto);
        TxtCall[i]->setMaxLength(Alerta::kLargoTexto);
        // Only what the screen-state file can store, as typing puts it in.
        Teclado::FiltrarCaracteres(
            TxtCall[i], [](int) { return true; }, [] {});
        TxtCall[i]->setFont(QFont(QStringLiteral("Verdana"), 9));
        TxtCall[i]->setStyleSheet(QStringLiteral("background: #ffe0c0;"));
        // The dialog filters the boxes' keys, so Enter and Escape are handled before the box sees
        // them.
        TxtCall[i]->installEventFilter(this);
    }

    CmdPanico = new QPushButton(QStringLiteral("ACTIVAR ALERTA"), this);
    CmdPanico->setObjectName(QStringLiteral("CmdPanico"));
    CmdPanico->setGeometry(columna - 3, arriba + 7 * paso + 8, anchoCaja + 6, 32);
    QFont negrita(QStringLiteral("Lucida Sans Unicode"), 9);
    negrita.setBold(true);
    CmdPanico->setFont(negrita);
    // Enter belongs to the boxes: the button is never the dialog's default.
    CmdPanico->setAutoDefault(false);
    CmdPanico->setDefault(false);
    // The button is filtered too, so Escape closes the dialog while the button has focus.
    CmdPanico->installEventFilter(this);
    connect(CmdPanico, &QPushButton::clicked, this, &Form9::CmdPanico_Click);

    for (int i = 0; i < 6; ++i)
        setTabOrder(TxtCall[i], TxtCall[i + 1]);
    setTabOrder(TxtCall[6], CmdPanico);
    TxtCall[0]->setFocus();
}

void Form9::CmdPanico_Click()
{
    if (alActivar)
        alActivar();
    // The callback runs while the dialog is still open; accept then ends exec with Accepted.
    accept();
}

bool Form9::Form_KeyDown(int KeyCode, int Shift)
{
    // Only Escape is handled; Shift is ignored.
    if (KeyCode != kEsc)
        return false;
    reject();
    return true;
}

void Form9::TxtCall_KeyPress(int Index, int& KeyAscii)
{
    if (KeyAscii != kEnter)
        return;
    KeyAscii = 0;
    // Box 6 wraps to box 0, so Enter cycles through the seven boxes and never reaches the button.
    TxtCall[Index < 6 ? Index + 1 : 0]->setFocus();
}

bool Form9::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() != QEvent::KeyPress)
        return QDialog::eventFilter(objeto, evento);
    auto* k = static_cast<QKeyEvent*>(evento);
    // The window sees every key before its boxes.
    if (k->key() == Qt::Key_Escape && Form_KeyDown(kEsc, 0))
        return true;
    for (int i = 0; i < 7; ++i) {
        if (objeto != TxtCall[i])
            continue;
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            int tecla = kEnter;
            TxtCall_KeyPress(i, tecla);
            // The key is consumed only when TxtCall_KeyPress cleared it; any other outcome lets
            // the box handle Enter.
            return tecla == 0;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void Form9::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && Form_KeyDown(kEsc, 0))
        return;
    // Enter reaches no button.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(e);
}

std::optional<QString> PedirClaveOculta(const QString& titulo, const QString& texto)
{
    QInputDialog caja(QApplication::activeWindow());
    caja.setWindowTitle(titulo);
    caja.setLabelText(texto);
    caja.setInputMode(QInputDialog::TextInput);
    caja.setTextEchoMode(QLineEdit::Password);
    // Cancelling or closing the box gives nothing, so an empty password stays distinct from no
    // answer.
    if (caja.exec() != QDialog::Accepted)
        return std::nullopt;
    return caja.textValue();
}
