#include "qtdialogos.h"

#include <QEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QTextDocument>
#include <QtMath>

namespace {

// A box whose text holds a line that must not break (a path to copy by hand)
// grows to show that line whole: the standard box stops at a width of its own
// (on a 1366-pixel screen at 125 % about 600 pixels) and cuts what does not
// fit. A line wider than the screen breaks where it may instead.
class CajaMensaje final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* e) override
    {
        QMessageBox::showEvent(e);
        ensanchar();
    }

    // The standard box sizes itself again at every change of its layout.
    bool event(QEvent* e) override
    {
        const bool r = QMessageBox::event(e);
        if (e->type() == QEvent::LayoutRequest && isVisible())
            ensanchar();
        return r;
    }

private:
    void ensanchar()
    {
        auto* etiqueta = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!etiqueta || !layout() || !screen())
            return;
        QTextDocument d;
        d.setDefaultFont(etiqueta->font());
        d.setDocumentMargin(0);
        if (etiqueta->textFormat() == Qt::RichText ||
            (etiqueta->textFormat() == Qt::AutoText && Qt::mightBeRichText(etiqueta->text())))
            d.setHtml(etiqueta->text());
        else
            d.setPlainText(etiqueta->text());
        const int ancho = etiqueta->contentsRect().width();
        d.setTextWidth(ancho);
        const int falta = qCeil(d.idealWidth()) + 1 - ancho;
        if (falta <= 0)
            return;
        const QRect pantalla = screen()->availableGeometry();
        const int marcoExtra = frameGeometry().width() - width();
        int nuevo = width() + falta;
        if (nuevo + marcoExtra > pantalla.width()) {
            // Wider than the screen: broken where it may break beats cut.
            nuevo = pantalla.width() - marcoExtra;
            QString texto = etiqueta->text();
            if (texto.contains(QLatin1String("white-space:pre\"")))
                etiqueta->setText(texto.replace(QLatin1String("white-space:pre\""),
                                                QLatin1String("white-space:pre-wrap\"")));
        }
        if (nuevo <= width())
            return;
        const int alto = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(nuevo)
                                                       : layout()->totalMinimumSize().height();
        QRect marco(0, 0, nuevo, qMax(alto, height()));
        marco.moveCenter(geometry().center());
        marco.moveLeft(qBound(pantalla.left(), marco.left(), pantalla.right() + 1 - marco.width()));
        setFixedSize(marco.size());
        move(marco.topLeft() - (geometry().topLeft() - pos()));
    }
};

QMessageBox::StandardButton boton(Respuesta r)
{
    switch (r) {
    case Respuesta::Aceptar:
        return QMessageBox::Ok;
    case Respuesta::Cancelar:
        return QMessageBox::Cancel;
    case Respuesta::Si:
        return QMessageBox::Yes;
    case Respuesta::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButtons botones(Botones b)
{
    switch (b) {
    case Botones::Aceptar:
        return QMessageBox::Ok;
    case Botones::AceptarCancelar:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case Botones::SiNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Botones::SiNoCancelar:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon icono(Icono i)
{
    switch (i) {
    case Icono::Ninguno:
        return QMessageBox::NoIcon;
    case Icono::Critico:
        return QMessageBox::Critical;
    case Icono::Pregunta:
        return QMessageBox::Question;
    case Icono::Exclamacion:
        return QMessageBox::Warning;
    case Icono::Informacion:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

} // namespace

Respuesta QtDialogos::mostrar(const Caja& caja)
{
    CajaMensaje box(icono(caja.icono), caja.titulo, caja.texto, botones(caja.botones), padre_);
    box.setDefaultButton(boton(caja.porDefecto));
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Respuesta::Si;
    case QMessageBox::No:
        return Respuesta::No;
    case QMessageBox::Cancel:
        return Respuesta::Cancelar;
    default:
        // Closing the box with Esc or the title bar answers like its cancel.
        if (caja.botones == Botones::SiNo)
            return Respuesta::No;
        return caja.botones == Botones::Aceptar ? Respuesta::Aceptar : Respuesta::Cancelar;
    }
}

std::optional<QString> QtDialogos::pedirTexto(const QString& titulo, const QString& texto,
                                              const QString& inicial)
{
    bool ok = false;
    const QString s = QInputDialog::getText(padre_, titulo, texto, QLineEdit::Normal, inicial, &ok);
    if (!ok)
        return std::nullopt;
    return s;
}
