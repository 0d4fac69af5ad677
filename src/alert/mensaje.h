#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// An Internet message (RFC 5322, CR LF line ends) with one plain-text part in
// UTF-8, and the checks its addresses and port go through before any
// connection is made.
namespace Correo {

// A plain address local@domain: printable ASCII, one "@" with text on both
// sides, no blank, control character or any of < > , ; ".
bool DireccionValida(const QString& direccion);

// The recipients of a "; " list: split at ";", blanks trimmed, empty entries
// skipped. Nothing when an entry is no valid address.
std::optional<QStringList> Destinatarios(const QString& para);

// The port: a number, or a text that reads as one (blanks around it, a sign
// and a decimal part allowed), with a whole value from 1 to 65535. 0 when it
// was never set (the protocol's own port); nothing when it is no such number.
std::optional<int> Puerto(const QVariant& puerto);

// The value of the Subject header: the text itself when it is plain ASCII,
// else RFC 2047 encoded words (UTF-8, base 64), folded. CR, LF and NUL
// become blanks.
QByteArray Asunto(const QString& asunto);

// Quoted-printable (RFC 2045) of a UTF-8 text whose lines end in CR LF; any
// other CR or LF is encoded, lines stay within 76 characters.
QByteArray QuotedPrintable(const QByteArray& texto);

// "Mon, 14 Dec 2026 21:47:19 +0000": English names, whatever the locale.
QByteArray Fecha(const QDateTime& momento);

// "<hex@domain>", from the system's random generator.
QByteArray NuevoIdMensaje(const QString& remitente);

struct Partes {
    QString de;
    QStringList para; // valid addresses
    QString asunto;
    QString texto; // lines end in CR LF
    QDateTime fecha;
    QByteArray idMensaje;
};

QByteArray Construir(const Partes& p);

} // namespace Correo
