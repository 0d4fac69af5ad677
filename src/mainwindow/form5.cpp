/*
 * Shows the function menu as a modal dialog with seven buttons that run reports or open and close
 * a shift, and a list whose rows map to fixed actions. Most buttons check first that their
 * function is allowed, from a lock-mask position and whether a shift is open. Most list rows
 * record a hot key (key code and shift state) in teclaPendiente, or set soportePendiente, and then
 * accept the dialog. The owner reads those fields after the dialog has closed. Enter on the list
 * acts like a click. Escape with no modifier closes the dialog with nothing pending.
 */
#include "form5.h"

#include "barra.h"
#include "dialogos.h"
#include "form1.h"
#include "turnos.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kTituloHistorial = QStringLiteral("Quiveral - Imprimir Historial");
} // namespace

Form5::Form5(Form1& principal, QWidget* parent) : QDialog(parent), f_(principal)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Quiveral  -  Menú de Funciones"));
    setModal(true);
    const QString captions[7] = {
        QStringLiteral("HISTORIAL DÍA"),     QStringLiteral("COMENZAR TURNO"), QStringLiteral("EXTRAS"),
        QStringLiteral("DETALLE"),           QStringLiteral("NUEVOS"),         QStringLiteral("PUNTOS"),
        QStringLiteral("HORARIO DE TRABAJO")};
    auto* botones = new QGridLayout;
    // Two buttons per row: button 5 goes to row 2, column 1 (5 / 2, 5 % 2), and button 6 spans
    // both columns of row 3.
    for (int i = 0; i < 7; ++i) {
        CmdMenu[i] = new QPushButton(captions[i], this);
        CmdMenu[i]->setObjectName(QStringLiteral("CmdMenu%1").arg(i));
        // With no default button, Enter in the dialog presses nothing. Enter reaches the list
        // through the event filter.
        CmdMenu[i]->setAutoDefault(false);
        CmdMenu[i]->setDefault(false);
        connect(CmdMenu[i], &QPushButton::clicked, this, [this, i] { CmdMenu_Click(i); });
        if (i == 6)
            botones->addWidget(CmdMenu[i], 3, 0, 1, 2);
        else
            botones->addWidget(CmdMenu[i], i / 2, i % 2);
    }
    LstMenu = new QListWidget(this);
    LstMenu->setObjectName(QStringLiteral("LstMenu"));
    LstMenu->installEventFilter(this);
    // Acts on a click and on Enter only: moving the highlight runs nothing.
    connect(LstMenu, &QListWidget::itemClicked, this, [this] { LstMenu_Click(); });
    auto* columna = new QVBoxLayout(this);
    columna->addLayout(botones);
    columna->addWidget(LstMenu);
    resize(360, 460);
}

void Form5::CmdMenu_Click(int Index)
{
    LstMenu->setFocus();
    // Asks Form1 whether the lock-mask entry at this position allows the function while the shift
    // is open or closed.
    const auto permitida = [this](int posicion) {
        return f_.ExisteFuncion(f_.EstadoMascara(posicion), f_.TurnoAbierto);
    };
    switch (Index) {
    case 0: {
        if (!permitida(2))
            return;
        // If neither button state is 1, the history prints at once with both options off.
        // Otherwise the two questions are asked; an empty answer prints nothing.
        if (f_.EstadoBoton[10] != 1 && f_.EstadoBoton[14] != 1) {
            f_.ImprimirHistorial(false, false);
            return;
        }
        if (const auto r = Turnos::PreguntasInforme(
                *f_.servicios().dialogos, kTituloHistorial,
                QStringLiteral("¿Desea imprimir también el historial en formato tiquete?"),
                QStringLiteral("¿Desea imprimir sólo un resumen del historial?")))
            f_.ImprimirHistorial(r->first, r->second);
        return;
    }
    case 1:
        if (!f_.TurnoAbierto) {
            // A shift that did not start leaves the menu open to try again.
            if (f_.ComenzarTurno())
                accept();
        } else {
            // Ending the shift leaves the menu open and puts the first two captions back to their
            // closed-shift text.
            f_.TerminarTurno();
            CmdMenu[0]->setText(QStringLiteral("HISTORIAL DÍA"));
            CmdMenu[1]->setText(QStringLiteral("COMENZAR TURNO"));
        }
        return;
    case 2:
        if (permitida(3))
            f_.ImprimirValorExtra();
        return;
    case 3:
        if (permitida(4))
            f_.ImprimirContadorExtra();
        return;
    case 4:
        if (permitida(15))
            f_.ImprimirDocumentoID(QStringLiteral("Quiveral.NSR"));
        return;
    case 5:
        if (permitida(16))
            f_.ImprimirDocumentoID(QStringLiteral("Quiveral.CRD"));
        return;
    // This button checks no permission.
    case 6:
        f_.ImprimirHoraTrabajo();
        return;
    default:
        return;
    }
}

// Stores the hot key before accept(), so the owner finds it set once the dialog has closed.
void Form5::cerrarConTecla(int KeyCode, int Shift)
{
    teclaPendiente = std::pair{KeyCode, Shift};
    accept();
}

void Form5::LstMenu_Click()
{
    const int fila = LstMenu->currentRow();
    // The list is dispatched by row; the opener fills it in this order.
    const auto bloqueada = [this](const char* codigo, int posicion) {
        f_.RegistrarHoraTrabajo(QString::fromLatin1(codigo));
        return !f_.ExisteFuncion(f_.EstadoMascara(posicion), false);
    };
    // Rows not listed here, such as 0, 3 and 6, reach the default case and close the menu with
    // nothing pending.
    switch (LstMenu->count() < 4 && fila == 2 ? -1 : fila) {
    case -1:
        return; // the opener's highlight of the help item while the list is filled
    case 1:
        return cerrarConTecla(112, 4);
    case 2:
        return cerrarConTecla(112, 2);
    case 4:
        return cerrarConTecla(73, 6);
    case 5:
        return cerrarConTecla(87, 5);
    case 7:
        return cerrarConTecla(120, 0);
    case 8:
        return cerrarConTecla(80, 6);
    case 10:
        return cerrarConTecla(77, 6);
    case 11:
        return cerrarConTecla(66, 6);
    case 13:
        if (bloqueada("18", 8))
            return;
        return cerrarConTecla(75, 6);
    case 14:
        if (bloqueada("19", 9))
            return;
        return cerrarConTecla(76, 6);
    // This row runs its action here, and the menu stays open.
    case 15:
        if (bloqueada("20", 5))
            return;
        f_.ReiniciarContadorExtras();
        return;
    case 18:
        soportePendiente = true;
        accept();
        return;
    default:
        accept();
        return;
    }
}

bool Form5::eventFilter(QObject* objeto, QEvent* evento)
{
    // Enter is consumed even when no row is current, so it never reaches the dialog's own
    // handling.
    if (objeto == LstMenu && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            if (LstMenu->currentRow() >= 0)
                LstMenu_Click();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void Form5::keyPressEvent(QKeyEvent* e)
{
    // Escape with any modifier held goes to the line below instead and is ignored.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        reject();
        return;
    }
    // Other keys have no effect of their own (Enter presses no button).
    e->accept();
}
