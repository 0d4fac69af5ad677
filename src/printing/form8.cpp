#include "form8.h"

#include "impresora.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

namespace {

QLineEdit* cajaPapel(QWidget* padre, const QString& nombre, const QRect& r)
{
    auto* c = new QLineEdit(padre);
    c->setObjectName(nombre);
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSizeF(10);
    c->setFont(f);
    c->setGeometry(r);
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

    // On the preview's free first line and beside its rate lines, where the
    // values stand on paper.
    const QRect previa = TxtEtiqueta[1]->geometry();
    TxtPrefijo =
        cajaPapel(this, QStringLiteral("TxtPrefijo"), QRect(previa.x() + 4, previa.y() + 4, 130, 22));
    TxtPrefijo->setMaxLength(15);
    TxtPrefijo->setText(QStringLiteral("No.FACTURA"));
    seleccionarAlEntrar(TxtPrefijo, 25);
    TxtNumEtiqueta =
        cajaPapel(this, QStringLiteral("TxtNumEtiqueta"), QRect(previa.x() + 140, previa.y() + 4, 70, 22));
    TxtNumEtiqueta->setMaxLength(6);
    MostrarNumero(QStringLiteral("1"));
    seleccionarAlEntrar(TxtNumEtiqueta, 6);
    for (int i = 0; i < 2; ++i) {
        TxtImpuesto[i] = cajaPapel(this, QStringLiteral("TxtImpuesto%1").arg(i),
                                   QRect(previa.x() + 110, previa.bottom() - 54 + 24 * i, 50, 22));
        TxtImpuesto[i]->setText(QStringLiteral("0"));
        seleccionarAlEntrar(TxtImpuesto[i], 4);
        connect(TxtImpuesto[i], &QLineEdit::textChanged, this,
                [this, i] { CambioDecimal(TxtImpuesto[i], LimiteImpuesto[i]); });
    }
    TxtNumEtiqueta->installEventFilter(this);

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
    const int ancho = QFontMetrics(caja->font()).horizontalAdvance(QString(caracteres, u'0')) + 8;
    VentanaFormato::sobreLaVista(caja, linea, columna, ancho, 22);
}

void Form8::showEvent(QShowEvent* e)
{
    VentanaFormato::showEvent(e);
    sobreLaVista(TxtPrefijo, 0, 0, 15);
    sobreLaVista(TxtNumEtiqueta, 0, 17, 6);
    sobreLaVista(TxtImpuesto[0], 13, 12, 5);
    sobreLaVista(TxtImpuesto[1], 14, 12, 5);
}

bool Form8::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress) {
        const int k = KeyAscii(static_cast<QKeyEvent*>(evento));
        if (k != 0) {
            for (int i = 0; i < 2; ++i)
                if (objeto == TxtImpuesto[i] && !FiltrarDecimal(TxtImpuesto[i], LimiteImpuesto[i], k))
                    return true;
            if (objeto == TxtNumEtiqueta && k != 8) {
                if (k == 13)
                    return true;
                if (k < '0' || k > '9') {
                    pitar();
                    return true;
                }
            }
        }
    }
    return VentanaFormato::eventFilter(objeto, evento);
}
