/*
 * Sets up the ticket-format window on VentanaFormato. It gives default header and footer texts,
 * adds an "Imprimir Foto" checkbox in the first check frame that saves after a click, and places a
 * FOTO label on the preview. VistaPrevia gives the preview text: sample number and time lines, a
 * dash line, five label lines and a category line.
 */
#include "form3.h"

#include "impresora.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>

Form3::Form3(Enlaces enlaces, QWidget* parent)
    : VentanaFormato(std::move(enlaces), QStringLiteral("Guardar Formato de Tiquetes"), parent)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Quiveral - Formato de Tiquetes"));
    PonerTexto(0, QStringLiteral("        Q u i v e r a l\r\n      B I E N V E N I D O\r\n"));
    PonerTexto(2, QStringLiteral("\r\n     CONSERVE ESTE TIQUETE\r\n"));

    ChkFoto = new QCheckBox(QStringLiteral("Imprimir Foto"), FraCheck[0]);
    ChkFoto->setObjectName(QStringLiteral("ChkFoto"));
    ChkFoto->setGeometry(10, 30, 150, 22);
    alGuardarTrasClic(ChkFoto);

    // Stands for the entry photo in the preview.
    PctFoto = new QLabel(QStringLiteral("FOTO"), this);
    PctFoto->setObjectName(QStringLiteral("PctFoto"));
    PctFoto->setAlignment(Qt::AlignCenter);
    PctFoto->setFrameShape(QFrame::Box);
    PctFoto->setGeometry(330, 390, 100, 60);

    Form_Load();
}

QString Form3::VistaPrevia() const
{
    using Impresion::FinLinea;
    QString t = QStringLiteral("  No.FICHA  nnnn") + FinLinea +
                QStringLiteral("HORA/FECHA  hh:mm  (dd/mm/aaaa)") + FinLinea + Impresion::Guiones + FinLinea;
    for (int i = 0; i < 5; ++i)
        t += lineaEtiqueta(i) + FinLinea;
    return t + QStringLiteral("CATEGORIA : XXXXXXXXXX");
}
