// Start-up of a gate (the window made and Form_Load): of a fresh folder
// (folders, documents, record files made), of a folder started before, and
// of one holding big record files (a history and a member file of 1,000,000
// records each, full extras and usage logs, a 10 MB invoice log). Every
// whole file the start-up writes is flushed to the disk (Archivos::Reemplazo), so the
// disk's latency shows in the times.
// Run: build/bench/bench_arranque [-r REPETICIONES]
#include "almacen.h"
#include "comun.h"
#include "comun_registros.h"
#include "formatos_impresion.h"
#include "puerta.h"
#include "registros.h"

#include <QApplication>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// `n` copies of one record.
bool escribirRepetido(const QString& ruta, const QByteArray& registro, qint64 n)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bloque = registro.repeated(4096);
    for (qint64 i = 0; i < n; i += 4096)
        if (f.write(bloque.constData(), qMin<qint64>(4096, n - i) * registro.size()) < 0)
            return false;
    return f.flush();
}

bool llenar(const Puerta& p)
{
    const QString mm = p.en(QStringLiteral("Multimedia"));
    RegistroACT salida;
    salida.HoraSalida = QStringLiteral("11:59  (13/12/2026)");
    salida.Campo1 = QStringLiteral("ABC123");
    RegistroUSR miembro;
    miembro.Campo1 = QStringLiteral("PLACA123");
    return escribirRepetido(Almacen::En(mm, Almacen::HST), salida.codificar(), 1000000) &&
           escribirRepetido(Almacen::En(mm, Almacen::USR), miembro.codificar(), 1000000) &&
           escribirRepetido(FormatosImpresion::RutaHFC(p.programa()), QByteArray(100, 'x') + "\r\n",
                            100000) &&
           LlenarExtras(RegistroExtras::Ruta(p.programa()), RegistroExtras::kVentas, p.reloj.momento) &&
           LlenarUso(RegistroUso::Ruta(p.programa()), RegistroUso::kRegistros - 1, p.reloj.momento);
}

} // namespace

const char kUso[] = "use: bench_arranque [-r RUNS]\n"
                    "  start-up of a fresh gate folder, of a folder started before and of one holding big\n"
                    "  record files; RUNS start-ups of each (default 20). Its folders go under TMPDIR.\n";

int main(int argc, char* argv[])
{
    const int veces = LeerOpciones(argc, argv, kUso, {}, 20).veces;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::unique_ptr<Puerta> p;
    auto cerrar = [&] {
        if (p && p->ventana) {
            p->ventana->Form_Unload();
            p->ventana.reset();
        }
    };
    auto arrancar = [&] {
        if (!p->crear().Form_Load())
            std::exit(1);
    };
    auto nueva = [&] {
        cerrar();
        p = std::make_unique<Puerta>();
    };

    nueva(); // the first window of the process sets up what later ones reuse
    arrancar();
    ImprimirRango("fresh folder", MedirTras(veces, nueva, arrancar));
    // The last folder, started before.
    ImprimirRango("folder started before", MedirTras(veces, cerrar, arrancar));
    cerrar();
    if (!llenar(*p))
        return 1;
    sync(); // the files as written long before, not still on their way to the disk
    ImprimirRango("folder with big record files", MedirTras(veces, cerrar, arrancar));
    cerrar();
    return 0;
}
