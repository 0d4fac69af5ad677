// Scans of large histories, the lists they fill, and a page of the token grid.
// Run on one core with a warm page cache:
//   taskset -c 2 build/bench/bench_listas [REGISTROS...] [-r RONDAS]
// Histories of 100,000, 300,000 and 1,000,000 records (188 bytes a record)
// are generated in a temporary folder: every exit is of today; the oldest
// 1000 left at 08:00, the others at 11:59; every 1000th record holds
// "BUSCADO" in field 1.
// Through the main window, in the same gate folder: the search that every
// record matches (the list filled and its first page drawn), the status
// and search report of that list (page only), and "ULTIMOS EN SALIR" that
// lists every exit; for each, the time and the peak resident size (VmHWM)
// above the window's own before it, also as a multiple of the history's size.
#include "almacen.h"
#include "archivoregistros.h"
#include "comun.h"
#include "escribirregistros.h"
#include "form1.h"
#include "form2.h"
#include "guion.h"
#include "listas.h"
#include "puerta.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <vector>

namespace {

bool generar(const QString& ruta, qint64 n)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    RegistroACT r;
    r.Ocupada = -1;
    r.HoraEntrada = QStringLiteral("07:00  (13/12/2026)");
    r.Ficha = QStringLiteral("0001");
    r.Categoria = QStringLiteral("AUTOMOVIL");
    r.PE = QStringLiteral("01");
    r.PS = QStringLiteral("01");
    if (f.write(QByteArray(RegistroACT::kLongitud, '\0')) != RegistroACT::kLongitud) // the placeholder
        return false;
    return EscribirRegistros(f, 2, n, [&](qint64 i) {
        r.HoraSalida =
            i <= 1001 ? QStringLiteral("08:00  (13/12/2026)") : QStringLiteral("11:59  (13/12/2026)");
        r.Campo1 = i % 1000 == 0 ? QStringLiteral("XBUSCADOX") : QStringLiteral("ABC%1").arg(i % 997);
        r.Registro = qint32(i);
        return r.codificar();
    });
}

// Time and memory of one step through the window, one entry per run.
struct Medida {
    std::vector<double> ms;
    std::vector<double> picos; // peak resident size above `antes`, MB
    std::vector<double> antes; // resident size before the run, MB
};

// Runs `f` `veces` times, each after the list is emptied and the heap given
// back, with the peak resident size reset right before it.
template <class F> Medida medirMemoria(Form1& ventana, int veces, F f)
{
    Medida m;
    for (int i = 0; i < veces; ++i) {
        ventana.LiberarMemoria();
        malloc_trim(0);
        const long long antes = MemoriaKiB("VmRSS:");
        ReiniciarPico();
        m.ms.push_back(Medir(1, f).front());
        m.picos.push_back((MemoriaKiB("VmHWM:") - antes) * 1024 / 1e6);
        m.antes.push_back(antes * 1024 / 1e6);
    }
    return m;
}

void imprimirMemoria(const char* que, const Medida& m, double mbArchivo)
{
    ImprimirRango(que, m.ms);
    const auto [menor, mayor] = std::minmax_element(m.picos.begin(), m.picos.end());
    std::printf("    peak above the window's %.0f MB: %.1f MB (%.1f to %.1f), %.2f to %.2f x the history\n",
                Mediana(m.antes), Mediana(m.picos), *menor, *mayor, *menor / mbArchivo, *mayor / mbArchivo);
    std::fflush(stdout);
}

// The search, its report and "ULTIMOS EN SALIR" through the window, every
// record of a history of `n` listed.
bool listasEnVentana(qint64 n, int veces)
{
    Puerta p;
    Form1& f = p.crear();
    if (!f.Form_Load())
        return false;
    for (QTimer* t : {f.TmrConexion, f.TmrHorario, f.TmrHoraFecha, f.TmrMonitor})
        t->stop();
    const QString hst = Almacen::En(f.RutaCompartida, Almacen::HST);
    if (!generar(hst, n))
        return false;
    const double mb = QFileInfo(hst).size() / 1e6;
    p.reloj.momento = QDateTime(QDate(2026, 12, 13), QTime(12, 0, 30));
    LeerSecuencial(QFile::encodeName(hst).constData(), 1 << 20);

    f.AbrirCerrarBusqueda();
    if (!f.Busqueda)
        return false;
    f.Busqueda->TxtCampo[1]->setText(QStringLiteral("13/12/2026"));
    f.Busqueda->TxtCampo[3]->setText(QStringLiteral("13/12/2026"));
    // The search as its button runs it, its steps at the event loop's turns.
    const auto buscar = [&](std::function<void()> luego) {
        f.CargarArchivoHST(std::move(luego));
        while (f.BusquedaEnCurso())
            QCoreApplication::processEvents();
    };
    const Medida busqueda = medirMemoria(f, veces, [&] { buscar([&] { f.ImprimirIndice(); }); });
    const qint32 hallados = f.NumRegistros;
    const Medida reporte = medirMemoria(f, 1, [&] { buscar([&] { f.ImprimirEstado(false, false); }); });
    f.Busqueda->Descargar();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QTimer* t : {f.TmrHorario, f.TmrMonitor})
        t->stop();

    f.EstadoBoton[9] = 1;
    f.CboMinutos->setEnabled(true);
    f.CboMinutos->setEditText(QStringLiteral("0 Min. AFUERA"));
    const Medida monitor = medirMemoria(f, veces, [&] {
        f.TmrMonitor_Timer();
        while (f.MonitorHSTEnCurso()) // the scan's later steps
            QCoreApplication::processEvents();
    });
    const qint32 salidas = f.NumRegistros;

    std::printf("  through the window (%d found, %d listed):\n", hallados, salidas);
    imprimirMemoria("  (c) search, every record matching", busqueda, mb);
    imprimirMemoria("  (d) the same search and its report (page)", reporte, mb);
    imprimirMemoria("  (e) ULTIMOS EN SALIR, every exit listed", monitor, mb);
    f.LiberarMemoria();
    f.Form_Unload();
    return hallados == n - 1 && salidas == n - 1;
}

bool recorridos(qint64 n, int veces)
{
    CarpetaPrueba carpeta;
    const QString mm = carpeta.ruta();
    const QString hst = Almacen::En(mm, Almacen::HST);
    if (!generar(hst, n) || !EscribirArchivo(Almacen::En(mm, Almacen::ACT), QByteArray(188 * 1000, '\0')))
        return false;
    std::printf("history: %lld records, %.1f MB\n", n, QFileInfo(hst).size() / 1e6);
    const QByteArray ruta = QFile::encodeName(hst);
    auto leer = [&] {
        LeerSecuencial(ruta.constData(), 1 << 20);
    };
    leer(); // warms the page cache
    const std::vector<double> lectura = Medir(veces, leer);

    Listas::Criterios c;
    c.horaInicial = QStringLiteral("00:00");
    c.horaFinal = QStringLiteral("23:59");
    c.fechaInicial = c.fechaFinal = QStringLiteral("13/12/2026");
    c.campos[0] = QStringLiteral("buscado");
    Listas::ListaRegistros lista;
    const std::vector<double> busqueda = Medir(veces, [&] { Listas::CargarArchivoHST(mm, 1000, c, lista); });
    const qint64 hallados = lista.cuenta();

    const QDateTime ahora(QDate(2026, 12, 13), QTime(12, 0, 30));
    const std::vector<double> monitor = Medir(veces, [&] { Listas::CargarMonitorHST(mm, 30, ahora, lista); });
    const qint64 salidas = lista.cuenta();

    ImprimirRango("  plain sequential read", lectura);
    ImprimirRango("  (a) search, field matching 1 in 1000", busqueda);
    ImprimirRango("  (b) ULTIMOS EN SALIR", monitor);
    std::printf("  scan / read: (a) %.2f, (b) %.2f; %lld found, %lld listed\n",
                Mediana(busqueda) / Mediana(lectura), Mediana(monitor) / Mediana(lectura), hallados, salidas);
    return listasEnVentana(n, veces);
}

} // namespace

const char kUso[] =
    "use: bench_listas [RECORDS...] [-r RUNS]\n"
    "  scans of histories of RECORDS records each (default 100000 300000 1000000), the lists\n"
    "  they fill through the main window, and a page of the token grid; RUNS of each (default\n"
    "  7). Run it on one core (taskset -c N). Its histories go under TMPDIR.\n";

int main(int argc, char* argv[])
{
    const Opciones o = LeerOpciones(argc, argv, kUso, {100000, 300000, 1000000}, 7);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const long long n : o.tamanos)
        if (!recorridos(std::max(2LL, n), o.veces))
            return 1;

    // A page of 50 photos: decoded the first time, reused after.
    Puerta p;
    Form1& f = p.crear();
    if (!f.Form_Load())
        return 1;
    for (QTimer* t : {f.TmrConexion, f.TmrHorario, f.TmrHoraFecha, f.TmrMonitor})
        t->stop();
    QImage foto(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            foto.setPixel(x, y, qRgb(x % 256, y, (x * y) % 256));
    f.LiberarMemoria();
    for (int i = 1; i <= 50; ++i) {
        foto.save(f.RutaCompartida + QStringLiteral("/Imágenes ACT/%1.jpg").arg(i, 6, 10, QLatin1Char('0')),
                  "JPG", 85);
        RegistroACT r;
        r.Ficha = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        r.PS = QStringLiteral("??");
        r.Registro = i;
        f.ListaRegistros.agregar(r);
    }
    f.NumRegistros = 50;
    std::printf("token grid:\n");
    ImprimirRango("  page of 50 photos, first time", Medir(1, [&] { f.ImprimirIndice(); }));
    ImprimirRango("  page of 50 photos, thumbnails kept", Medir(o.veces, [&] { f.ImprimirIndice(); }));
    f.Form_Unload();
    return 0;
}
