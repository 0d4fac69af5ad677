// The report pages against the disk: the status and search page of a search
// that every record matches, and the day-history page of the same history,
// each beside a plain buffered write of the same byte count to the same
// folder, in one run.
//   build/bench/bench_pagina [-r RUNS] [MATCHES...]
// Defaults: 10,000, 100,000 and 1,000,000 matches, 5 runs. Everything is
// written under TMPDIR (a gate folder of its own per size).
//
// Each size: a history of one placeholder and MATCHES exits of 13/12/2026
// (every 10th record with accented data, every record with "&" to escape,
// every 100th record with its photo in "Imágenes HST"), searched through the
// main window (every record matches), then per run, alternately:
//   - the plain write: the page's byte count in 1 MiB blocks with write(2)
//     to a new file in Recursos, flushed to the disk (fdatasync) and renamed
//     over the one before, as the page file is;
//   - the status and search page (`ImprimirEstado`, page only);
//   - the plain write again, and the day-history page (`ImprimirHistorial`,
//     page only), which lists the same records.
// Prints the median and range of each, and the median of the page/plain
// ratios of the runs (the goal: at most 3).
#include "almacen.h"
#include "comun.h"
#include "escribirregistros.h"
#include "form1.h"
#include "form2.h"
#include "guion.h"
#include "puerta.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kUso = "use: bench_pagina [MATCHES...] [-r RUNS]\n"
                             "  the status and search page and the day-history page of MATCHES records\n"
                             "  (default 10000 100000 1000000), each against a plain buffered write of the\n"
                             "  same byte count to the same folder; RUNS runs each (default 5); files go\n"
                             "  under TMPDIR\n";

// The history: the placeholder and `n` exits of 13/12/2026.
bool generar(const QString& ruta, qint64 n)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    RegistroACT r;
    r.Ocupada = -1;
    r.HoraEntrada = QStringLiteral("07:00  (13/12/2026)");
    r.Ficha = QStringLiteral("0001");
    r.PE = QStringLiteral("01");
    r.PS = QStringLiteral("02");
    r.Campo2 = QStringLiteral("PEREZ & HIJOS");
    if (f.write(QByteArray(RegistroACT::kLongitud, '\0')) != RegistroACT::kLongitud)
        return false;
    return EscribirRegistros(f, 2, n + 1, [&](qint64 i) {
        const int salida = 7 * 60 + 30 + int(i % 600);
        r.HoraSalida = QStringLiteral("%1:%2  (13/12/2026)")
                           .arg(salida / 60, 2, 10, QLatin1Char('0'))
                           .arg(salida % 60, 2, 10, QLatin1Char('0'));
        r.Categoria = i % 10 == 0 ? QStringLiteral("CAMIÓN") : QStringLiteral("AUTOMOVIL");
        r.Campo1 =
            i % 10 == 0 ? QStringLiteral("ÑANDÚ %1").arg(i % 997) : QStringLiteral("ABC%1").arg(i % 997);
        r.Registro = qint32(i);
        r.Valor = (i % 50) * 5000 * 10000LL;
        return r.codificar();
    });
}

// Every 100th record's photo (an empty file: only its name is looked at).
bool fotos(const QString& carpeta, qint64 n)
{
    if (!QDir().mkpath(carpeta))
        return false;
    for (qint64 i = 100; i <= n + 1; i += 100)
        if (!EscribirArchivo(carpeta + QStringLiteral("/%1.jpg").arg(i, 6, 10, QLatin1Char('0')),
                             QByteArray()))
            return false;
    return true;
}

// `bytes` bytes in 1 MiB blocks to a new file beside `destino`, flushed to
// the disk and renamed over `destino`.
bool escrituraLlana(const QByteArray& destino, qint64 bytes, const std::vector<char>& bloque)
{
    const QByteArray nueva = destino + ".nuevo";
    const int fd = ::open(nueva.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    for (qint64 hecho = 0; ok && hecho < bytes;) {
        const ssize_t w =
            ::write(fd, bloque.data(), size_t(std::min<qint64>(qint64(bloque.size()), bytes - hecho)));
        ok = w > 0;
        hecho += w;
    }
    ok = ok && ::fdatasync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok && ::rename(nueva.constData(), destino.constData()) == 0;
}

std::string cargaMedia()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "?";
    return f.readLine().split(' ').mid(0, 3).join(' ').toStdString();
}

void imprimir(const char* que, const std::vector<double>& pagina, const std::vector<double>& llana,
              qint64 bytes)
{
    std::vector<double> razones;
    for (size_t i = 0; i < pagina.size(); ++i)
        razones.push_back(pagina[i] / llana[i]);
    const auto [rmin, rmax] = std::minmax_element(razones.begin(), razones.end());
    std::printf("  %s: %.1f MB\n", que, bytes / 1e6);
    ImprimirRango("    page", pagina);
    ImprimirRango("    plain write", llana);
    std::printf("    page / plain: %.2f (%.2f to %.2f); page %.0f MB/s\n", Mediana(razones), *rmin, *rmax,
                bytes / 1e3 / Mediana(pagina));
    std::fflush(stdout);
}

bool medir(qint64 n, int veces)
{
    Puerta p;
    Form1& f = p.arrancarQuieta();
    const QString hst = Almacen::En(f.RutaCompartida, Almacen::HST);
    if (!generar(hst, n) || !fotos(f.RutaCompartida + QStringLiteral("/Imágenes HST"), n))
        return false;
    p.reloj.momento = QDateTime(QDate(2026, 12, 13), QTime(18, 0));
    LeerSecuencial(QFile::encodeName(hst).constData(), 1 << 20);

    f.AbrirCerrarBusqueda();
    if (!f.Busqueda)
        return false;
    f.Busqueda->TxtCampo[1]->setText(QStringLiteral("13/12/2026"));
    f.Busqueda->TxtCampo[3]->setText(QStringLiteral("13/12/2026"));
    f.CargarArchivoHST();
    while (f.BusquedaEnCurso())
        QCoreApplication::processEvents();
    if (f.NumRegistros != n)
        return false;

    const QString ruta = p.en(QStringLiteral("Recursos/Quiveral.HTML"));
    const QByteArray llana = QFile::encodeName(p.en(QStringLiteral("Recursos/Llana.HTML")));
    const std::vector<char> bloque(1 << 20, 'x');
    std::printf("%lld matches (load average %s)\n", n, cargaMedia().c_str());
    f.ImprimirEstado(false, false); // warms the code and the disk's free space
    const qint64 bytesEstado = QFileInfo(ruta).size();
    f.ImprimirHistorial(false, false);
    const qint64 bytesHistorial = QFileInfo(ruta).size();
    std::vector<double> estado, llanaEstado, historial, llanaHistorial;
    bool ok = true;
    for (int i = 0; i < veces && ok; ++i) {
        llanaEstado.push_back(
            Medir(1, [&] { ok = ok && escrituraLlana(llana, bytesEstado, bloque); }).front());
        estado.push_back(Medir(1, [&] { f.ImprimirEstado(false, false); }).front());
        ok = ok && QFileInfo(ruta).size() == bytesEstado;
        llanaHistorial.push_back(
            Medir(1, [&] { ok = ok && escrituraLlana(llana, bytesHistorial, bloque); }).front());
        historial.push_back(Medir(1, [&] { f.ImprimirHistorial(false, false); }).front());
        ok = ok && QFileInfo(ruta).size() == bytesHistorial;
    }
    imprimir("status and search page", estado, llanaEstado, bytesEstado);
    imprimir("day-history page", historial, llanaHistorial, bytesHistorial);
    std::printf("  (load average after: %s)\n", cargaMedia().c_str());
    f.Busqueda->Descargar();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f.Form_Unload();
    return ok && p.dialogos.cajas.isEmpty();
}

} // namespace

int main(int argc, char* argv[])
{
    const Opciones o = LeerOpciones(argc, argv, kUso, {10000, 100000, 1000000}, 5);
    const std::vector<long long>& tamanos = o.tamanos;
    const int veces = o.veces;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const long long n : tamanos)
        if (!medir(n, veces)) {
            std::fprintf(stderr, "bench_pagina: the run with %lld matches failed\n", n);
            return 1;
        }
    return 0;
}
