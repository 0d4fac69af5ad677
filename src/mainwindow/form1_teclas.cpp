// The hot keys of the main window.
#include "ayudantes.h"
#include "form1.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

namespace {

enum Vk {
    kEsc = 27,
    kRePag = 33,
    kAvPag = 34,
    kInicio = 36,
    kIzquierda = 37,
    kDerecha = 39,
    kInsert = 45,
    kSupr = 46,
    kF1 = 112,
    kF9 = 120,
    kF10 = 121,
    kF11 = 122,
    kF12 = 123,
};

constexpr int kShift = 1, kCtrl = 2, kAlt = 4;

} // namespace

int Form1::CodigoTecla(int k)
{
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return 'A' + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return '0' + (k - Qt::Key_0);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return kF1 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Escape:
        return kEsc;
    case Qt::Key_PageUp:
        return kRePag;
    case Qt::Key_PageDown:
        return kAvPag;
    case Qt::Key_Home:
        return kInicio;
    case Qt::Key_Left:
        return kIzquierda;
    case Qt::Key_Right:
        return kDerecha;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return kInsert;
    case Qt::Key_Delete:
        return kSupr;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Space:
        return 32;
    default:
        return 0;
    }
}

int Form1::SumaModificadores(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? kShift : 0) + (m & Qt::ControlModifier ? kCtrl : 0) +
           (m & Qt::AltModifier ? kAlt : 0);
}

bool Form1::primeraEntrega(QWidget* w, QEvent* evento)
{
    // A key the receiver ignores is passed on to its parents with the same
    // event; only its first receiver counts. Real keys go to the focus widget
    // (the window itself when nothing has the focus); a key sent straight to
    // another widget counts there, and not again on its way up.
    QWidget* foco = QApplication::focusWidget();
    const bool pasadaDelFoco = foco && w != foco && w->isAncestorOf(foco);
    const bool pasadaDeOtro = evento == ultimoEvento_ && ultimoReceptor_ && ultimoReceptor_ != w &&
                              w->isAncestorOf(ultimoReceptor_);
    ultimoEvento_ = evento;
    ultimoReceptor_ = w;
    return w == foco || (!pasadaDelFoco && !pasadaDeOtro);
}

bool Form1::eventFilter(QObject* objeto, QEvent* evento)
{
    // Keys inside another window (a box, the tariff editor) are that window's.
    if (evento->type() == QEvent::KeyPress && !terminado_) {
        auto* w = qobject_cast<QWidget*>(objeto);
        if (w && w->window() == this && primeraEntrega(w, evento)) {
            auto* k = static_cast<QKeyEvent*>(evento);
            if (const int codigo = CodigoTecla(k->key()))
                Form_KeyDown(codigo, SumaModificadores(k->modifiers()));
        }
    }
    return QMainWindow::eventFilter(objeto, evento);
}

void Form1::Form_KeyDown(int KeyCode, int Shift)
{
    // Click sound of some keys.
    const bool clic = (KeyCode == 'W' && Shift == kCtrl) || KeyCode == kEsc || KeyCode == kF9 ||
                      (KeyCode == kF11 && (Shift == kShift + kCtrl || Shift == kShift + kAlt));
    if (clic)
        MidiWav(*s_.sonido, Ruta(QStringLiteral("Sonidos/Quiveral-5.wav")));

    if (KeyCode == kEsc)
        LimpiarCampos();
    else if (KeyCode == kInsert && PctBoton[5] && !PctBoton[5]->isHidden())
        GuardarFicha();
    else if (KeyCode == kSupr && PctBoton[6] && !PctBoton[6]->isHidden())
        RetirarFicha();
    else if (KeyCode >= '0' && KeyCode <= '9' && Shift == kCtrl)
        TeclaCategoria(KeyCode);
    else if (KeyCode == 'R' && Shift == kShift + kCtrl)
        TeclaReiniciarPuntos();
    else if (KeyCode == 'R' && Shift == kCtrl + kAlt)
        TeclaCtrlAltR();
    else if (KeyCode == 'T' && Shift == kCtrl) {
        // The attempt is logged before the lock is asked, so a refusal shows too.
        RegistrarHoraTrabajo(QStringLiteral("10"));
        if (ExisteFuncion(EstadoMascara(1), false))
            AbrirEditorTarifas();
    } else if (KeyCode == kF10)
        TeclaF10();
}
