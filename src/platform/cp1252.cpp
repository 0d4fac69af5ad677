#include "cp1252.h"

#include <array>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

#ifdef __SSE2__
// True when every bit of `v` is zero (SSE2 has no single test for it).
inline bool todoCero(__m128i v)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF;
}
#endif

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
    out.truncate(codificarEn(texto, out.data(), sustituto));
    return out;
}

qsizetype codificarEn(QStringView texto, char* destino, char sustituto)
{
    const char16_t* s = texto.utf16();
    const qsizetype n = texto.size();
    char* p = destino;
    qsizetype i = 0;
    while (i < n) {
#ifdef __SSE2__
        // Sixteen ASCII units at a time: none has a bit above 0x7F, and
        // each is narrowed to its byte.
        const __m128i alto = _mm_set1_epi16(qint16(0xFF80));
        while (i + 16 <= n) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
            if (!todoCero(_mm_and_si128(_mm_or_si128(a, b), alto)))
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(a, b));
            p += 16;
            i += 16;
        }
#endif
        // Eight ASCII units at a time: no unit has a bit above 0x7F.
        while (i + 8 <= n) {
            std::uint64_t a, b;
            std::memcpy(&a, s + i, 8);
            std::memcpy(&b, s + i + 4, 8);
            if ((a | b) & 0xFF80FF80FF80FF80ULL)
                break;
            for (int k = 0; k < 8; ++k)
                p[k] = static_cast<char>(s[i + k]);
            p += 8;
            i += 8;
        }
        while (i < n && s[i] < 0x80)
            *p++ = static_cast<char>(s[i++]);
        if (i == n)
            break;
        const QChar c(s[i]);
        if (c.isHighSurrogate() && i + 1 < n && QChar(s[i + 1]).isLowSurrogate()) {
            *p++ = sustituto; // one character outside the code page
            i += 2;
            continue;
        }
        const int b = byteDe(s[i++]);
        *p++ = b < 0 ? sustituto : static_cast<char>(b);
    }
    return p - destino;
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
