#pragma once

#include <QLocale>
#include <QString>
#include <compare>
#include <optional>

// The leading number of a text: blanks (U+0020) skipped anywhere inside it,
// an optional sign, digits with at most one "." as the decimal point; reading
// stops at the first other character, and a text with no digits gives 0.
// No exponent letters and no hexadecimal prefixes are read. With
// `comaEsPunto` every "," is read as "." first (amounts typed by the operator,
// prices and rates).
double NumeroInicial(const QString& texto, bool comaEsPunto = false);

// The decimal mark of the regional settings ("." when they give none).
QChar MarcaDecimalRegional();

// Money: a 64-bit count of ten-thousandths, as the record files store it.
class Importe {
public:
    constexpr Importe() = default;
    static constexpr Importe DesdeDiezmilesimas(qint64 v) { return Importe(v); }
    static constexpr Importe DesdeEntero(qint64 unidades) { return Importe(unidades * 10000); }
    // The nearest ten-thousandth of the exact value of `v`, ties to even;
    // nothing when the value is not a number or does not fit. The value is
    // not multiplied by 10000 in floating point, so no digit is lost near the
    // top of the range.
    static std::optional<Importe> DesdeDouble(double v);
    // The leading number of a text (read as NumeroInicial reads it) at the
    // nearest ten-thousandth, ties to even, worked out from its decimal
    // digits; nothing when it does not fit.
    static std::optional<Importe> DesdeTexto(QStringView texto, bool comaEsPunto = false);

    constexpr qint64 Diezmilesimas() const { return v_; }
    double ADouble() const { return static_cast<double>(v_) / 10000.0; }

    // Rounded to hundredths with halves away from zero (the "#0.00" rounding).
    Importe Centesimas() const;
    // "#0.00": at least one integer digit, two decimals, halves away from
    // zero, no grouping; `marca` is the decimal mark.
    QString FormatoDosDecimales(QChar marca = u'.') const;
    // The plain number: no grouping, no exponent, decimals only as far as the
    // amount has them, with the decimal mark of `regional`.
    QString TextoPlano(const QLocale& regional = QLocale()) const;
    QString TextoPlano(QChar marca) const;

    constexpr Importe operator+(Importe o) const { return Importe(v_ + o.v_); }
    constexpr Importe operator-(Importe o) const { return Importe(v_ - o.v_); }
    constexpr auto operator<=>(const Importe&) const = default;

private:
    constexpr explicit Importe(qint64 v) : v_(v) {}
    qint64 v_ = 0;
};

// A sum of amounts, or of quantity x price products, as the reports add them
// up: kept in a 128-bit integer whose every addition is checked, so it never
// wraps whatever the records hold. It is an amount only while it fits
// Currency's range; every report, printed or on its page, writes
// SumaImportes::Desborde() in place of a sum that does not.
class SumaImportes {
public:
    // The one mark of a sum outside Currency's range (8 characters, so it
    // fits the 9-column amount fields of the printed reports).
    static QString Desborde() { return QStringLiteral("DESBORDE"); }

    SumaImportes() = default;
    SumaImportes(Importe v) : v_(v.Diezmilesimas()) {}
    // Quantity x price, exact.
    static SumaImportes Producto(qint64 cantidad, Importe precio);

    SumaImportes& operator+=(const SumaImportes& o);
    // Rounded to hundredths with halves away from zero (the "#0.00"
    // rounding); a sum outside the range stays outside.
    SumaImportes Centesimas() const;
    // The amount; nothing when the sum does not fit Currency's range.
    std::optional<Importe> Valor() const;
    // The amount's plain number (Importe::TextoPlano), or the mark.
    QString TextoPlano(QChar marca) const;

private:
    __int128 v_ = 0;
    bool desborde_ = false; // past the 128-bit range itself: stays so
};
