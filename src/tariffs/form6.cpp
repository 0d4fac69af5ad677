/*
 * Builds the tariff editor: three stacked text pages switched by clicking tab labels, a
 * currency-symbol box, and the CANCELAR and GUARDAR buttons, all watched by one event filter.
 * Form_Load lets the main window fill the pages through ImprimirTarifas and only afterwards sets
 * every changed mark to "0", so the filling does not count as an edit. Any later text change sets
 * that page's or the symbol's mark to "1". GUARDAR hands the whole window to the Guardar callback,
 * which reads the controls and marks, and then closes it as accepted; CANCELAR and Esc close it as
 * rejected.
 */
#include "form6.h"

#include "cp1252.h"
#include "pegado.h"
#include "registros.h"
#include "tarifas.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Colours of the window (the toolkit's &HBBGGRR values as RGB).
const QString kFondo = QStringLiteral("#c0c0c0");
const QString kFondoTexto = QStringLiteral("#e0e0e0");
const QString kFondoBoton = QStringLiteral("#ffffc0");
const QString kPestanaActiva = QStringLiteral("#ffc0c0");
const QString kPestanaInactiva = QStringLiteral("#c0ffc0");
const QString kFondoMoneda = QStringLiteral("#ffc0c0");

// Style-sheet fragment for a background colour: fondo(kFondoBoton) gives "background: #ffffc0;".
QString fondo(const QString& color)
{
    return QStringLiteral("background: %1;").arg(color);
}

} // namespace

Form6::Form6(Enlaces enlaces, QWidget* parent) : QDialog(parent), enlaces_(std::move(enlaces))
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Quiveral  -  Generador de Tarifas"));
    setStyleSheet(QStringLiteral("QDialog#Form6 { %1 }").arg(fondo(kFondo)));
    setFixedSize(560, 440);

    const char* pestanas[] = {"Tiempos", "Extras", "Tarjetas Prepago", "Símbolo Moneda"};
    for (int i = 0; i < 4; ++i) {
        // The fourth label is not a page tab but the caption beside the currency box; fromUtf8
        // keeps its accented letter.
        LblFuncion[i] = new QLabel(QString::fromUtf8(pestanas[i]), this);
        LblFuncion[i]->setObjectName(QStringLiteral("LblFuncion%1").arg(i));
        LblFuncion[i]->setAlignment(Qt::AlignCenter);
        LblFuncion[i]->installEventFilter(this);
    }
    LblFuncion[0]->setGeometry(8, 8, 120, 22);
    LblFuncion[1]->setGeometry(132, 8, 120, 22);
    LblFuncion[2]->setGeometry(256, 8, 140, 22);
    LblFuncion[3]->setGeometry(8, 402, 110, 22);
    LblFuncion[3]->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);

    QFont fija(QStringLiteral("Courier New"));
    fija.setStyleHint(QFont::TypeWriter);
    for (int i = 0; i < 3; ++i) {
        // Only what typing can put there, tabs included: what the tariff files can store.
        auto* caja = new QPlainTextEdit(this);
        Teclado::FiltrarLineas(caja, true);
        caja->setObjectName(QStringLiteral("TxtTarifas%1").arg(i));
        // All three pages share one rectangle; LblFuncion_Click shows one at a time.
        caja->setGeometry(8, 32, 544, 360);
        caja->setFont(fija);
        caja->setStyleSheet(fondo(kFondoTexto));
        caja->setLineWrapMode(QPlainTextEdit::NoWrap);
        caja->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        caja->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        caja->setVisible(i == 0);
        caja->installEventFilter(this);
        TxtTarifas[i] = caja;
        // The mark is also set by the filling during Form_Load, which is why Form_Load resets the
        // marks after filling.
        connect(caja, &QPlainTextEdit::textChanged, this, [this, i] { TagTarifas[i] = QStringLiteral("1"); });
    }

    TxtMoneda = new QLineEdit(this);
    TxtMoneda->setObjectName(QStringLiteral("TxtMoneda"));
    TxtMoneda->setGeometry(120, 402, 110, 22);
    TxtMoneda->setMaxLength(Tarifas::kAnchoMoneda);
    // No blank and no comma (it ends the field when read back): each refused
    // where it is typed or pasted, the rest of a paste kept; a symbol stored
    // by hand with one can still be corrected.
    Teclado::FiltrarCaracteres(
        TxtMoneda,
        [](int codigo) {
            // Each typed character code is taken as one Windows-1252 byte, decoded, and checked as
            // a symbol character; the empty callback makes a refused character silent.
            const char byte = static_cast<char>(codigo);
            return Tarifas::SimboloMonedaValido(Cp1252::decodificar(QByteArrayView(&byte, 1)));
        },
        [] {});
    TxtMoneda->setStyleSheet(fondo(kFondoMoneda));
    TxtMoneda->installEventFilter(this);
    connect(TxtMoneda, &QLineEdit::textChanged, this, [this] { TagMoneda = QStringLiteral("1"); });

    LblEjemplo = new QLabel(QStringLiteral("Ejemplos"), this);
    LblEjemplo->setObjectName(QStringLiteral("LblEjemplo"));
    LblEjemplo->setGeometry(244, 402, 70, 22);
    LblEjemplo->setStyleSheet(QStringLiteral("color: #0000ff;"));
    LblEjemplo->setCursor(Qt::PointingHandCursor);
    LblEjemplo->installEventFilter(this);

    const char* botones[] = {"CANCELAR", "GUARDAR"};
    for (int i = 0; i < 2; ++i) {
        CmdFuncion[i] = new QPushButton(QString::fromLatin1(botones[i]), this);
        CmdFuncion[i]->setObjectName(QStringLiteral("CmdFuncion%1").arg(i));
        // Neither button is default, so Enter in a page inserts a line break instead of pressing a
        // button.
        CmdFuncion[i]->setAutoDefault(false);
        CmdFuncion[i]->setDefault(false);
        CmdFuncion[i]->setStyleSheet(fondo(kFondoBoton));
        CmdFuncion[i]->installEventFilter(this);
        connect(CmdFuncion[i], &QPushButton::clicked, this, [this, i] { CmdFuncion_Click(i); });
    }
    CmdFuncion[1]->setGeometry(352, 400, 96, 26);
    CmdFuncion[0]->setGeometry(456, 400, 96, 26);

    Form_Load();
}

void Form6::Form_Load()
{
    // Translucent, as the gate's other small windows are not.
    setWindowOpacity(232.0 / 255.0);
    // Selecting page 0 before the callback shows the rates page and gives it the focus.
    LblFuncion_Click(0);
    if (enlaces_.ImprimirTarifas)
        enlaces_.ImprimirTarifas(*this);
    // Without this reset, the text set by ImprimirTarifas would leave every page marked as
    // changed.
    for (QString& t : TagTarifas)
        t = QStringLiteral("0");
    // Setting the symbol fires textChanged, so its mark is cleared on the next line.
    TxtMoneda->setText(SinBlancos(enlaces_.Moneda));
    TagMoneda = QStringLiteral("0");
}

void Form6::LblFuncion_Click(int Index)
{
    // Only 0–2 are pages; a click on the currency caption (3) does nothing.
    if (Index < 0 || Index > 2)
        return;
    pagina_ = Index;
    for (int i = 0; i < 3; ++i) {
        LblFuncion[i]->setStyleSheet(fondo(i == Index ? kPestanaActiva : kPestanaInactiva));
        TxtTarifas[i]->setVisible(i == Index);
    }
    TxtTarifas[Index]->setFocus();
}

void Form6::CmdFuncion_Click(int Index)
{
    // GUARDAR closes the window as accepted once Guardar returns, whether or not a Guardar
    // callback is set; any other index cancels.
    if (Index == 1 && enlaces_.Guardar)
        enlaces_.Guardar(*this);
    if (Index == 1)
        accept();
    else
        reject();
}

void Form6::LblEjemplo_Click()
{
    if (enlaces_.abrirUrl)
        enlaces_.abrirUrl(QUrl(Tarifas::DireccionEjemplos));
}

bool Form6::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        // Esc closes without saving, whichever control has the focus.
        if (tecla->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        // The symbol holds no blanks and no line breaks typed by the operator.
        if (objeto == TxtMoneda && (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter ||
                                    tecla->key() == Qt::Key_Space))
            return true;
    }
    // Labels have no click signal, so a mouse release on a tab or on "Ejemplos" acts as the click
    // and is consumed; this includes the currency caption.
    if (evento->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 4; ++i)
            if (objeto == LblFuncion[i]) {
                LblFuncion_Click(i);
                return true;
            }
        if (objeto == LblEjemplo) {
            LblEjemplo_Click();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}
