// Gate connection, watchdog and field captions.
#include "almacen.h"
#include "archivoregistros.h"
#include "archivos.h"
#include "ayudantes.h"
#include "cerrojo.h"
#include "conexion.h"
#include "cp1252.h"
#include "diario.h"
#include "entrada.h"
#include "etiquetas.h"
#include "form1.h"
#include "teclado.h"
#include "textos.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <functional>

namespace {

// Colours as the toolkit's &HBBGGRR values.
QColor colorBgr(quint32 bgr)
{
    // The packed value is split with its low byte as red, the next as green and the high byte as
    // blue. For example, 0x8080FF gives red 255, green 128 and blue 128.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// The bars' colour doubles as the shown connection state. ConexionProbada and TeclaF10 compare
// LblConexion[0]'s Window colour against kRojoClaro exactly, so each bar must be painted only with
// these constants.
const QColor kRojoClaro = colorBgr(0x8080FF);
const QColor kVerdeClaro = colorBgr(0xC0FFC0);
const QColor kEtiquetaBloqueada = colorBgr(0xC0FFFF);
const QColor kEtiquetaEditada = colorBgr(0x80FFFF);

// The palette is copied, one role is changed and the palette is set back. On a label, the Window
// role only shows when autoFillBackground is on, as crearControlesConexion sets for the bars and
// LblFechaEnt.
void colorear(QWidget* w, QPalette::ColorRole rol, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(rol, c);
    w->setPalette(p);
}

// The character a key types, as the key procedures of the boxes see it:
// Ctrl with a letter gives its control code (Ctrl+A 1 ... Ctrl+Z 26).
int codigoAscii(const QKeyEvent* e)
{
    // The Ctrl test runs before the switch, so Ctrl+M gives 'M' - 'A' + 1 = 13, the same code as
    // Enter, and TxtEtiqueta_KeyPress treats it as Enter.
    const int k = e->key();
    if ((e->modifiers() & Qt::ControlModifier) && k >= Qt::Key_A && k <= Qt::Key_Z)
        return k - Qt::Key_A + 1;
    switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Backspace:
        return 8;
    default:
        // Every other key goes to Teclado::CodigoTexto. keyPressEvent beeps on a negative result
        // and passes a result of 0 to QLineEdit without asking alTeclear.
        return Teclado::CodigoTexto(e->text());
    }
}

// Upper case, only what typing can put in a box.
QString textoEtiqueta(const QString& s)
{
    return Cp1252::mayusculas(Teclado::SoloTecleable(s));
}

class CajaEtiqueta final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // A false return drops the key before the negative-code beep check, so a refused key never
    // beeps here.
    std::function<bool(int)> alTeclear; // false: the key does not reach the box
    std::function<void()> alPulsar;
    std::function<void()> alMover;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        const int codigo = codigoAscii(e);
        // A code of 0 skips the callback entirely, so that key still reaches QLineEdit's own
        // handling.
        if (codigo && alTeclear && !alTeclear(codigo))
            return;
        // A negative code is reached only when alTeclear is unset or has accepted it. It beeps and
        // is kept from the box.
        if (codigo < 0) {
            QApplication::beep();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // The read-only state is taken before alPulsar runs, so whatever the handler changes, a
        // press on a box that was locked never reaches QLineEdit and places no caret or selection.
        const bool bloqueada = isReadOnly();
        if (alPulsar)
            alPulsar();
        if (!bloqueada)
            QLineEdit::mousePressEvent(e);
    }
    // The hover callback runs before the base handler, on every move, because mouse tracking is on
    // for these boxes.
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (alMover)
            alMover();
        QLineEdit::mouseMoveEvent(e);
    }
};

class Imagen final : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> alPulsar;
    std::function<void()> alMover;

protected:
    // Only a left press calls alPulsar. The base handler is never called, so the label does
    // nothing else with the press.
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && alPulsar)
            alPulsar();
    }
    void mouseMoveEvent(QMouseEvent*) override
    {
        if (alMover)
            alMover();
    }
};

// The pencil's frame is the record of whether its caption is being edited. PctEtiqueta_Click
// chooses between unlocking and locking by this test.
bool marcada(const QLabel* l)
{
    return l->frameShape() == QFrame::Box;
}

void marcar(QLabel* l, bool si)
{
    l->setFrameStyle(si ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
}

// Disabling and enabling a box takes the caret out of it.
void quitarCursor(QWidget* w)
{
    // Both calls are needed: disabling alone would leave the box disabled, and enabling alone
    // keeps the caret.
    w->setEnabled(false);
    w->setEnabled(true);
}

} // namespace

void Form1::crearControlesConexion()
{
    QWidget* central = centralWidget();

    // Three bars of width 5 sit at x = 774, 782 and 790. They start light red, the state
    // ConexionProbada reads as not connected.
    for (int i = 0; i < 3; ++i) {
        LblConexion[i] = new QLabel(central);
        LblConexion[i]->setObjectName(QStringLiteral("LblConexion%1").arg(i));
        LblConexion[i]->setGeometry(774 + 8 * i, 8, 5, 20);
        LblConexion[i]->setAutoFillBackground(true);
        colorear(LblConexion[i], QPalette::Window, kRojoClaro);
    }
    // LblIndicador[0] is shown only while the bars are green; ConexionProbada shows and hides it
    // together with the recolouring.
    LblIndicador[0] = new QLabel(central);
    LblIndicador[0]->setObjectName(QStringLiteral("LblIndicador0"));
    LblIndicador[0]->setGeometry(758, 8, 12, 20);
    LblIndicador[0]->hide();

    LblFechaEnt = new QLabel(QStringLiteral("CONECTANDO... "), central);
    LblFechaEnt->setObjectName(QStringLiteral("LblFechaEnt"));
    LblFechaEnt->setGeometry(496, 216, 200, 22);
    LblFechaEnt->setAutoFillBackground(true);
    colorear(LblFechaEnt, QPalette::Window, kEtiquetaBloqueada);

    // The captions start from ArchivoEtiquetas::Iniciales until CargarArchivoLBL reads the shared
    // folder's file.
    Etiquetas = ArchivoEtiquetas::Iniciales();
    for (int n = 0; n < 6; ++n) {
        // Each caption carries one trailing space. BloquearEtiquetas and PctEtiqueta_Click trim
        // with SinBlancos and add it back, so a locked caption keeps it.
        auto* caja = new CajaEtiqueta(Etiquetas.Etiqueta[n] + u' ', central);
        caja->setObjectName(QStringLiteral("TxtEtiqueta%1").arg(n));
        caja->setGeometry(320, 56 + 26 * n, 150, 22);
        caja->setMaxLength(20);
        caja->setReadOnly(true);
        caja->setMouseTracking(true);
        colorear(caja, QPalette::Base, kEtiquetaBloqueada);
        // n is captured by value, so each box reports its own index to the window's handlers.
        caja->alTeclear = [this, n](int codigo) {
            return TxtEtiqueta_KeyPress(n, codigo);
        };
        caja->alPulsar = [this, n] {
            TxtEtiqueta_MouseDown(n);
        };
        caja->alMover = [this, n] {
            TxtEtiqueta_MouseMove(n);
        };
        connect(caja, &QLineEdit::textEdited, this, [this, n] { TxtEtiqueta_Change(n); });
        TxtEtiqueta[n] = caja;
        // Box 0 gets no pencil and PctEtiqueta[0] is left unset, which is why the pencil loops
        // below run from 1 to 5.
        if (n == 0)
            continue;
        auto* imagen = new Imagen(QStringLiteral("\u270E"), central);
        imagen->setObjectName(QStringLiteral("PctEtiqueta%1").arg(n));
        // Each pencil sits just right of its box: 320 + 150 + 4 = 474.
        imagen->setGeometry(474, 56 + 26 * n, 22, 22);
        imagen->setAlignment(Qt::AlignCenter);
        imagen->setMouseTracking(true);
        imagen->alPulsar = [this, n] {
            PctEtiqueta_Click(n);
        };
        imagen->alMover = [this, n] {
            PctEtiqueta_MouseMove(n);
        };
        imagen->hide();
        PctEtiqueta[n] = imagen;
    }

    for (int i = 0; i < 6; ++i) {
        ImgIndicador[i] = new QLabel(central);
        ImgIndicador[i]->setObjectName(QStringLiteral("ImgIndicador%1").arg(i));
        ImgIndicador[i]->setGeometry(600 + 26 * i, 8, 22, 22);
        ImgIndicador[i]->hide();
    }

    // TmrConexion_Timer starts this test, and its terminada signal brings the result back to
    // ConexionProbada.
    pruebaConexion_ = new PruebaExistencia(this);
    pruebaConexion_->setObjectName(QStringLiteral("PruebaConexion"));
    connect(pruebaConexion_, &PruebaExistencia::terminada, this, &Form1::ConexionProbada);
}

// ---- Gate connection ----------------------------------------------------------

void Form1::CargarServidorINI()
{
    const QString ruta = Ruta(Conexion::ArchivoServidor);
    QString leida;
    // Anything in the file's place is read (a folder or FIFO reads as an
    // unreadable file); only a missing file is created.
    if (!Archivos::NoExiste(ruta)) {
        const auto contenido = Conexion::LeerServidorINI(ruta);
        // A file that cannot be read now changes nothing of a gate already set.
        if (!contenido && !RutaCompartida.isEmpty())
            return;
        if (contenido)
            leida = Conexion::RutaDeServidorINI(*contenido);
    } else if (!Conexion::CrearServidorINI(ruta)) {
        ParadaFatalCarpeta(s_.carpetaPrograma);
        return;
    }
    // leida stays empty for a newly created file, and for an unreadable file when no gate was set
    // yet.
    const Conexion::Porteria p = Conexion::PorteriaSegun(leida, s_.carpetaPrograma);
    CodigoPorteria = p.CodigoPorteria;
    EsCliente = p.EsCliente;
    // The old shared folder's lock file is not kept open any longer.
    if (!RutaCompartida.isEmpty() && p.RutaCompartida != RutaCompartida)
        Cerrojo::Cerrar(RutaCompartida);
    RutaCompartida = p.RutaCompartida;
    // Before anything is read from them: an operation that a gate (this one
    // too, before it was started again) left half done is put back.
    for (const QString& carpeta :
         {Ruta(QStringLiteral("Recursos")), Ruta(QStringLiteral("Multimedia")), RutaCompartida})
        Diario::Listo(carpeta);
}

bool Form1::Conectado() const
{
    // The timer's interval doubles as the connection state: kConectado, kDesconectado, or
    // kProbarYa for a test asked for at once.
    return TmrConexion->interval() == kConectado;
}

void Form1::TmrConexion_Timer()
{
    // An operation whose only whole journal is in this gate's memory (the
    // disk would not take it back) keeps its folder locked: each refresh
    // tries again to write it and put the operation back.
    for (const QString& carpeta : Diario::EnMemoria())
        Diario::Listo(carpeta, std::chrono::milliseconds(0));
    // The test looks for the shared folder's ACT store. Its answer arrives later through
    // ConexionProbada, not here.
    pruebaConexion_->iniciar(Almacen::En(RutaCompartida, Almacen::ACT));
}

void Form1::ConexionProbada(bool encontrado)
{
    // A result that arrives after the window is ending is ignored.
    if (terminado_ || descargado_)
        return;
    // The bars' colour is read before anything changes, as the state shown before this test.
    const bool barrasRojas = LblConexion[0]->palette().color(QPalette::Window) == kRojoClaro;
    auto colorearBarras = [this](const QColor& c) {
        for (QLabel* l : LblConexion)
            colorear(l, QPalette::Window, c);
    };

    if (encontrado) {
        const int intervalo = TmrConexion->interval();
        // A test asked for at once goes back to the state it interrupted.
        if (intervalo == kDesconectado || (intervalo == kProbarYa && barrasRojas)) {
            TmrConexion->setInterval(kConectado);
            TmrHoraFecha->start();
            TmrMonitor->start();
            Form_KeyDown('W', 4); // Alt+W reconnects the camera
        } else if (intervalo == kProbarYa) {
            TmrConexion->setInterval(kConectado);
        }
        // The bars, caption and indicator are touched only when the shown state changes.
        if (barrasRojas) {
            colorearBarras(kVerdeClaro);
            LblFechaEnt->setText(QString());
            LblIndicador[0]->show();
        }
        return;
    }

    // When the store is not found, the slow interval is set and the clock and monitor timers stop.
    // The server file is read again in case the gate's shared path has changed.
    TmrConexion->setInterval(kDesconectado);
    TmrHoraFecha->stop();
    TmrMonitor->stop();
    CargarServidorINI();
    // terminado_ is checked again because the reload can reach ParadaFatalCarpeta.
    if (terminado_)
        return;
    if (!barrasRojas) {
        colorearBarras(kRojoClaro);
        LblIndicador[0]->hide();
        LblFechaEnt->setText(QStringLiteral("CONECTANDO... "));
    }
    // The sound plays on every failed test, not only on the change to red.
    MidiWav(*s_.sonido, Ruta(QStringLiteral("Sonidos/Quiveral-1.wav")));
}

void Form1::TeclaF10()
{
    // The server file can be opened with F10 only while the bars are red.
    if (LblConexion[0]->palette().color(QPalette::Window) == kRojoClaro)
        s_.abrirTexto(Ruta(Conexion::ArchivoServidor), true, true);
}

void Form1::TeclaCtrlAltR()
{
    // This runs only while disconnected. The file's attributes are reset before removal, and
    // CargarServidorINI then finds no file and creates a new one through CrearServidorINI.
    if (TmrConexion->interval() != kDesconectado)
        return;
    Pitar();
    const QString ruta = Ruta(Conexion::ArchivoServidor);
    ArchivoRegistros::atributosNormales(ruta);
    QFile::remove(ruta);
    CargarServidorINI();
}

// ---- Field captions -----------------------------------------------------------

namespace {

// The memory copy is taken with the six boxes' texts, trailing spaces included. Indicador is -1
// when the given label is shown and 0 when it is hidden.
RegistroLBL registroDeVentana(const RegistroLBL& enMemoria, QLineEdit* const* cajas,
                              const QLabel* memoriaRostros)
{
    RegistroLBL r = enMemoria;
    for (int n = 0; n < 6; ++n)
        r.Etiqueta[n] = cajas[n]->text();
    r.Indicador = memoriaRostros->isHidden() ? 0 : -1;
    return r;
}

} // namespace

void Form1::CargarArchivoLBL()
{
    // When the file is read, the record and the texts are replaced. When it is missing, only the
    // indicator and the lines are reset and the captions are kept. Any other state changes
    // nothing.
    const ArchivoEtiquetas::Carga carga = ArchivoEtiquetas::Cargar(RutaCompartida);
    if (carga.estado == ArchivoEtiquetas::Estado::Leido) {
        Etiquetas = carga.registro;
        for (int n = 0; n < 6; ++n)
            TxtEtiqueta[n]->setText(Etiquetas.Etiqueta[n] + u' ');
    } else if (carga.estado == ArchivoEtiquetas::Estado::Ausente) {
        Etiquetas.Indicador = 0;
        for (qint16& v : Etiquetas.Linea)
            v = -1;
    }
    // ImgIndicador[2] is shown only when ImgIndicador[4] is hidden and Indicador is nonzero.
    ImgIndicador[2]->setVisible(ImgIndicador[4]->isHidden() && Etiquetas.Indicador != 0);

    // This snapshot of the loaded state is what GuardarArchivoLBL passes to
    // ArchivoEtiquetas::Guardar beside the current record.
    etiquetasAlCargar_ = registroDeVentana(Etiquetas, TxtEtiqueta, ImgIndicador[2]);
}

void Form1::GuardarArchivoLBL()
{
    RegistroLBL actual = registroDeVentana(Etiquetas, TxtEtiqueta, ImgIndicador[2]);
    // In barcode mode box 0 shows the mode's own caption, which is never
    // stored: caption 0 stays as it was loaded.
    if (ModoCodigoBarras())
        actual.Etiqueta[0] = etiquetasAlCargar_.Etiqueta[0];
    // Only the Ocupado result warns; other results pass silently.
    if (ArchivoEtiquetas::Guardar(RutaCompartida, actual, etiquetasAlCargar_) ==
        ArchivoEtiquetas::Guardado::Ocupado)
        AvisarCarpetaOcupada(QStringLiteral("Los nombres de los campos cambiados en esta portería no han "
                                            "sido guardados."));
}

void Form1::ActualizarLineaTQT(const std::array<bool, 5>& ChkEtiqueta)
{
    // A ticked box stores -1 and an unticked one 0, for the first five lines only.
    for (int i = 0; i < 5; ++i)
        Etiquetas.Linea[i] = ChkEtiqueta[i] ? -1 : 0;
}

void Form1::ActualizarLineaFCT(const std::array<bool, 5>& ChkEtiqueta)
{
    ActualizarLineaTQT(ChkEtiqueta);
}

void Form1::BloquearEtiquetas()
{
    // Box 0 is never unlocked by the pencils, so only boxes 1 to 5 are locked again.
    for (int n = 1; n <= 5; ++n) {
        QLineEdit* caja = TxtEtiqueta[n];
        // The caret is removed from every box only while a caption is being edited.
        if (EdicionEtiqueta)
            quitarCursor(caja);
        if (!caja->isReadOnly()) {
            // The caption is trimmed with SinBlancos and given back its one trailing space before
            // it is locked.
            caja->setText(SinBlancos(caja->text()) + u' ');
            caja->setReadOnly(true);
            colorear(caja, QPalette::Base, kEtiquetaBloqueada);
        }
        if (!PctEtiqueta[n]->isHidden()) {
            PctEtiqueta[n]->hide();
            marcar(PctEtiqueta[n], false);
        }
    }
    EdicionEtiqueta = false;
}

void Form1::PctEtiqueta_Click(int Index)
{
    // When ExisteFuncion refuses mask 12, the click changes nothing.
    if (!ExisteFuncion(EstadoMascara(12), false))
        return;
    QLineEdit* caja = TxtEtiqueta[Index];
    // An unmarked pencil opens its caption for editing with the whole text selected; a marked one
    // locks the caption again.
    if (!marcada(PctEtiqueta[Index])) {
        caja->setReadOnly(false);
        colorear(caja, QPalette::Base, kEtiquetaEditada);
        caja->setFocus();
        caja->selectAll();
        marcar(PctEtiqueta[Index], true);
        EdicionEtiqueta = true;
    } else {
        caja->setText(SinBlancos(caja->text()) + u' ');
        caja->setReadOnly(true);
        colorear(caja, QPalette::Base, kEtiquetaBloqueada);
        marcar(PctEtiqueta[Index], false);
        EdicionEtiqueta = false;
    }
}

void Form1::PctEtiqueta_MouseMove(int)
{
    LblAyuda->setText(QStringLiteral("Cambiar Nombre de Etiqueta"));
}

void Form1::TxtEtiqueta_Change(int Index)
{
    QLineEdit* caja = TxtEtiqueta[Index];
    const QString texto = caja->text();
    const int cursor = caja->cursorPosition();
    // The text is filtered in two halves around the caret, so the caret stays after the same typed
    // characters. Example: "ab|c" becomes "AB" + "C" with the caret at 2. A character dropped
    // before the caret moves it back by one.
    const QString antes = textoEtiqueta(texto.left(cursor));
    const QString nuevo = antes + textoEtiqueta(texto.mid(cursor));
    if (nuevo == texto)
        return;
    caja->setText(nuevo);
    caja->setCursorPosition(int(antes.size()));
}

bool Form1::TxtEtiqueta_KeyPress(int Index, int KeyAscii)
{
    // Enter on boxes 1 to 5 toggles the edit through PctEtiqueta_Click, while on box 0 it only
    // removes the caret. Returning false keeps Enter out of QLineEdit.
    if (KeyAscii == 13) {
        if (Index >= 1)
            PctEtiqueta_Click(Index);
        quitarCursor(TxtEtiqueta[Index]);
        return false;
    }
    // The window's own control keys, and Esc, never reach a caption.
    return !Entrada::EsTeclaReservada(KeyAscii) && KeyAscii != 27;
}

void Form1::TxtEtiqueta_MouseDown(int Index)
{
    // A press in a box being edited does nothing more here. A press on a locked box ends every
    // edit and moves focus to PctBoton[0].
    if (!TxtEtiqueta[Index]->isReadOnly())
        return;
    BloquearEtiquetas();
    PctBoton[0]->setFocus();
}

void Form1::TxtEtiqueta_MouseMove(int Index)
{
    if (Index == 0) {
        // As over the window background: the hover state goes back to rest.
        ActualizarMinutosMonitor();
        BloquearCampos(false, false);
        return;
    }
    // While a caption is being edited, the pencils stay as they are.
    if (EdicionEtiqueta)
        return;
    // Other pencils are hidden only over locked captions, so the pencil of a box being edited
    // stays shown.
    for (int m = 1; m <= 5; ++m)
        if (m != Index && !PctEtiqueta[m]->isHidden() && TxtEtiqueta[m]->isReadOnly())
            PctEtiqueta[m]->hide();
    PctEtiqueta[Index]->show();
    LblAyuda->setText(Textos::TextoLineaAyuda);
}
