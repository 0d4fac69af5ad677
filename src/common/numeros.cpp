/*
 * Reads the number at the start of a text and holds money as Importe, a count of ten-thousandths
 * in a qint64. Conversions into Importe from a double or from text round to the nearest value,
 * with ties going to even, and return nothing when the result falls outside the qint64 range.
 * SumaImportes adds products in __int128 with a lasting overflow flag, and gives an Importe back
 * only when the total fits in a qint64.
 */
#include "numeros.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

double NumeroInicial(const QString& texto, bool comaEsPunto)
{
    std::string numero;
    bool signoVisto = false, puntoVisto = false, digitoVisto = false;
    for (QChar c : texto) {
        // Blanks anywhere are skipped, so "1 234" reads as 1234.
        if (c == u' ')
            continue;
        if (comaEsPunto && c == u',')
            c = u'.';
        const char16_t u = c.unicode();
        // A sign is accepted only before anything else. A "+" is dropped because from_chars does
        // not accept it.
        if ((u == u'+' || u == u'-') && !signoVisto && numero.empty() && !puntoVisto) {
            signoVisto = true;
            if (u == u'-')
                numero += '-';
            continue;
        }
        if (u == u'.' && !puntoVisto) {
            puntoVisto = true;
            numero += '.';
            continue;
        }
        if (u >= u'0' && u <= u'9') {
            digitoVisto = true;
            numero += static_cast<char>(u);
            continue;
        }
        // Reading stops at the first other character: "12.5kg" gives 12.5 and "1.2.3" gives 1.2.
        break;
    }
    // A text with no digit, such as "-" or ".", reads as 0.
    if (!digitoVisto)
        return 0.0;
    // A trailing dot is dropped, so "5." is read as "5"; "-.5" is rewritten below as "-0.5".
    if (numero.back() == '.')
        numero.pop_back();
    const char* inicio = numero.data();
    const char* fin = inicio + numero.size();
    // from_chars reads no leading "+" and no bare ".5"; give it "0.5".
    std::string entero;
    if (*inicio == '-') {
        entero = "-";
        ++inicio;
    }
    if (*inicio == '.')
        entero += '0';
    entero.append(inicio, fin);
    double v = 0.0;
    const auto r = std::from_chars(entero.data(), entero.data() + entero.size(), v, std::chars_format::fixed);
    // An out-of-range result comes back as an infinity with the text's sign; any other error gives
    // 0.
    if (r.ec == std::errc::result_out_of_range)
        return entero.front() == '-' ? -std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::infinity();
    if (r.ec != std::errc())
        return 0.0;
    return v;
}

std::optional<Importe> Importe::DesdeDouble(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    if (v == 0.0)
        return Importe();
    // |v| = m x 2^e exactly, m a 53-bit integer.
    int e = 0;
    // frexp gives f in [0.5, 1), so scaling by 2^53 makes m an exact integer. For 1.5, f is 0.75
    // and e is 1, giving m = 0.75 × 2^53 and e = -52.
    const double f = std::frexp(std::fabs(v), &e);
    const auto m = static_cast<quint64>(std::ldexp(f, 53));
    e -= 53;
    unsigned __int128 q = 0;
    if (e >= 0) {
        // m is at least 2^52, so a shift above 11 reaches 2^64 or more, far past 2^63
        // ten-thousandths.
        if (e > 11) // m x 2^e >= 2^64: far past the range
            return std::nullopt;
        q = (static_cast<unsigned __int128>(m) << e) * 10000u;
    } else {
        const unsigned __int128 p = static_cast<unsigned __int128>(m) * 10000u; // below 2^67
        const int s = -e;
        // Past 67 bits of shift the value is below half a ten-thousandth: 0.
        if (s < 68) {
            // mitad is half of the 2^s divisor, and resto holds the bits that the shift drops. For
            // 0.5, m = 2^52 and s = 53, so q = 10000 × 2^52 >> 53 = 5000 with resto 0.
            const unsigned __int128 mitad = static_cast<unsigned __int128>(1) << (s - 1);
            const unsigned __int128 resto = p & ((mitad << 1) - 1);
            q = p >> s;
            if (resto > mitad || (resto == mitad && (q & 1u) != 0))
                ++q; // nearest, ties to even
        }
    }
    const bool negativo = v < 0;
    constexpr unsigned __int128 limite = static_cast<unsigned __int128>(1) << 63;
    // Exactly 2^63 is allowed only when negative, as the qint64 minimum.
    if (q > limite || (q == limite && !negativo))
        return std::nullopt;
    const auto u = static_cast<quint64>(q);
    // The negation is done in unsigned arithmetic, so 2^63 becomes the qint64 minimum without
    // signed overflow.
    return Importe(negativo ? static_cast<qint64>(quint64(0) - u) : static_cast<qint64>(u));
}

std::optional<Importe> Importe::DesdeTexto(QStringView texto, bool comaEsPunto)
{
    // The same reading as NumeroInicial, kept as decimal digits: the integer
    // part, the first four decimals and what the rest says about rounding.
    constexpr quint64 limite = quint64(1) << 63;
    bool signoVisto = false, puntoVisto = false, digitoVisto = false, negativo = false;
    bool desborda = false;
    quint64 entero = 0;
    quint64 decimales = 0; // the first four decimals
    int numDecimales = 0;
    int quinto = -1;              // the fifth decimal, -1 when there is none
    bool restoTrasQuinto = false; // a non-zero decimal after the fifth
    for (QChar c : texto) {
        char16_t u = c.unicode();
        if (u == u' ')
            continue;
        if (comaEsPunto && u == u',')
            u = u'.';
        if ((u == u'+' || u == u'-') && !signoVisto && !digitoVisto && !puntoVisto) {
            signoVisto = true;
            negativo = u == u'-';
            continue;
        }
        if (u == u'.' && !puntoVisto) {
            puntoVisto = true;
            continue;
        }
        if (u < u'0' || u > u'9')
            break;
        digitoVisto = true;
        const unsigned d = u - u'0';
        if (!puntoVisto) {
            // The integer part is capped at 2^63 / 10000, so entero × 10000 plus four decimals
            // cannot wrap. Digits past the cap still end up returning nothing instead of stopping
            // the read.
            if (entero > (limite / 10000 - d) / 10)
                desborda = true;
            else
                entero = entero * 10 + d;
        } else if (numDecimales < 4) {
            decimales = decimales * 10 + d;
            ++numDecimales;
        } else if (quinto < 0) {
            quinto = static_cast<int>(d);
        } else if (d != 0) {
            restoTrasQuinto = true;
        }
    }
    // A text with no digits is zero, as in NumeroInicial.
    if (!digitoVisto)
        return Importe();
    if (desborda)
        return std::nullopt;
    // Missing decimals are padded with zeros: "1.5" gives decimales 5000.
    for (; numDecimales < 4; ++numDecimales)
        decimales *= 10;
    quint64 q = entero * 10000 + decimales; // below 2^63 + 10000: no wrap
    // "0.00005" stays 0 because q is even, "0.00015" rounds up to 2, and "0.000051" rounds up to 1
    // because of the digit after the fifth.
    if (quinto > 5 || (quinto == 5 && (restoTrasQuinto || (q & 1u) != 0)))
        ++q; // nearest, ties to even
    if (q > limite || (q == limite && !negativo))
        return std::nullopt;
    return Importe(negativo ? static_cast<qint64>(quint64(0) - q) : static_cast<qint64>(q));
}

Importe Importe::Centesimas() const
{
    // Ten-thousandths to hundredths, halves away from zero, without overflow
    // near the ends of the range.
    const qint64 cientos = v_ / 100;
    const qint64 resto = v_ % 100;
    qint64 c = cientos;
    if (resto >= 50)
        ++c;
    else if (resto <= -50)
        --c;
    // When c × 100 would overflow, the value is returned without rounding.
    if (c > std::numeric_limits<qint64>::max() / 100 || c < std::numeric_limits<qint64>::min() / 100)
        return *this;
    return Importe(c * 100);
}

namespace {

// Sign, integer part and the four decimal digits of a count of ten-thousandths.
struct Partes {
    bool negativo;
    quint64 entero;
    quint64 decimales; // 0..9999
};

Partes partes(qint64 v)
{
    const bool negativo = v < 0;
    const quint64 a = negativo ? quint64(0) - static_cast<quint64>(v) : static_cast<quint64>(v);
    return {negativo, a / 10000, a % 10000};
}

} // namespace

QString Importe::FormatoDosDecimales(QChar marca) const
{
    // The value is rounded to hundredths before it is split. For example, 12345678 (1234.5678)
    // becomes 12345700, giving entero 1234 and decimales 5700, which prints "1234.57".
    const Partes p = partes(Centesimas().v_);
    const quint64 centesimas = p.decimales / 100;
    QString s;
    if (p.negativo && (p.entero != 0 || centesimas != 0))
        s += u'-';
    s += QString::number(p.entero);
    s += marca;
    s += QStringLiteral("%1").arg(centesimas, 2, 10, QLatin1Char('0'));
    return s;
}

QString Importe::TextoPlano(QChar marca) const
{
    const Partes p = partes(v_);
    QString s;
    if (p.negativo)
        s += u'-';
    s += QString::number(p.entero);
    if (p.decimales != 0) {
        // Trailing zero decimals are trimmed: 15000 prints as "1.5", and 10000 prints as "1" with
        // no decimal mark.
        QString d = QStringLiteral("%1").arg(p.decimales, 4, 10, QLatin1Char('0'));
        while (d.endsWith(u'0'))
            d.chop(1);
        s += marca;
        s += d;
    }
    return s;
}

QString Importe::TextoPlano(const QLocale& regional) const
{
    const QString marca = regional.decimalPoint();
    // An empty decimal point from the locale falls back to '.'.
    return TextoPlano(marca.isEmpty() ? QChar(u'.') : marca.at(0));
}

QChar MarcaDecimalRegional()
{
    const QString m = QLocale().decimalPoint();
    return m.isEmpty() ? QChar(u'.') : m[0];
}

SumaImportes SumaImportes::Producto(qint64 cantidad, Importe precio)
{
    SumaImportes s;
    // Each factor's magnitude is at most 2^63, so the product stays within 2^126 and fits in an
    // __int128.
    s.v_ = static_cast<__int128>(cantidad) * precio.Diezmilesimas(); // |product| <= 2^126
    return s;
}

SumaImportes& SumaImportes::operator+=(const SumaImportes& o)
{
    // The flag is sticky: once any addition overflows, later additions cannot clear it.
    desborde_ = desborde_ || o.desborde_ || __builtin_add_overflow(v_, o.v_, &v_);
    return *this;
}

SumaImportes SumaImportes::Centesimas() const
{
    // A sum outside the range stays outside, whatever its rounding would be.
    if (const std::optional<Importe> v = Valor())
        return SumaImportes(v->Centesimas());
    SumaImportes s;
    s.desborde_ = true;
    return s;
}

std::optional<Importe> SumaImportes::Valor() const
{
    // A value is available only when the flag is clear and the total fits in a qint64.
    if (desborde_ || v_ > std::numeric_limits<qint64>::max() || v_ < std::numeric_limits<qint64>::min())
        return std::nullopt;
    return Importe::DesdeDiezmilesimas(static_cast<qint64>(v_));
}

QString SumaImportes::TextoPlano(QChar marca) const
{
    const std::optional<Importe> v = Valor();
    // An out-of-range sum gives the text from Desborde() instead of a number.
    return v ? v->TextoPlano(marca) : Desborde();
}
