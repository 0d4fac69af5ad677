// The day-history page over a large history: every exit of one date, so the
// report lists them all. Page only (no printer), written to
// Recursos/Quiveral.HTML through Form1::ImprimirHistorial.
//   build/bench/bench_historial                 100k, 300k and 1M records, one process each
//   build/bench/bench_historial RECORDS [RUNS]  one size in this process
// Reports the page's MB/s, ms per 100,000 records and memory: the heap in
// use before the report and its peak during it (sampled every 0.2 ms from
// another thread), and the kernel's resident size and its peak (reset right
// before the report; some virtual machines do not keep these up to date).
#include "almacen.h"
#include "comun.h"
#include "escribirregistros.h"
#include "form1.h"
#include "guion.h"
#include "puerta.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <thread>
#include <vector>

namespace {

// Bytes the heap holds in use (small blocks and mapped ones).
qint64 monton()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

// The highest heap in use while it runs.
class MuestreoMonton {
public:
    MuestreoMonton()
        : hilo_([this] {
              while (!fin_) {
                  pico_ = std::max<qint64>(pico_, monton());
                  std::this_thread::sleep_for(std::chrono::microseconds(200));
              }
          })
    {}
    qint64 terminar()
    {
        fin_ = true;
        hilo_.join();
        return std::max<qint64>(pico_, monton());
    }

private:
    std::atomic<bool> fin_{false};
    std::atomic<qint64> pico_{0};
    std::thread hilo_;
};

// The placeholder, then `n` exits of 15/12/2026.
bool generar(const QString& ruta, qint64 n)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    RegistroACT r;
    r.Ocupada = -1;
    r.PE = QStringLiteral("01");
    r.PS = QStringLiteral("02");
    r.Categoria = QStringLiteral("AUTOMOVIL");
    r.Campo2 = QStringLiteral("PEREZ & HIJOS");
    if (f.write(RegistroACT().codificar()) != RegistroACT::kLongitud)
        return false;
    return EscribirRegistros(f, 1, n, [&](qint64 i) {
        const int entrada = int(i % 600), salida = entrada + 30 + int(i % 200);
        r.HoraEntrada = QStringLiteral("%1:%2  (15/12/2026)")
                            .arg(entrada / 60, 2, 10, QLatin1Char('0'))
                            .arg(entrada % 60, 2, 10, QLatin1Char('0'));
        r.HoraSalida = QStringLiteral("%1:%2  (15/12/2026)")
                           .arg(salida / 60, 2, 10, QLatin1Char('0'))
                           .arg(salida % 60, 2, 10, QLatin1Char('0'));
        r.Ficha = QStringLiteral("%1").arg(i % 1000 + 1, 4, 10, QLatin1Char('0'));
        r.Campo1 = QStringLiteral("ABC%1").arg(i % 997);
        r.Registro = qint32(i + 1);
        r.Valor = (i % 50) * 5000 * 10000LL + (i % 7 == 0 ? 5000 : 0);
        return r.codificar();
    });
}

int una(qint64 n, int veces)
{
    Puerta p;
    Form1& f = p.crear();
    if (!f.Form_Load())
        return 1;
    for (QTimer* t : {f.TmrConexion, f.TmrHorario, f.TmrHoraFecha, f.TmrMonitor})
        t->stop();
    const QString hst = Almacen::En(f.RutaCompartida, Almacen::HST);
    if (!generar(hst, n))
        return 1;
    const QString pagina = p.en(QStringLiteral("Recursos/Quiveral.HTML"));
    f.ImprimirHistorial(false, false); // warms the page cache and the code
    std::vector<double> ms;
    qint64 pico = 0, picoMonton = 0;
    const qint64 antes = MemoriaKiB("VmRSS:");
    const qint64 antesMonton = monton();
    for (int i = 0; i < veces; ++i) {
        ReiniciarPico();
        MuestreoMonton muestreo;
        QElapsedTimer t;
        t.start();
        f.ImprimirHistorial(false, false);
        ms.push_back(t.nsecsElapsed() / 1e6);
        picoMonton = std::max(picoMonton, muestreo.terminar());
        pico = std::max(pico, MemoriaKiB("VmHWM:"));
    }
    std::sort(ms.begin(), ms.end());
    const double mb = QFileInfo(pagina).size() / 1e6;
    const double mediana = ms[ms.size() / 2];
    std::printf("%8lld registros  pagina %7.1f MB  %8.1f ms (%.1f a %.1f)  %6.1f MB/s  %6.1f ms/100000  "
                "monton %lld KiB antes, pico %lld KiB  RSS %lld KiB antes, pico %lld KiB\n",
                n, mb, mediana, ms.front(), ms.back(), mb / (mediana / 1000), mediana / (n / 100000.0),
                antesMonton / 1024, picoMonton / 1024, antes, pico);
    std::fflush(stdout);
    f.Form_Unload();
    return p.urlsAbiertas.size() == veces + 1 ? 0 : 1;
}

} // namespace

const char kUso[] = "use: bench_historial [RECORDS [RUNS]]\n"
                    "  the day-history page (page only) over a history of RECORDS exits of one date, the\n"
                    "  median of RUNS (default 3); with no RECORDS, 100000, 300000 and 1000000, one process\n"
                    "  each. Its gate folders go under TMPDIR.\n";

int main(int argc, char* argv[])
{
    AtenderAyuda(argc, argv, kUso);
    if (argc > 3)
        Rechazar(argv[3], kUso);
    const qint64 registros = argc > 1 ? Entero(argv[1], 1, kUso) : 0;
    const int veces = argc > 2 ? int(std::min(Entero(argv[2], 1, kUso), 1000LL)) : 3;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (registros > 0)
        return una(registros, veces);
    int r = 0;
    for (const char* n : {"100000", "300000", "1000000"}) {
        QProcess hijo;
        hijo.setProcessChannelMode(QProcess::ForwardedChannels);
        hijo.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(n)});
        hijo.waitForFinished(-1);
        r |= hijo.exitCode();
    }
    return r;
}
