// The hot keys of the main window.
#include "ayudantes.h"
#include "dialogos.h"
#include "documentos.h"
#include "form1.h"
#include "teclas.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

using namespace Teclas;

// Turns a Qt key into the code that Form_KeyDown and the Teclas rows use. Letters become
// upper-case ASCII (Qt::Key_C gives 'A' + 2, which is 'C'), digits become '0'..'9', and F keys
// count up from kF1 (F5 gives kF1 + 4). Any key not listed gives 0, and eventFilter drops it.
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

// Each pressed modifier adds its own value, so Ctrl+Alt gives kCtrl + kAlt. Meta is not counted.
int Form1::SumaModificadores(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? kShift : 0) + (m & Qt::ControlModifier ? kCtrl : 0) +
           (m & Qt::AltModifier ? kAlt : 0);
}

// Stores the event and its receiver between calls, so it must be called exactly once for each
// filtered key press. For example, with the focus in a box inside a frame, the box gets true; when
// the ignored key then goes up to the frame, the frame is an ancestor of the focus widget and gets
// false.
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
    // Updated on every call, rejected ones included, so each step up the parent chain is checked
    // against the receiver just before it.
    ultimoEvento_ = evento;
    ultimoReceptor_ = w;
    return w == foco || (!pasadaDelFoco && !pasadaDeOtro);
}

// Never consumes the key: after Form_KeyDown runs, the event still goes on, so the widget handles
// it as well. Keys that arrive after terminado_ are ignored.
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

void Form1::tocarClic()
{
    MidiWav(*s_.sonido, Ruta(QStringLiteral("Sonidos/Quiveral-5.wav")));
}

// The click sound plays before the action of the row.
void Form1::Form_KeyDown(int KeyCode, int Shift)
{
    if (SonidoClic(KeyCode, Shift))
        tocarClic();
    ejecutarFila(KeyCode, Shift);
}

// Takes a snapshot of the window's state for Elegir, which picks the row for the key; each row
// then calls exactly one handler. camaraEncendida is true while indicator 4 is hidden, which
// matches teclaApagarCamara showing that indicator when the camera goes off.
void Form1::ejecutarFila(int KeyCode, int Shift)
{
    Guardas g;
    g.panelUsuario = !PctUsuario[0]->isHidden();
    g.boton5 = !PctBoton[5]->isHidden();
    g.boton6 = !PctBoton[6]->isHidden();
    g.categorias = CboTarifa[1]->count();
    g.camaraEncendida = ImgIndicador[4]->isHidden();
    g.fuente = Existe(Ruta(QStringLiteral("Fuentes/Quiveral.ttf")));
    g.registroFacturas = Existe(Ruta(QStringLiteral("Recursos/Quiveral.HFC")));
    g.desconectada = TmrConexion->interval() == kDesconectado;
    // An exact colour match: any other shade of the connection bar counts as not red.
    g.barrasRojas = LblConexion[0]->palette().color(QPalette::Window) == QColor(0xFF, 0x80, 0x80);

    // The button's label reads "1" only for this one PctBoton_Click, then goes back to "0".
    const auto forzarFormato = [this](int boton) {
        EtiquetaBoton[boton] = QStringLiteral("1");
        PctBoton_Click(boton);
        EtiquetaBoton[boton] = QStringLiteral("0");
    };
    switch (Elegir(KeyCode, Shift, g)) {
    case Fila::Ninguna:
        break;
    case Fila::Esc:
        LimpiarCampos();
        break;
    case Fila::RePag:
        PctBoton_Click(1);
        break;
    case Fila::AvPag:
        PctBoton_Click(2);
        break;
    case Fila::Inicio:
        GenerarFichaAutomatica();
        break;
    case Fila::Izquierda:
        ImgFotoDetalle_Click(0);
        break;
    case Fila::Derecha:
        ImgFotoDetalle_Click(1);
        break;
    case Fila::Insert:
        PctBoton_Click(5);
        break;
    case Fila::Supr:
        PctBoton_Click(6);
        break;
    case Fila::Categoria:
        TeclaCategoria(KeyCode);
        break;
    case Fila::CtrlA:
        PctFotoDetalle_Click(0);
        break;
    case Fila::CtrlB:
        AbrirArchivoEnEscritorio(Ruta(QStringLiteral("Fuentes/Quiveral.ttf")));
        break;
    case Fila::CtrlAltB:
        teclaModoCodigo();
        break;
    case Fila::CtrlC:
        ImgContador_Click();
        break;
    case Fila::CtrlF:
        MostrarRegistroFacturas();
        break;
    case Fila::CtrlI:
        ImgCambiarFondo_Click();
        break;
    case Fila::CtrlAltI:
        AbrirArchivoEnEscritorio(Ruta(QStringLiteral("Fondos")));
        break;
    case Fila::CtrlAltK:
        forzarFormato(10);
        break;
    case Fila::CtrlAltL:
        forzarFormato(14);
        break;
    case Fila::CtrlAltM:
        teclaMemoriaRostros();
        break;
    case Fila::CtrlAltP:
        teclaPanico();
        break;
    case Fila::CtrlShiftR:
        TeclaReiniciarPuntos();
        break;
    case Fila::CtrlAltR:
        TeclaCtrlAltR();
        break;
    case Fila::CtrlT:
        // The attempt is logged before the lock is asked, so a refusal shows too.
        RegistrarHoraTrabajo(QStringLiteral("10"));
        if (ExisteFuncion(EstadoMascara(1), false))
            AbrirEditorTarifas();
        break;
    case Fila::CtrlWAltW:
        // The modifiers are passed through, so the connection can tell Ctrl+W from Alt+W.
        WebCamConectar(Shift);
        break;
    case Fila::ShiftAltW:
        teclaConfigurarCamara();
        break;
    case Fila::CtrlAltW:
        teclaApagarCamara();
        break;
    case Fila::CtrlF1:
        s_.abrirTexto(Ruta(Documentos::Leame), false, false);
        break;
    case Fila::AltF1:
        s_.abrirTexto(Ruta(Documentos::Licencia), false, false);
        break;
    case Fila::F1:
        PctBoton_Click(7);
        break;
    case Fila::F2:
        PctBoton_Click(8);
        break;
    case Fila::F3:
        PctBoton_Click(9);
        break;
    case Fila::F4:
        PctBoton_Click(3);
        break;
    case Fila::F5:
        PctBoton_Click(4);
        break;
    case Fila::F7:
        PctBoton_Click(12);
        break;
    case Fila::F8:
        PctBoton_Click(13);
        break;
    case Fila::F9:
        RegistrarHoraTrabajo(QStringLiteral("12"));
        MostrarForm7();
        break;
    case Fila::F10:
        TeclaF10();
        break;
    case Fila::F12:
        ImgPanico_Click();
        break;
    }
}

// Logs the key, then clears the fields. When mask 14 allows it, label 10 holds "2" while
// CambiarModoCodigo runs; it is put back to "0" at the end on every path. The sound played depends
// on whether the bar-code command is shown after the change.
void Form1::teclaModoCodigo()
{
    RegistrarHoraTrabajo(QStringLiteral("15"));
    LimpiarCampos();
    if (ExisteFuncion(EstadoMascara(14), false)) {
        EtiquetaBoton[10] = QStringLiteral("2");
        CambiarModoCodigo();
    }
    if (!CmdBarCode->isHidden()) {
        // The bars are drawn by the program: no font to install, only the
        // receipt printer to have ready.
        s_.dialogos->informar(
            QStringLiteral("Quiveral - Instalar Fuente"),
            QStringLiteral("El programa dibuja los códigos de barras Code39: no necesita instalar ninguna "
                           "fuente. Verifique que la impresora de tiquetes esté instalada y elegida en el "
                           "formato de tiquetes (Ctrl + Alt + \"K\")."));
        MidiWav(*s_.sonido, Ruta(QStringLiteral("ELMiR/ELMiR-7.wav")));
    } else {
        MidiWav(*s_.sonido, Ruta(QStringLiteral("ELMiR/ELMiR-8.wav")));
    }
    EtiquetaBoton[10] = QStringLiteral("0");
}

// Toggles indicator 2. A shown indicator is hidden. A hidden one is shown only while indicator 4
// is hidden, which is the camera-on state the guards use; otherwise the key only beeps.
void Form1::teclaMemoriaRostros()
{
    if (!ExisteFuncion(EstadoMascara(13), false))
        return;
    if (!ImgIndicador[2]->isHidden()) {
        MidiWav(*s_.sonido, Ruta(QStringLiteral("ELMiR/ELMiR-6.wav")));
        ImgIndicador[2]->hide();
    } else if (ImgIndicador[4]->isHidden()) {
        MidiWav(*s_.sonido, Ruta(QStringLiteral("ELMiR/ELMiR-5.wav")));
        ImgIndicador[2]->show();
    } else {
        Pitar();
    }
}

// When the panic picture is shown, the key only asks whether to turn the alerts off (No is the
// default) and hides the picture on yes. When it is hidden, the key opens form 9.
void Form1::teclaPanico()
{
    if (!ImgPanico->isHidden()) {
        if (s_.dialogos->preguntar(
                QStringLiteral("Quiveral - Botón del Pánico"),
                QStringLiteral("¿Desea realmente desactivar el envío de mensajes de alerta?"),
                Icono::Exclamacion, Respuesta::No))
            ImgPanico->hide();
        return;
    }
    tocarClic();
    MostrarForm9();
}

// Logs before the check, so a refused attempt is logged too. With indicator 4 shown, meaning the
// camera is off, the key only beeps. Pending events are processed before the camera is configured,
// and the camera is then reconnected with no modifiers.
void Form1::teclaConfigurarCamara()
{
    RegistrarHoraTrabajo(QStringLiteral("11"));
    if (!ImgIndicador[4]->isHidden()) {
        Pitar();
        return;
    }
    QApplication::processEvents();
    ConfigCamera();
    WebCamConectar(0);
}

// Indicator 4 is shown first, so the guards read the camera as off from here on. Then the picture
// is cleared and the camera button is shown again.
void Form1::teclaApagarCamara()
{
    ImgIndicador[4]->show();
    WebCamDesconectar();
    Picture1->clear();
    PctAppCamera->show();
}
