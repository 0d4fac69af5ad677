// What the shared folder's lock costs the writers that take it: one history
// append, one exit (token closed, history, member credited with its log,
// issued code blanked) and one points credit, each with the lock and with
// no lock at all, alternating, on a local disk with a warm cache; and the
// bare lock taken and released.
//
//   bench_cerrojo [-r RUNS]   (RUNS per case and round, default 2000; 5 rounds)
#include "almacen.h"
#include "archivoregistros.h"
#include "cerrojo.h"
#include "comun.h"
#include "guion.h"
#include "movimientos.h"
#include "usuarios.h"

#include <QDir>

namespace {

const QString kEstampa = QStringLiteral("08:15  (13/12/2026)");

struct Caso {
    const char* nombre;
    std::function<void()> antes; // not timed
    std::function<void()> paso;
};

// Microseconds of one run: the median of `veces` runs.
double medirUs(int veces, const Caso& c)
{
    return Mediana(MedirTras(veces, c.antes, c.paso)) * 1000.0;
}

} // namespace

const char kUso[] = "use: bench_cerrojo [-r RUNS]\n"
                    "  what the shared folder's lock adds to a history append, an exit and a points credit,\n"
                    "  and the bare lock; RUNS per case and round (default 2000), 5 rounds. Its folder goes\n"
                    "  under TMPDIR.\n";

int main(int argc, char** argv)
{
    const Opciones o = LeerOpciones(argc, argv, kUso, {}, 2000);
    CarpetaPrueba carpeta;
    const QString compartida = carpeta.en(QStringLiteral("Multimedia"));
    QDir().mkpath(compartida + QStringLiteral("/Imágenes ACT"));
    Almacen::CrearArchivoACT(compartida);
    Almacen::CrearArchivoHST(compartida);
    Almacen::CrearArchivoCDB(compartida);
    Almacen::CrearArchivoCRD(compartida);
    RegistroUSR socio;
    socio.Campo1 = QStringLiteral("SOCIO");
    EscribirRegistro(Almacen::En(compartida, Almacen::USR), 1, socio);

    RegistroACT dentro;
    dentro.Ocupada = -1;
    dentro.HoraEntrada = kEstampa;
    dentro.Ficha = QStringLiteral("0042");
    dentro.Campo1 = QStringLiteral("ABC123");
    dentro.Registro = 42;
    dentro.Usuario = 1;
    Movimientos::DatosSalida salida;
    salida.ficha = 42;
    int visitas = 0;
    salida.estampaSalida = QStringLiteral("10:15  (13/12/2026)");
    salida.porteria = QStringLiteral("01");
    salida.valor = 120000000;
    salida.puntosGanados = 8;

    const std::vector<Caso> casos{
        {"history append", [] {},
         [&] {
             Movimientos::GuardarRegistroHST(compartida, dentro, 10000);
         }},
        {"exit",
         [&] {
             // A visit of its own each time: the same visit again would be
             // found in the history already, and only closed.
             dentro.Campo1 = QStringLiteral("ABC%1").arg(++visitas);
             salida.cargada = dentro;
             EscribirRegistro(Almacen::En(compartida, Almacen::ACT), 42, dentro);
         },
         [&] {
             Movimientos::RegistrarSalida(compartida, salida);
         }},
        {"points credit", [] {},
         [&] {
             RegistroACT visita = dentro;
             Usuarios::SumarPuntosUSR(compartida, 1, 4, false, visita);
         }},
        {"lock taken and released alone", [] {},
         [&] {
             const Cerrojo c(compartida);
         }},
    };

    std::printf("%d runs per case and round, medians in microseconds\n", o.veces);
    std::printf("%-30s %10s %10s %10s %8s\n", "", "with lock", "without", "lock cost", "ratio");
    for (int ronda = 1; ronda <= 5; ++ronda) {
        std::printf("round %d\n", ronda);
        for (const Caso& c : casos) {
            // Alternating batches, so that both see the same machine.
            std::vector<double> con, sin;
            for (int lote = 0; lote < 10; ++lote) {
                Cerrojo::SinCerrojos(false);
                con.push_back(medirUs(o.veces / 10, c));
                Cerrojo::SinCerrojos(true);
                sin.push_back(medirUs(o.veces / 10, c));
            }
            Cerrojo::SinCerrojos(false);
            const double a = Mediana(con), b = Mediana(sin);
            std::printf("%-30s %10.2f %10.2f %10.2f %7.1f%%\n", c.nombre, a, b, a - b,
                        b > 0 ? 100.0 * (a - b) / b : 0.0);
            std::fflush(stdout);
        }
    }
    return 0;
}
