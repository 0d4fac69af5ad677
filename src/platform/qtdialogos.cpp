#include "qtdialogos.h"

#include <QInputDialog>
#include <QMessageBox>

namespace {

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
    QMessageBox box(icono(caja.icono), caja.titulo, caja.texto, botones(caja.botones), padre_);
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
