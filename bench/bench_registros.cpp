// The gate's own logs, each rewritten whole at every write: one sale of
// extras (the 230 KB extras log) and one usage-log event (the 46 KB usage
// log), and the running minute (record 1 of the usage log written in
// place), with the logs empty, half full and full. Every run starts from the
// same log.
// Run: build/bench/bench_registros [-r REPETICIONES]
#include "comun.h"
#include "comun_registros.h"
#include "guion.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

QByteArray leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Puts the log back as it was before the run.
void reponer(const QString& ruta, const QByteArray& bytes)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::exit(1);
}

} // namespace

const char kUso[] =
    "use: bench_registros [-r RUNS]\n"
    "  one extras sale, one usage-log event and the running minute with the logs empty, half\n"
    "  full and full; RUNS of each (default 200). Its folder goes under TMPDIR.\n";

int main(int argc, char* argv[])
{
    const int veces = LeerOpciones(argc, argv, kUso, {}, 200).veces;
    QCoreApplication app(argc, argv);
    CarpetaPrueba carpeta;
    const QString ext = carpeta.en("Quiveral.EXT");
    const QString fdr = carpeta.en("Quiveral.FDR");
    const QDateTime ahora(QDate(2026, 12, 13), QTime(14, 35));
    const VentaExtras venta{{{QStringLiteral("CAFE"), 2, 15000}}, 30000, false};
    const struct {
        const char* nombre;
        int ventas, eventos;
    } llenos[] = {{"empty", 0, 0}, {"half", 2500, 500}, {"full", 5000, 999}};
    for (const auto& l : llenos) {
        if (!LlenarExtras(ext, l.ventas, ahora) || !LlenarUso(fdr, l.eventos, ahora))
            return 1;
        const QByteArray extras = leer(ext), uso = leer(fdr);
        std::printf("logs %s (%d sales, %d events):\n", l.nombre, l.ventas, l.eventos);
        auto desde = [](const QString& ruta, const QByteArray& bytes) {
            return [ruta, bytes] {
                reponer(ruta, bytes);
            };
        };
        ImprimirRango("  sale of extras", MedirTras(veces, desde(ext, extras), [&] {
                          RegistroExtras::RegistrarValorExtra(ext, venta, ahora);
                      }));
        for (const auto& [que, codigo] : {std::pair{"  usage-log event", "25"}, {"  running minute", "0"}})
            ImprimirRango(que, MedirTras(veces, desde(fdr, uso), [&] {
                              if (!RegistroUso::RegistrarHoraTrabajo(fdr, QStringLiteral("01"),
                                                                     QString::fromLatin1(codigo), ahora, 1))
                                  std::exit(1);
                          }));
        if (leer(ext).size() != extras.size() || leer(fdr).size() != uso.size())
            return 1;
    }
    return 0;
}
