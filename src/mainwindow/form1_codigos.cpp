// Automatic tokens, barcode codes and the scanner. The file work is in the
// register library (codigos.h); these are the window's steps around it.
#include "almacen.h"
#include "ayudantes.h"
#include "codigos.h"
#include "dialogos.h"
#include "form1.h"
#include "movimientos.h"
#include "reloj.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kEnter = 13;
constexpr QRgb kCodigoEmitido = qRgb(255, 255, 128); // "Ok!" of a code found among the issued ones

bool visto(const QWidget* w)
{
    return w && !w->isHidden();
}

// The scanner is a keyboard: each key reaching the locked code box goes to
// TxtBarCode_KeyPress as the character of its text. Printable keys never
// reach the box itself; keys that type nothing (arrows, Backspace, Tab, the
// paste chord) are left to it, and being read-only it ignores them.
class Escaner final : public QObject {
public:
    Escaner(QLineEdit* caja, Form1* ventana) : QObject(caja), ventana_(ventana)
    {
        caja->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        const QString texto = k->text();
        int KeyAscii = 0;
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            KeyAscii = kEnter;
        else if (texto.size() == 1 && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                 Codigos::CaracterDeCodigo(texto.front()))
            KeyAscii = texto.front().unicode();
        else
            return !texto.isEmpty() && texto.front().isPrint();
        ventana_->TxtBarCode_KeyPress(KeyAscii);
        return true;
    }

private:
    Form1* ventana_;
};

} // namespace

void Form1::crearControlesCodigos()
{
    TxtBarCode->setReadOnly(true);
    new Escaner(TxtBarCode, this);
    connect(TxtBarCode, &QLineEdit::textChanged, this, &Form1::TxtBarCode_Change);
}

// ---- Automatic tokens ------------------------------------------------------------------

void Form1::GenerarFichaAutomatica()
{
    if (EstadoBoton[10] != 1 || TxtCampo[0]->isReadOnly())
        return;
    const Codigos::FichaLibre libre = Codigos::PrimeraFichaLibre(RutaCompartida, PrimeraFicha, UltimaFicha);
    switch (libre.estado) {
    case Codigos::FichaLibre::Estado::SinArchivo:
    case Codigos::FichaLibre::Estado::SinRango:
        return;
    case Codigos::FichaLibre::Estado::Lleno: {
        const bool barras = visto(CmdBarCode);
        s_.dialogos->mostrar(
            {barras ? QStringLiteral("Quiveral - Generador de Códigos de Barras")
                    : QStringLiteral("Quiveral - Generador Automático de Fichas"),
             barras ? QStringLiteral("Se ha alcanzado el límite de códigos entregados por esta portería. Por "
                                     "favor vuelva a intentarlo más tarde.")
                    : QStringLiteral("Se ha alcanzado el límite de fichas entregadas por esta portería. Por "
                                     "favor vuelva a intentarlo más tarde."),
             Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar});
        TxtCampo[0]->setFocus();
        return;
    }
    case Codigos::FichaLibre::Estado::Libre:
        break;
    }
    TxtCampo[0]->setText(QString::number(libre.ficha));
    CargarFichaACT();
    if (visto(TxtBarCode) && TxtBarCode->text().isEmpty()) {
        // A new code, for one entry unless the operator raises the count.
        NumRegistroCFR = 0;
        TxtMaxEntrada->setEnabled(true);
        LstModEntrada->setEnabled(true);
        TxtMaxEntrada->setText(QStringLiteral("1"));
        LstModEntrada->setCurrentRow(0);
        TxtMaxEntrada->show();
        LstModEntrada->show();
        GenerarCodigoBarras();
    }
    MidiWav(*s_.sonido, Ruta(QStringLiteral("Sonidos/Quiveral-10.wav")));
    TxtCampo[1]->setFocus();
}

void Form1::GenerarCodigoBarras()
{
    // "Ok!" first: a code of our own is not looked up.
    TxtBarCodeOK->show();
    TxtBarCode->setText(Codigos::GenerarCodigo());
}

// ---- Look-ups of a scanned code ------------------------------------------------------------

void Form1::BuscarCodigoCDB()
{
    NumRegistroCFR = 0;
    if (const auto ficha = Codigos::BuscarCodigoCDB(RutaCompartida, TxtBarCode->text(), UltimaFicha)) {
        QPalette p = TxtBarCodeOK->palette();
        p.setColor(QPalette::Window, kCodigoEmitido);
        p.setColor(QPalette::Base, kCodigoEmitido);
        TxtBarCodeOK->setPalette(p);
        TxtBarCodeOK->show();
        TxtCampo[0]->setText(*ficha);
        int enter = kEnter;
        TxtCampo_KeyPress(0, enter);
    }
    if (SinBlancos(TxtBarCode->text()).isEmpty() || visto(TxtBarCodeOK) || !BuscarCodigoCFR())
        return;

    // A multi-use code: its entry on the next free token, after a second in
    // which the window goes on working.
    GenerarFichaAutomatica();
    auto preparada = [this] {
        return visto(PctBoton[5]) && TxtCampo[0]->isReadOnly()
                   ? TxtCampo[0]->text() + u'\n' + TxtBarCode->text()
                   : QString();
    };
    const QString antes = preparada();
    Esperar(1);
    if (!antes.isEmpty() && preparada() == antes)
        GuardarFicha();
    else
        NumRegistroCFR = 0;
}

bool Form1::BuscarCodigoCFR()
{
    NumRegistroCFR = 0;
    const Codigos::Hallazgo h =
        Codigos::BuscarCodigoCFR(RutaCompartida, TxtBarCode->text(), s_.reloj->ahora().date());
    if (h.estado != Codigos::Hallazgo::Estado::Valido)
        return false;
    NumRegistroCFR = static_cast<qint32>(h.numero);
    TxtMaxEntrada->setText(QString::number(h.mostrar));
    LstModEntrada->setCurrentRow(h.registro.Modo == 1 ? 1 : 0);
    TxtBarCodeOK->show();
    TxtMaxEntrada->setEnabled(false);
    LstModEntrada->setEnabled(false);
    TxtMaxEntrada->show();
    LstModEntrada->show();
    TxtCampo[1]->setText(SinBlancos(h.registro.Campo1));
    return true;
}

// ---- The scanner ---------------------------------------------------------------------------

void Form1::TxtBarCode_KeyPress(int& KeyAscii)
{
    if (KeyAscii == kEnter) {
        KeyAscii = 0;
        return;
    }
    if (KeyAscii <= 0 || KeyAscii > 127 || !Codigos::CaracterDeCodigo(QChar(KeyAscii)))
        return;
    if (TxtBarCode->text().isEmpty()) {
        // The second of a scan starts at its first character.
        TmrBarCode->stop();
        TmrBarCode->start();
    }
    TxtBarCode->setText(TxtBarCode->text() + QChar(KeyAscii).toUpper());
}

void Form1::TxtBarCode_Change()
{
    if (SinBlancos(TxtBarCode->text()).size() == Codigos::kLargo && !visto(TxtBarCodeOK))
        BuscarCodigoCDB();
}

void Form1::TmrBarCode_Timer()
{
    if (!visto(TxtBarCodeOK))
        TxtBarCode->clear();
}
