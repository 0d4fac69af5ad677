/*
 * Runs the extras sale window: a checkable article list whose visible lines are matched by twenty
 * rows of quantity boxes and line totals, tied to the list through its scroll position. Checking a
 * line or editing a box writes that article's quantity into the sale items it shares with the main
 * window and updates the row's total. Each row total's change re-adds every checked line into the
 * grand total. Handlers set off while the list and boxes are being filled are muted by llenando_.
 * REGISTRAR gathers the checked lines into a VentaExtras and passes them to the main window, and
 * the window closes only if that call does not refuse them.
 */
#include "form4.h"

#include "pegado.h"
#include "teclado.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <cmath>
#include <limits>

namespace {

constexpr int kFila = 22;   // height of a list line and of its row of boxes
constexpr int kArriba = 34; // top of the list
// Largest line value, in whole currency units, that a quantity may produce; cantidadCambia refuses
// any quantity whose line would pass it.
constexpr double kMaximoLinea = 999999999.0;

// The character a key types into a quantity box: Enter 13, the code of its
// character (-1 for one no box takes); 0 for a key left to the box (Tab,
// Delete with whatever is held, which edits though X gives it the text DEL,
// or one that types nothing).
int teclaAscii(const QKeyEvent* e)
{
    // Enter maps to Teclado::kEnter, which CboCantidad_KeyPress treats as 13 and answers by moving
    // the focus to REGISTRAR.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return Teclado::kEnter;
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab || e->key() == Qt::Key_Delete)
        return 0;
    return Teclado::CodigoTexto(e->text());
}

// Packs the held modifiers as Shift 1, Control 2 and Alt 4, so Shift+Control gives 3; Form_KeyDown
// receives this sum and does not use it.
int sumaModificadores(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) + (m & Qt::ControlModifier ? 2 : 0) +
           (m & Qt::AltModifier ? 4 : 0);
}

// Draws the invoice indicator: a 20×24 white page with a dark grey frame and four text rules at
// heights 5, 9, 13 and 17.
QPixmap dibujoFactura()
{
    QPixmap p(20, 24);
    p.fill(Qt::white);
    QPainter g(&p);
    g.setPen(Qt::darkGray);
    g.drawRect(0, 0, 19, 23);
    for (int y = 5; y < 21; y += 4)
        g.drawLine(4, y, 15, y);
    return p;
}

// Line total in ten-thousandths: 3 × 1.2500 (12500) gives 37500, that is 3.75.
Importe producto(qint16 cantidad, Importe precio)
{
    return Importe::DesdeDiezmilesimas(qint64(cantidad) * precio.Diezmilesimas());
}

} // namespace

Form4::Form4(Enlaces enlaces, QList<ArticuloVenta>& articulos, QWidget* parent)
    : QDialog(parent), enlaces_(std::move(enlaces)), articulos_(articulos)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Quiveral  -  Extras"));
    setModal(true);

    const char* titulos[] = {"ARTICULO", "CANT.", "VALOR", "TOTAL"};
    // The fourth label, TOTAL, reuses the quantity column's x (262) because it sits on the
    // grand-total row below the list, not in the header.
    const int columnas[] = {12, 262, 342, 262};
    for (int i = 0; i < 4; ++i) {
        LblItem[i] = new QLabel(QString::fromLatin1(titulos[i]), this);
        LblItem[i]->setObjectName(QStringLiteral("LblItem%1").arg(i));
    }

    LstArticulo = new QListWidget(this);
    LstArticulo->setObjectName(QStringLiteral("LstArticulo"));
    LstArticulo->setFont(QFont(QStringLiteral("Courier New"), 10));
    LstArticulo->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    LstArticulo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LstArticulo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LstArticulo->setUniformItemSizes(true);
    const int marco = LstArticulo->frameWidth();
    // Exactly kFilas lines of kFila pixels fit inside the frame, so each visible line lines up
    // with the row of boxes placed at kArriba + marco + r × kFila.
    LstArticulo->setGeometry(10, kArriba, 240, kFilas * kFila + 2 * marco);

    const QFont verdana(QStringLiteral("Verdana"), 9);
    // The loop runs once more than there are rows: the extra pass (r == kFilas) only creates and
    // connects the grand-total box and then stops before the row layout; that box is positioned
    // after the loop.
    for (int r = 0; r <= kFilas; ++r) {
        TxtTotal[r] = new QLineEdit(this);
        TxtTotal[r]->setObjectName(QStringLiteral("TxtTotal%1").arg(r));
        TxtTotal[r]->setReadOnly(true);
        TxtTotal[r]->setAlignment(Qt::AlignRight);
        TxtTotal[r]->setFocusPolicy(Qt::NoFocus);
        connect(TxtTotal[r], &QLineEdit::textChanged, this, [this, r] { TxtTotal_Change(r); });
        if (r == kFilas)
            break;
        TxtTotal[r]->setFont(verdana);
        TxtTotal[r]->setGeometry(340, kArriba + marco + r * kFila, 110, kFila);
        TxtTotal[r]->hide();

        CboCantidad[r] = new QComboBox(this);
        CboCantidad[r]->setObjectName(QStringLiteral("CboCantidad%1").arg(r));
        CboCantidad[r]->setEditable(true);
        CboCantidad[r]->setCompleter(nullptr);
        CboCantidad[r]->setInsertPolicy(QComboBox::NoInsert);
        CboCantidad[r]->setFont(verdana);
        CboCantidad[r]->setGeometry(260, kArriba + marco + r * kFila, 74, kFila);
        CboCantidad[r]->hide();
        // Changes made while llenando_ is set, such as adding the 1–50 items and clearing the
        // text, must not touch the sale items.
        connect(CboCantidad[r], &QComboBox::editTextChanged, this, [this, r] {
            if (!llenando_)
                CboCantidad_Change(r);
        });
        connect(CboCantidad[r], &QComboBox::activated, this, [this, r] {
            if (!llenando_)
                CboCantidad_Click(r);
        });
        // The filter watches both the box and its line edit, since typed keys go to the line edit.
        CboCantidad[r]->installEventFilter(this);
        CboCantidad[r]->lineEdit()->installEventFilter(this);
        // Pasted, dropped or composed quantities are typed through the same handler.
        Teclado::FiltrarEntradas(
            CboCantidad[r]->lineEdit(), [this, r](int k) { return CboCantidad_KeyPress(r, k); },
            [this] {
                if (enlaces_.Pitar)
                    enlaces_.Pitar();
            },
            CboCantidad[r]);
    }
    // abajo is the first pixel row under the list; the grand total, the TOTAL label, the invoice
    // box, its icon and REGISTRAR are all placed relative to it.
    const int abajo = kArriba + kFilas * kFila + 2 * marco + 10;
    TxtTotal[kTotal]->setGeometry(340, abajo, 110, 26);
    TxtTotal[kTotal]->setText(QStringLiteral("0"));
    for (int i = 0; i < 3; ++i)
        LblItem[i]->setGeometry(columnas[i], kArriba - 22, 80, 20);
    LblItem[3]->setGeometry(columnas[3], abajo + 3, 70, 20);

    ChkFactura = new QCheckBox(this);
    ChkFactura->setObjectName(QStringLiteral("ChkFactura"));
    ChkFactura->setGeometry(40, abajo + 2, 22, 22);
    ChkFactura->hide();
    connect(ChkFactura, &QCheckBox::toggled, this, [this] { ChkFactura_Click(); });
    ImgIndicador = new QLabel(this);
    ImgIndicador->setObjectName(QStringLiteral("ImgIndicador"));
    ImgIndicador->setPixmap(dibujoFactura());
    ImgIndicador->setGeometry(12, abajo + 1, 20, 24);
    ImgIndicador->hide();

    CmdRegistrar = new QPushButton(QStringLiteral("REGISTRAR"), this);
    CmdRegistrar->setObjectName(QStringLiteral("CmdRegistrar"));
    CmdRegistrar->setGeometry(340, abajo + 36, 110, 30);
    // Enter presses the button only while it has the focus (see eventFilter).
    CmdRegistrar->setAutoDefault(false);
    connect(CmdRegistrar, &QPushButton::clicked, this, [this] { CmdRegistrar_Click(); });

    connect(LstArticulo, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!llenando_)
            LstArticulo_ItemCheck(LstArticulo->row(item));
    });
    // Scrolling changes which article each row stands for, so the rows are rebuilt.
    connect(LstArticulo->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { LstArticulo_Scroll(); });
    for (QWidget* w : {static_cast<QWidget*>(LstArticulo), LstArticulo->viewport(),
                       static_cast<QWidget*>(ChkFactura), static_cast<QWidget*>(CmdRegistrar)})
        w->installEventFilter(this);

    setFixedSize(462, abajo + 78);
}

int Form4::IndiceSuperior() const
{
    return LstArticulo->verticalScrollBar()->value();
}

bool Form4::marcada(int linea) const
{
    const QListWidgetItem* item = LstArticulo->item(linea);
    return item && item->checkState() == Qt::Checked;
}

// Check states are set while llenando_ is on, so no itemChanged reaches LstArticulo_ItemCheck
// during filling; each line gets kFila height to stay aligned with the box rows.
void Form4::AgregarArticulos(const QList<ArticuloLista>& lista)
{
    llenando_ = true;
    for (const ArticuloLista& a : lista) {
        auto* item = new QListWidgetItem(a.Nombre, LstArticulo);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setSizeHint(QSize(0, kFila));
    }
    llenando_ = false;
}

// Adding the first item makes a box show "1"; the text is cleared afterwards, and llenando_ keeps
// both steps from changing the sale items.
void Form4::AgregarCantidades()
{
    llenando_ = true;
    for (int n = 1; n <= 50; ++n)
        for (QComboBox* c : CboCantidad)
            c->addItem(QString::number(n));
    for (QComboBox* c : CboCantidad)
        c->setEditText(QString());
    llenando_ = false;
}

// When the text already matches, the handler is called directly so that the quantity, row total
// and grand total are still recomputed; this direct call runs whether or not llenando_ is set.
void Form4::ponerCantidad(int fila, const QString& texto)
{
    if (CboCantidad[fila]->currentText() == texto)
        CboCantidad_Change(fila);
    else
        CboCantidad[fila]->setEditText(texto);
}

void Form4::ponerTotal(int fila, const QString& texto)
{
    if (TxtTotal[fila]->text() == texto)
        TxtTotal_Change(fila);
    else
        TxtTotal[fila]->setText(texto);
}

// A row past the end of the list or of the sale items is hidden. For a checked line the box shows
// the article's quantity and total. For an unchecked line, the "0" written through ponerCantidad
// also sets the article's quantity to 0 via cantidadCambia, and then the box is disabled.
void Form4::ActualizarInfo()
{
    const int n = LstArticulo->count();
    const int t = IndiceSuperior();
    for (int r = 0; r < kFilas; ++r) {
        const int i = t + r;
        const bool usada = i < n && i < articulos_.size();
        CboCantidad[r]->setVisible(usada);
        TxtTotal[r]->setVisible(usada);
        if (!usada)
            continue;
        if (marcada(i)) {
            CboCantidad[r]->setEnabled(true);
            ponerCantidad(r, QString::number(articulos_[i].Cantidad));
            ponerTotal(r, producto(articulos_[i].Cantidad, articulos_[i].PrecioUnitario).TextoPlano());
        } else {
            ponerCantidad(r, QStringLiteral("0"));
            CboCantidad[r]->setEnabled(false);
            ponerTotal(r, QStringLiteral("0"));
        }
    }
}

// Reads the row's box into the article of list line Index + IndiceSuperior(); returns false when
// the row has no article or the quantity is refused.
bool Form4::cantidadCambia(int Index, bool esChange)
{
    const int i = Index + IndiceSuperior();
    if (i < 0 || i >= articulos_.size() || i >= LstArticulo->count())
        return false;
    QComboBox* caja = CboCantidad[Index];
    ArticuloVenta& a = articulos_[i];
    // A quantity is refused when its line value passes kMaximoLinea or it does not fit qint16:
    // with a price of 2,000,000, a quantity of 500 gives 1,000,000,000 and is refused.
    const double q = NumeroInicial(caja->currentText());
    if (q * a.PrecioUnitario.ADouble() > kMaximoLinea || q > std::numeric_limits<qint16>::max()) {
        // Not taken: the box shows the quantity the article keeps.
        {
            // The blocker stops the restored text from re-entering this method through
            // editTextChanged.
            const QSignalBlocker bloqueo(caja);
            caja->setEditText(QString::number(a.Cantidad));
        }
        caja->lineEdit()->setCursorPosition(caja->currentText().size());
        if (enlaces_.Pitar)
            enlaces_.Pitar();
        return false;
    }
    // An emptied box becomes "1" at once, with its text selected so the next digit replaces it.
    // Setting that text re-enters this method through editTextChanged, and the outer call then
    // reads the same "1".
    if (esChange && caja->currentText().isEmpty()) {
        caja->setEditText(QStringLiteral("1"));
        caja->lineEdit()->selectAll();
        caja->setFocus();
    }
    // The quantity is rounded to the nearest whole number; the new line total then goes through
    // ponerTotal, whose handler re-adds the grand total.
    a.Cantidad = static_cast<qint16>(std::nearbyint(NumeroInicial(caja->currentText())));
    ponerTotal(Index, producto(a.Cantidad, a.PrecioUnitario).TextoPlano());
    return true;
}

void Form4::CboCantidad_Change(int Index)
{
    cantidadCambia(Index, true);
}

void Form4::CboCantidad_Click(int Index)
{
    cantidadCambia(Index, false);
}

// Returns whether the key may reach the box: Backspace always, and digits only while the box holds
// fewer than three characters, so at most 999. Enter moves the focus to REGISTRAR instead of
// reaching the box; any other key beeps.
bool Form4::CboCantidad_KeyPress(int Index, int KeyAscii)
{
    if (KeyAscii == 13) {
        CmdRegistrar->setFocus();
        return false;
    }
    if (KeyAscii == 8)
        return true;
    if (KeyAscii >= '0' && KeyAscii <= '9')
        return CboCantidad[Index]->currentText().size() < 3;
    if (enlaces_.Pitar)
        enlaces_.Pitar();
    return false;
}

void Form4::TxtTotal_Change(int Index)
{
    // The grand total's own change is ignored, since that value is produced by this method.
    if (Index == kTotal)
        return;
    // The grand total is recomputed in ten-thousandths from every checked list line, visible or
    // not. Any overflow in a product or in the running sum empties the total and shows "¡ERROR!";
    // once error is set, the short-circuit skips the remaining arithmetic.
    qint64 suma = 0;
    bool error = false;
    for (int i = 0; i < LstArticulo->count() && i < articulos_.size(); ++i) {
        if (!marcada(i))
            continue;
        qint64 linea = 0;
        error = error ||
                __builtin_mul_overflow(qint64(articulos_[i].Cantidad),
                                       articulos_[i].PrecioUnitario.Diezmilesimas(), &linea) ||
                __builtin_add_overflow(suma, linea, &suma);
    }
    if (error) {
        total_.reset();
        TxtTotal[kTotal]->setText(QStringLiteral("¡ERROR!"));
        return;
    }
    total_ = Importe::DesdeDiezmilesimas(suma);
    TxtTotal[kTotal]->setText(total_->TextoPlano());
}

void Form4::LstArticulo_ItemCheck(int Item)
{
    ActualizarInfo();
    const int r = Item - IndiceSuperior();
    if (r < 0 || r >= kFilas)
        return;
    ponerCantidad(r, marcada(Item) ? QString() : QStringLiteral("0"));
}

void Form4::LstArticulo_Scroll()
{
    ActualizarInfo();
}

// The focus goes back to the list after a toggle, but only while the window is shown.
void Form4::ChkFactura_Click()
{
    if (isVisible())
        LstArticulo->setFocus();
}

void Form4::CmdRegistrar_Click()
{
    // Only checked lines are sent, each with its list text, quantity and unit price in
    // ten-thousandths; the total is 0 while the grand total shows "¡ERROR!". Without a
    // RegistrarValorExtra callback, the window closes at once.
    VentaExtras venta;
    for (int i = 0; i < LstArticulo->count() && i < articulos_.size(); ++i)
        if (marcada(i))
            venta.Articulos.append({LstArticulo->item(i)->text(), articulos_[i].Cantidad,
                                    articulos_[i].PrecioUnitario.Diezmilesimas()});
    venta.Total = total_ ? total_->Diezmilesimas() : 0;
    venta.Factura = ChkFactura->isChecked();
    if (enlaces_.RegistrarValorExtra && !enlaces_.RegistrarValorExtra(venta))
        return;
    accept();
}

// Only Esc (27) belongs to the window itself: it closes the window as cancelled.
bool Form4::Form_KeyDown(int KeyCode, int)
{
    if (KeyCode != 27)
        return false;
    reject();
    return true;
}

// Handles only key presses. Esc is checked first, from any watched control; then Enter on
// REGISTRAR, which is not auto-default and so is clicked here; then keys in a quantity box, which
// are swallowed when they map to a code that CboCantidad_KeyPress refuses. Keys mapped to 0 reach
// the box untouched.
bool Form4::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() != QEvent::KeyPress)
        return QDialog::eventFilter(objeto, evento);
    auto* e = static_cast<QKeyEvent*>(evento);
    if (Form_KeyDown(e->key() == Qt::Key_Escape ? 27 : e->key(), sumaModificadores(e->modifiers())))
        return true;
    if (objeto == CmdRegistrar && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        CmdRegistrar->click();
        return true;
    }
    for (int r = 0; r < kFilas; ++r) {
        if (objeto != CboCantidad[r] && objeto != CboCantidad[r]->lineEdit())
            continue;
        const int ascii = teclaAscii(e);
        return ascii != 0 && !CboCantidad_KeyPress(r, ascii);
    }
    return QDialog::eventFilter(objeto, evento);
}

// Catches Esc when the key reaches the dialog itself rather than a watched control.
void Form4::keyPressEvent(QKeyEvent* e)
{
    if (Form_KeyDown(e->key() == Qt::Key_Escape ? 27 : e->key(), sumaModificadores(e->modifiers())))
        return;
    QDialog::keyPressEvent(e);
}
