// "ULTIMOS EN SALIR" over damaged and long histories, read in the window's
// steps of 30 ms. Run on one core with a warm page cache:
//   taskset -c 2 build/bench/bench_monitor [MB...] [-r RUNS]
// (a) a sparse history of 40 GB: three records, then a hole to its end;
// (b) a run of MB megabytes of zero bytes written between exits of today
//     (default 64 and 256);
// (c) a day of 1,000,000 exits, all listed.
// For each, the first refresh and the later ones (which pass a run already
// read): the whole scan, its steps, the longest step (the longest the
// window waits), and the records read from the file.
#include "almacen.h"
#include "comun.h"
#include "guion.h"
#include "listas.h"
#include "registros.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

namespace {

const QDateTime kAhora(QDate(2026, 12, 13), QTime(12, 0, 30));
constexpr std::chrono::milliseconds kPaso(30);

QByteArray salida(const char* sale, qint32 n)
{
    RegistroACT r;
    r.Ocupada = -1;
    r.HoraEntrada = QStringLiteral("07:00  (13/12/2026)");
    r.HoraSalida = QLatin1String(sale);
    r.Ficha = QStringLiteral("0001");
    r.PE = r.PS = QStringLiteral("01");
    r.Registro = n;
    return r.codificar();
}

// The placeholder, an exit of yesterday and one of today.
bool cabeza(QFile& f)
{
    const QByteArray b = QByteArray(RegistroACT::kLongitud, '\0') + salida("09:00  (12/12/2026)", 2) +
                         salida("09:00  (13/12/2026)", 3);
    return f.write(b) == b.size();
}

struct Refresco {
    double ms = 0, pasoMayor = 0;
    int pasos = 0;
    qint64 leidos = 0, listados = 0;
};

Refresco refrescar(Listas::MonitorSalidas& m, const QString& compartida)
{
    Refresco r;
    const qint64 antes = m.leidos();
    const auto t0 = std::chrono::steady_clock::now();
    if (!m.empezar(compartida, 0, kAhora))
        return r;
    for (bool fin = false; !fin;) {
        const auto p0 = std::chrono::steady_clock::now();
        fin = m.avanzar(kPaso);
        r.pasoMayor = std::max(
            r.pasoMayor,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - p0).count());
        ++r.pasos;
    }
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    r.leidos = m.leidos() - antes;
    r.listados = m.tomar().cuenta();
    return r;
}

void medir(const char* que, const QString& compartida, int veces)
{
    Listas::MonitorSalidas m;
    const Refresco primero = refrescar(m, compartida);
    std::vector<double> ms, pasoMayor;
    Refresco luego;
    for (int i = 0; i < veces; ++i) {
        luego = refrescar(m, compartida);
        ms.push_back(luego.ms);
        pasoMayor.push_back(luego.pasoMayor);
    }
    std::printf("%s\n", que);
    std::printf("  first refresh  %10.3f ms, %5d steps, longest %7.3f ms, %lld records read, %lld listed\n",
                primero.ms, primero.pasos, primero.pasoMayor, primero.leidos, primero.listados);
    ImprimirRango("  later refreshes", ms);
    ImprimirRango("    their longest step", pasoMayor);
    std::printf("    %d steps, %lld records read, %lld listed\n", luego.pasos, luego.leidos, luego.listados);
    std::fflush(stdout);
}

} // namespace

const char kUso[] = "use: bench_monitor [MB...] [-r RUNS]\n"
                    "  \"ULTIMOS EN SALIR\" over a sparse history of 40 GB, over runs of MB megabytes of\n"
                    "  zero bytes (default 64 256), and over a day of 1,000,000 exits; RUNS later\n"
                    "  refreshes of each (default 7). Run it on one core (taskset -c N). Its\n"
                    "  histories go under TMPDIR.\n";

int main(int argc, char* argv[])
{
    const Opciones o = LeerOpciones(argc, argv, kUso, {64, 256}, 7);
    QCoreApplication app(argc, argv);
    {
        CarpetaPrueba c;
        QFile f(Almacen::En(c.ruta(), Almacen::HST));
        const qint64 largo = (qint64(40) << 30) / RegistroACT::kLongitud * RegistroACT::kLongitud;
        if (!f.open(QIODevice::WriteOnly) || !cabeza(f) || !f.resize(largo))
            return 1;
        f.close();
        medir("(a) sparse history of 40 GB, three records then a hole", c.ruta(), o.veces);
    }
    for (const long long mb : o.tamanos) {
        CarpetaPrueba c;
        const QString hst = Almacen::En(c.ruta(), Almacen::HST);
        QFile f(hst);
        const qint64 ceros = mb * 1000000 / RegistroACT::kLongitud;
        if (!f.open(QIODevice::WriteOnly) || !cabeza(f))
            return 1;
        const QByteArray tanda(RegistroACT::kLongitud * 5000, '\0');
        for (qint64 i = 0; i < ceros; i += 5000)
            if (f.write(tanda.left(qsizetype(std::min<qint64>(5000, ceros - i) * RegistroACT::kLongitud))) <
                0)
                return 1;
        f.write(salida("10:00  (13/12/2026)", qint32(4 + ceros)));
        f.close();
        LeerSecuencial(QFile::encodeName(hst).constData(), 1 << 20);
        char que[96];
        std::snprintf(que, sizeof que, "(b) %lld MB of zero bytes between exits of today", mb);
        medir(que, c.ruta(), o.veces);
    }
    {
        CarpetaPrueba c;
        const QString hst = Almacen::En(c.ruta(), Almacen::HST);
        QFile f(hst);
        if (!f.open(QIODevice::WriteOnly) || !cabeza(f))
            return 1;
        QByteArray tanda;
        for (qint32 n = 4; n < 1000004; ++n) {
            tanda += salida("11:00  (13/12/2026)", n);
            if (tanda.size() >= (1 << 20) || n == 1000003) {
                if (f.write(tanda) != tanda.size())
                    return 1;
                tanda.clear();
            }
        }
        f.close();
        LeerSecuencial(QFile::encodeName(hst).constData(), 1 << 20);
        medir("(c) a day of 1,000,000 exits, all listed", c.ruta(), o.veces);
    }
    return 0;
}
