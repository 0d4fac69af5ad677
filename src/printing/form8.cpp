#include "form8.h"

#include "impresora.h"
#include "teclado.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <limits>

namespace {

// The margin a line edit keeps on each side of its text, given back so that
// the text starts at the box's edge.
constexpr int kMargenCaja = 2;

// A box on the preview: the preview's face, no frame, the text from its
// left edge, so that it fills the columns of its value and no more (placed
// when the window is shown); tinted to read as a box on the paper.
QLineEdit* cajaPapel(QWidget* padre, const QString& nombre, const QFont& papel)
{
    auto* c = new QLineEdit(padre);
    c->setObjectName(nombre);
    c->setFont(papel);
    c->setFrame(false);
    c->setTextMargins(-kMargenCaja, 0, -kMargenCaja, 0);
    QPalette p = c->palette();
    p.setColor(QPalette::Base, QColor(0xFF, 0xF4, 0xC2));
    c->setPalette(p);
    return c;
}

} // namespace

Form8::Form8(Enlaces enlaces, QWidget* parent)
    : VentanaFormato(std::move(enlaces), QStringLiteral("Guardar Formato de Facturas"), parent)
{
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("Quiveral - Formato de Facturas"));
    PonerTexto(0, QStringLiteral("        Q u i v e r a l\r\n    EXIJA SIEMPRE SU FACTURA\r\n"));
    PonerTexto(2, QStringLiteral("\r\n    GRACIAS POR PREFERIRNOS\r\n"));

    // On the preview's free first line and in the gaps of its rate lines,
    // where the values stand on paper.
    const QFont papel = TxtEtiqueta[1]->font();
    TxtPrefijo = cajaPapel(this, QStringLiteral("TxtPrefijo"), papel);
    TxtPrefijo->setMaxLength(15);
    // Any character typing can enter; never ESC, the field's end mark.
    filtrarCaracteres(TxtPrefijo);
    TxtPrefijo->setText(QStringLiteral("No.FACTURA"));
    seleccionarAlEntrar(TxtPrefijo, 25);
    TxtNumEtiqueta = cajaPapel(this, QStringLiteral("TxtNumEtiqueta"), papel);
    TxtNumEtiqueta->setMaxLength(6);
    MostrarNumero(QStringLiteral("1"));
    seleccionarAlEntrar(TxtNumEtiqueta, 6);
    for (int i = 0; i < 2; ++i) {
        TxtImpuesto[i] = cajaPapel(this, QStringLiteral("TxtImpuesto%1").arg(i), papel);
        TxtImpuesto[i]->setText(QStringLiteral("0"));
        TxtImpuesto[i]->setAlignment(Qt::AlignRight); // against its "%"
        // All of it: a stored rate shows five characters ("19,00"), one
        // more than can be typed, and what is typed replaces the whole rate.
        seleccionarAlEntrar(TxtImpuesto[i], std::numeric_limits<int>::max());
        connect(TxtImpuesto[i], &QLineEdit::textChanged, this,
                [this, i] { CambioDecimal(TxtImpuesto[i], LimiteImpuesto[i]); });
        filtrarEntradas(TxtImpuesto[i],
                        [this, i](int k) { return FiltrarDecimal(TxtImpuesto[i], LimiteImpuesto[i], k); });
    }
    TxtNumEtiqueta->installEventFilter(this);
    filtrarEntradas(TxtNumEtiqueta, [this](int k) { return TxtNumEtiqueta_KeyPress(k); });

    ChkCopia = new QCheckBox(QStringLiteral("Imprimir Copia"), FraCheck[0]);
    ChkCopia->setObjectName(QStringLiteral("ChkCopia"));
    ChkCopia->setGeometry(10, 30, 150, 22);
    ChkPuntos = new QCheckBox(QStringLiteral("Imprimir Puntos"), FraCheck[0]);
    ChkPuntos->setObjectName(QStringLiteral("ChkPuntos"));
    ChkPuntos->setGeometry(10, 56, 150, 22);
    alGuardarTrasClic(ChkCopia);
    alGuardarTrasClic(ChkPuntos);

    Form_Load();
}

void Form8::MostrarNumero(const QString& numero)
{
    numeroMostrado_ = numero;
    TxtNumEtiqueta->setText(numero);
}

bool Form8::NumeroCambiado() const
{
    // Typed over, even with the same digits: the operator gives the number.
    return TxtNumEtiqueta->isModified() || TxtNumEtiqueta->text() != numeroMostrado_;
}

QString Form8::VistaPrevia() const
{
    using Impresion::FinLinea;
    QString t = FinLinea + FinLinea + QStringLiteral("HORA/FECHA  hh:mm  (dd/mm/aaaa)") + FinLinea +
                Impresion::Guiones + FinLinea;
    for (int i = 0; i < 5; ++i)
        t += lineaEtiqueta(i) + FinLinea;
    return t + Impresion::Guiones + FinLinea + QStringLiteral("CATEGORIA : XXXXXXXXXX") + FinLinea +
           QStringLiteral("  *PUNTOS : XXXXXXXXXX") + FinLinea + FinLinea +
           QStringLiteral("   IMPUESTO     %") + FinLinea + QStringLiteral(" IMP.EXTRAS     %");
}

void Form8::sobreLaVista(QLineEdit* caja, int linea, int columna, int caracteres)
{
    // The line's own height and the value's own columns: the box covers no
    // other line and none of its line's text.
    caja->setGeometry(columnasDeLaVista(linea, columna, caracteres));
    caja->raise();
}

void Form8::showEvent(QShowEvent* e)
{
    VentanaFormato::showEvent(e);
    // "No.FACTURA  nnnnnn": the prefix's 15 columns, two blanks, 6 digits.
    sobreLaVista(TxtPrefijo, 0, 0, 15);
    sobreLaVista(TxtNumEtiqueta, 0, 17, 6);
    // "   IMPUESTO     %": the 5 blanks between the label and "%". A rate shown
    // with two decimals from 10 up ("19,00") fills all five, so it meets the
    // label: the line has no sixth column for a blank.
    sobreLaVista(TxtImpuesto[0], 13, 11, 5);
    sobreLaVista(TxtImpuesto[1], 14, 11, 5);
}

double Form8::Tasa(int Index) const
{
    return Teclado::TasaDeTexto(TxtImpuesto[Index]->text());
}

bool Form8::TxtNumEtiqueta_KeyPress(int KeyAscii)
{
    if (KeyAscii == 8 || (KeyAscii >= '0' && KeyAscii <= '9'))
        return true;
    if (KeyAscii != 13)
        pitar();
    return false;
}

bool Form8::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress) {
        const int k = KeyAscii(static_cast<QKeyEvent*>(evento));
        if (k != 0) {
            for (int i = 0; i < 2; ++i)
                if (objeto == TxtImpuesto[i] && !FiltrarDecimal(TxtImpuesto[i], LimiteImpuesto[i], k))
                    return true;
            if (objeto == TxtNumEtiqueta && !TxtNumEtiqueta_KeyPress(k))
                return true;
        }
    }
    return VentanaFormato::eventFilter(objeto, evento);
}
