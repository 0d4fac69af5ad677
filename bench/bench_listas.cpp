// Scans of a large history and a page of the token grid.
// Run on one core with a warm page cache:
//   taskset -c 2 build/bench/bench_listas [registros]
// The history file (188 bytes a record, 188 MB for 1,000,000) is generated
// in a temporary folder: every exit is of today; the oldest 1000 left at
// 08:00, the others at 11:59; every 1000th record holds "BUSCADO" in field 1.
#include "almacen.h"
#include "archivoregistros.h"
#include "form1.h"
#include "guion.h"
#include "listas.h"
#include "puerta.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F> double medir(int veces, F f)
{
    std::vector<double> ms;
    for (int i = 0; i < veces; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return mediana(ms);
}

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
    QByteArray bloque;
    f.write(QByteArray(RegistroACT::kLongitud, '\0')); // the placeholder
    for (qint64 i = 2; i <= n; ++i) {
        r.HoraSalida =
            i <= 1001 ? QStringLiteral("08:00  (13/12/2026)") : QStringLiteral("11:59  (13/12/2026)");
        r.Campo1 = i % 1000 == 0 ? QStringLiteral("XBUSCADOX") : QStringLiteral("ABC%1").arg(i % 997);
        r.Registro = qint32(i);
        bloque += r.codificar();
        if (bloque.size() >= (1 << 20)) {
            if (f.write(bloque) != bloque.size())
                return false;
            bloque.clear();
        }
    }
    return f.write(bloque) == bloque.size() && f.flush();
}

double leerSecuencial(const QString& ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return 0;
    QByteArray b(1 << 20, Qt::Uninitialized);
    QElapsedTimer t;
    t.start();
    volatile char suma = 0;
    while (const qint64 l = f.read(b.data(), b.size())) {
        if (l < 0)
            break;
        suma = char(suma + b[l - 1]);
    }
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 n = argc > 1 ? std::max(2LL, atoll(argv[1])) : 1000000;

    CarpetaPrueba carpeta;
    const QString mm = carpeta.ruta();
    const QString hst = Almacen::En(mm, Almacen::HST);
    if (!generar(hst, n) || !EscribirArchivo(Almacen::En(mm, Almacen::ACT), QByteArray(188 * 1000, '\0')))
        return 1;
    std::printf("historial: %lld registros, %.1f MB\n", n, QFileInfo(hst).size() / 1e6);
    leerSecuencial(hst); // warms the page cache

    const double lectura = medir(7, [&] { leerSecuencial(hst); });

    Listas::Criterios c;
    c.horaInicial = QStringLiteral("00:00");
    c.horaFinal = QStringLiteral("23:59");
    c.fechaInicial = c.fechaFinal = QStringLiteral("13/12/2026");
    c.campos[0] = QStringLiteral("buscado");
    qint64 hallados = 0;
    const double busqueda = medir(7, [&] { hallados = Listas::CargarArchivoHST(mm, 1000, c)->size(); });

    qint64 salidas = 0;
    const QDateTime ahora(QDate(2026, 12, 13), QTime(12, 0, 30));
    const double monitor = medir(7, [&] { salidas = Listas::CargarMonitorHST(mm, 30, ahora)->size(); });

    std::printf("lectura secuencial:          %8.2f ms\n", lectura);
    std::printf("(a) busqueda, campo 1/1000:  %8.2f ms  (%lld hallados)  recorrido/lectura %.2f\n", busqueda,
                hallados, busqueda / lectura);
    std::printf("(b) ULTIMOS EN SALIR:        %8.2f ms  (%lld listados)  recorrido/lectura %.2f\n", monitor,
                salidas, monitor / lectura);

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
    QElapsedTimer t;
    t.start();
    f.ImprimirIndice();
    const double frio = t.nsecsElapsed() / 1e6;
    const double guardado = medir(7, [&] { f.ImprimirIndice(); });
    std::printf(
        "pagina de 50 fotos:          %8.2f ms la primera vez, %.2f ms con las miniaturas guardadas\n", frio,
        guardado);
    f.Form_Unload();
    return 0;
}
