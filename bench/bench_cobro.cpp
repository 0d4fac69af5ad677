// Speed of the charge engine over 1,000,000 stays of mixed categories (every
// category of the default rate table, stays from 0 minutes to 40 days):
//   (a) the charge alone, the stay given in days, hours and minutes;
//   (b) the full path, two stamps to the stay, the charge and the points.
// Each is run beside the previous engine (tests/tariffs/cobro_referencia.cpp,
// which reads the rate lines at every call and the stamps as dates) over the
// same stays in the same run, so the ratio holds whatever the machine. Times
// are the thread's CPU time, which a busy machine disturbs less than the
// wall clock; the best of a few alternating rounds is shown.
// Run: build/bench/bench_cobro [stays] [rounds]
#include "cobro.h"
#include "cobro_referencia.h"
#include "comun.h"
#include "tarifas.h"

#include <QDateTime>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

namespace {

double SegundosCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// CPU seconds taken by one run of `f`; `suma` keeps the results alive.
double Medir(const std::function<qint64()>& f, qint64& suma)
{
    const double t0 = SegundosCpu();
    suma = f();
    return SegundosCpu() - t0;
}

void Informe(const char* que, qint64 estancias, double nuevo, double viejo, qint64 sumaNuevo,
             qint64 sumaViejo)
{
    std::printf("%-36s %12.0f stays per CPU second  (reference loop %10.0f, ratio %5.1fx)%s\n", que,
                estancias / nuevo, estancias / viejo, viejo / nuevo,
                sumaNuevo == sumaViejo ? "" : "  RESULTS DIFFER");
}

} // namespace

const char kUso[] = "use: bench_cobro [STAYS [ROUNDS]]\n"
                    "  the charge of STAYS stays (default 1000000), alone and from two stamps, beside\n"
                    "  the previous engine; the best of ROUNDS rounds (default 3). Writes no file.\n";

int main(int argc, char* argv[])
{
    AtenderAyuda(argc, argv, kUso);
    if (argc > 3)
        Rechazar(argv[3], kUso);
    const qint64 estancias = argc > 1 ? Entero(argv[1], 1, kUso) : 1000000;
    const int rondas = argc > 2 ? int(std::min(Entero(argv[2], 1, kUso), 1000LL)) : 3;

    QStringList lineas;
    for (const QString& l : Tarifas::LineasPorDefecto(Tarifas::PaginaEMP))
        lineas << Tarifas::NormalizarEMP(l);
    const QStringList categorias = Tarifas::CategoriasDe(lineas);
    const Cobro::TablaTarifas tabla(lineas);
    std::vector<Cobro::Bloque> bloques; // looked up once per token
    for (const QString& c : categorias)
        bloques.push_back(tabla.Buscar(c));

    // The same stays for every loop: a category, a length from 0 minutes to
    // 40 days, and the two stamps of it.
    std::mt19937 g(20261214);
    std::uniform_int_distribution<int> largo(0, 40 * 1440), inicio(0, 3 * 365 * 1440);
    struct Caso {
        int categoria;
        Cobro::Estancia estancia;
        QString entrada, salida;
    };
    std::vector<Caso> casos(estancias);
    const QDateTime base(QDate(2025, 1, 1), QTime(0, 0));
    const QString formato = QStringLiteral("dd/MM/yyyy hh:mm:00");
    for (qint64 i = 0; i < estancias; ++i) {
        Caso& c = casos[i];
        c.categoria = int(i % categorias.size());
        const int minutos = largo(g);
        c.estancia.Dias = minutos / 1440;
        c.estancia.Horas = (minutos / 60) % 24;
        c.estancia.Minutos = minutos % 60;
        c.estancia.Valida = true;
        const QDateTime a = base.addSecs(qint64(inicio(g)) * 60);
        c.entrada = a.toString(formato);
        c.salida = a.addSecs(qint64(minutos) * 60).toString(formato);
    }
    const Cobro::EstadoPuntos puntos{true, false, 1000, 0};

    auto cobroNuevo = [&] {
        qint64 s = 0;
        for (const Caso& c : casos)
            s += Cobro::CalcularValor(tabla, bloques[c.categoria], c.estancia, puntos).Valor.Diezmilesimas();
        return s;
    };
    auto cobroViejo = [&] {
        qint64 s = 0;
        for (const Caso& c : casos)
            s += CobroReferencia::CalcularValor(lineas, categorias.at(c.categoria), c.estancia, puntos)
                     .Valor.Diezmilesimas();
        return s;
    };
    auto completoNuevo = [&] {
        qint64 s = 0;
        for (const Caso& c : casos) {
            const Cobro::Estancia e = Cobro::CalcularTiempo(c.entrada, c.salida);
            const Cobro::Resultado r = Cobro::CalcularValor(tabla, bloques[c.categoria], e, puntos);
            s += r.Valor.Diezmilesimas() + r.PuntosGanados + r.Tiempo.Texto.size();
        }
        return s;
    };
    auto completoViejo = [&] {
        qint64 s = 0;
        for (const Caso& c : casos) {
            const Cobro::Resultado r = CobroReferencia::CalcularCobro(lineas, categorias.at(c.categoria),
                                                                      c.entrada, c.salida, puntos);
            s += r.Valor.Diezmilesimas() + r.PuntosGanados + r.Tiempo.Texto.size();
        }
        return s;
    };

    std::printf("%lld stays of %lld categories, best of %d rounds\n", static_cast<long long>(estancias),
                static_cast<long long>(categorias.size()), rondas);
    double a = 1e300, ar = 1e300, b = 1e300, br = 1e300;
    qint64 sa = 0, sar = 0, sb = 0, sbr = 0;
    for (int r = 0; r < rondas; ++r) {
        a = std::min(a, Medir(cobroNuevo, sa));
        ar = std::min(ar, Medir(cobroViejo, sar));
        b = std::min(b, Medir(completoNuevo, sb));
        br = std::min(br, Medir(completoViejo, sbr));
    }
    Informe("(a) charge alone", estancias, a, ar, sa, sar);
    Informe("(b) two stamps to charge and points", estancias, b, br, sb, sbr);
    return sa == sar && sb == sbr ? 0 : 1;
}
