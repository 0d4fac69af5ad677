/*
 * Checks the charge engine in Cobro: stays measured from two stamps, the worked examples of the
 * default rate file, small blocks that each exercise one rule, points, and charges at the edge of
 * the amount range. oraculo and oraculoTiempo run random cases through both Cobro and
 * CobroReferencia and require equal results. oraculo builds each TablaTarifas once and finds each
 * category's Bloque once with Buscar, then reuses both for many stays. The random cases come from
 * Azar with fixed seeds, so a failing case repeats from run to run.
 */
#include "cobro.h"
#include "cobro_referencia.h"
#include "tarifas.h"

#include <QDateTime>
#include <QTest>
#include <random>

using namespace Cobro;

namespace {

// The rate lines as loaded from the default file, and read once.
QStringList lineasPorDefecto()
{
    // Each line goes through NormalizarEMP, the same step Azar::tabla applies to most random
    // tables, so both engines see lines in their loaded form.
    QStringList t;
    for (const QString& l : Tarifas::LineasPorDefecto(Tarifas::PaginaEMP))
        t << Tarifas::NormalizarEMP(l);
    return t;
}
// A new TablaTarifas is built at every call, so no table is shared between cases.
TablaTarifas tablaPorDefecto()
{
    return TablaTarifas(lineasPorDefecto());
}

// A valid stay is built straight from its parts, with no stamps read, so a test can set any days,
// hours and minutes directly.
Estancia estancia(qint64 d, qint64 h, qint64 m)
{
    Estancia e;
    e.Dias = d;
    e.Horas = h;
    e.Minutos = m;
    e.Valida = true;
    return e;
}

// A member whose points are not reset and who has none yet. The earned points come from the stay,
// and the user's points stay 0 unless the sum passes the cap.
const EstadoPuntos kMiembro{true, false, 0, 0};

// Fewer random cases under the sanitizers, which run the old engine far slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kEscala = 50;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Under AddressSanitizer, oraculo's 20000 tables become 400 and oraculoTiempo's 100000 stamp pairs
// become 2000.
constexpr int kEscala = 50;
#else
constexpr int kEscala = 1;
#endif
#else
// In the plain build, 20000 tables × 5 categories × 10 stays give the 1,000,000 cases oraculo
// runs.
constexpr int kEscala = 1;
#endif

// Random rate tables within the rate file's grammar, and random stays.
class Azar {
public:
    // A fixed seed gives the same sequence of tables, stays and stamps on every run with the same
    // standard library.
    explicit Azar(std::uint32_t semilla) : g_(semilla) {}

    // Both bounds are included: entre(1, 100) can give any of 1 to 100.
    int entre(int a, int b) { return std::uniform_int_distribution<int>(a, b)(g_); }
    // True about porCiento times in 100: moneda(30) is true when the draw is 1 to 30.
    bool moneda(int porCiento) { return entre(1, 100) <= porCiento; }
    template <typename T> const T& de(std::initializer_list<T> l)
    {
        return l.begin()[entre(0, int(l.size()) - 1)];
    }
    // Leading zeros are allowed: digitos(3) may give "007".
    QString digitos(int n)
    {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + entre(0, 9));
        return s;
    }

    // A number as written in a rate line: digits, maybe a fraction with "."
    // or ",", maybe a sign or a blank inside, or nothing.
    QString numero(int maxEntero, int maxDecimales)
    {
        // 4% of the time the result is a token with no number in it, so both engines' handling of
        // garbage is compared too.
        if (moneda(4))
            return de<QString>({"", "X", "-", "."});
        // 5% of the time a sign or a blank comes before the digits.
        QString s = moneda(5) ? de<QString>({"-", "+", " "}) : QString();
        s += moneda(30) ? de<QString>({"0", "1", "2", "5"}) : digitos(entre(1, maxEntero));
        // 25% of the time a fraction is added, and its part may have no digits, as in "5." or
        // "12,".
        if (moneda(25))
            s += de<QString>({".", ","}) + digitos(entre(0, maxDecimales));
        // 3% of the time a blank is inserted anywhere, even first or last.
        if (moneda(3))
            s.insert(entre(0, int(s.size())), u' ');
        return s;
    }

    QString lineaTarifa()
    {
        if (moneda(10)) // a candidate of the one-hour rule
            return de<QString>({"1M = 0**", "1M = 10**", " 1M=5**", "1M = 0 **", "1.4M = 3**"});
        QString l = de<QString>({"", " ", "  "}) + numero(5, 2);
        // "MH" is both a minute and an hour line, while "" and "X" are neither. M and H are listed
        // twice so they come up more often.
        l += de<QString>({"M", "H", "D", "m", "h", "d", "M", "H", "MH", "", "X"});
        l += de<QString>({" = ", "=", " =", "= "});
        if (moneda(8))
            l += de<QString>({"0**", "0 **", "0**", "0*"});
        else
            l += numero(11, 6) + de<QString>({"", "", "*", "**", " **", "***", "*X"});
        // 3% of the time trailing text is added. The reference looks for the unit letter anywhere
        // in the line, so a trailing " D" or "h" also makes it a day or hour line.
        if (moneda(3))
            l += de<QString>({"=5", " D", "h"});
        return l;
    }

    // A table of a few blocks, some categories sharing a block, some lines
    // before any category, blank lines of blanks.
    QStringList tabla()
    {
        QStringList t;
        // 20% of the time a rate line comes before any category, where no block may take it.
        if (moneda(20))
            t << lineaTarifa();
        const int bloques = entre(1, 5);
        for (int b = 0; b < bloques; ++b) {
            t << de<QString>({"", " ", ""});
            t << categoria();
            // 10% of the time two categories head one block.
            if (moneda(10))
                t << categoria();
            const int n = entre(0, 9);
            for (int i = 0; i < n; ++i)
                t << (moneda(4) ? categoria() : lineaTarifa());
        }
        // 30% of tables end with no empty line, so the last block runs to the end of the table.
        if (moneda(70))
            t << "";
        if (moneda(85)) // as loaded: trimmed, capitals, 20 characters
            for (QString& l : t)
                l = Tarifas::NormalizarEMP(l);
        return t;
    }
    // "1H = 5" is a category that is also a rate line. The reference scans from the category's own
    // line, so it is charged as an hour line of its own block. "c" and " D " test case and blanks
    // in the search.
    QString categoria() { return de<QString>({"A", "B", "c", "CAMION", " D ", "1H = 5"}); }
    QString buscada(const QStringList& t)
    {
        // 80% of the time any line of the table is searched, blank or rate line included, so
        // lookups of names that are not categories are compared too.
        if (moneda(80) && !t.isEmpty())
            return t.at(entre(0, int(t.size()) - 1));
        // "Z" is never a category, and "b" and " C " find their block only by ignoring case and
        // blanks.
        return de<QString>({"A", "b", " C ", "Z", "", "CAMION", "1H = 5"});
    }

    Estancia estancia()
    {
        Estancia e;
        e.Valida = true;
        // Of the stays with days, 5% run 900000 to 10000000 days, so per-day charges can pass the
        // amount range and FueraDeRango gets compared.
        e.Dias = moneda(50) ? 0 : moneda(95) ? entre(1, 40) : entre(900000, 10000000);
        e.Horas = moneda(30) ? 0 : entre(0, 23);
        e.Minutos = moneda(20) ? 0 : entre(0, 59);
        return e;
    }
    // The points are for a member half the time and reset 20% of the time. User points fall
    // anywhere up to the 999999 cap and earned points from 0 to 20.
    EstadoPuntos puntos() { return {moneda(50), moneda(20), entre(0, 999999), entre(0, 20)}; }

    // Two moments "dd/MM/yyyy hh:mm[:ss]", the exit mostly after the entry,
    // sometimes damaged.
    std::pair<QString, QString> momentos()
    {
        // Entries fall within about 33 years from 2000. 5% lie between roughly year 83 and year
        // 9940, so day counts far from the present are tested.
        const QDateTime a(QDate(2000, 1, 1).addDays(moneda(5) ? entre(-700000, 2900000) : entre(0, 12000)),
                          QTime(entre(0, 23), entre(0, 59), entre(0, 59)));
        // 80% of the time the exit is from 100 minutes before to 60 days after the entry, give or
        // take 59 seconds, so negative and under-a-minute differences occur. Otherwise it is an
        // unrelated date at the entry's time of day.
        const QDateTime b = moneda(80) ? a.addSecs(qint64(entre(-100, 60 * 1440)) * 60 + entre(-59, 59))
                                       : QDateTime(QDate(2000, 1, 1).addDays(entre(0, 12000)), a.time());
        return {momento(a), momento(b)};
    }
    QString momento(const QDateTime& m)
    {
        QString s = m.toString(moneda(70) ? QStringLiteral("dd/MM/yyyy hh:mm:ss")
                                          : QStringLiteral("dd/MM/yyyy hh:mm"));
        if (moneda(10))
            s = de<QString>({" ", "  "}) + s + de<QString>({"", " "});
        // 15% of the time one character is damaged at a random place: swapped, dropped, added, or
        // everything from there on cut off. A cut at 0 leaves an empty stamp.
        if (moneda(15)) {
            const int i = entre(0, int(s.size()) - 1);
            switch (entre(0, 3)) {
            case 0:
                s[i] =
                    de<QChar>({u'9', u'3', u'0', u'/', u':', u' ', u'x', u'-', u'+', u'6', u'2', u'4', u'5'});
                break;
            case 1:
                s.remove(i, 1);
                break;
            case 2:
                s.insert(i, de<QChar>({u' ', u'1', u'0'}));
                break;
            default:
                s = s.left(i);
            }
        }
        return s;
    }

private:
    std::mt19937 g_;
};

// On a mismatch QCOMPARE returns only from this helper, so the caller must check
// QTest::currentTestFailed() itself before going on.
void mismoResultado(const Resultado& a, const Resultado& b)
{
    QCOMPARE(a.Valor, b.Valor);
    QCOMPARE(a.FueraDeRango, b.FueraDeRango);
    QCOMPARE(a.CategoriaEncontrada, b.CategoriaEncontrada);
    QCOMPARE(a.ConTarifas, b.ConTarifas);
    QCOMPARE(a.PuntosUsuario, b.PuntosUsuario);
    QCOMPARE(a.PuntosGanados, b.PuntosGanados);
    QCOMPARE(a.Tiempo.Dias, b.Tiempo.Dias);
    QCOMPARE(a.Tiempo.Horas, b.Tiempo.Horas);
    QCOMPARE(a.Tiempo.Minutos, b.Tiempo.Minutos);
    QCOMPARE(a.Tiempo.Texto, b.Tiempo.Texto);
    QCOMPARE(a.Tiempo.Valida, b.Tiempo.Valida);
}

} // namespace

class TstCobro : public QObject {
    Q_OBJECT

private slots:
    void tiempo_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("salida");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("d");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("m");
        QTest::newRow("mismo minuto") << "13/12/2026 08:15:00"
                                      << "13/12/2026 08:15:00"
                                      << "00M " << 0 << 0 << 0;
        // 119 seconds count as one minute: seconds are dropped, not rounded.
        QTest::newRow("segundos no cuentan") << "13/12/2026 08:15:00"
                                             << "13/12/2026 08:16:59"
                                             << "01M " << 0 << 0 << 1;
        QTest::newRow("25 minutos") << "13/12/2026 08:15:00"
                                    << "13/12/2026 08:40:00"
                                    << "25M " << 0 << 0 << 25;
        QTest::newRow("dos horas") << "13/12/2026 08:15:00"
                                   << "13/12/2026 10:15:00"
                                   << "02H 00M " << 0 << 2 << 0;
        QTest::newRow("24 horas") << "13/12/2026 08:15:00"
                                  << "14/12/2026 08:15:00"
                                  << "01D 00H 00M " << 1 << 0 << 0;
        QTest::newRow("día, horas, minutos") << "13/12/2026 08:15:00"
                                             << "14/12/2026 11:20:00"
                                             << "01D 03H 05M " << 1 << 3 << 5;
        // The difference is taken across the date, so 23:50 to 00:10 the next year is 20 minutes.
        QTest::newRow("cruza medianoche") << "31/12/2026 23:50:00"
                                          << "01/01/2027 00:10:00"
                                          << "20M " << 0 << 0 << 20;
        // 2028 is a leap year, so 28 February to 1 March is two days.
        QTest::newRow("29 de febrero") << "28/02/2028 12:00:00"
                                       << "01/03/2028 12:00:00"
                                       << "02D 00H 00M " << 2 << 0 << 0;
        // Stamps are plain wall-clock readings with no time zone, so 01:00 to 04:00 is three hours
        // even on this clock-change night.
        QTest::newRow("noche de cambio de hora") << "29/03/2026 01:00:00"
                                                 << "29/03/2026 04:00:00"
                                                 << "03H 00M " << 0 << 3 << 0;
        // 31 + 28 + 31 + 10 = 100 days. The day count grows to three digits rather than being cut
        // to two.
        QTest::newRow("cien días") << "01/01/2026 00:00:00"
                                   << "11/04/2026 00:00:00"
                                   << "100D 00H 00M " << 100 << 0 << 0;
        QTest::newRow("sin segundos") << "13/12/2026 08:15"
                                      << "13/12/2026 08:45"
                                      << "30M " << 0 << 0 << 30;
        QTest::newRow("salida antes") << "13/12/2026 08:15:00"
                                      << "13/12/2026 08:14:00"
                                      << "??" << 0 << 0 << 0;
        QTest::newRow("entrada sin marcar") << "?? ??:??:00"
                                            << "13/12/2026 08:14:00"
                                            << "??" << 0 << 0 << 0;
        QTest::newRow("fecha imposible") << "31/02/2026 08:15:00"
                                         << "13/12/2026 08:14:00"
                                         << "??" << 0 << 0 << 0;
        QTest::newRow("hora 24") << "13/12/2026 08:15:00"
                                 << "13/12/2026 24:00:00"
                                 << "??" << 0 << 0 << 0;
        QTest::newRow("vacía") << ""
                               << "13/12/2026 08:14:00"
                               << "??" << 0 << 0 << 0;
    }
    void tiempo()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, salida);
        QFETCH(QString, texto);
        QFETCH(int, d);
        QFETCH(int, h);
        QFETCH(int, m);
        const Estancia e = CalcularTiempo(entrada, salida);
        QCOMPARE(e.Texto, texto);
        QCOMPARE(int(e.Dias), d);
        QCOMPARE(int(e.Horas), h);
        QCOMPARE(int(e.Minutos), m);
        QCOMPARE(e.Valida, texto != QStringLiteral("??"));
    }

    // Every worked example of the default rate file, and its free category.
    void tarifaPorDefecto_data()
    {
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<int>("d");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("cobro");
        QTest::addColumn<int>("puntos");
        QTest::addColumn<bool>("conTarifas");
        QTest::addColumn<int>("horasDespues");
        QTest::addColumn<int>("minutosDespues");
        // hd and md are the hours and minutes left on the stay after charging, with -1 meaning
        // unchanged. Only the one-hour rule changes them.
        auto fila = [](const char* nombre, const char* cat, int d, int h, int m, int cobro, int puntos,
                       int hd = -1, int md = -1) {
            QTest::newRow(nombre) << QString::fromLatin1(cat) << d << h << m << cobro << puntos << true
                                  << (hd < 0 ? h : hd) << (md < 0 ? m : md);
        };
        // In every row the expected points are the measured stay in minutes divided by 15, rounded
        // down. For example, 4 h 30 m is 270 minutes, which gives 18 points.
        fila("auto 0,0,0", "AUTOMOVIL", 0, 0, 0, 0, 0);
        fila("auto 0,0,25", "AUTOMOVIL", 0, 0, 25, 2500, 1);
        fila("auto 0,1,0", "AUTOMOVIL", 0, 1, 0, 6000, 4);
        fila("auto 0,1,15", "AUTOMOVIL", 0, 1, 15, 7500, 5);
        fila("auto 0,4,30", "AUTOMOVIL", 0, 4, 30, 27000, 18);
        fila("auto 0,5,10", "AUTOMOVIL", 0, 5, 10, 30000, 20);
        fila("auto 0,23,59", "AUTOMOVIL", 0, 23, 59, 30000, 95);
        fila("auto 1,0,25", "AUTOMOVIL", 1, 0, 25, 32500, 97);
        fila("auto 1,3,20", "AUTOMOVIL", 1, 3, 20, 50000, 109);
        fila("auto 2,6,0", "AUTOMOVIL", 2, 6, 0, 90000, 216);
        fila("moto 0,0,0", "MOTOCICLETA", 0, 0, 0, 0, 0);
        // 25 minutes are charged as one hour, so the stay reads 1 h 0 m afterwards. The points, 25
        // / 15 = 1, still come from the stay as measured.
        fila("moto 0,0,25", "MOTOCICLETA", 0, 0, 25, 2000, 1, 1, 0);
        fila("moto 0,1,2", "MOTOCICLETA", 0, 1, 2, 2000, 4);
        fila("moto 0,1,10", "MOTOCICLETA", 0, 1, 10, 2500, 4);
        fila("moto 0,1,18", "MOTOCICLETA", 0, 1, 18, 3000, 5);
        fila("moto 0,2,40", "MOTOCICLETA", 0, 2, 40, 5500, 10);
        // The one-hour rule also fires on a stay with days when its hours are zero: 1 d 0 h 20 m
        // becomes 1 d 1 h 0 m.
        fila("moto 1,0,20", "MOTOCICLETA", 1, 0, 20, 12000, 97, 1, 0);
        fila("bici 0,0,0", "BICICLETA", 0, 0, 0, 0, 0); // 1M "**" enters at zero minutes: shown, 0
        fila("bici 0,0,20", "BICICLETA", 0, 0, 20, 600, 1, 1, 0);
        fila("bici 0,1,20", "BICICLETA", 0, 1, 20, 800, 5);
        fila("bici 0,3,5", "BICICLETA", 0, 3, 5, 1850, 12);
        fila("bici 2,1,10", "BICICLETA", 2, 1, 10, 6700, 196);
        fila("compra 0,0,0", "COMPRA MES AUTO", 0, 0, 0, 300000, 0);
        fila("compra 3,4,5", "COMPRA MES AUTO", 3, 4, 5, 300000, 304);
        fila("lavado 0,0,40", "LAVADO AUTOMOVIL", 0, 0, 40, 50000, 2);
        // VISITANTE is found but no line of its block applies, so ConTarifas is false and the
        // charge is 0, while points still count.
        QTest::newRow("visitante") << "VISITANTE" << 0 << 3 << 10 << 0 << 12 << false << 3 << 10;
    }
    void tarifaPorDefecto()
    {
        QFETCH(QString, categoria);
        QFETCH(int, d);
        QFETCH(int, h);
        QFETCH(int, m);
        QFETCH(int, cobro);
        QFETCH(int, puntos);
        QFETCH(bool, conTarifas);
        QFETCH(int, horasDespues);
        QFETCH(int, minutosDespues);
        // Every row runs as kMiembro, so PuntosUsuario stays 0 and PuntosGanados holds the stay's
        // points.
        const Resultado r = CalcularValor(tablaPorDefecto(), categoria, estancia(d, h, m), kMiembro);
        QVERIFY(r.CategoriaEncontrada);
        QCOMPARE(r.ConTarifas, conTarifas);
        QCOMPARE(r.Valor, Importe::DesdeEntero(cobro));
        QCOMPARE(int(r.PuntosGanados), puntos);
        QCOMPARE(int(r.PuntosUsuario), 0);
        QCOMPARE(int(r.Tiempo.Dias), d);
        QCOMPARE(int(r.Tiempo.Horas), horasDespues);
        QCOMPARE(int(r.Tiempo.Minutos), minutosDespues);
        QVERIFY(!r.FueraDeRango);
    }

    // Rate blocks written for one rule each.
    void reglas_data()
    {
        QTest::addColumn<QStringList>("tabla");
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("m");
        QTest::addColumn<qint64>("cobro"); // ten-thousandths
        QTest::addColumn<bool>("conTarifas");
        // One currency unit in ten-thousandths. Expected charges are given in ten-thousandths so
        // that rounding to cents shows.
        const qint64 u = 10000;
        // The count-1 "**" minute line passes the rule's first test, but its value is not "0**"
        // and the next line is not an hour line. It is then neither the rule nor a minute line, so
        // nothing is charged.
        QTest::newRow("** sin regla, bloque cerrado")
            << QStringList{"X", "1M = 10**", "", "Y"} << "X" << 0 << 30 << qint64(0) << false;
        // With no line after it the rule is not tried, and the line is an ordinary per-minute
        // rate: 10 × 30 = 300.
        QTest::newRow("** en la última línea")
            << QStringList{"X", "1M = 10**"} << "X" << 0 << 30 << 300 * u << true;
        // The rule does not fire. 2M does not reach 30 minutes, but as the last line tested its 5
        // is charged.
        QTest::newRow("0 ** con blanco no es 0**")
            << QStringList{"X", "1M = 0 **", "2M = 5"} << "X" << 0 << 30 << 5 * u << true;
        // The per-unit count-1 line gives 1 × 30 = 30 for minutes. Neither 1H nor 2H reaches 5
        // hours, so the last one, 200, is charged, for 230 in all.
        QTest::newRow("horas sin ganadora: última")
            << QStringList{"X", "1M = 1*", "1H = 100", "2H = 200"} << "X" << 5 << 30 << 230 * u << true;
        // B has no "=" and is skipped, so both names share the block's 1H line.
        QTest::newRow("dos categorías en un bloque A")
            << QStringList{"A", "B", "1H = 100"} << "A" << 1 << 0 << 100 * u << true;
        QTest::newRow("dos categorías en un bloque B")
            << QStringList{"A", "B", "1H = 100"} << "B" << 1 << 0 << 100 * u << true;
        // 0.333 × 2 = 0.666, which rounds to 0.67 at cents, or 6700 ten-thousandths.
        QTest::newRow("tres decimales por minuto")
            << QStringList{"X", "1M = 0.333*"} << "X" << 0 << 2 << qint64(6700) << true;
        QTest::newRow("coma decimal") << QStringList{"X", "1M = 12,5*"} << "X" << 0 << 2 << 25 * u << true;
        // A line with no number has count 0 and value 0, yet it still counts as a rate line.
        QTest::newRow("sin número") << QStringList{"X", "M = ABC"} << "X" << 0 << 2 << qint64(0) << true;
        QTest::newRow("letras sin importar mayúsculas")
            << QStringList{"X", "1h = 100*"} << "x" << 3 << 0 << 300 * u << true;
        QTest::newRow("categoría con blancos")
            << QStringList{"X", "1H = 7"} << "  x  " << 1 << 0 << 7 * u << true;
        // A rate line above every category belongs to no block, so X is charged 7, not 50.
        QTest::newRow("línea de tarifa antes de categoría")
            << QStringList{"1H = 50", "", "X", "1H = 7"} << "X" << 1 << 0 << 7 * u << true;
        // The count is read from the first four characters before "=" ("0030": 30 < 40).
        QTest::newRow("cuenta de cuatro caracteres")
            << QStringList{"X", "00300M = 5", "59M = 9"} << "X" << 0 << 40 << 9 * u << true;
        // The value is read from the first nine characters after "=".
        QTest::newRow("valor de nueve caracteres")
            << QStringList{"X", "1M = 1234567890"} << "X" << 0 << 5 << 123456789 * u << true;
        // A count-1 "**" hour line wins only by its count.
        QTest::newRow("1H ** no gana como *")
            << QStringList{"X", "1H = 100**", "5H = 300"} << "X" << 3 << 0 << 300 * u << true;
        // Day lines enter only a stay of a day or more.
        QTest::newRow("sin días no hay líneas de días")
            << QStringList{"X", "1H = 100", "1D = 500"} << "X" << 1 << 0 << 100 * u << true;
        QTest::newRow("solo días y estancia sin días")
            << QStringList{"X", "1D = 500"} << "X" << 1 << 0 << qint64(0) << false;
    }
    void reglas()
    {
        QFETCH(QStringList, tabla);
        QFETCH(QString, categoria);
        QFETCH(int, h);
        QFETCH(int, m);
        QFETCH(qint64, cobro);
        QFETCH(bool, conTarifas);
        // An empty EstadoPuntos is not a member, so points play no part.
        const Resultado r = CalcularValor(TablaTarifas(tabla), categoria, estancia(0, h, m), {});
        QVERIFY(r.CategoriaEncontrada);
        QCOMPARE(r.Valor.Diezmilesimas(), cobro);
        QCOMPARE(r.ConTarifas, conTarifas);
    }

    void categoriaDesconocida()
    {
        const Resultado r =
            CalcularValor(tablaPorDefecto(), QStringLiteral("CAMION"), estancia(0, 2, 0), kMiembro);
        QVERIFY(!r.CategoriaEncontrada);
        QVERIFY(!r.ConTarifas);
        QCOMPARE(r.Valor, Importe());
        QCOMPARE(int(r.PuntosGanados), 8); // the points do not depend on the category
        // An empty table finds no category either.
        QVERIFY(
            !CalcularValor({}, QStringLiteral("AUTOMOVIL"), estancia(0, 2, 0), kMiembro).CategoriaEncontrada);
    }

    void puntos_data()
    {
        QTest::addColumn<bool>("miembro");
        QTest::addColumn<bool>("reiniciados");
        QTest::addColumn<int>("usuarioAntes");
        QTest::addColumn<int>("ganadosAntes");
        QTest::addColumn<int>("usuario");
        QTest::addColumn<int>("ganados");
        // Three hours earn 12 points (180 / 15).
        QTest::newRow("suma") << true << false << 500 << 0 << 500 << 12;
        // 999990 + 12 = 1000002, which passes the 999999 cap, so the user's points start again at
        // 0.
        QTest::newRow("tope: empieza de nuevo") << true << false << 999990 << 0 << 0 << 12;
        // 999987 + 12 = 999999, exactly the cap, so the points are kept.
        QTest::newRow("justo en el tope") << true << false << 999987 << 0 << 999987 << 12;
        QTest::newRow("reiniciados") << true << true << 0 << 0 << 0 << 0;
        // A non-member earns nothing new, and the 7 points earned before are carried through.
        QTest::newRow("sin miembro conserva") << false << false << 0 << 7 << 0 << 7;
    }
    void puntos()
    {
        QFETCH(bool, miembro);
        QFETCH(bool, reiniciados);
        QFETCH(int, usuarioAntes);
        QFETCH(int, ganadosAntes);
        QFETCH(int, usuario);
        QFETCH(int, ganados);
        const Resultado r = CalcularValor(tablaPorDefecto(), QStringLiteral("AUTOMOVIL"), estancia(0, 3, 0),
                                          {miembro, reiniciados, usuarioAntes, ganadosAntes});
        QCOMPARE(int(r.PuntosUsuario), usuario);
        QCOMPARE(int(r.PuntosGanados), ganados);
        // The charge of 18000 does not depend on the points.
        QCOMPARE(r.Valor, Importe::DesdeEntero(18000));
    }

    void cobroCompleto()
    {
        const Resultado r = CalcularCobro(tablaPorDefecto(), QStringLiteral("AUTOMOVIL"),
                                          QStringLiteral("13/12/2026 08:15:00"),
                                          QStringLiteral("14/12/2026 08:15:00"), kMiembro);
        QCOMPARE(r.Tiempo.Texto, QStringLiteral("01D 00H 00M "));
        QCOMPARE(r.Valor, Importe::DesdeEntero(30000)); // a day and 100 x 0 minutes
        QCOMPARE(int(r.PuntosGanados), 96);

        // An exit before the entry charges the zero stay.
        const Resultado z = CalcularCobro(tablaPorDefecto(), QStringLiteral("COMPRA MES AUTO"),
                                          QStringLiteral("13/12/2026 08:15:00"),
                                          QStringLiteral("13/12/2026 08:14:00"), kMiembro);
        QCOMPARE(z.Tiempo.Texto, QStringLiteral("??"));
        QCOMPARE(z.Valor, Importe::DesdeEntero(300000));
        QCOMPARE(z.PuntosGanados, 0);
    }

    // Charges at the top of the amount range stay exact; past it they are 0 and flagged.
    void cobroGrande_data()
    {
        QTest::addColumn<qint64>("dias");
        QTest::addColumn<qint64>("cobro"); // ten-thousandths
        QTest::addColumn<bool>("fuera");
        // 999999999 units a day is 9999999990000 ten-thousandths. Times 922337 that is
        // 9223369990776630000, just under the qint64 maximum 9223372036854775807.
        QTest::newRow("922337 días exactos") << qint64(922337) << qint64(9223369990776630000) << false;
        // Times 922338 it is 9223379990776620000, past the maximum, so the charge is 0 and
        // flagged.
        QTest::newRow("922338 días no caben") << qint64(922338) << qint64(0) << true;
        QTest::newRow("tres millones de días") << qint64(3000000) << qint64(0) << true;
    }
    void cobroGrande()
    {
        QFETCH(qint64, dias);
        QFETCH(qint64, cobro);
        QFETCH(bool, fuera);
        const Resultado r =
            CalcularValor(TablaTarifas({QStringLiteral("X"), QStringLiteral("1D = 999999999*")}),
                          QStringLiteral("X"), estancia(dias, 0, 0), {});
        QCOMPARE(r.FueraDeRango, fuera);
        QCOMPARE(r.Valor.Diezmilesimas(), cobro);
        // ConTarifas stays true even when the total overflows.
        QVERIFY(r.ConTarifas);
    }

    // The rate table read once gives what reading its lines at every call
    // gave: 1,000,000 random stays over random tables.
    void oraculo()
    {
        Azar azar(20261214);
        const int tablas = 20000 / kEscala;
        for (int t = 0; t < tablas; ++t) {
            const QStringList lineas = azar.tabla();
            // The table is read once and each category searched once, while the reference reads
            // the raw lines again at every call.
            const TablaTarifas tabla(lineas);
            for (int k = 0; k < 5; ++k) {
                const QString categoria = azar.buscada(lineas);
                const Bloque bloque = tabla.Buscar(categoria);
                for (int i = 0; i < 10; ++i) {
                    const Estancia e = azar.estancia();
                    const EstadoPuntos p = azar.puntos();
                    const Resultado nuevo = CalcularValor(tabla, bloque, e, p);
                    const Resultado viejo = CobroReferencia::CalcularValor(lineas, categoria, e, p);
                    mismoResultado(nuevo, viejo);
                    // The loop stops at the first mismatch and prints its case, so later failures
                    // cannot bury the first.
                    if (QTest::currentTestFailed()) {
                        qWarning() << "tabla" << lineas << "categoría" << categoria << "estancia" << e.Dias
                                   << e.Horas << e.Minutos;
                        return;
                    }
                }
            }
        }
    }

    // Stamps read by their positions give what reading them as dates gave.
    void oraculoTiempo()
    {
        Azar azar(1214);
        const int pares = 100000 / kEscala;
        for (int i = 0; i < pares; ++i) {
            const auto [a, b] = azar.momentos();
            const Estancia nuevo = CalcularTiempo(a, b);
            const Estancia viejo = CobroReferencia::CalcularTiempo(a, b);
            // On a mismatch the message carries both stamps and both texts, joined by "|".
            QVERIFY2(nuevo.Texto == viejo.Texto && nuevo.Valida == viejo.Valida && nuevo.Dias == viejo.Dias &&
                         nuevo.Horas == viejo.Horas && nuevo.Minutos == viejo.Minutos,
                     qPrintable(a + u'|' + b + u'|' + nuevo.Texto + u'|' + viejo.Texto));
        }
    }
};

QTEST_APPLESS_MAIN(TstCobro)
#include "tst_cobro.moc"
