#include "cp1252.h"

#include <array>

namespace {

// Code points of bytes 0x80..0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kAltos = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Returns the byte of a code point, or -1 when the code page has none.
int byteDe(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i)
        if (kAltos[i] == u)
            return 0x80 + i;
    return -1;
}

} // namespace

namespace Cp1252 {

QString decodificar(QByteArrayView bytes)
{
    QString s;
    s.resize(bytes.size());
    QChar* out = s.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kAltos[b - 0x80]) : QChar(char16_t(b));
    }
    return s;
}

QByteArray codificar(const QString& texto, char sustituto)
{
    // At most one byte per UTF-16 unit: written in place, cut to length.
    QByteArray out(texto.size(), Qt::Uninitialized);
    char* p = out.data();
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c.isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate()) {
            *p++ = sustituto; // one character outside the code page
            ++i;
            continue;
        }
        const int b = byteDe(c.unicode());
        *p++ = b < 0 ? sustituto : static_cast<char>(b);
    }
    out.truncate(p - out.constData());
    return out;
}

bool representable(QChar c)
{
    return byteDe(c.unicode()) >= 0;
}

bool representable(const QString& texto)
{
    for (QChar c : texto)
        if (!representable(c))
            return false;
    return true;
}

QChar mayuscula(QChar c)
{
    const QChar u = c.toUpper();
    return (u != c && representable(u)) ? u : c;
}

QString mayusculas(const QString& texto)
{
    QString s = texto;
    for (QChar& c : s)
        c = mayuscula(c);
    return s;
}

} // namespace Cp1252
