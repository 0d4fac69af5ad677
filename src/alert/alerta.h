#pragma once

#include <QString>
#include <QStringList>

// The seven texts of the panic alert and the alert e-mail built from them.
namespace Alerta {

// Subject, message and the five recipient addresses, as typed (blanks kept).
struct Textos {
    QString Asunto;
    QString Mensaje;
    QString Correo1;
    QString Correo2;
    QString Correo3;
    QString Correo4;
    QString Correo5;

    // The seven texts in window order (box 0 to box 6) and back.
    QStringList lista() const;
    static Textos deLista(const QStringList& textos);
    // At least one address holds more than blanks.
    bool hayDireccion() const;

    bool operator==(const Textos&) const = default;
};

// Characters a text of the alert window holds at most.
inline constexpr int kLargoTexto = 48;

inline const QString kFirma = QStringLiteral("Enviado desde mi Quiveral 10.25");

// The recipients: the five addresses without their blanks, joined with "; "
// (empty ones keep their places).
QString Para(const Textos& t);
// The subject without its blanks.
QString Asunto(const Textos& t);
// The message without its blanks, five line breaks, the signature, two line breaks.
QString Mensaje(const Textos& t);

} // namespace Alerta
