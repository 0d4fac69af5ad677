#include "cobro.h"

#include "cp1252.h"
#include "registros.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>

namespace Cobro {

namespace {

constexpr qint64 kTopePuntos = 999999;

// ---- Moments -------------------------------------------------------------------

QStringView recortar(QStringView s)
{
    qsizetype i = 0, n = s.size();
    while (i < n && s[i] == u' ')
        ++i;
    while (n > i && s[n - 1] == u' ')
        --n;
    return s.sliced(i, n - i);
}

// Two decimal digits at `i`, or -1.
int dosDigitos(QStringView t, qsizetype i)
{
    const char16_t a = t[i].unicode(), b = t[i + 1].unicode();
    if (a < u'0' || a > u'9' || b < u'0' || b > u'9')
        return -1;
    return (a - u'0') * 10 + (b - u'0');
}

bool bisiesto(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int diasDelMes(int y, int m)
{
    static constexpr int kDias[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && bisiesto(y) ? 29 : kDias[m - 1];
}

// Days from 1 March of year 0 of the proleptic Gregorian calendar: only
// differences matter.
qint64 numeroDeDia(int y, int m, int d)
{
    if (m <= 2)
        --y;
    const int era = y / 400; // y >= 0 here
    const int anioEra = y - era * 400;
    const int diaAnio = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int diaEra = anioEra * 365 + anioEra / 4 - anioEra / 100 + diaAnio;
    return qint64(era) * 146097 + diaEra;
}

// "dd/MM/yyyy hh:mm" or "dd/MM/yyyy hh:mm:ss", blanks around it ignored, as
// seconds on one calendar scale; -1 when the text is not a valid moment.
qint64 leerMomento(QStringView texto)
{
    const QStringView t = recortar(texto);
    const qsizetype n = t.size();
    if ((n != 16 && n != 19) || t[2] != u'/' || t[5] != u'/' || t[10] != u' ' || t[13] != u':')
        return -1;
    const int d = dosDigitos(t, 0), m = dosDigitos(t, 3), y1 = dosDigitos(t, 6), y2 = dosDigitos(t, 8);
    const int hh = dosDigitos(t, 11), mm = dosDigitos(t, 14);
    int ss = 0;
    if (n == 19) {
        if (t[16] != u':')
            return -1;
        ss = dosDigitos(t, 17);
    }
    if (d < 0 || m < 0 || y1 < 0 || y2 < 0 || hh < 0 || mm < 0 || ss < 0)
        return -1;
    const int y = y1 * 100 + y2;
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > diasDelMes(y, m) || hh > 23 || mm > 59 || ss > 59)
        return -1;
    return numeroDeDia(y, m, d) * 86400 + hh * 3600 + mm * 60 + ss;
}

// "01D 03H 05M ", "02H 00M " or "25M ".
QString textoDuracion(qint64 dias, qint64 horas, qint64 minutos)
{
    char16_t b[32];
    int n = 0;
    auto numero = [&](qint64 v, char16_t letra) {
        char16_t cifras[20];
        int k = 0;
        do {
            cifras[k++] = char16_t(u'0' + v % 10);
            v /= 10;
        } while (v > 0);
        if (k < 2)
            cifras[k++] = u'0';
        while (k > 0)
            b[n++] = cifras[--k];
        b[n++] = letra;
        b[n++] = u' ';
    };
    if (dias >= 1)
        numero(dias, u'D');
    if (dias >= 1 || horas >= 1)
        numero(horas, u'H');
    numero(minutos, u'M');
    return QString(reinterpret_cast<const QChar*>(b), n);
}

// ---- Rate lines -----------------------------------------------------------------

// Equal texts, letters compared without regard to case.
bool mismoTexto(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && Cp1252::mayuscula(a[i]) != Cp1252::mayuscula(b[i]))
            return false;
    return true;
}

bool tieneLetra(QStringView l, char16_t minuscula)
{
    return l.contains(QChar(minuscula), Qt::CaseInsensitive);
}

TablaTarifas::Linea leerLinea(const QString& L, bool siguienteEsHora, bool haySiguiente)
{
    TablaTarifas::Linea r;
    const qsizetype igual = L.indexOf(u'=');
    const QString antes = SinBlancos(L.left(igual)).left(4);
    const QString despues = SinBlancos(L.mid(igual + 1));
    // Counts are whole numbers: a fraction is rounded to the nearest, ties to
    // even. Four characters hold at most 9999.
    r.Cuenta = static_cast<qint32>(std::nearbyint(std::abs(NumeroInicial(antes))));
    // Nine characters at most: the value always fits.
    r.Valor = Importe::DesdeTexto(QStringView(despues).left(9), true).value_or(Importe()).Diezmilesimas();
    if (r.Valor < 0)
        r.Valor = -r.Valor;
    using T = TablaTarifas;
    const bool porUnidad = L.contains(u'*');
    const bool doble = L.contains(QStringLiteral("**"));
    r.Marcas = (tieneLetra(L, u'm') ? T::Minutos : 0) | (tieneLetra(L, u'h') ? T::Horas : 0) |
               (tieneLetra(L, u'd') ? T::Dias : 0) | (porUnidad ? T::PorUnidad : 0) | (doble ? T::Doble : 0);
    if (r.Cuenta == 1 && doble && haySiguiente)
        r.Marcas |= T::ReglaHora;
    if (despues.compare(QStringLiteral("0**"), Qt::CaseInsensitive) == 0 || siguienteEsHora)
        r.Marcas |= T::DisparaHora;
    return r;
}

} // namespace

// ---- The table ------------------------------------------------------------------

TablaTarifas::TablaTarifas(const QStringList& TablaEMP)
{
    const qsizetype n = TablaEMP.size();
    QStringList recortadas;
    recortadas.reserve(n);
    for (const QString& l : TablaEMP)
        recortadas << SinBlancos(l);

    // primera[i]: the first rate line at table line i or later.
    std::vector<qint32> primera(n + 1);
    for (qsizetype j = 0; j < n; ++j) {
        primera[j] = static_cast<qint32>(lineas_.size());
        const QString& L = recortadas.at(j);
        if (!L.contains(u'='))
            continue;
        const bool haySiguiente = j + 1 < n;
        lineas_.push_back(leerLinea(L, haySiguiente && tieneLetra(recortadas.at(j + 1), u'h'), haySiguiente));
    }
    primera[n] = static_cast<qint32>(lineas_.size());

    // Each text's first line and its block: its rate lines up to the next
    // empty line or the end of the table.
    QHash<QString, bool> vistas;
    qint32 fin = primera[n];
    std::vector<Bloque> bloques(n);
    for (qsizetype i = n - 1; i >= 0; --i) {
        if (recortadas.at(i).isEmpty())
            fin = primera[i];
        bloques[i] = {primera[i], fin};
    }
    for (qsizetype i = 0; i < n; ++i) {
        const QString& L = recortadas.at(i);
        bool& vista = vistas[Cp1252::mayusculas(L)];
        if (vista)
            continue;
        vista = true;
        claves_.push_back({L, bloques[i]});
    }
}

Bloque TablaTarifas::Buscar(QStringView categoria) const
{
    const QStringView buscada = recortar(categoria);
    for (const Clave& c : claves_)
        if (mismoTexto(c.texto, buscada))
            return c.bloque;
    return {};
}

// ---- Stay, points, charge -----------------------------------------------------------

Estancia CalcularTiempo(QStringView Entrada, QStringView Salida)
{
    Estancia e;
    const qint64 a = leerMomento(Entrada);
    const qint64 b = leerMomento(Salida);
    if (a < 0 || b < 0 || b < a)
        return e;
    const qint64 s = b - a;
    e.Dias = s / 86400;
    e.Horas = (s / 3600) % 24;
    e.Minutos = (s / 60) % 60;
    e.Valida = true;
    e.Texto = textoDuracion(e.Dias, e.Horas, e.Minutos);
    return e;
}

qint64 PuntosDe(const Estancia& e)
{
    return e.Dias * 96 + e.Horas * 4 + e.Minutos / 15;
}

Resultado CalcularValor(const TablaTarifas& tabla, Bloque categoria, const Estancia& e,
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

    // 2. The category's block.
    if (!categoria.Encontrado())
        return r;
    r.CategoriaEncontrada = true;
    using T = TablaTarifas;
    const T::Linea* const lineas = tabla.Lineas().data();
    // A block is only valid for the table it was found in; kept inside it.
    const auto n = static_cast<qint32>(tabla.Lineas().size());
    const qint32 a = std::min(categoria.Inicio, n), b = std::clamp(categoria.Fin, a, n);

    // 3. The one-hour rule: a stay under an hour with some minutes is charged
    // as one hour by the first candidate minute line that triggers it. Until
    // that line (and at it) the candidates stay out of the minute list; after
    // it the stay is 1 hour and 0 minutes, and every minute line enters.
    const qint64 D = e.Dias, H0 = e.Horas, M0 = e.Minutos;
    const bool candidatos = M0 > 0 && H0 == 0;
    constexpr std::uint8_t kCandidato = T::Minutos | T::ReglaHora;
    qint32 regla = b;
    if (candidatos) {
        for (qint32 j = a; j < b; ++j) {
            const std::uint8_t f = lineas[j].Marcas;
            if ((f & kCandidato) == kCandidato && (f & T::DisparaHora)) {
                regla = j;
                break;
            }
        }
    }
    const bool dispara = regla < b;
    const qint64 H = dispara ? 1 : H0;
    const qint64 M = dispara ? 0 : M0;
    r.Tiempo.Horas = H;
    r.Tiempo.Minutos = M;
    auto entraMinutos = [&](qint32 j, std::uint8_t f) {
        return (f & T::Minutos) && !(candidatos && j <= regla && (f & T::ReglaHora));
    };
    auto entraHoras = [&](qint32 j, std::uint8_t f) {
        return (f & T::Horas) && (j >= regla ? H : H0) > 0;
    };

    // 4. Prices: the first winning line of each list; without a winner the
    // value of the last line tested. Exact integer arithmetic on
    // ten-thousandths (a value has at most nine characters, so the products
    // fit 128 bits); a total past the amount range gives 0 and the flag.
    using Grande = __int128;
    bool conLineas = false;
    // Minutes and days: a winner holding "*" (or "**") is priced per unit.
    auto porUnidades = [&](auto entra, qint64 unidades) -> Grande {
        Grande P = 0;
        for (qint32 j = a; j < b; ++j) {
            const T::Linea& l = lineas[j];
            if (!entra(j, l.Marcas))
                continue;
            conLineas = true;
            const bool porUnidad = l.Marcas & T::PorUnidad;
            P = l.Valor;
            if (l.Cuenta >= unidades || (l.Cuenta == 1 && porUnidad && l.Valor > 0))
                return porUnidad ? Grande(l.Valor) * unidades : Grande(l.Valor);
        }
        return P;
    };
    Grande PM = porUnidades(entraMinutos, M);
    Grande PH = 0;
    for (qint32 j = a; j < b; ++j) {
        const T::Linea& l = lineas[j];
        if (!entraHoras(j, l.Marcas))
            continue;
        conLineas = true;
        const bool porUnidad = l.Marcas & T::PorUnidad, doble = l.Marcas & T::Doble;
        PH = l.Valor;
        if (l.Cuenta >= H || (l.Cuenta == 1 && porUnidad && !doble && l.Valor > 0)) {
            if (doble)
                PM = 0;
            else if (porUnidad)
                PH = Grande(l.Valor) * H;
            break;
        }
    }
    const Grande PD = D > 0 ? porUnidades([](qint32, std::uint8_t f) { return (f & T::Dias) != 0; }, D) : 0;

    r.ConTarifas = conLineas;
    const Grande total = PD + PH + PM;
    if (total > std::numeric_limits<qint64>::max() || total < std::numeric_limits<qint64>::min()) {
        r.FueraDeRango = true;
        return r;
    }
    r.Valor = Importe::DesdeDiezmilesimas(static_cast<qint64>(total)).Centesimas();
    return r;
}

Resultado CalcularValor(const TablaTarifas& tabla, QStringView categoria, const Estancia& e,
                        const EstadoPuntos& puntos)
{
    return CalcularValor(tabla, tabla.Buscar(categoria), e, puntos);
}

Resultado CalcularCobro(const TablaTarifas& tabla, QStringView categoria, QStringView Entrada,
                        QStringView Salida, const EstadoPuntos& puntos)
{
    return CalcularValor(tabla, categoria, CalcularTiempo(Entrada, Salida), puntos);
}

} // namespace Cobro
