// The gate's own logs: one sale of extras (the 230 KB extras log rewritten
// whole) and one usage-log event (the 46 KB usage log rewritten whole).
// Run: build/bench/bench_registros [repeticiones]
#include "guion.h"
#include "registroextras.h"
#include "registrouso.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int veces = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    CarpetaPrueba carpeta;
    const QString ext = carpeta.en("Quiveral.EXT");
    const QString fdr = carpeta.en("Quiveral.FDR");
    const QDateTime ahora(QDate(2026, 12, 13), QTime(14, 35));
    RegistroExtras::CrearSiVacio(ext, RegistroExtras::MarcaFin());

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < veces; ++i)
        RegistroExtras::RegistrarValorExtra(ext, {{{QStringLiteral("CAFE"), 2, 15000}}, 30000, false}, ahora);
    const double venta = t.nsecsElapsed() / 1e6 / veces;

    std::optional<QTime> tiempo;
    RegistroUso::RegistrarHoraTrabajo(fdr, QStringLiteral("01"), QStringLiteral("0"), ahora, tiempo);
    t.restart();
    for (int i = 0; i < veces; ++i)
        RegistroUso::RegistrarHoraTrabajo(fdr, QStringLiteral("01"), QStringLiteral("25"), ahora, tiempo);
    const double evento = t.nsecsElapsed() / 1e6 / veces;

    std::printf("venta de extras: %.2f ms; evento de uso: %.2f ms (%d veces)\n", venta, evento, veces);
    return 0;
}
