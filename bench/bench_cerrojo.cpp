// What the shared folder's lock, its journal and the lock's mark cost the
// writers, on a local disk with a warm cache, and what the history's size
// costs an exit.
//
// (a) One exit (history record, member credited with its log record, token
//     closed, issued code blanked) and one entry (a known member's record,
//     the token taken), each run whole and then without one of its parts,
//     in alternating batches: without the lock (no lock file opened at
//     all), without the journal, without the lock's mark, without the syncs
//     (of the journal, of each file written, of the journal's emptying). Each exit is the
//     visit of a token of its own. Also the bare lock taken and released.
// (b) One exit on a history of 1,000 records and on one of 1,000,000, all
//     written today by other tokens, in alternating batches: an exit reads
//     nothing of the history, so its cost must not depend on its size.
//
//   bench_cerrojo [-r RUNS]   (RUNS per case and round, default 2000; 5 rounds)
#include "almacen.h"
#include "archivoregistros.h"
#include "cerrojo.h"
#include "comun.h"
#include "diario.h"
#include "formatos.h"
#include "guion.h"
#include "movimientos.h"

#include <QDir>
#include <QFile>

namespace {

const QString kEntrada = QStringLiteral("08:15  (13/12/2026)");
constexpr int kFichas = 1000;

struct Caso {
    const char* nombre;
    std::function<void()> antes; // not timed
    std::function<void()> paso;
    bool soloCerrojo = false; // no journal, no mark: only the lock is measured
};

// Microseconds of one run: the median of `veces` runs.
double medirUs(int veces, const Caso& c)
{
    return Mediana(MedirTras(veces, c.antes, c.paso)) * 1000.0;
}

// A shared folder with member 1 and a history of `historial` records (its
// blank first record, then visits of today of tokens other than the ones
// the exits use).
QString prepararCompartida(const CarpetaPrueba& carpeta, const QString& nombre, qint64 historial)
{
    const QString compartida = carpeta.en(nombre);
    QDir().mkpath(compartida + QStringLiteral("/Imágenes ACT"));
    Almacen::CrearArchivoACT(compartida);
    Almacen::CrearArchivoHST(compartida);
    Almacen::CrearArchivoCDB(compartida);
    Almacen::CrearArchivoCRD(compartida);
    RegistroUSR socio;
    socio.Campo1 = QStringLiteral("SOCIO");
    EscribirRegistro(Almacen::En(compartida, Almacen::USR), 1, socio);
    QFile f(Almacen::En(compartida, Almacen::HST));
    if (historial > 1 && f.open(QIODevice::Append)) {
        RegistroACT otra;
        otra.Ocupada = -1;
        otra.HoraEntrada = kEntrada;
        otra.HoraSalida = QStringLiteral("09:15  (13/12/2026)");
        otra.Campo1 = QStringLiteral("OTRA");
        otra.PE = otra.PS = QStringLiteral("02");
        QByteArray bloque;
        for (qint64 n = 2; n <= historial; ++n) {
            otra.Ficha = TextoFicha(kFichas + 1 + n % 8000);
            otra.Registro = static_cast<qint32>(n);
            bloque += otra.codificar();
            if (bloque.size() >= (1 << 20) || n == historial) {
                f.write(bloque);
                bloque.clear();
            }
        }
    }
    return compartida;
}

// The exits of one shared folder: each a visit of a token of its own.
struct Salidas {
    QString compartida;
    int visitas = 0;
    Movimientos::DatosSalida d;

    explicit Salidas(const QString& c) : compartida(c)
    {
        d.estampaSalida = QStringLiteral("10:15  (13/12/2026)");
        d.porteria = QStringLiteral("01");
        d.valor = 120000000;
        d.puntosGanados = 8;
    }
    // Not timed: the next token put inside.
    void entrar()
    {
        const int ficha = visitas++ % kFichas + 1;
        RegistroACT dentro;
        dentro.Ocupada = -1;
        dentro.HoraEntrada = kEntrada;
        dentro.Ficha = TextoFicha(ficha);
        dentro.Campo1 = QStringLiteral("ABC%1").arg(visitas);
        dentro.Registro = ficha;
        dentro.Usuario = 1;
        EscribirRegistro(Almacen::En(compartida, Almacen::ACT), ficha, dentro);
        d.ficha = ficha;
        d.cargada = dentro;
    }
    void salir() { Movimientos::RegistrarSalida(compartida, d); }
};

// The entries of one shared folder: member 1 ("SOCIO") coming in on one
// token, again and again.
struct Entradas {
    QString compartida;
    Movimientos::DatosEntrada d;

    explicit Entradas(const QString& c) : compartida(c)
    {
        d.ficha = 1;
        d.campos[0] = QStringLiteral("SOCIO");
        d.categoria = QStringLiteral("CARRO");
        d.porteria = QStringLiteral("01");
        d.usuario = 1;
    }
    // Not timed: the token left free again.
    void liberar() { EscribirRegistro(Almacen::En(compartida, Almacen::ACT), d.ficha, RegistroACT{}); }
    void entrar() { Movimientos::RegistrarEntrada(compartida, d, kEntrada); }
};

void todoPuesto()
{
    Cerrojo::SinCerrojos(false);
    Diario::SinDiario(false);
    Cerrojo::SinMarca(false);
    Diario::SinSincronizar(false);
}

} // namespace

const char kUso[] =
    "use: bench_cerrojo [-r RUNS]\n"
    "  (a) what the shared folder's lock, its journal, the lock's mark and the syncs add to an exit\n"
    "  and an entry, and the bare lock; (b) an exit on a history\n"
    "  of 1,000 and of 1,000,000 records. RUNS per case and round (default 2000), 5 rounds.\n"
    "  Its folders (about 190 MB) go under TMPDIR.\n";

int main(int argc, char** argv)
{
    const Opciones o = LeerOpciones(argc, argv, kUso, {}, 2000);
    CarpetaPrueba carpeta;
    const QString compartida = prepararCompartida(carpeta, QStringLiteral("Multimedia"), 1);
    Salidas salidas(compartida);
    Entradas entradas(prepararCompartida(carpeta, QStringLiteral("Entradas"), 1));

    const std::vector<Caso> casos{
        {"exit", [&] { salidas.entrar(); },
         [&] {
             salidas.salir();
         }},
        {"entry", [&] { entradas.liberar(); },
         [&] {
             entradas.entrar();
         }},
        {"lock taken and released alone", [] {}, [&] { const Cerrojo c(compartida); }, true},
    };
    struct Variante {
        const char* nombre;
        std::function<void()> fijar;
    };
    const std::vector<Variante> variantes{
        {"lock",
         [] {
             Cerrojo::SinCerrojos(true);
         }},
        {"journal",
         [] {
             Diario::SinDiario(true);
         }},
        {"mark",
         [] {
             Cerrojo::SinMarca(true);
         }},
        {"syncs",
         [] {
             Diario::SinSincronizar(true);
         }},
    };

    std::printf("(a) %d runs per case and round, medians of 10 alternating batches in microseconds\n",
                o.veces);
    std::printf("%-30s %-8s %10s %10s %10s %8s\n", "", "part", "whole", "without", "its cost", "share");
    for (int ronda = 1; ronda <= 5; ++ronda) {
        std::printf("round %d\n", ronda);
        for (const Caso& c : casos) {
            for (const Variante& v : variantes) {
                if (c.soloCerrojo && &v != &variantes.front())
                    continue;
                std::vector<double> con, sin;
                for (int lote = 0; lote < 10; ++lote) {
                    todoPuesto();
                    con.push_back(medirUs(o.veces / 10, c));
                    v.fijar();
                    sin.push_back(medirUs(o.veces / 10, c));
                }
                todoPuesto();
                const double a = Mediana(con), b = Mediana(sin);
                std::printf("%-30s %-8s %10.2f %10.2f %10.2f %7.1f%%\n", c.nombre, v.nombre, a, b, a - b,
                            a > 0 ? 100.0 * (a - b) / a : 0.0);
                std::fflush(stdout);
            }
        }
    }

    std::printf("(b) an exit on a history of 1,000 and of 1,000,000 records\n");
    Salidas mil(prepararCompartida(carpeta, QStringLiteral("Mil"), 1000));
    Salidas millon(prepararCompartida(carpeta, QStringLiteral("Millon"), 1000000));
    const Caso enMil{"1,000", [&] { mil.entrar(); },
                     [&] {
                         mil.salir();
                     }};
    const Caso enMillon{"1,000,000", [&] { millon.entrar(); },
                        [&] {
                            millon.salir();
                        }};
    std::printf("%-8s %12s %12s %8s\n", "round", "1,000 (us)", "1,000,000", "ratio");
    for (int ronda = 1; ronda <= 5; ++ronda) {
        std::vector<double> a, b;
        for (int lote = 0; lote < 10; ++lote) {
            a.push_back(medirUs(o.veces / 10, enMil));
            b.push_back(medirUs(o.veces / 10, enMillon));
        }
        const double x = Mediana(a), y = Mediana(b);
        std::printf("%-8d %12.2f %12.2f %8.3f\n", ronda, x, y, x > 0 ? y / x : 0.0);
        std::fflush(stdout);
    }
    return 0;
}
