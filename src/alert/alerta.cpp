/*
 * Converts the seven alert texts to and from a list, and builds the recipients, subject and body
 * of the alert e-mail from them.
 */
#include "alerta.h"

#include "registros.h"

namespace Alerta {

QStringList Textos::lista() const
{
    return {Asunto, Mensaje, Correo1, Correo2, Correo3, Correo4, Correo5};
}

Textos Textos::deLista(const QStringList& t)
{
    // value() gives an empty string past the end, so a list shorter than seven leaves the
    // remaining texts empty.
    return {t.value(0), t.value(1), t.value(2), t.value(3), t.value(4), t.value(5), t.value(6)};
}

bool Textos::hayDireccion() const
{
    for (const QString* c : {&Correo1, &Correo2, &Correo3, &Correo4, &Correo5})
        if (!SinBlancos(*c).isEmpty())
            return true;
    return false;
}

QString Para(const Textos& t)
{
    // Correo1 "a", Correo3 "b" and the rest empty give "a; ; b; ; ".
    QStringList d;
    for (const QString* c : {&t.Correo1, &t.Correo2, &t.Correo3, &t.Correo4, &t.Correo5})
        d.append(SinBlancos(*c));
    return d.join(QStringLiteral("; "));
}

QString Asunto(const Textos& t)
{
    return SinBlancos(t.Asunto);
}

QString Mensaje(const Textos& t)
{
    const QString crlf = QStringLiteral("\r\n");
    return SinBlancos(t.Mensaje) + crlf.repeated(5) + kFirma + crlf.repeated(2);
}

} // namespace Alerta
