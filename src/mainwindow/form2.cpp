/*
 * A search window kept over the main window, whose state it takes over while open and hands back
 * when it goes. Form_Load presses button 4, saves and replaces the monitor box text, disables the
 * monitor buttons and stops the monitor timer; Form_Unload undoes these steps once, restores the
 * monitor chosen before and, unless the program is closing, refreshes the list once. Each
 * character typed into a criterion box goes first through TxtCampo_KeyPress, and each text change
 * is upper-cased. Criterios hands the boxes' raw text to the list search. The search button starts
 * a scan through Form1::CargarArchivoHST that prints the index when the scan ends.
 */
#include "form2.h"

#include "ayudantes.h"
#include "cp1252.h"
#include "entrada.h"
#include "eventos.h"
#include "form1.h"
#include "formatos.h"
#include "numeros.h"
#include "reloj.h"
#include "textos.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

namespace {

constexpr QRgb kGris = qRgb(0xE0, 0xE0, 0xE0);    // &HE0E0E0
constexpr QRgb kNaranja = qRgb(0xFF, 0xC0, 0x80); // &H80C0FF
// Rest x of the hidden selection square. PctBoton_MouseMove compares against it to skip repeat
// moves, and LimpiarSeleccionBusqueda puts the square back here.
constexpr int kReposoSeleccion = 356;             // 5340 twips

// Both roles are set, so line edits, which paint Base, and plain widgets, which paint Window, take
// the colour. Auto-fill makes a plain QWidget paint its background at all.
void colorear(QWidget* w, QRgb color)
{
    QPalette p = w->palette();
    for (auto rol : {QPalette::Window, QPalette::Base})
        p.setColor(rol, color);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// A criterion box: every typed, pasted or composed character goes through
// the window's key handler first (CajaFiltrada).
class CajaBusqueda final : public CajaFiltrada {
public:
    CajaBusqueda(QWidget* padre, std::function<void(int&)> alTeclear, std::function<void()> alPitar)
        : CajaFiltrada(padre), alTeclear_(std::move(alTeclear)), alPitar_(std::move(alPitar))
    {
        setContextMenuPolicy(Qt::NoContextMenu);
        setAcceptDrops(false);
    }

protected:
    // The handler may change codigo; setting it to 0, as TxtCampo_KeyPress does, drops the
    // character.
    void teclear(int& codigo) override { alTeclear_(codigo); }
    void rechazar() override { alPitar_(); }

    // A double click selects all of the text instead of one word.
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        QLineEdit::mouseDoubleClickEvent(e);
        selectAll();
    }

private:
    std::function<void(int&)> alTeclear_;
    std::function<void()> alPitar_;
};

// The two button pictures: a magnifier (search) and a cross (clear).
QPixmap icono(int i)
{
    // 34 by 34 pixels, the same size as the button labels that show it.
    QPixmap p(34, 34);
    p.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(40, 40, 40), 3));
    if (i == 0) {
        g.drawEllipse(QRectF(7, 7, 14, 14));
        g.drawLine(QPointF(19, 19), QPointF(27, 27));
    } else {
        g.drawLine(QPointF(9, 9), QPointF(25, 25));
        g.drawLine(QPointF(25, 9), QPointF(9, 25));
    }
    return p;
}

} // namespace

// A dialog window of the main window's: window managers keep it over the
// main window, also when the main window takes the focus after a search.
Form2::Form2(Form1& principal) : QWidget(&principal, Qt::Dialog), f_(principal)
{
    setObjectName(QStringLiteral("Form2"));
    // Qt deletes the window once it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quiveral  -  Búsqueda de Registros"));
    setFixedSize(420, 330);
    setMouseTracking(true);
    // Mouse moves over the window clear the selection. Returning false lets the event go on as
    // usual.
    new FiltroEventos(this, [this](QEvent* e) {
        if (e->type() == QEvent::MouseMove)
            Form_MouseMove();
        return false;
    });

    FraPorteria = new QFrame(this);
    FraPorteria->setObjectName(QStringLiteral("FraPorteria"));
    FraPorteria->setFrameShape(QFrame::StyledPanel);
    FraPorteria->setGeometry(8, 8, 404, 314);
    alPasar(FraPorteria, [this] { FraPorteria_MouseMove(); });

    QFont letra(QStringLiteral("Courier New"));
    letra.setBold(true);
    // Maximum lengths by box: 5 for a time "hh:mm", 10 for a date "dd/mm/aaaa", 4 for the token
    // number (TxtCampo_KeyPress accepts 1 to 9999), and 20 for the other fields.
    const int anchos[10] = {5, 10, 5, 10, 4, 20, 20, 20, 20, 20};
    for (int i = 0; i < 10; ++i) {
        auto* c = new CajaBusqueda(
            FraPorteria, [this, i](int& k) { TxtCampo_KeyPress(i, k); }, [this] { f_.Pitar(); });
        c->setObjectName(QStringLiteral("TxtCampo%1").arg(i));
        c->setFont(letra);
        c->setMaxLength(anchos[i]);
        // Boxes 0 to 3 stand two to a row: time at x 12, date at x 118. For example, box 3 is in
        // row 1 at x 118, y 42, width 110. Boxes 4 to 9 stack from y 76 in steps of 28, so box 9
        // is at y 216.
        if (i < 4) {
            const int fila = i / 2;
            c->setGeometry(i % 2 == 0 ? 12 : 118, 12 + 30 * fila, i % 2 == 0 ? 64 : 110, 24);
        } else {
            c->setGeometry(172, 76 + 28 * (i - 4), i == 4 ? 64 : 220, 24);
        }
        if (i < 2)
            colorear(c, kGris);
        else if (i >= 4)
            colorear(c, kNaranja);
        connect(c, &QLineEdit::textChanged, this, [this, i] { TxtCampo_Change(i); });
        TxtCampo[i] = c;
    }
    TxtCampo[0]->setPlaceholderText(QStringLiteral("--:--"));
    TxtCampo[2]->setPlaceholderText(QStringLiteral("--:--"));
    TxtCampo[1]->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    TxtCampo[3]->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));

    for (int i = 0; i < 2; ++i) {
        LblIndicador[i] = new QLabel(i == 0 ? QStringLiteral("INI") : QStringLiteral("FIN"), FraPorteria);
        LblIndicador[i]->setObjectName(QStringLiteral("LblIndicador%1").arg(i));
        LblIndicador[i]->setGeometry(80, 12 + 30 * i, 34, 24);
    }
    // Labels 2 to 7 sit level with boxes 4 to 9. Form_Load then replaces labels 3 to 7 with the
    // main window's captions.
    const char* rotulos[] = {"NUMERO FICHA ", "PLACA/DOC-ID ", "EDITAR#1 ",
                             "EDITAR#2 ",     "EDITAR#3 ",     "EDITAR#4 "};
    for (int i = 2; i < 8; ++i) {
        LblEtiqueta[i] = new QLabel(QString::fromUtf8(rotulos[i - 2]), FraPorteria);
        LblEtiqueta[i]->setObjectName(QStringLiteral("LblEtiqueta%1").arg(i));
        LblEtiqueta[i]->setGeometry(12, 76 + 28 * (i - 2), 156, 24);
        LblEtiqueta[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    LblCategoria[0] = new QLabel(QStringLiteral("CATEGORIA "), FraPorteria);
    LblCategoria[0]->setObjectName(QStringLiteral("LblCategoria0"));
    LblCategoria[0]->setGeometry(12, 248, 156, 24);
    LblCategoria[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CboTarifa = new QComboBox(FraPorteria);
    CboTarifa->setObjectName(QStringLiteral("CboTarifa"));
    CboTarifa->setGeometry(172, 248, 220, 24);

    ChkFichas = new QCheckBox(QStringLiteral("Incluir fichas activas"), FraPorteria);
    ChkFichas->setObjectName(QStringLiteral("ChkFichas"));
    ChkFichas->setGeometry(12, 280, 250, 24);
    connect(ChkFichas, &QCheckBox::clicked, this, [this] { ChkFichas_Click(); });
    alPasar(ChkFichas, [this] { ChkFichas_MouseMove(); });

    // A red square 2 pixels larger than a button. PctBoton_MouseMove places it 1 pixel up and
    // left, behind the hovered button, so it frames that button.
    PctSeleccion = new QWidget(FraPorteria);
    PctSeleccion->setObjectName(QStringLiteral("PctSeleccion"));
    colorear(PctSeleccion, qRgb(0xFF, 0, 0));
    PctSeleccion->setGeometry(kReposoSeleccion, 11, 36, 36);
    PctSeleccion->hide();
    alPasar(PctSeleccion, [this] { LimpiarSeleccionBusqueda(); });
    for (int i = 0; i < 2; ++i) {
        auto* b = new QLabel(FraPorteria);
        b->setObjectName(QStringLiteral("PctBoton%1").arg(i));
        b->setPixmap(icono(i));
        b->setGeometry(280 + 50 * i, 12, 34, 34);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::ClickFocus);
        alHacerClic(b, [this, i] { PctBoton_Click(i); });
        new FiltroEventos(b, [this, i](QEvent* e) {
            if (e->type() == QEvent::MouseMove)
                PctBoton_MouseMove(i);
            // The move is consumed here, so it ends at the button and does not go on to its
            // parents, whose move handlers would hide the selection again.
            return e->type() == QEvent::MouseMove;
        });
        b->setMouseTracking(true);
        PctBoton[i] = b;
    }

    // The window sees the keys of its controls first.
    installEventFilter(this);
    // Only the widgets that exist at this point get the filter; any widget added later does not.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // Runs last, after every box and label it fills has been built.
    Form_Load();
}

Form2::~Form2() = default;

// TextoMonitor keeps the monitor box text before the gate caption replaces it; Form_Unload puts it
// back.
void Form2::Form_Load()
{
    // 1. Button 4 pressed, the monitors released.
    f_.EstadoBoton[4] = 1;
    for (int b = 7; b <= 9; ++b)
        f_.EstadoBoton[b] = 0;
    // 2. The monitor box shows the gate; the monitor buttons wait.
    TextoMonitor = f_.CboMinutos->currentText();
    f_.CboMinutos->setEditText(QStringLiteral("           ") + f_.LblInfo[2]->text() +
                               QStringLiteral(" MONITOR"));
    f_.CboMinutos->setEnabled(false);
    for (int b = 7; b <= 9; ++b)
        f_.PctBoton[b]->setEnabled(false);
    // 3. Captions and the day's range.
    for (int i = 3; i < 8; ++i)
        LblEtiqueta[i]->setText(f_.TxtEtiqueta[i - 2]->text());
    // The default search window is today, from 00:00 to 23:59.
    const QString hoy = FechaLarga(f_.servicios().reloj->ahora().date());
    TxtCampo[0]->setText(QStringLiteral("00:00"));
    TxtCampo[1]->setText(hoy);
    TxtCampo[2]->setText(QStringLiteral("23:59"));
    TxtCampo[3]->setText(hoy);
    // 4. Token and field boxes empty.
    LimpiarCamposBusqueda();
    // 5. Nothing refreshes the list behind the search.
    f_.TmrMonitor->stop();
    // Repainted because the buttons are drawn from EstadoBoton, which was just changed.
    for (QLabel* b : f_.PctBoton)
        b->update();
}

void Form2::closeEvent(QCloseEvent* e)
{
    // Uses the value Descargar stored; a close from the window manager uses whatever alTerminar_
    // holds at that moment.
    Form_Unload(alTerminar_);
    e->accept();
}

void Form2::Form_Unload(bool alTerminar)
{
    // close can reach this more than once, so descargado_ makes the undo steps run only once.
    if (descargado_)
        return;
    descargado_ = true;
    alTerminar_ = alTerminar;
    // 1. The report files of the search.
    f_.BorrarReportes();
    // 2. Button 4 released, the monitor buttons back.
    f_.PctBuscar[4]->hide();
    f_.EstadoBoton[4] = 0;
    for (int b = 7; b <= 9; ++b)
        f_.PctBoton[b]->setEnabled(true);
    // 3. The monitor that was on before the search.
    const int monitor = int(NumeroInicial(f_.EtiquetaMinutos));
    if (monitor != 0) {
        f_.CboMinutos->setEditText(TextoMonitor);
        f_.CboMinutos->setEnabled(true);
        f_.EstadoBoton[monitor == 1 ? 7 : monitor == 2 ? 8 : 9] = 1;
    }
    for (QLabel* b : f_.PctBoton)
        b->update();
    // 4. One refresh of the list (the closing program wants none).
    if (!alTerminar) {
        // The schedule timer is paused around the direct refresh and restarted only if it was
        // running before.
        const bool horario = f_.TmrHorario->isActive();
        f_.TmrHorario->stop();
        f_.TmrMonitor_Timer();
        if (horario)
            f_.TmrHorario->start();
        f_.TmrMonitor->start();
    }
    // 5. The voice prompt.
    MidiWav(*f_.servicios().sonido, f_.Ruta(QStringLiteral("ELMiR/ELMiR-14.wav")));
}

void Form2::Descargar(bool alTerminar)
{
    alTerminar_ = alTerminar;
    // close goes through closeEvent, so the unload steps run from there.
    close();
}

bool Form2::eventFilter(QObject* objeto, QEvent* evento)
{
    // The window sees its keys before its controls.
    if (evento->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(objeto);
        auto* k = static_cast<QKeyEvent*>(evento);
        // Esc and F5 from any widget of this window are consumed and turned into codes 27 and 116;
        // every other key goes on to its control.
        if (w && (k->key() == Qt::Key_Escape || k->key() == Qt::Key_F5)) {
            Form_KeyDown(k->key() == Qt::Key_Escape ? 27 : 116, 0);
            return true;
        }
    }
    return QWidget::eventFilter(objeto, evento);
}

void Form2::Form_KeyDown(int KeyCode, int)
{
    // Code 27 clears the search, like button 1; code 116 closes the window.
    if (KeyCode == 27)
        PctBoton_Click(1);
    else if (KeyCode == 116)
        Descargar();
}

void Form2::TxtCampo_KeyPress(int Index, int& KeyAscii)
{
    // Enter is always consumed. In the token box, an empty value or a number from 1 to 9999 moves
    // on to box 5; anything else, such as "0", is cleared and the focus stays. Boxes 5 to 8 move
    // to the next box, box 9 starts the search and goes back to the token box, and boxes 0 to 3 do
    // nothing.
    if (KeyAscii == Teclado::kEnter) {
        KeyAscii = 0;
        if (Index == 4) {
            const QString t = SinBlancos(TxtCampo[4]->text());
            const double n = NumeroInicial(t);
            if (t.isEmpty() || (n > 0 && n <= 9999))
                enfocar(5);
            else
                TxtCampo[4]->clear();
        } else if (Index >= 5 && Index <= 8) {
            enfocar(Index + 1);
        } else if (Index == 9) {
            PctBoton_Click(0);
            enfocar(4);
        }
        return;
    }
    // The token box takes only digits and backspace; any other character is dropped with a beep.
    if (Index == 4 && KeyAscii != Teclado::kRetroceso && (KeyAscii < '0' || KeyAscii > '9')) {
        KeyAscii = 0;
        f_.Pitar();
    }
}

// A hidden box is skipped, and the window is not brought forward.
void Form2::enfocar(int Index)
{
    // As a control of another window would, the box brings its window forward.
    if (!TxtCampo[Index]->isVisible())
        return;
    activateWindow();
    TxtCampo[Index]->setFocus();
}

// Upper-cases with Cp1252 rules. setText fires textChanged again, and that second call stops at
// the equality check. The cursor position is kept.
void Form2::TxtCampo_Change(int Index)
{
    QLineEdit* c = TxtCampo[Index];
    const QString mayus = Cp1252::mayusculas(c->text());
    if (mayus == c->text())
        return;
    const int cursor = c->cursorPosition();
    c->setText(mayus);
    c->setCursorPosition(cursor);
}

// Button 0 starts the scan; when it ends, the callback prints the index and then clicks button 3
// of the main window. Any other button clears the main window's memory, screen and fields and the
// criterion boxes; the date range is kept.
void Form2::PctBoton_Click(int Index)
{
    if (Index == 0) {
        // The first page and the print command, once the scan has ended.
        f_.CargarArchivoHST([&f = f_] {
            f.ImprimirIndice();
            f.PctBoton_Click(3);
        });
        return;
    }
    f_.LiberarMemoria();
    f_.LimpiarPantalla();
    f_.LimpiarCampos();
    f_.LblInfo[0]->setText(QStringLiteral("0 ( 1/1 )  "));
    LimpiarCamposBusqueda();
    MidiWav(*f_.servicios().sonido, f_.Ruta(QStringLiteral("Sonidos/Quiveral-5.wav")));
    enfocar(4);
}

void Form2::PctBoton_MouseMove(int Index)
{
    const int x = PctBoton[Index]->x() - 1;
    // Already framing this button: nothing to move.
    if (PctSeleccion->x() == x)
        return;
    PctSeleccion->hide();
    PctSeleccion->move(x, PctBoton[Index]->y() - 1);
    PctSeleccion->stackUnder(PctBoton[Index]);
    PctSeleccion->show();
    f_.LblAyuda->setText(Index == 0 ? QStringLiteral("Iniciar Búsqueda")
                                    : QStringLiteral("<ESC> Limpiar Campos"));
}

void Form2::ChkFichas_Click()
{
    PctBoton[0]->setFocus();
}

void Form2::Form_MouseMove()
{
    LimpiarSeleccionBusqueda();
}

void Form2::ChkFichas_MouseMove()
{
    LimpiarSeleccionBusqueda();
}

void Form2::FraPorteria_MouseMove()
{
    LimpiarSeleccionBusqueda();
}

// Returns the square to its rest position and brings back the default help line.
void Form2::LimpiarSeleccionBusqueda()
{
    PctSeleccion->hide();
    PctSeleccion->move(kReposoSeleccion, PctSeleccion->y());
    f_.LblAyuda->setText(Textos::TextoLineaAyuda);
}

// Clears only boxes 4 to 9; the time and date range in boxes 0 to 3 keeps its values.
void Form2::LimpiarCamposBusqueda()
{
    for (int i = 4; i < 10; ++i)
        TxtCampo[i]->clear();
}

// Raw text, parsed by the search. campos[0] to campos[4] come from boxes 5 to 9.
Listas::Criterios Form2::Criterios() const
{
    Listas::Criterios c;
    c.horaInicial = TxtCampo[0]->text();
    c.fechaInicial = TxtCampo[1]->text();
    c.horaFinal = TxtCampo[2]->text();
    c.fechaFinal = TxtCampo[3]->text();
    c.ficha = TxtCampo[4]->text();
    for (int i = 0; i < 5; ++i)
        c.campos[i] = TxtCampo[5 + i]->text();
    c.categoria = CboTarifa->currentText();
    c.incluirActivas = ChkFichas->isChecked();
    return c;
}
