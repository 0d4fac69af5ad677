// Member look-up (what Enter in the key field does) on member files of
// 10,000, 100,000 and 1,000,000 members, beside a plain sequential read of
// the same file, warm cache; run it on one core (taskset -c N). The keys are
// those of the first member, of the middle one and of the last one, and a
// key no member holds; each with every token free and with all 1000 tokens
// inside (the look-up first checks that no token inside carries the key).
// Goal: the look-up within 50 ms and within 3 times the plain read of the
// member file in 64 KiB blocks. Two more yardsticks are shown beside it: the
// member file read in the blocks the look-up reads in, and that read with
// the token file, which the look-up reads as well.
// Run: build/bench/bench_usuarios [MIEMBROS...] [-r RONDAS]
#include "almacen.h"
#include "archivoregistros.h"
#include "archivos.h"
#include "comun.h"
#include "guion.h"
#include "registros.h"
#include "usuarios.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

bool medir(qint64 miembros, int veces, bool dentro)
{
    CarpetaPrueba carpeta;
    const QString mm = carpeta.en("Multimedia");
    QDir().mkpath(mm);
    Almacen::CrearArchivoACT(mm);
    if (dentro) {
        QByteArray act;
        RegistroACT t;
        t.Ocupada = -1;
        for (int i = 1; i <= 1000; ++i) {
            t.Ficha = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
            t.Campo1 = QStringLiteral("DENTRO%1").arg(i);
            act += t.codificar();
        }
        if (!Archivos::Reemplazar(Almacen::En(mm, Almacen::ACT), act))
            return false;
    }
    const QString usr = Almacen::En(mm, Almacen::USR);
    QByteArray todo;
    todo.reserve(miembros * RegistroUSR::kLongitud);
    RegistroUSR u;
    u.Categoria = QStringLiteral("AUTOMOVIL");
    for (qint64 i = 1; i <= miembros; ++i) {
        u.Campo1 = QStringLiteral("PLACA%1").arg(i);
        todo += u.codificar();
    }
    if (!Archivos::Reemplazar(usr, todo))
        return false;
    todo = QByteArray();
    std::printf("%lld members (%.1f MB), %s:\n", static_cast<long long>(miembros),
                miembros * RegistroUSR::kLongitud / 1e6, dentro ? "1000 tokens inside" : "every token free");
    const QByteArray ruta = QFile::encodeName(usr);
    const QByteArray rutaACT = QFile::encodeName(Almacen::En(mm, Almacen::ACT));
    const size_t bloque = ArchivoRegistros::bloque(RegistroUSR::kLongitud);
    LeerSecuencial(rutaACT.constData(), bloque); // warm the page cache
    LeerSecuencial(ruta.constData(), bloque);
    const std::vector<double> lecturas = Medir(veces, [&] { LeerSecuencial(ruta.constData(), 64 * 1024); });
    ImprimirRango("  plain sequential read", lecturas);
    const double lectura = Mediana(lecturas);
    const double enBloques = Mediana(Medir(veces, [&] { LeerSecuencial(ruta.constData(), bloque); }));
    const double ambos = Mediana(Medir(veces, [&] {
        LeerSecuencial(rutaACT.constData(), bloque);
        LeerSecuencial(ruta.constData(), bloque);
    }));
    std::printf("  plain read in the look-up's %zu KiB blocks   %9.3f ms; with the token file %.3f ms\n",
                bloque / 1024, enBloques, ambos);
    double peor = 0;
    const struct {
        const char* que;
        qint64 miembro; // 0: a key no member holds
    } claves[] = {{"  look-up, first member", 1},
                  {"  look-up, middle member", (miembros + 1) / 2},
                  {"  look-up, last member", miembros},
                  {"  look-up, new key", 0}};
    for (const auto& c : claves) {
        const QString clave = c.miembro ? QStringLiteral("placa%1").arg(c.miembro) : QStringLiteral("NUEVA");
        const qint32 esperado = c.miembro ? qint32(c.miembro) : qint32(miembros + 1);
        Usuarios::Busqueda r;
        const std::vector<double> ms = Medir(veces, [&] { r = Usuarios::BuscarUsuarioUSR(mm, clave, 1000); });
        if (r.usuario != esperado)
            return false;
        ImprimirRango(c.que, ms);
        peor = std::max(peor, Mediana(ms));
    }
    std::printf("  slowest look-up / read: %.2f (goal <= 3); slowest look-up <= 50 ms: %s\n", peor / lectura,
                peor <= 50 ? "yes" : "no");
    std::printf("  slowest look-up / read in its blocks: %.2f; / read of both files: %.2f\n",
                peor / enBloques, peor / ambos);
    return true;
}

} // namespace

const char kUso[] =
    "use: bench_usuarios [MEMBERS...] [-r RUNS]\n"
    "  member look-up on member files of MEMBERS members each (default 10000 100000 1000000)\n"
    "  beside a plain read of the file; RUNS of each (default 7). Run it on one core\n"
    "  (taskset -c N). Its files go under TMPDIR.\n";

int main(int argc, char* argv[])
{
    const Opciones o = LeerOpciones(argc, argv, kUso, {10000, 100000, 1000000}, 7);
    QCoreApplication app(argc, argv);
    for (const bool dentro : {false, true})
        for (const long long n : o.tamanos)
            if (!medir(std::max(2LL, n), o.veces, dentro))
                return 1;
    return 0;
}
