// The entry form: its fields and their keys, Enter navigation, the token
// load, the members and points, and the live charge, cash and change.
#include "almacen.h"
#include "archivos.h"
#include "ayudantes.h"
#include "cp1252.h"
#include "dialogos.h"
#include "entrada.h"
#include "eventos.h"
#include "fichas.h"
#include "form1.h"
#include "formatos.h"
#include "movimientos.h"
#include "reloj.h"
#include "sello.h"
#include "usuarios.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

// Colours of the entry form.
constexpr QRgb kEditable = qRgb(255, 192, 128); // fields and empty value labels
// Amounts here use the Window and Base roles that ponerFondo sets together.
constexpr QRgb kGuardado = qRgb(255, 255, 128); // stored values of a token shown
constexpr QRgb kEstampa = qRgb(255, 255, 192);  // entry stamp, count box

// Both roles are set, so the same colour shows on labels (Window) and on line edits (Base).
// autoFillBackground makes a label paint it.
void ponerFondo(QWidget* w, QRgb color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    p.setColor(QPalette::Base, color);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// Shown as far as the window is concerned (the window itself may be hidden).
bool visto(const QWidget* w)
{
    // isHidden is tested rather than isVisible, so a widget counts as shown before its window is.
    // A null pointer counts as not shown.
    return w && !w->isHidden();
}

// The whole photo of the shared folder `base` stretched over the whole box;
// null when it cannot be read.
QPixmap fotoAjustada(const QString& ruta, QSize caja, const QString& base)
{
    const QImage foto = FotoEnCaja(ruta, caja, base);
    return foto.isNull() ? QPixmap() : QPixmap::fromImage(foto);
}

// A text box whose every typed, pasted or composed character goes through
// the window's key handler (CajaFiltrada); the toolkit's own context menu
// and drops are off.
class CajaEntrada final : public CajaFiltrada {
public:
    explicit CajaEntrada(QWidget* padre) : CajaFiltrada(padre)
    {
        setContextMenuPolicy(Qt::NoContextMenu);
        setAcceptDrops(false);
        setDragEnabled(false);
    }

    std::function<void(int&)> alTeclear; // KeyAscii; 0 swallows the key
    std::function<void()> alPitar;
    std::function<void()> alClic;
    std::function<void()> alMover;
    std::function<void()> alEnfocar;

protected:
    // The code is passed by reference; the window's handler sets it to 0 to drop the key.
    void teclear(int& codigo) override
    {
        if (alTeclear)
            alTeclear(codigo);
    }
    void rechazar() override
    {
        if (alPitar)
            alPitar();
    }

    // alClic runs after the base handler, so the caret is already placed when it runs.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QLineEdit::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && alClic)
            alClic();
    }

    // A double click selects the whole text, not one word.
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        QLineEdit::mouseDoubleClickEvent(e);
        selectAll();
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        QLineEdit::mouseMoveEvent(e);
        if (alMover)
            alMover();
    }

    void focusInEvent(QFocusEvent* e) override
    {
        QLineEdit::focusInEvent(e);
        if (alEnfocar)
            alEnfocar();
    }
};

// The grey pixmap is what Picture1 shows before any camera image, and MostrarFotoGuardada copies
// it when a photo cannot be read.
QPixmap fotoVacia(QSize tam)
{
    QPixmap p(tam);
    p.fill(QColor(128, 128, 128));
    return p;
}

} // namespace

void Form1::Pitar()
{
    // A beep set in s_ takes the place of the system beep.
    if (s_.pitar)
        s_.pitar();
    else
        QApplication::beep();
}

void Form1::crearControlesEntrada()
{
    QWidget* central = centralWidget();
    const QFont letra(QStringLiteral("Courier New"), 14, QFont::Bold);
    auto etiqueta = [central](const QString& nombre, QRect donde) {
        auto* l = new QLabel(central);
        l->setObjectName(nombre);
        l->setGeometry(donde);
        return l;
    };
    // letra is captured by reference and the lambda is used only inside this function, while the
    // font still exists.
    auto caja = [this, central, &letra](const QString& nombre, QRect donde, int ancho) {
        auto* c = new CajaEntrada(central);
        c->setObjectName(nombre);
        c->setGeometry(donde);
        c->setFont(letra);
        c->setMaxLength(ancho);
        c->alPitar = [this] {
            Pitar();
        };
        ponerFondo(c, kEditable);
        return c;
    };

    // Photo boxes, the member panel and the detail-photo button.
    const QRect foto(0, 40, 320, 240);
    // Picture1, Picture2 and PctAppCamera share one rectangle. LimpiarCampos and
    // MostrarFotoGuardada switch which of them is shown.
    Picture1 = etiqueta(QStringLiteral("Picture1"), foto);
    Picture1->setPixmap(fotoVacia(foto.size()));
    Picture2 = etiqueta(QStringLiteral("Picture2"), foto);
    Picture2->hide();
    PctAppCamera = etiqueta(QStringLiteral("PctAppCamera"), foto);
    PctAppCamera->hide();
    LblWebCamMsg = etiqueta(QStringLiteral("LblWebCamMsg"), QRect(0, 150, 320, 20));
    LblWebCamMsg->setText(QStringLiteral("SIN IMAGEN"));
    LblWebCamMsg->setAlignment(Qt::AlignCenter);
    LblWebCamMsg->setStyleSheet(QStringLiteral("color: #ffffff;"));
    LblWebCamMsg->hide();
    PctUsuario[0] = etiqueta(QStringLiteral("PctUsuario0"), QRect(0, 290, 320, 240));
    PctUsuario[0]->setStyleSheet(QStringLiteral("background: #808080;"));
    PctUsuario[1] = etiqueta(QStringLiteral("PctUsuario1"), QRect(252, 44, 64, 48));
    // The thumbnail is a scaled child of PctUsuario[1], filling it at 64 by 48.
    ImgUsuario = new QLabel(PctUsuario[1]);
    ImgUsuario->setObjectName(QStringLiteral("ImgUsuario"));
    ImgUsuario->setGeometry(0, 0, 64, 48);
    ImgUsuario->setScaledContents(true);
    for (int i = 0; i < 2; ++i)
        PctUsuario[i]->hide();
    PctFotoDetalle[0] = etiqueta(QStringLiteral("PctFotoDetalle0"), QRect(4, 44, 22, 22));
    PctFotoDetalle[0]->hide();
    crearControlesCamara();

    // The fields, with the labels lying exactly beneath them.
    for (int i = 0; i < 6; ++i) {
        // Field 0 is 70 wide and the others 234. Each label shares its box's rectangle, so hiding
        // the boxes for a shown token leaves the stored values in view.
        const QRect donde(500, 56 + 26 * i, i == 0 ? 70 : 234, 24);
        LblCampo[i] = etiqueta(QStringLiteral("LblCampo%1").arg(i), donde);
        LblCampo[i]->setFont(letra);
        ponerFondo(LblCampo[i], kEditable);
        alHacerClic(LblCampo[i], [this, i] { LblCampo_Click(i); });
        auto* c = caja(QStringLiteral("TxtCampo%1").arg(i), donde,
                       i == 0 ? Entrada::kAnchoFicha : Entrada::kAnchoCampo);
        c->alTeclear = [this, i](int& k) {
            TxtCampo_KeyPress(i, k);
        };
        c->alClic = [this, i] {
            TxtCampo_Click(i);
        };
        c->alMover = [this, i] {
            TxtCampo_MouseMove(i);
        };
        // textChanged, not textEdited, is connected, so text set by code is also upper-cased.
        // TxtCampo_Change's own setText fires again and returns at once because the text is then
        // equal.
        connect(c, &QLineEdit::textChanged, this, [this, i] { TxtCampo_Change(i); });
        TxtCampo[i] = c;
        // Only field 0 starts editable; CargarFichaACT opens fields 1 to 5 for a free token.
        if (i > 0) {
            c->setReadOnly(true);
            c->hide();
        }
    }

    // Barcode mode and the generators.
    auto* barras = caja(QStringLiteral("TxtBarCode"), QRect(500, 56, 234, 24), 50);
    barras->hide();
    TxtBarCode = barras;
    auto* ok = caja(QStringLiteral("TxtBarCodeOK"), QRect(738, 56, 40, 24), 3);
    ok->setText(QStringLiteral("Ok!"));
    ok->setReadOnly(true);
    ok->hide();
    TxtBarCodeOK = ok;
    auto* usos = caja(QStringLiteral("TxtMaxEntrada"), QRect(580, 56, 40, 24), 3);
    usos->setFont(QFont(QStringLiteral("Courier New"), 11, QFont::Bold));
    usos->setAlignment(Qt::AlignCenter);
    usos->setText(QStringLiteral("1"));
    ponerFondo(usos, kEstampa);
    usos->alTeclear = [this](int& k) {
        TxtMaxEntrada_KeyPress(k);
    };
    usos->alEnfocar = [this] {
        TxtMaxEntrada_GotFocus();
    };
    usos->hide();
    TxtMaxEntrada = usos;
    LstModEntrada = new QListWidget(central);
    LstModEntrada->setObjectName(QStringLiteral("LstModEntrada"));
    LstModEntrada->setGeometry(624, 56, 70, 22);
    LstModEntrada->addItems({QStringLiteral("ENT(S)"), QStringLiteral("DIA(S)")});
    LstModEntrada->hide();
    // Returning true eats the wheel, which instead flips between the list's two rows.
    new FiltroEventos(LstModEntrada, [this](QEvent* e) {
        if (e->type() != QEvent::Wheel)
            return false;
        LstModEntrada_Scroll();
        return true;
    });
    CmdBarCode = new QPushButton(central);
    CmdBarCode->setObjectName(QStringLiteral("CmdBarCode"));
    CmdBarCode->setGeometry(738, 82, 40, 24);
    CmdBarCode->hide();
    connect(CmdBarCode, &QPushButton::clicked, this, &Form1::CmdBarCode_Click);
    connect(CmdNumeroFicha, &QPushButton::clicked, this, &Form1::CmdNumeroFicha_Click);
    alPasar(CmdBarCode,
            [this] { LblAyuda->setText(QStringLiteral("<INICIO> Generador de Códigos de Barras Code39")); });
    alPasar(CmdNumeroFicha,
            [this] { LblAyuda->setText(QStringLiteral("<INICIO> Generador Automático de Fichas")); });

    // Categories: (0) lies beneath (1) and shows the category of a token shown.
    for (int i = 0; i < 2; ++i) {
        CboTarifa[i] = new QComboBox(central);
        CboTarifa[i]->setObjectName(QStringLiteral("CboTarifa%1").arg(i));
        CboTarifa[i]->setGeometry(320, 216, 170, 24);
    }
    CboTarifa[0]->setEditable(true);
    CboTarifa[0]->lineEdit()->setReadOnly(true);
    // It only shows; beneath (1) it is out of sight, so Tab never stops on it.
    CboTarifa[0]->setFocusPolicy(Qt::NoFocus);
    CboTarifa[1]->raise();
    CboTarifa[1]->addItems(Categorias);
    // The category list is refilled whenever categoriasCambiadas is emitted, and its selection
    // goes back to the combo's default.
    connect(this, &Form1::categoriasCambiadas, this, [this] {
        CboTarifa[1]->clear();
        CboTarifa[1]->addItems(Categorias);
    });
    new FiltroEventos(CboTarifa[1], [this](QEvent* e) {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        // A code of 0 leaves the key to the combo. Otherwise CboTarifa_KeyPress may zero it, and
        // only a zeroed key is eaten. Example: Enter saves the token and is eaten, while an
        // accepted letter still reaches the combo.
        int codigo = Teclado::CodigoTecla(k->key(), k->modifiers(), k->text());
        if (codigo == 0)
            return false; // keys that type nothing work the list
        CboTarifa_KeyPress(1, codigo);
        return codigo == 0;
    });

    // Stamps, stay, charge, cash and change.
    LblFechaSal = etiqueta(QStringLiteral("LblFechaSal"), QRect(496, 242, 200, 22));
    ponerFondo(LblFechaSal, kEditable);
    // LblInfo[1] is created elsewhere and only placed here, beside the exit stamp, where
    // TmrHoraFecha_Timer writes the stay.
    LblInfo[1]->setGeometry(320, 242, 170, 22);
    LblValor = etiqueta(QStringLiteral("LblValor"), QRect(320, 270, 170, 28));
    LblValor->setFont(letra);
    LblValor->hide();
    auto* efectivo = caja(QStringLiteral("TxtEfectivo"), QRect(496, 270, 120, 28), Entrada::kAnchoEfectivo);
    efectivo->setText(QStringLiteral("0"));
    efectivo->alTeclear = [this](int& k) {
        TxtEfectivo_KeyPress(k);
    };
    efectivo->hide();
    TxtEfectivo = efectivo;
    LblCambio = etiqueta(QStringLiteral("LblCambio"), QRect(620, 270, 170, 28));
    LblCambio->setFont(letra);
    LblCambio->hide();

    // Invoice box, points.
    ChkFactura = new QCheckBox(QStringLiteral("FACTURA"), central);
    ChkFactura->setObjectName(QStringLiteral("ChkFactura"));
    ChkFactura->setGeometry(320, 304, 120, 22);
    ChkFactura->hide();
    new FiltroEventos(ChkFactura, [this](QEvent* e) {
        // A press, of the mouse or of Space, asks the administrator's lock first.
        const bool pulsada =
            e->type() == QEvent::MouseButtonPress ||
            (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space);
        // The press is eaten when ExisteFuncion refuses mask 9, so the box neither toggles nor
        // emits clicked.
        return pulsada && !ExisteFuncion(EstadoMascara(9), false);
    });
    connect(ChkFactura, &QCheckBox::clicked, this, &Form1::ChkFactura_Click);
    LblPuntos[0] = etiqueta(QStringLiteral("LblPuntos0"), QRect(560, 304, 60, 22));
    LblPuntos[1] = etiqueta(QStringLiteral("LblPuntos1"), QRect(620, 304, 80, 22));
    // LblPuntos[2] and [3] sit on the member panel and repeat [0] and [1]. Captions 0 and 2 read
    // PUNTOS, while 1 and 3 hold numbers.
    LblPuntos[2] = new QLabel(PctUsuario[0]);
    LblPuntos[2]->setObjectName(QStringLiteral("LblPuntos2"));
    LblPuntos[2]->setGeometry(8, 212, 60, 22);
    LblPuntos[3] = new QLabel(PctUsuario[0]);
    LblPuntos[3]->setObjectName(QStringLiteral("LblPuntos3"));
    LblPuntos[3]->setGeometry(70, 212, 100, 22);
    for (int i : {0, 2})
        LblPuntos[i]->setText(QStringLiteral("PUNTOS"));
    for (QLabel* l : LblPuntos)
        l->hide();
    ImgPuntos = etiqueta(QStringLiteral("ImgPuntos"), QRect(704, 304, 22, 22));
    ImgPuntos->setText(QStringLiteral("0"));
    ImgPuntos->hide();
    alHacerClic(ImgPuntos, [this] { ImgPuntos_Click(); });
    alPasar(ImgPuntos, [this] { LblAyuda->setText(QStringLiteral("Reiniciar Total Puntos")); });
    alPasar(ImgUsuario, [this] { ImgUsuario_MouseMove(); });

    // The bar's buttons as far as the form reads them: (5) save and (6) exit
    // are shown only while they apply.
    for (int i = 0; i < 15; ++i) {
        // There are 15 buttons, 52 apart, from x = 8 to x = 736.
        PctBoton[i] = etiqueta(QStringLiteral("PctBoton%1").arg(i), QRect(8 + 52 * i, 500, 48, 40));
        PctBoton[i]->setFocusPolicy(Qt::StrongFocus);
    }
    PctBoton[5]->setToolTip(QStringLiteral("<INSERT> Guardar Ficha"));
    PctBoton[6]->setToolTip(QStringLiteral("<SUPR> Retirar Ficha"));
    PctBoton[5]->hide();
    PctBoton[6]->hide();
    ShpCelda = new QWidget(central);
    ShpCelda->setObjectName(QStringLiteral("ShpCelda"));
    ShpCelda->hide();

    // At rest the token number takes the keys.
    TxtCampo[0]->setFocus();
}

// ---- Keys ----------------------------------------------------------------------

void Form1::TxtCampo_KeyPress(int Index, int& KeyAscii)
{
    // For a key other than Enter, FiltroCampo decides: Aceptar leaves it, Pitar beeps and drops
    // it, and Callar drops it silently.
    if (KeyAscii != Teclado::kEnter) {
        switch (Entrada::FiltroCampo(Index, KeyAscii)) {
        case Teclado::Tecla::Aceptar:
            return;
        case Teclado::Tecla::Pitar:
            Pitar();
            [[fallthrough]];
        case Teclado::Tecla::Callar:
            KeyAscii = 0;
            return;
        }
        return;
    }
    // Enter never reaches a field; it only moves through the form.
    KeyAscii = 0;
    auto enfocar = [](QWidget* w) {
        if (visto(w))
            w->setFocus();
    };
    switch (Index) {
    case 0:
        // An empty field 0 ignores Enter. A number NumeroFicha rejects clears the field, and a
        // valid one loads the token. Focus then goes to field 1 only if that load showed it.
        if (TxtCampo[0]->text().isEmpty())
            return;
        if (Entrada::NumeroFicha(TxtCampo[0]->text(), UltimaFicha))
            CargarFichaACT();
        else
            TxtCampo[0]->clear();
        enfocar(TxtCampo[1]);
        return;
    case 1:
        // The look-up runs once per entry: a key it has accepted stays locked.
        if (!TxtCampo[1]->isReadOnly()) {
            // The look-up locks field 1 itself and unlocks it again only when the folder is busy.
            usuarioEncontrado_ = BuscarUsuarioUSR();
            if (TxtCampo[1]->isHidden())
                return; // refused: the form was cleared
            // A non-empty key resets the detail-photo count and position.
            if (!SinBlancos(TxtCampo[1]->text()).isEmpty()) {
                NumFotosDetalle = 0;
                PosicionFoto = 0;
                // With ImgIndicador[4] hidden, the detail-photo button is shown. Otherwise the
                // member panel is shown only if a member thumbnail was loaded.
                if (ImgIndicador[4]->isHidden())
                    PctFotoDetalle[0]->show();
                else if (visto(PctUsuario[1]))
                    PctUsuario[0]->show();
            }
        }
        // A found member skips straight to the category, because BuscarUsuarioUSR has already
        // filled fields 2 to 5.
        enfocar(usuarioEncontrado_ ? static_cast<QWidget*>(CboTarifa[1]) : TxtCampo[2]);
        return;
    case 2:
    case 3:
    case 4:
        // Fields 2 to 4 pass Enter to the next field; field 5 passes it to the category.
        enfocar(TxtCampo[Index + 1]);
        return;
    default:
        enfocar(CboTarifa[1]);
        return;
    }
}

void Form1::TxtCampo_Change(int Index)
{
    QLineEdit* c = TxtCampo[Index];
    const QString mayus = Cp1252::mayusculas(c->text());
    if (mayus == c->text())
        return;
    const int cursor = c->cursorPosition();
    c->setText(mayus);
    // The caret is put back at the same index, since setText moves it to the end.
    c->setCursorPosition(cursor);
}

void Form1::TxtCampo_Click(int Index)
{
    // A click into field 2 while field 1 is still open runs the same look-up as Enter on field 1.
    if (Index == 2 && !TxtCampo[1]->isReadOnly()) {
        int enter = Teclado::kEnter;
        TxtCampo_KeyPress(1, enter);
    }
}

void Form1::TxtCampo_MouseMove(int Index)
{
    // Hovering over field 0 clears the selection; hovering over any other field ends the caption
    // edits.
    if (Index == 0)
        LimpiarSeleccion();
    else
        BloquearEtiquetas();
}

void Form1::LblCampo_Click(int)
{
    if (TxtCampo[0]->text().isEmpty())
        return;
    // A label click loads the token like Enter on field 0. An invalid number clears the field, and
    // an empty one does nothing.
    if (!Entrada::NumeroFicha(TxtCampo[0]->text(), UltimaFicha)) {
        TxtCampo[0]->clear();
        return;
    }
    CargarFichaACT();
    if (visto(TxtCampo[1]))
        TxtCampo[1]->setFocus();
}

void Form1::CboTarifa_KeyPress(int Index, int& KeyAscii)
{
    // Only combo 1 takes keys; Enter in it saves the token.
    if (Index != 1)
        return;
    if (KeyAscii == Teclado::kEnter) {
        KeyAscii = 0;
        GuardarFicha();
        return;
    }
    if (Entrada::FiltroCategoria(KeyAscii) != Teclado::Tecla::Aceptar)
        KeyAscii = 0;
}

// An amount box takes digits, the decimal marks and Backspace; anything else beeps.
void Form1::FiltrarImporte(int& KeyAscii)
{
    // Callar drops the key without a beep, like Pitar but silent.
    const Teclado::Tecla t = Entrada::FiltroEfectivo(KeyAscii);
    if (t == Teclado::Tecla::Pitar)
        Pitar();
    if (t != Teclado::Tecla::Aceptar)
        KeyAscii = 0;
}

void Form1::TxtEfectivo_KeyPress(int& KeyAscii)
{
    // Enter in the cash box runs RetirarFicha; Enter in the count box is only dropped.
    if (KeyAscii == Teclado::kEnter) {
        KeyAscii = 0;
        RetirarFicha();
        return;
    }
    FiltrarImporte(KeyAscii);
}

void Form1::TxtMaxEntrada_KeyPress(int& KeyAscii)
{
    if (KeyAscii == Teclado::kEnter) {
        KeyAscii = 0;
        return;
    }
    FiltrarImporte(KeyAscii);
}

void Form1::TxtMaxEntrada_GotFocus()
{
    // All three characters the box can hold are selected, so the first key typed replaces them.
    TxtMaxEntrada->setSelection(0, 3);
}

void Form1::LstModEntrada_Scroll()
{
    // The list flips between its two rows; with no current row (-1) it goes to row 1.
    LstModEntrada->setCurrentRow(LstModEntrada->currentRow() == 1 ? 0 : 1);
}

void Form1::CmdBarCode_Click()
{
    CmdNumeroFicha_Click();
}

void Form1::CmdNumeroFicha_Click()
{
    // Form_KeyDown(36, 0) runs only when EstadoBoton[10] is 1 and field 0 is editable. Otherwise
    // it beeps and focus moves to PctBoton[0].
    if (EstadoBoton[10] == 1 && !TxtCampo[0]->isReadOnly()) {
        Form_KeyDown(36, 0);
        return;
    }
    Pitar();
    PctBoton[0]->setFocus();
}

void Form1::ImgPuntos_Click()
{
    Form_KeyDown(82, 3); // Ctrl+Shift+R
}

void Form1::ImgUsuario_MouseMove()
{
    // The points captions on the panel show only while the save button is shown.
    const bool entrada = visto(PctBoton[5]);
    LblPuntos[2]->setVisible(entrada);
    LblPuntos[3]->setVisible(entrada);
    PctUsuario[0]->show();
}

void Form1::TeclaCategoria(int KeyCode)
{
    // Key '0' stands for category 10 and '1' to '9' for 1 to 9. Example: '3' selects index 2 if
    // the list has at least 3 items; any other code changes nothing.
    const int n = KeyCode == '0' ? 10 : KeyCode - '0';
    if (n >= 1 && n <= 10 && CboTarifa[1]->count() >= n)
        CboTarifa[1]->setCurrentIndex(n - 1);
}

void Form1::TeclaReiniciarPuntos()
{
    // A reset needs a token shown for its exit and mask 17 allowed by ExisteFuncion.
    if (!visto(PctBoton[6]) || !ExisteFuncion(EstadoMascara(17), false))
        return;
    // The sum is taken as qint64, so two large qint32 values cannot overflow. At 0 or below there
    // is nothing to reset.
    if (qint64(PuntosUsuario) + PuntosGanados <= 0)
        return;
    if (!s_.dialogos->preguntar(
            QStringLiteral("Quiveral - Reiniciar Total Puntos"),
            QStringLiteral("¿Desea realmente reiniciar los puntos acumulados de la ficha actual?"),
            Icono::Exclamacion, Respuesta::No))
        return;
    // The tag "1" is what TmrHoraFecha_Timer passes to CalcularValor as its last argument.
    ImgPuntosTag = QStringLiteral("1");
    PuntosUsuario = 0;
    PuntosGanados = 0;
    LblPuntos[1]->setText(QStringLiteral("0"));
    MidiWav(*s_.sonido, Ruta(QStringLiteral("Sonidos/Quiveral-7.wav")));
}

// ---- Modes and reset -------------------------------------------------------------

void Form1::CambiarModoCodigo()
{
    // Button 10 is pressed first if it is at 0, and the mode changes only if it is then at 1.
    if (EstadoBoton[10] == 0)
        PctBoton_Click(10);
    if (EstadoBoton[10] != 1)
        return;
    // A shown CmdBarCode means barcode mode is on now, so this call switches to number mode.
    const bool aNumero = visto(CmdBarCode);
    if (aNumero)
        TmrBarCode->stop();
    else
        TmrBarCode->start();
    TxtEtiqueta[0]->setText(aNumero ? QStringLiteral("NUMERO FICHA ") : QStringLiteral("CODIGO BARRAS "));
    // Field 0 is disabled while in barcode mode.
    TxtCampo[0]->setEnabled(aNumero);
    CmdBarCode->setVisible(!aNumero);
    TxtBarCode->setVisible(!aNumero);
    (aNumero ? TxtCampo[0] : TxtBarCode)->setFocus();
}

void Form1::LimpiarCampos()
{
    // 1.
    ContadorRafaga = 0;
    // 2. The detail photos of an entry that was not saved.
    if (visto(PctBoton[5]) && visto(ImgIndicador[3])) {
        // The detail folder is removed only when both paths resolve and detail photo 1 exists.
        const int numero = SinBlancos(TxtCampo[0]->text()).toInt();
        const auto carpeta = Fichas::CarpetaDetalle(RutaCompartida, TxtCampo[1]->text(), numero);
        const auto primera = Fichas::FotoDetalle(RutaCompartida, TxtCampo[1]->text(), numero, 1);
        if (carpeta && primera && Existe(*primera))
            Archivos::BorrarCarpeta(*carpeta, RutaCompartida);
    }
    // 3.
    LimpiarSeleccion();
    // 4. The controls, in order.
    PctFichaTag = QStringLiteral("0");
    ShpCelda->hide();
    ChkFacturaTag = QStringLiteral("0");
    ChkFactura->hide();
    ImgIndicador[5]->hide();
    PctBoton[5]->hide();
    PctBoton[6]->hide();
    ponerFondo(LblFechaEnt, kEstampa);
    ponerFondo(LblFechaSal, kEditable);
    for (QLabel* l : LblCampo)
        ponerFondo(l, kEditable);
    LblFechaEnt->clear();
    LblFechaSal->clear();
    for (QLabel* l : LblCampo)
        l->clear();
    TxtBarCode->clear();
    ponerFondo(TxtBarCode, kEditable);
    TxtBarCodeOK->hide();
    ponerFondo(TxtBarCodeOK, kEditable);
    for (QLineEdit* c : TxtCampo)
        c->clear();
    TxtCampo[0]->show();
    TxtCampo[0]->setReadOnly(false);
    for (int i = 1; i < 6; ++i) {
        TxtCampo[i]->hide();
        TxtCampo[i]->setReadOnly(true);
    }
    // The first category is selected, or none if the list is empty.
    CboTarifa[1]->setCurrentIndex(CboTarifa[1]->count() > 0 ? 0 : -1);
    CboTarifa[1]->show();
    TxtMaxEntrada->hide();
    LstModEntrada->hide();
    TxtMaxEntrada->setEnabled(true);
    LstModEntrada->setEnabled(true);
    (visto(TxtBarCode) ? TxtBarCode : TxtCampo[0])->setFocus();
    ImgIndicador[3]->hide();
    PctFotoDetalle[0]->hide();
    ImgPuntos->hide();
    Picture1->show();
    Picture2->hide();
    // The camera view comes back only when ImgIndicador[4] is shown.
    if (visto(ImgIndicador[4]))
        PctAppCamera->show();
    PctUsuario[0]->hide();
    PctUsuario[1]->hide();
    LblValor->hide();
    TxtEfectivo->hide();
    LblCambio->hide();
    TxtEfectivo->setText(QStringLiteral("0"));
    LblCambio->clear();
    for (QLabel* l : LblPuntos)
        l->hide();
    LblWebCamMsg->hide();
}

bool Form1::ModoCodigoBarras() const
{
    return visto(TxtBarCode);
}

bool Form1::FichaEnSalida() const
{
    // This holds only while a charge is shown, the clock timer runs and the exit stamp is not
    // empty.
    return visto(LblValor) && TmrHoraFecha->isActive() && !LblFechaSal->text().isEmpty();
}

QString Form1::EstampaSalida() const
{
    return LblFechaSal->text();
}

// ---- Loading a token ---------------------------------------------------------------

void Form1::MostrarFotoGuardada(const QString& ruta)
{
    // A null pixmap means the photo could not be read.
    const QPixmap foto = fotoAjustada(ruta, Picture2->size(), RutaCompartida);
    if (!foto.isNull()) {
        Picture2->setPixmap(foto);
        LblWebCamMsg->hide();
    } else {
        // Also for a photo that cannot be read: never an earlier vehicle's.
        Picture2->setPixmap(Picture1->pixmap());
        LblWebCamMsg->show();
        LblWebCamMsg->raise();
    }
    Picture2->show();
    Picture1->hide();
    if (visto(ImgIndicador[4]))
        PctAppCamera->hide();
}

void Form1::CargarFichaACT()
{
    // The number is parsed again here, before the store is checked.
    const auto numero = Entrada::NumeroFicha(TxtCampo[0]->text(), UltimaFicha);
    // With no ACT store, the interval becomes kProbarYa so that the connection is tested at that
    // interval. ConexionProbada then sets it back.
    if (!Existe(Almacen::En(RutaCompartida, Almacen::ACT))) {
        TmrConexion->setInterval(kProbarYa);
        return;
    }
    if (!numero)
        return;
    const Fichas::Carga carga = Fichas::LeerFicha(RutaCompartida, *numero);
    if (carga.estado == Fichas::Carga::Estado::SinArchivo) {
        TmrConexion->setInterval(kProbarYa);
        return;
    }
    if (carga.estado == Fichas::Carga::Estado::CarpetaOcupada) {
        AvisarCarpetaOcupada(QStringLiteral("La ficha ") + TextoFicha(*numero) +
                             QStringLiteral(" no ha sido cargada."));
        return;
    }
    FichaActual = carga.registro;

    // A free number opens entry: field 0 is locked, fields 1 to 5 are opened, the save button is
    // shown and the first category is chosen.
    if (carga.estado == Fichas::Carga::Estado::Libre) {
        ChkFacturaTag = QStringLiteral("0");
        ChkFactura->hide();
        ImgIndicador[5]->hide();
        PctBoton[5]->show();
        PctBoton[6]->hide();
        TxtCampo[0]->setReadOnly(true);
        for (int i = 1; i < 6; ++i) {
            TxtCampo[i]->setReadOnly(false);
            TxtCampo[i]->show();
        }
        CboTarifa[1]->setCurrentIndex(CboTarifa[1]->count() > 0 ? 0 : -1);
        CboTarifa[1]->show();
        return;
    }

    // A token inside, shown for its exit. A reload of the token already shown
    // starts its charge afresh, so that the invoice box is ticked again.
    LblValor->hide();
    ChkFacturaTag = QStringLiteral("0");
    // The invoice box appears only when EstadoBoton[14] is 1. It starts unticked and disabled
    // until the timer enables it.
    if (EstadoBoton[14] == 1) {
        ChkFactura->setChecked(false);
        ChkFactura->setEnabled(false);
        ChkFactura->show();
        ImgIndicador[5]->show();
    }
    PctBoton[5]->hide();
    PctBoton[6]->show();
    if (visto(TxtBarCode)) {
        ponerFondo(TxtBarCodeOK, kGuardado);
        TxtBarCodeOK->show();
    }
    ponerFondo(LblFechaEnt, kEstampa);
    ponerFondo(LblFechaSal, kGuardado);
    for (QLabel* l : LblCampo)
        ponerFondo(l, kGuardado);
    LblFechaEnt->setText(SinBlancos(FichaActual.HoraEntrada));
    LblCampo[0]->setText(SinBlancos(FichaActual.Ficha));
    for (int i = 1; i < 6; ++i)
        LblCampo[i]->setText(SinBlancos(FichaActual.campo(i)));
    // All six fields are left read-only, which is how TmrHoraFecha_Timer recognises a shown token.
    for (QLineEdit* c : TxtCampo) {
        c->hide();
        c->setReadOnly(true);
    }
    // Combo 0 shows the stored category, and combo 1, which lies on top of it, is hidden.
    CboTarifa[0]->clear();
    CboTarifa[0]->setEditText(SinBlancos(FichaActual.Categoria));
    CboTarifa[1]->hide();

    // The stored field 1 is the key under which detail photos are found.
    const QString clave = LblCampo[1]->text();
    const int ficha = SinBlancos(LblCampo[0]->text()).toInt();
    const auto detalle = Fichas::FotoDetalle(RutaCompartida, clave, ficha, 1);
    if (detalle && Existe(*detalle))
        ImgIndicador[3]->show();

    MostrarFotoGuardada(Fichas::RutaFotoACT(RutaCompartida, *numero));

    // The first detail photo, when readable, also becomes the member panel's picture.
    PosicionFoto = 1;
    const auto primera = Fichas::FotoDetalle(RutaCompartida, clave, ficha, PosicionFoto);
    const QPixmap foto = primera ? fotoAjustada(*primera, PctUsuario[0]->size(), RutaCompartida) : QPixmap();
    if (!foto.isNull()) {
        ImgUsuario->setPixmap(foto);
        PctUsuario[0]->setPixmap(foto);
        PctUsuario[1]->show();
    }
    ImgPuntosTag = QStringLiteral("0");
    ImgPuntos->show();
    // Points come from the member file, and the earned points start at zero.
    PuntosUsuario = CargarPuntosUSR(FichaActual.Usuario);
    PuntosGanados = 0;
    // One tick runs now, so the stay, charge and exit stamp appear without waiting for the timer.
    TmrHoraFecha_Timer();
}

// ---- Members and points --------------------------------------------------------------

bool Form1::BuscarUsuarioUSR()
{
    UsuarioActual = 0;
    const QString clave = SinBlancos(TxtCampo[1]->text());
    if (clave.isEmpty())
        return false;
    // Field 1 is locked before the search, so Enter again does not repeat the look-up.
    TxtCampo[1]->setReadOnly(true);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Usuarios::Busqueda b = Usuarios::BuscarUsuarioUSR(RutaCompartida, clave, UltimaFicha);
    QApplication::restoreOverrideCursor();

    using R = Usuarios::Busqueda::Resultado;
    switch (b.resultado) {
    // The key is in use on token b.ficha. After the message the form is cleared, which hides field
    // 1 and tells TxtCampo_KeyPress to stop.
    case R::EnUso:
        s_.dialogos->mostrar({Usuarios::kTituloEnUso, Usuarios::TextoEnUso(b.ficha), Icono::Critico,
                              Botones::Aceptar, Respuesta::Aceptar});
        LimpiarCampos();
        return false;
    case R::Ocupada:
        // The key is looked up again when the operator presses Enter anew.
        TxtCampo[1]->setReadOnly(false);
        AvisarCarpetaOcupada(QStringLiteral("La búsqueda de la clave no ha sido hecha."));
        return false;
    // These leave field 1 locked and return false, so focus moves on to field 2.
    case R::SinClave:
    case R::SinLectura:
        return false;
    // A new member gets an id but no data; the operator fills fields 2 to 5.
    case R::Nuevo:
        UsuarioActual = b.usuario;
        PuntosUsuario = 0;
        return false;
    case R::Encontrado:
        break;
    }
    UsuarioActual = b.usuario;
    PuntosUsuario = 0;
    DatosUsuario = b.datos;
    for (int i = 2; i < 6; ++i)
        TxtCampo[i]->setText(SinBlancos(DatosUsuario.campo(i)));
    const QString categoria = Cp1252::mayusculas(SinBlancos(DatosUsuario.Categoria));
    // The category is matched on trimmed Cp1252 upper case. With no match, the selection stays as
    // it was.
    for (int i = 0; i < CboTarifa[1]->count(); ++i) {
        if (Cp1252::mayusculas(SinBlancos(CboTarifa[1]->itemText(i))) == categoria) {
            CboTarifa[1]->setCurrentIndex(i);
            break;
        }
    }
    const QString ruta = Usuarios::RutaFotoUSR(RutaCompartida, UsuarioActual);
    const QPixmap foto = fotoAjustada(ruta, PctUsuario[0]->size(), RutaCompartida);
    if (!foto.isNull()) {
        ImgUsuario->setPixmap(foto);
        PctUsuario[0]->setPixmap(foto);
        PctUsuario[1]->show();
    }
    PuntosUsuario = DatosUsuario.Puntos;
    LblPuntos[3]->setText(QString::number(PuntosUsuario));
    return true;
}

qint32 Form1::CargarPuntosUSR(qint32 Usuario)
{
    return Usuarios::CargarPuntosUSR(RutaCompartida, Usuario);
}

// ---- Live charge, cash and change --------------------------------------------------------

void Form1::TmrHoraFecha_Timer()
{
    const QDateTime ahora = s_.reloj->ahora();
    // In every state this file sets, except a token shown for its exit, at least one field is
    // editable.
    const bool fichaMostrada = std::all_of(std::begin(TxtCampo), std::end(TxtCampo),
                                           [](const QLineEdit* c) { return c->isReadOnly(); });
    // This branch runs while LblValor is hidden. It keeps running on later ticks when the category
    // has no tariffs, because ConTarifas false keeps LblValor hidden.
    if (fichaMostrada && LblValor->isHidden()) {
        const QString estampa = EstampaEntradaMostrada();
        // Characters 8 to 17 of the shown stamp are taken as the date and 0 to 4 as the time, with
        // ":00" added as seconds.
        const QString entrada = estampa.mid(8, 10) + u' ' + estampa.left(5) + QStringLiteral(":00");
        const QString presente =
            FechaLarga(ahora.date()) + u' ' + HoraMinutos(ahora.time()) + QStringLiteral(":00");
        TextoTiempo = CalcularTiempo(entrada, presente);
        LblInfo[1]->setText(TextoTiempo);

        const Cobro::Resultado r =
            CalcularValor(SinBlancos(CboTarifa[0]->currentText()), visto(ImgPuntos), ImgPuntosTag == u"1");
        LblPuntos[1]->setText(QString::number(qint64(PuntosUsuario) + PuntosGanados));
        LblFechaSal->setText(SinBlancosDerecha(EstampaTiempo(ahora)));
        // An unknown category charges a zero Importe.
        ValorActual = r.CategoriaEncontrada ? r.Valor : Importe();
        if (r.CategoriaEncontrada) {
            LblValor->setVisible(r.ConTarifas);
            // The tag "1" makes the box ticked only once per load, so the operator's later choice
            // stands.
            if (r.ConTarifas && ChkFacturaTag == u"0" && EstadoBoton[14] == 1) {
                ChkFacturaTag = QStringLiteral("1");
                ChkFactura->setEnabled(true);
                ChkFactura->setChecked(true);
            }
            LblPuntos[0]->show();
            LblPuntos[1]->show();
        }
        LblValor->setText(SinBlancos(Moneda) + u' ' + ValorActual.TextoPlano());
    } else if (fichaMostrada) {
        // Once the charge is shown, the cash box appears the first time with its first character
        // selected.
        if (TxtEfectivo->isHidden()) {
            TxtEfectivo->show();
            LblCambio->show();
            TxtEfectivo->setSelection(0, 1);
        }
        const auto efectivo = Importe::DesdeDouble(NumeroInicial(TxtEfectivo->text(), true));
        // Change is cash minus value, in hundredths. Example: cash 20 against 12.50 gives 7.50.
        // Cash 10 gives a negative change, and the label is left empty, as it is for unreadable
        // cash.
        const Importe cambio = (efectivo.value_or(Importe()) - ValorActual).Centesimas();
        LblCambio->setText(efectivo && cambio >= Importe() ? cambio.TextoPlano(u'.') : QString());
        TxtEfectivo->setFocus();
    } else {
        // At rest the stay text is cleared unless Picture2 is showing, and the entry stamp follows
        // the clock.
        if (!LblInfo[1]->text().isEmpty() && Picture2->isHidden())
            LblInfo[1]->clear();
        LblFechaEnt->setText(SinBlancosDerecha(EstampaTiempo(ahora)));
    }
    // The monitor timer runs unless EstadoBoton[4] is 1 or the exit button is shown.
    const bool monitor = EstadoBoton[4] != 1 && PctBoton[6]->isHidden();
    if (monitor && !TmrMonitor->isActive())
        TmrMonitor->start();
    else if (!monitor)
        TmrMonitor->stop();
}
