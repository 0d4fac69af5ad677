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
        if (c == u' ')
            continue;
        if (comaEsPunto && c == u',')
            c = u'.';
        const char16_t u = c.unicode();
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
        break;
    }
    if (!digitoVisto)
        return 0.0;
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
    const double escalado = std::nearbyint(v * 10000.0); // the default mode rounds ties to even
    // 2^63 is exactly representable; anything at or past it does not fit.
    constexpr double limite = 9223372036854775808.0;
    if (escalado >= limite || escalado < -limite)
        return std::nullopt;
    return Importe(static_cast<qint64>(escalado));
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
    return TextoPlano(marca.isEmpty() ? QChar(u'.') : marca.at(0));
}
