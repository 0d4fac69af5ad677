/*
 * Builds what both format windows share: three fixed-pitch text boxes (header, a read-only
 * preview, footer), two frames, five " Imprimir " boxes laid over the preview, the printer and
 * font-size boxes and the save button with its hidden selection frame. A subclass adds its own
 * controls, then calls Form_Load to fill the preview from VistaPrevia; showEvent places the check
 * boxes once the preview is laid out. One event filter handles the size box's keys,
 * select-on-entry boxes and the help line: entering the button shows the frame and help text, and
 * moving over the background hides them. Saving goes through Enlaces::Guardar.
 */
#include "ventanaformato.h"

#include "impresora.h"
#include "pegado.h"
#include "registros.h"
#include "teclado.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace {

// Fixed pitch is needed because columnasDeLaVista takes every preview column as the width of '0'.
QFont letraPapel()
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPointSizeF(10);
    return f;
}

} // namespace

VentanaFormato::VentanaFormato(Enlaces enlaces, const QString& textoAyuda, QWidget* parent)
    : QDialog(parent), enlaces_(std::move(enlaces)), textoAyuda_(textoAyuda)
{
    setModal(true);
    setFixedSize(620, 520);
    // Tracking delivers MouseMove with no button pressed, which the filter uses to clear the help
    // line.
    setMouseTracking(true);

    // Created first, the background label lies under every sibling created after it and covers the
    // whole window.
    LblFondo = new QLabel(this);
    LblFondo->setObjectName(QStringLiteral("LblFondo"));
    LblFondo->setGeometry(0, 0, 620, 520);
    LblFondo->setMouseTracking(true);
    LblFondo->installEventFilter(this);
    installEventFilter(this);

    const QFont papel = letraPapel();
    const int alturas[3] = {70, 260, 70};
    int y = 10;
    // The boxes stack from y 10 with 6-pixel gaps: 10 to 80, 86 to 346 and 352 to 422.
    for (int i = 0; i < 3; ++i) {
        TxtEtiqueta[i] = new QPlainTextEdit(this);
        TxtEtiqueta[i]->setObjectName(QStringLiteral("TxtEtiqueta%1").arg(i));
        TxtEtiqueta[i]->setFont(papel);
        TxtEtiqueta[i]->setLineWrapMode(QPlainTextEdit::NoWrap);
        // Tab moves on, as in every other box; a tab pasted, dropped or read
        // from the file goes too, so a header or footer never holds one, nor
        // anything else typing could not have put there.
        TxtEtiqueta[i]->setTabChangesFocus(true);
        // Only the header and the footer are filtered; the preview is never typed into.
        if (i != 1)
            Teclado::FiltrarLineas(TxtEtiqueta[i], false);
        TxtEtiqueta[i]->setGeometry(10, y, 300, alturas[i]);
        y += alturas[i] + 6;
    }
    // Read-only and never focused, so Tab passes over the preview.
    TxtEtiqueta[1]->setReadOnly(true);
    TxtEtiqueta[1]->setFocusPolicy(Qt::NoFocus);

    FraCheck[0] = new QGroupBox(QStringLiteral(" Formato "), this);
    FraCheck[0]->setObjectName(QStringLiteral("FraCheck0"));
    FraCheck[0]->setGeometry(320, 10, 290, 250);
    FraCheck[1] = new QGroupBox(QStringLiteral(" Impresora "), this);
    FraCheck[1]->setObjectName(QStringLiteral("FraCheck1"));
    FraCheck[1]->setGeometry(320, 270, 290, 110);
    for (QGroupBox* g : FraCheck) {
        g->setMouseTracking(true);
        g->installEventFilter(this);
    }
    // Each on the preview, beside the line of the field it prints (placed
    // when the window is shown).
    for (int i = 1; i <= 5; ++i) {
        // Index 0 is left empty so that the box number matches the data field number.
        ChkEtiqueta[i] = new QCheckBox(QStringLiteral(" Imprimir "), this);
        ChkEtiqueta[i]->setObjectName(QStringLiteral("ChkEtiqueta%1").arg(i));
        // The filled background hides the preview text under the box.
        ChkEtiqueta[i]->setAutoFillBackground(true);
    }

    CboImpresora = new QComboBox(FraCheck[1]);
    CboImpresora->setObjectName(QStringLiteral("CboImpresora"));
    CboImpresora->setEditable(true);
    CboImpresora->setInsertPolicy(QComboBox::NoInsert);
    // With no completer, the printer name stays exactly as typed.
    CboImpresora->setCompleter(nullptr);
    CboImpresora->setGeometry(10, 26, 270, 26);
    // A printer's name is typed like any other text.
    filtrarCaracteres(CboImpresora->lineEdit(), CboImpresora);
    LblDimFuente = new QLabel(QStringLiteral(" Tamaño Fuente "), FraCheck[1]);
    LblDimFuente->setObjectName(QStringLiteral("LblDimFuente"));
    LblDimFuente->setGeometry(10, 66, 120, 26);
    CboDimFuente = new QComboBox(FraCheck[1]);
    CboDimFuente->setObjectName(QStringLiteral("CboDimFuente"));
    CboDimFuente->setEditable(true);
    CboDimFuente->setInsertPolicy(QComboBox::NoInsert);
    CboDimFuente->setCompleter(nullptr); // the size is typed as it stands, never completed
    CboDimFuente->setGeometry(140, 66, 80, 26);
    // The default size uses the comma as its decimal mark.
    CboDimFuente->setEditText(QStringLiteral("10,5"));
    CboDimFuente->installEventFilter(this);
    // Keys can reach either the combo box or its line edit, so the filter watches both.
    CboDimFuente->lineEdit()->installEventFilter(this);
    // After every change, a text with no decimal mark brings the limit down to 2, and the caret
    // goes to the end.
    connect(CboDimFuente, &QComboBox::editTextChanged, this,
            [this] { CambioDecimal(CboDimFuente->lineEdit(), LimiteDimFuente); });
    // Pasted, dropped and input-method text passes the same FiltrarDecimal check, so it obeys the
    // same length limit as typing.
    filtrarEntradas(
        CboDimFuente->lineEdit(),
        [this](int k) { return FiltrarDecimal(CboDimFuente->lineEdit(), LimiteDimFuente, k); }, CboDimFuente);

    PctSeleccion = new QLabel(this);
    PctSeleccion->setObjectName(QStringLiteral("PctSeleccion"));
    // The frame is 4 pixels larger on each side than the button (316,456,128x48 around
    // 320,460,120x40), so it outlines the button when shown.
    PctSeleccion->setGeometry(316, 456, 128, 48);
    PctSeleccion->setFrameShape(QFrame::Box);
    PctSeleccion->setLineWidth(2);
    PctSeleccion->hide();
    PctBoton = new QPushButton(QStringLiteral("GUARDAR"), this);
    PctBoton->setObjectName(QStringLiteral("PctBoton"));
    PctBoton->setGeometry(320, 460, 120, 40);
    PctBoton->installEventFilter(this);
    connect(PctBoton, &QPushButton::clicked, this, &VentanaFormato::PctBoton_Click);
}

void VentanaFormato::Form_Load()
{
    PonerTexto(1, VistaPrevia());
}

QRect VentanaFormato::columnasDeLaVista(int linea, int columna, int columnas) const
{
    QPlainTextEdit* vista = TxtEtiqueta[1];
    // The cursor rectangle at the start of the block gives the line's top-left in viewport
    // coordinates, which is then mapped into the window.
    const QRect r = vista->cursorRect(QTextCursor(vista->document()->findBlockByNumber(linea)));
    const QPoint inicio = vista->viewport()->mapTo(this, r.topLeft());
    const qreal columnaPx = QFontMetricsF(vista->font()).horizontalAdvance(u'0');
    // Columns are multiples of the character width: with 8 pixels, column 24 starts 192 pixels
    // right of the line start; 0 columns gives a zero-width rectangle.
    const int izquierda = inicio.x() + qRound(columna * columnaPx);
    const int derecha = inicio.x() + qRound((columna + columnas) * columnaPx);
    return QRect(izquierda, inicio.y(), derecha - izquierda, r.height());
}

void VentanaFormato::sobreLaVista(QWidget* control, int linea, int columna, int ancho, int alto)
{
    const QRect r = columnasDeLaVista(linea, columna, 0);
    const int h = alto > 0 ? alto : r.height();
    // Shifted 4 pixels left and centred vertically: on a 16-pixel line a 24-pixel control starts 4
    // pixels above the line.
    control->setGeometry(r.x() - 4, r.y() + (r.height() - h) / 2, ancho, h);
    // Raised so that it stays above the preview box.
    control->raise();
}

void VentanaFormato::showEvent(QShowEvent* e)
{
    // Placement waits for the show, because cursorRect needs the preview laid out; the base
    // handler runs first.
    QDialog::showEvent(e);
    // Past the longest line of a field ("PLACA/DOC : XXXXXXXXXX", 22 columns).
    constexpr int kColumnaImprimir = 24;
    // Field i sits on preview line lineaPrimerCampo() + i - 1.
    for (int i = 1; i <= 5; ++i)
        sobreLaVista(ChkEtiqueta[i], lineaPrimerCampo() + i - 1, kColumnaImprimir,
                     ChkEtiqueta[i]->sizeHint().width());
}

QString VentanaFormato::Texto(int Index) const
{
    QString t = TxtEtiqueta[Index]->toPlainText();
    // The box holds lines separated by '\n'; callers get CR LF line ends.
    t.replace(u'\n', Impresion::FinLinea);
    return t;
}

void VentanaFormato::PonerTexto(int Index, const QString& texto)
{
    QString t = texto;
    // CR LF has to go before a lone CR: the other order would turn each CR LF into two line
    // breaks.
    t.replace(Impresion::FinLinea, QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    TxtEtiqueta[Index]->setPlainText(t);
}

QString VentanaFormato::lineaEtiqueta(int i) const
{
    // A field number past the captions gets an empty caption; ten X stand for the value.
    return Impresion::EtiquetaCampo(i < enlaces_.Etiquetas.size() ? enlaces_.Etiquetas[i] : QString()) +
           QStringLiteral("XXXXXXXXXX");
}

void VentanaFormato::PctBoton_Click()
{
    // Without Guardar the button just closes; a false result keeps the window open.
    if (enlaces_.Guardar && !enlaces_.Guardar())
        return;
    accept();
}

void VentanaFormato::PctBoton_MouseMove()
{
    PctSeleccion->show();
    if (enlaces_.Ayuda)
        enlaces_.Ayuda(textoAyuda_);
}

void VentanaFormato::LimpiarSeleccionFormato()
{
    PctSeleccion->hide();
    if (enlaces_.AyudaEnReposo)
        enlaces_.AyudaEnReposo();
}

void VentanaFormato::pitar()
{
    if (enlaces_.Pitar)
        enlaces_.Pitar();
    else
        QApplication::beep();
}

int VentanaFormato::KeyAscii(const QKeyEvent* e)
{
    // Backspace and Enter are mapped here because their text is a control character, which would
    // otherwise give 0.
    switch (e->key()) {
    case Qt::Key_Backspace:
        return Teclado::kRetroceso;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Teclado::kEnter;
    default:
        break;
    }
    const int codigo = Teclado::CodigoTexto(e->text());
    // A 0 lets the key through untouched in eventFilter, so keys that type nothing keep their
    // normal action.
    return Teclado::EsControl(codigo) ? 0 : codigo;
}

bool VentanaFormato::FiltrarDecimal(QLineEdit* caja, int& limite, int KeyAscii)
{
    // Enter is always swallowed in the size box.
    if (KeyAscii == Teclado::kEnter)
        return false;
    const Teclado::Tecla t =
        Teclado::FiltroDecimal(KeyAscii, caja->text().size(), caja->selectedText().size(), limite);
    if (t == Teclado::Tecla::Pitar)
        pitar();
    // Every answer but Aceptar swallows the key; Pitar also beeps.
    return t == Teclado::Tecla::Aceptar;
}

void VentanaFormato::filtrarEntradas(QLineEdit* caja, std::function<bool(int)> tecla, QWidget* foco)
{
    Teclado::FiltrarEntradas(
        caja, std::move(tecla), [this] { pitar(); }, foco);
}

void VentanaFormato::filtrarCaracteres(QLineEdit* caja, QWidget* foco)
{
    // Every character passes the key test; Teclado::FiltrarCaracteres decides the rest and beeps
    // through pitar.
    Teclado::FiltrarCaracteres(
        caja, [](int) { return true; }, [this] { pitar(); }, foco);
}

void VentanaFormato::CambioDecimal(QLineEdit* caja, int& limite)
{
    const QString t = caja->text();
    // The limit is only ever lowered here, never raised.
    if (!t.contains(u',') && !t.contains(u'.'))
        limite = 2;
    // Putting the caret at the end after each change makes typing always append.
    caja->setCursorPosition(t.size());
}

void VentanaFormato::seleccionarAlEntrar(QLineEdit* caja, int n)
{
    caja->installEventFilter(this);
    // The count is kept as a dynamic property, which eventFilter reads on FocusIn.
    caja->setProperty("seleccionAlEntrar", n);
}

void VentanaFormato::alGuardarTrasClic(QCheckBox* c)
{
    // After a click the focus moves to the save button, not to the check box.
    connect(c, &QCheckBox::clicked, this, [this] { PctBoton->setFocus(); });
}

bool VentanaFormato::eventFilter(QObject* objeto, QEvent* evento)
{
    switch (evento->type()) {
    case QEvent::KeyPress:
        if (objeto == CboDimFuente || objeto == CboDimFuente->lineEdit()) {
            const int k = KeyAscii(static_cast<QKeyEvent*>(evento));
            // Returning true swallows the key before the line edit sees it.
            if (k != 0 && !FiltrarDecimal(CboDimFuente->lineEdit(), LimiteDimFuente, k))
                return true;
        }
        break;
    case QEvent::FocusIn:
        if (auto* caja = qobject_cast<QLineEdit*>(objeto)) {
            const QVariant n = caja->property("seleccionAlEntrar");
            if (n.isValid()) {
                // The selection is made now and again on the next event-loop pass, because focus
                // handling or the click that gave the focus can clear it. Tying the timer to the
                // box drops the call if the box is gone, and the count is capped at the text
                // length.
                const auto seleccionar = [caja, n] {
                    caja->setSelection(0, qMin<int>(n.toInt(), caja->text().size()));
                };
                seleccionar();
                QTimer::singleShot(0, caja, seleccionar);
            }
        }
        break;
    case QEvent::Enter:
        // Enter is the pointer coming onto the button.
        if (objeto == PctBoton)
            PctBoton_MouseMove();
        break;
    case QEvent::MouseMove:
        // The frame and help clear only when the pointer moves over the window, the background or
        // the two frames, not over other controls.
        if (objeto == this || objeto == LblFondo || objeto == FraCheck[0] || objeto == FraCheck[1])
            LimpiarSeleccionFormato();
        break;
    default:
        break;
    }
    // Every event still goes to the base filter; only the size box's refused keys stop above.
    return QDialog::eventFilter(objeto, evento);
}
