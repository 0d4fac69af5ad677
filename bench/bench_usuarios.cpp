// Member look-up (what Enter in the key field does) on a member file of
// 1,000,000 members, beside a plain sequential read of the same file, warm
// cache, one core. Goal: the look-up within 50 ms and within 3 times the
// plain read.
// Run: build/bench/bench_usuarios [miembros]
#include "almacen.h"
#include "archivos.h"
#include "guion.h"
#include "registros.h"
#include "usuarios.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>

namespace {

double mejor(int veces, const std::function<void()>& f)
{
    double m = 1e300;
    for (int i = 0; i < veces; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        m = std::min(m, t.nsecsElapsed() / 1e6);
    }
    return m;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 miembros = argc > 1 ? std::max(1LL, atoll(argv[1])) : 1000000;
    CarpetaPrueba carpeta;
    const QString mm = carpeta.en("Multimedia");
    QDir().mkpath(mm);
    Almacen::CrearArchivoACT(mm);
    const QString usr = Almacen::En(mm, Almacen::USR);
    {
        QByteArray todo;
        todo.reserve(miembros * RegistroUSR::kLongitud);
        RegistroUSR u;
        u.Categoria = QStringLiteral("AUTOMOVIL");
        for (qint64 i = 1; i <= miembros; ++i) {
            u.Campo1 = QStringLiteral("PLACA%1").arg(i);
            todo += u.codificar();
        }
        Archivos::Reemplazar(usr, todo);
    }

    // A plain read of the whole file in 64 KiB blocks.
    quint64 suma = 0;
    const double lectura = mejor(5, [&] {
        QFile f(usr);
        f.open(QIODevice::ReadOnly);
        QByteArray b(64 * 1024, '\0');
        qint64 n;
        while ((n = f.read(b.data(), b.size())) > 0)
            suma += quint8(b[n - 1]);
    });
    const QString ultima = QStringLiteral("placa%1").arg(miembros);
    Usuarios::Busqueda r;
    const double hallada = mejor(5, [&] { r = Usuarios::BuscarUsuarioUSR(mm, ultima, 1000); });
    const double nueva = mejor(5, [&] { r = Usuarios::BuscarUsuarioUSR(mm, QStringLiteral("NUEVA"), 1000); });
    const double busqueda = std::max(hallada, nueva);

    std::printf("miembros: %lld (%lld MB)\n", static_cast<long long>(miembros),
                static_cast<long long>(miembros * RegistroUSR::kLongitud >> 20));
    std::printf("lectura secuencial: %.1f ms\n", lectura);
    std::printf("búsqueda del último miembro: %.1f ms; de una clave nueva: %.1f ms (nuevo número %d)\n",
                hallada, nueva, r.usuario);
    std::printf("razón búsqueda / lectura: %.2f (meta <= 3); búsqueda <= 50 ms: %s [%llu]\n",
                busqueda / lectura, busqueda <= 50 ? "sí" : "no", static_cast<unsigned long long>(suma % 2));
    return 0;
}
