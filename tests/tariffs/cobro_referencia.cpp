// The charge engine as it was before the rate table was read once per
// change: it reads the rate lines at every call and the stamps through
// QDate and QTime. Kept as the oracle of the charge tests and as the
// reference loop of bench_cobro; not used by the program.
#include "cobro_referencia.h"

#include "cp1252.h"
#include "registros.h"

#include <QDate>
#include <QTime>
#include <cmath>
#include <limits>
#include <optional>

namespace CobroReferencia {

using namespace Cobro;

namespace {

constexpr qint64 kTopePuntos = 999999;

struct Momento {
    qint64 dia;      // Julian day
    qint64 segundos; // since midnight
};

std::optional<Momento> leerMomento(const QString& texto)
{
    const QString t = SinBlancos(texto);
    if (t.size() < 16 || t.at(10) != u' ')
        return std::nullopt;
    const QDate d = QDate::fromString(t.left(10), QStringLiteral("dd/MM/yyyy"));
    const QString hora = t.mid(11);
    QTime h = QTime::fromString(hora, QStringLiteral("hh:mm:ss"));
    if (!h.isValid())
        h = QTime::fromString(hora, QStringLiteral("hh:mm"));
    if (!d.isValid() || !h.isValid())
        return std::nullopt;
    return Momento{d.toJulianDay(), h.msecsSinceStartOfDay() / 1000};
}

QString dos(qint64 v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// One rate line: its count, value and marks.
struct Linea {
    QString texto;
    qint64 cuenta = 0;
    qint64 valor = 0;       // ten-thousandths
    bool porUnidad = false; // "*"
    bool doble = false;     // "**"
};

QStringView recortar(QStringView s)
{
    qsizetype i = 0, n = s.size();
    while (i < n && s.at(i) == u' ')
        ++i;
    while (n > i && s.at(n - 1) == u' ')
        --n;
    return s.sliced(i, n - i);
}

// Equal texts, letters compared without regard to case.
bool mismoTexto(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i) != b.at(i) && Cp1252::mayuscula(a.at(i)) != Cp1252::mayuscula(b.at(i)))
            return false;
    return true;
}

bool tieneLetra(const QString& l, char16_t minuscula)
{
    return l.contains(QChar(minuscula), Qt::CaseInsensitive);
}

bool esMinutos(const QString& l)
{
    return tieneLetra(l, u'm');
}
bool esHoras(const QString& l)
{
    return tieneLetra(l, u'h');
}
bool esDias(const QString& l)
{
    return tieneLetra(l, u'd');
}

Linea leerLinea(const QString& l)
{
    Linea r;
    r.texto = l;
    const qsizetype igual = l.indexOf(u'=');
    const QString antes = SinBlancos(l.left(igual)).left(4);
    const QString despues = SinBlancos(l.mid(igual + 1)).left(9);
    // Counts are whole numbers: a fraction is rounded to the nearest, ties to even.
    const double c = std::nearbyint(std::abs(NumeroInicial(antes)));
    r.cuenta = c >= 1e15 ? qint64(1e15) : static_cast<qint64>(c);
    // Nine characters at most: the value always fits.
    r.valor = Importe::DesdeTexto(despues, true).value_or(Importe()).Diezmilesimas();
    if (r.valor < 0)
        r.valor = -r.valor;
    r.porUnidad = l.contains(u'*');
    r.doble = l.contains(QStringLiteral("**"));
    return r;
}

} // namespace

Estancia CalcularTiempo(const QString& Entrada, const QString& Salida)
{
    Estancia e;
    const auto a = leerMomento(Entrada);
    const auto b = leerMomento(Salida);
    if (!a || !b)
        return e;
    const qint64 s = (b->dia - a->dia) * 86400 + (b->segundos - a->segundos);
    if (s < 0)
        return e;
    e.Dias = s / 86400;
    e.Horas = (s / 3600) % 24;
    e.Minutos = (s / 60) % 60;
    e.Valida = true;
    if (e.Dias >= 1)
        e.Texto = dos(e.Dias) + QStringLiteral("D ") + dos(e.Horas) + QStringLiteral("H ") + dos(e.Minutos) +
                  QStringLiteral("M ");
    else if (e.Horas >= 1)
        e.Texto = dos(e.Horas) + QStringLiteral("H ") + dos(e.Minutos) + QStringLiteral("M ");
    else
        e.Texto = dos(e.Minutos) + QStringLiteral("M ");
    return e;
}

Resultado CalcularValor(const QStringList& TablaEMP, const QString& categoria, const Estancia& e,
                        const EstadoPuntos& puntos)
{
    Resultado r;
    r.Tiempo = e;
    r.PuntosUsuario = puntos.PuntosUsuario;
    r.PuntosGanados = puntos.PuntosGanados;

    // 1. Points, from the stay as measured.
    if (puntos.Miembro && !puntos.Reiniciados) {
        r.PuntosGanados = PuntosDe(e);
        if (r.PuntosUsuario + r.PuntosGanados > kTopePuntos)
            r.PuntosUsuario = 0;
    }

    // 2. The category's line.
    const QStringView buscada = recortar(categoria);
    const qsizetype n = TablaEMP.size();
    qsizetype inicio = -1;
    for (qsizetype i = 0; i < n; ++i) {
        if (mismoTexto(recortar(TablaEMP.at(i)), buscada)) {
            inicio = i;
            break;
        }
    }
    if (inicio < 0)
        return r;
    r.CategoriaEncontrada = true;

    // 3. The rate lines of its block that apply to the stay.
    qint64& D = r.Tiempo.Dias;
    qint64& H = r.Tiempo.Horas;
    qint64& M = r.Tiempo.Minutos;
    QList<Linea> minutos, horas, dias;
    for (qsizetype j = inicio; j < n; ++j) {
        const QString L = SinBlancos(TablaEMP.at(j));
        if (L.isEmpty())
            break;
        if (!L.contains(u'='))
            continue;
        const Linea linea = leerLinea(L);
        if (esMinutos(L)) {
            const bool unMinutoOMas = M > 0 || H > 0 || D > 0;
            if (unMinutoOMas && linea.cuenta == 1 && linea.doble && M > 0 && H == 0 && j + 1 < n) {
                // The one-hour rule: a short stay is charged as one hour.
                const QString tras = SinBlancos(L.mid(L.indexOf(u'=') + 1));
                if (tras.compare(QStringLiteral("0**"), Qt::CaseInsensitive) == 0 ||
                    esHoras(SinBlancos(TablaEMP.at(j + 1)))) {
                    M = 0;
                    H = 1;
                }
            } else {
                minutos << linea;
            }
        }
        if (esHoras(L) && H > 0)
            horas << linea;
        if (esDias(L) && D > 0)
            dias << linea;
    }

    // 4. Prices: the first winning line of each list; without a winner the
    // value of the last line tested. Exact integer arithmetic on
    // ten-thousandths (a value has at most nine characters, so the products
    // fit 128 bits); a total past the amount range gives 0 and the flag.
    using Grande = __int128;
    Grande PM = 0, PH = 0, PD = 0;
    for (const Linea& l : minutos) {
        PM = l.valor;
        if (l.cuenta >= M || (l.cuenta == 1 && l.porUnidad && l.valor > 0)) {
            PM = l.porUnidad ? Grande(l.valor) * M : l.valor;
            break;
        }
    }
    for (const Linea& l : horas) {
        PH = l.valor;
        if (l.cuenta >= H || (l.cuenta == 1 && l.porUnidad && !l.doble && l.valor > 0)) {
            if (l.doble)
                PM = 0;
            else if (l.porUnidad)
                PH = Grande(l.valor) * H;
            break;
        }
    }
    for (const Linea& l : dias) {
        PD = l.valor;
        if (l.cuenta >= D || (l.cuenta == 1 && l.porUnidad && l.valor > 0)) {
            PD = l.porUnidad ? Grande(l.valor) * D : l.valor;
            break;
        }
    }

    r.ConTarifas = !minutos.isEmpty() || !horas.isEmpty() || !dias.isEmpty();
    const Grande total = PD + PH + PM;
    if (total > std::numeric_limits<qint64>::max() || total < std::numeric_limits<qint64>::min()) {
        r.FueraDeRango = true;
        return r;
    }
    r.Valor = Importe::DesdeDiezmilesimas(static_cast<qint64>(total)).Centesimas();
    return r;
}

Resultado CalcularCobro(const QStringList& TablaEMP, const QString& categoria, const QString& Entrada,
                        const QString& Salida, const EstadoPuntos& puntos)
{
    return CobroReferencia::CalcularValor(TablaEMP, categoria,
                                          CobroReferencia::CalcularTiempo(Entrada, Salida), puntos);
}

} // namespace CobroReferencia
