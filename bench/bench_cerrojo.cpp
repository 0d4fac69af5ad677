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
// (c) The bare lock with 1,000 emptied journals of gates that are gone in
//     the folder, beside its cost with none: of this machine (processes that
//     ended) and of another machine, each read by every lock until they have
//     stayed unchanged for the abandonment wait, then removed. The lock
//     before that clean-up, the clean-up itself, and the lock after it; and
//     with none in a folder that once held as many files (a folder does not
//     shrink).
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
#include <QRandomGenerator>
#include <csignal>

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

// `n` emptied journals in `carpeta`, as gates that are gone leave them: 84
// bytes each (the writer's block, the cleared head, the count), of
// processes of this machine that have ended, or of another machine.
void DejarDiarios(const QString& carpeta, int n, bool otraMaquina)
{
    Diario::Dueno d = Diario::EsteProceso();
    QRandomGenerator* azar = QRandomGenerator::global();
    pid_t pid = 1 << 22; // above any process id in use (the largest the kernel gives)
    for (int i = 0; i < n; ++i) {
        if (otraMaquina) {
            d.maquina.resize(16);
            azar->fillRange(reinterpret_cast<quint32*>(d.maquina.data()), 4);
        } else {
            while (::kill(--pid, 0) == 0 || errno != ESRCH) {
            }
        }
        d.pid = quint32(otraMaquina ? azar->bounded(1, 1 << 22) : pid);
        QFile f(carpeta +
                QStringLiteral("/Quiveral.%1.JRN")
                    .arg(QString::number(azar->generate64(), 16).rightJustified(16, u'0').toUpper()));
        if (f.open(QIODevice::WriteOnly))
            f.write(Diario::Codificar(d, {}).left(64) + QByteArray(20, '\0'));
    }
}

// "median (min to max)" of times in microseconds.
void ImprimirUs(const QByteArray& que, const std::vector<double>& ms)
{
    const auto [menor, mayor] = std::minmax_element(ms.begin(), ms.end());
    std::printf("%-58s %10.1f us  (%.1f to %.1f, %zu runs)\n", que.constData(), Mediana(ms) * 1000.0,
                *menor * 1000.0, *mayor * 1000.0, ms.size());
    std::fflush(stdout);
}

// (c): the bare lock beside 1,000 journals of gates that are gone.
void DiariosMuertos(const CarpetaPrueba& carpeta, int veces)
{
    constexpr int kMuertos = 1000;
    const QString c = carpeta.en(QStringLiteral("Muertos"));
    QDir().mkpath(c);
    Almacen::CrearArchivoACT(c);
    const auto cerrar = [&] {
        const Cerrojo l(c);
    };
    // Runs of the cases that read or remove all of them.
    const int limpiezas = std::max(5, veces / 100), leyendo = std::max(20, veces / 10);
    std::printf("(c) the lock taken and released beside %d emptied journals of gates that are gone\n",
                kMuertos);
    ImprimirUs("none", Medir(veces, cerrar));
    // A folder keeps the size it grew to (ext4 does not shrink a folder):
    // the lock with none, once the folder has held 1,000 other files.
    for (int i = 0; i < kMuertos; ++i)
        QFile(c + QStringLiteral("/otro%1").arg(i)).open(QIODevice::WriteOnly);
    for (int i = 0; i < kMuertos; ++i)
        QFile::remove(c + QStringLiteral("/otro%1").arg(i));
    ImprimirUs("none, the folder having held 1,000 other files", Medir(veces, cerrar));

    for (const bool otraMaquina : {false, true}) {
        const QByteArray de = otraMaquina ? "another machine's: " : "this machine's: ";
        // Every lock within the wait reads them all.
        Diario::FijarAbandono(std::chrono::hours(1));
        DejarDiarios(c, kMuertos, otraMaquina);
        cerrar();
        ImprimirUs(de + "within the wait", Medir(leyendo, cerrar));
        // Once found unchanged after the wait (made 0 here), one lock removes them.
        Diario::FijarAbandono(std::chrono::milliseconds(0));
        ImprimirUs(de + "the first lock after the wait (it removes them)", MedirTras(
                                                                               limpiezas,
                                                                               [&] {
                                                                                   DejarDiarios(c, kMuertos,
                                                                                                otraMaquina);
                                                                                   cerrar();
                                                                               },
                                                                               cerrar));
        ImprimirUs(de + "after that", Medir(veces, cerrar));
    }
    Diario::FijarAbandono(Diario::kAbandono);
}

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
    "  of 1,000 and of 1,000,000 records; (c) the bare lock beside 1,000 emptied journals of gates\n"
    "  that are gone, before and after they are removed. RUNS per case and round (default 2000),\n"
    "  5 rounds.\n"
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

    DiariosMuertos(carpeta, o.veces);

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
