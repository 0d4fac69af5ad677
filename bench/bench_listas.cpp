// Scans of large histories and a page of the token grid.
// Run on one core with a warm page cache:
//   taskset -c 2 build/bench/bench_listas [REGISTROS...] [-r RONDAS]
// Histories of 100,000, 300,000 and 1,000,000 records (188 bytes a record)
// are generated in a temporary folder: every exit is of today; the oldest
// 1000 left at 08:00, the others at 11:59; every 1000th record holds
// "BUSCADO" in field 1.
#include "almacen.h"
#include "archivoregistros.h"
#include "comun.h"
#include "escribirregistros.h"
#include "form1.h"
#include "guion.h"
#include "listas.h"
#include "puerta.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

bool generar(const QString& ruta, qint64 n)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    RegistroACT r;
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
    qint64 hallados = 0;
    const std::vector<double> busqueda =
        Medir(veces, [&] { hallados = Listas::CargarArchivoHST(mm, 1000, c)->size(); });

    qint64 salidas = 0;
    const QDateTime ahora(QDate(2026, 12, 13), QTime(12, 0, 30));
    const std::vector<double> monitor =
        Medir(veces, [&] { salidas = Listas::CargarMonitorHST(mm, 30, ahora)->size(); });

    ImprimirRango("  plain sequential read", lectura);
    ImprimirRango("  (a) search, field matching 1 in 1000", busqueda);
    ImprimirRango("  (b) ULTIMOS EN SALIR", monitor);
    std::printf("  scan / read: (a) %.2f, (b) %.2f; %lld found, %lld listed\n",
                Mediana(busqueda) / Mediana(lectura), Mediana(monitor) / Mediana(lectura), hallados, salidas);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Opciones o = LeerOpciones(argc, argv, {100000, 300000, 1000000}, 7);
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
        f.ListaRegistros.append(r);
    }
    f.NumRegistros = 50;
    std::printf("token grid:\n");
    ImprimirRango("  page of 50 photos, first time", Medir(1, [&] { f.ImprimirIndice(); }));
    ImprimirRango("  page of 50 photos, thumbnails kept", Medir(o.veces, [&] { f.ImprimirIndice(); }));
    f.Form_Unload();
    return 0;
}
