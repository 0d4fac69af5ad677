// Charge of 1,000,000 stays of mixed categories by the default rate table,
// reported as stays per second.
// Run: build/bench/bench_cobro [estancias]
#include "cobro.h"
#include "tarifas.h"

#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    const qint64 estancias = argc > 1 ? std::max(1LL, atoll(argv[1])) : 1000000;
    QStringList tabla;
    for (const QString& l : Tarifas::LineasPorDefecto(Tarifas::PaginaEMP))
        tabla << Tarifas::NormalizarEMP(l);
    const QStringList categorias = Tarifas::CategoriasDe(tabla);

    // Stays from 0 minutes to a little over three days, spread over the categories.
    QElapsedTimer t;
    t.start();
    qint64 suma = 0;
    for (qint64 i = 0; i < estancias; ++i) {
        const qint64 minutos = (i * 7919) % (3 * 1440 + 200);
        Cobro::Estancia e;
        e.Dias = minutos / 1440;
        e.Horas = (minutos / 60) % 24;
        e.Minutos = minutos % 60;
        const Cobro::Resultado r =
            Cobro::CalcularValor(tabla, categorias.at(i % categorias.size()), e, {true, false, 1000, 0});
        suma += r.Valor.Diezmilesimas();
    }
    const double segundos = t.nsecsElapsed() / 1e9;
    std::printf("%lld estancias en %.3f s: %.0f estancias por segundo (suma %lld)\n",
                static_cast<long long>(estancias), segundos, estancias / segundos,
                static_cast<long long>(suma));
    return 0;
}
