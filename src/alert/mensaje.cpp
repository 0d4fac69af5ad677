/*
 * Turns the alert's parts into the bytes of one e-mail and checks the values a send depends on.
 * Construir writes the headers in a fixed order, with Fecha and Asunto making their values, then
 * an empty line and the body run through QuotedPrintable as UTF-8. The checks report a bad value
 * as false or an empty optional, so the caller can stop before connecting.
 */
#include "mensaje.h"

#include "registros.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>

namespace Correo {

namespace {

const QByteArray kCrlf = QByteArrayLiteral("\r\n");

// Printable ASCII only, and no "=?", so a plain subject is never read as the start of an encoded
// word.
bool asciiSimple(const QByteArray& b)
{
    for (char c : b)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            return false;
    return !b.contains("=?");
}

// Splits UTF-8 at character boundaries into pieces of at most `maximo` bytes.
QList<QByteArray> trozosUtf8(const QByteArray& b, int maximo)
{
    QList<QByteArray> trozos;
    qsizetype i = 0;
    while (i < b.size()) {
        // Backs up over continuation bytes (10xxxxxx): with maximo 39 and a three-byte character
        // at bytes 38 to 40, the piece stops at 38 and the character opens the next one.
        qsizetype fin = std::min(i + maximo, b.size());
        while (fin < b.size() && fin > i && (static_cast<unsigned char>(b.at(fin)) & 0xC0) == 0x80)
            --fin;
        trozos.append(b.mid(i, fin - i));
        i = fin;
    }
    return trozos;
}

} // namespace

bool DireccionValida(const QString& d)
{
    const qsizetype arroba = d.indexOf(u'@');
    // "a@b" passes; "@b", "a@" and "a@b@c" fail.
    if (arroba <= 0 || arroba == d.size() - 1 || d.indexOf(u'@', arroba + 1) >= 0)
        return false;
    for (QChar c : d) {
        const char16_t u = c.unicode();
        if (u <= 0x20 || u >= 0x7F)
            return false;
        if (u == u'<' || u == u'>' || u == u',' || u == u';' || u == u'"')
            return false;
    }
    return true;
}

std::optional<QStringList> Destinatarios(const QString& para)
{
    QStringList lista;
    for (const QString& entrada : para.split(u';')) {
        const QString d = SinBlancos(entrada);
        // Empty entries are skipped, so an empty list, unlike nothing, only means no address was
        // given.
        if (d.isEmpty())
            continue;
        if (!DireccionValida(d))
            return std::nullopt;
        lista.append(d);
    }
    return lista;
}

std::optional<int> Puerto(const QVariant& puerto)
{
    // Unset gives 0, the protocol's own port, not a failure.
    if (!puerto.isValid() || puerto.isNull())
        return 0;
    double v = 0;
    switch (puerto.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        v = puerto.toDouble();
        break;
    case QMetaType::QString: {
        static const QRegularExpression numero(QStringLiteral("^ *[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+) *$"));
        const QString t = puerto.toString();
        if (!numero.match(t).hasMatch())
            return std::nullopt;
        v = QStringView(t).trimmed().toDouble();
        break;
    }
    default:
        return std::nullopt;
    }
    // 25.0 gives 25; 25.5, 0, 65536, NaN and infinity give nothing.
    if (!std::isfinite(v) || v != std::floor(v) || v < 1 || v > 65535)
        return std::nullopt;
    return static_cast<int>(v);
}

QByteArray Asunto(const QString& asunto)
{
    QString limpio = asunto;
    for (QChar& c : limpio)
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            c = u' ';
    const QByteArray utf8 = limpio.toUtf8();
    if (asciiSimple(utf8))
        return utf8;
    // 39 bytes make 52 base-64 characters: each word, with "Subject: " before
    // the first, stays within 78 characters.
    QList<QByteArray> palabras;
    for (const QByteArray& t : trozosUtf8(utf8, 39))
        palabras.append("=?UTF-8?B?" + t.toBase64() + "?=");
    // Words are joined by CR LF and a blank, a folded header line; a 50-byte subject becomes a
    // word of up to 39 bytes and one of the rest.
    return palabras.join(kCrlf + ' ');
}

QByteArray QuotedPrintable(const QByteArray& texto)
{
    QByteArray salida;
    QByteArray linea;
    // A trailing blank or tab becomes =20 or =09, after a soft break when three more characters
    // would pass 76. Only dura, a real CR LF of the text, ends the line with CR LF.
    auto cerrarLinea = [&](bool dura) {
        // A blank or tab at the end of a line would be lost in transport.
        if (!linea.isEmpty() && (linea.back() == ' ' || linea.back() == '\t')) {
            const char c = linea.back();
            linea.chop(1);
            const char* codigo = c == ' ' ? "=20" : "=09";
            // A 75-character line ending in a blank: 74 + 3 = 77, so the 74 go out with "=" and
            // "=20" starts the next line; 74 characters give 73 + 3 = 76, which fits.
            if (linea.size() + 3 > 76) {
                salida += linea + '=' + kCrlf;
                linea.clear();
            }
            linea += codigo;
        }
        salida += linea;
        if (dura)
            salida += kCrlf;
        linea.clear();
    };
    auto agregar = [&](const QByteArray& pieza) {
        // Pieces, one byte or one "=XX", are never split; at most 75 characters precede the
        // soft-break "=".
        if (linea.size() + pieza.size() > 75) {
            linea += '=';
            salida += linea + kCrlf;
            linea.clear();
        }
        linea += pieza;
    };
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(texto.at(i));
        // Only CR followed by LF ends a line; a lone CR or LF goes out as =0D or =0A.
        if (c == '\r' && i + 1 < texto.size() && texto.at(i + 1) == '\n') {
            cerrarLinea(true);
            ++i;
            continue;
        }
        // "=" is always encoded, and so is a dot opening a line, since such a line means something
        // to SMTP's data transfer.
        const bool literal =
            (c >= 33 && c <= 126 && c != '=' && !(c == '.' && linea.isEmpty())) || c == ' ' || c == '\t';
        if (literal)
            agregar(QByteArray(1, static_cast<char>(c)));
        else
            agregar("=" + QByteArray::number(c, 16).toUpper().rightJustified(2, '0'));
    }
    if (!linea.isEmpty())
        cerrarLinea(false);
    return salida;
}

QByteArray Fecha(const QDateTime& momento)
{
    static const char* const dias[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const meses[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = momento.date();
    const QTime t = momento.time();
    // +19800 s is 330 minutes, printed +0530; -12600 s is -210, printed -0330.
    const int desfase = momento.offsetFromUtc() / 60;
    const int absoluto = std::abs(desfase);
    return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 %8%9%10")
        .arg(QLatin1String(dias[d.dayOfWeek() - 1]))
        .arg(d.day())
        .arg(QLatin1String(meses[d.month() - 1]))
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1Char(desfase < 0 ? '-' : '+'))
        .arg(absoluto / 60, 2, 10, QLatin1Char('0'))
        .arg(absoluto % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

QByteArray NuevoIdMensaje(const QString& remitente)
{
    quint32 numeros[4];
    QRandomGenerator::system()->fillRange(numeros);
    const QByteArray azar(reinterpret_cast<const char*>(numeros), sizeof numeros);
    const QString dominio = remitente.section(u'@', 1);
    return '<' + azar.toHex() + '@' +
           (dominio.isEmpty() ? QByteArrayLiteral("quiveral") : dominio.toLatin1()) + '>';
}

QByteArray Construir(const Partes& p)
{
    QByteArray m;
    auto encabezado = [&m](const char* nombre, const QByteArray& valor) {
        m += nombre;
        m += ": ";
        m += valor;
        m += kCrlf;
    };
    encabezado("Date", Fecha(p.fecha));
    encabezado("Message-ID", p.idMensaje);
    encabezado("From", p.de.toLatin1());
    encabezado("To", p.para.join(QStringLiteral(", ")).toLatin1());
    encabezado("Subject", Asunto(p.asunto));
    encabezado("MIME-Version", "1.0");
    encabezado("Content-Type", "text/plain; charset=UTF-8");
    encabezado("Content-Transfer-Encoding", "quoted-printable");
    m += kCrlf;
    m += QuotedPrintable(p.texto.toUtf8());
    if (!m.endsWith(kCrlf))
        m += kCrlf;
    return m;
}

} // namespace Correo
