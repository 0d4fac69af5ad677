/*
 * Builds fixed date and time texts from zero-padded numbers, never from locale rules, and reads
 * them back by character position. EstampaTiempo and LeerEstampa share the layout "hh:mm
 * (dd/MM/yyyy)".
 */
#include "formatos.h"

namespace {

QString dos(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString ceros(qint64 v, int ancho)
{
    if (v < 0)
        return u'-' + QStringLiteral("%1").arg(-v, ancho - 1, 10, QLatin1Char('0'));
    return QStringLiteral("%1").arg(v, ancho, 10, QLatin1Char('0'));
}

} // namespace

QString FechaLarga(const QDate& d)
{
    return dos(d.day()) + u'/' + dos(d.month()) + u'/' +
           QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
}

QString FechaCorta(const QDate& d)
{
    // Only the last two digits of the year are kept: 2024 gives "24".
    return dos(d.day()) + u'/' + dos(d.month()) + u'/' + dos(d.year() % 100);
}

QString HoraMinutos(const QTime& t)
{
    return dos(t.hour()) + u':' + dos(t.minute());
}

QString EstampaTiempo(const QDateTime& momento)
{
    // 09:05 on 3 March 2024 gives "09:05  (03/03/2024)", with the date starting at index 8.
    return HoraMinutos(momento.time()) + QStringLiteral("  (") + FechaLarga(momento.date()) + u')';
}

std::optional<QDateTime> LeerEstampa(const QString& estampa)
{
    const QTime t = QTime::fromString(estampa.mid(0, 5), QStringLiteral("hh:mm"));
    // Positions 5 to 7 hold the two blanks and "(", which are skipped; the closing ")" is not
    // checked.
    const QDate d = QDate::fromString(estampa.mid(8, 10), QStringLiteral("dd/MM/yyyy"));
    if (!t.isValid() || !d.isValid())
        return std::nullopt;
    return QDateTime(d, t);
}

std::optional<QDate> LeerFechaCorta(QStringView texto)
{
    if (texto.size() != 8 || texto[2] != u'/' || texto[5] != u'/')
        return std::nullopt;
    // Two decimal digits at p, or -1.
    const auto dos = [texto](int p) {
        const char16_t a = texto[p].unicode(), b = texto[p + 1].unicode();
        if (a < u'0' || a > u'9' || b < u'0' || b > u'9')
            return -1;
        return (a - u'0') * 10 + (b - u'0');
    };
    const int dia = dos(0), mes = dos(3), anio = dos(6);
    // QDate::isValid rejects dates such as 31/04 and 29/02 in a year that is not a leap year. The
    // year always falls between 2000 and 2099.
    if (dia < 0 || mes < 0 || anio < 0 || !QDate::isValid(2000 + anio, mes, dia))
        return std::nullopt;
    return QDate(2000 + anio, mes, dia);
}

QString TextoFicha(qint64 numero)
{
    return ceros(numero, 4);
}

QString TextoFoto(qint64 numero)
{
    return ceros(numero, 6);
}
