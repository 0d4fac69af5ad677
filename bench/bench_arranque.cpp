// Start-up of a fresh gate folder: folders, documents, record files.
// Run: build/bench/bench_arranque [repeticiones]
#include "form1.h"
#include "guion.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int veces = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    qint64 total = 0, peor = 0;
    for (int i = 0; i < veces; ++i) {
        CarpetaPrueba carpeta, escritorio;
        DialogosGuionados dialogos;
        RelojFijo reloj;
        ReproductorGrabador sonido;
        Servicios s;
        s.reloj = &reloj;
        s.dialogos = &dialogos;
        s.sonido = &sonido;
        s.carpetaPrograma = carpeta.ruta();
        s.carpetaEscritorio = escritorio.ruta();
        QElapsedTimer t;
        t.start();
        Form1 f(s);
        if (!f.Form_Load())
            return 1;
        const qint64 ms = t.nsecsElapsed() / 1000;
        total += ms;
        peor = std::max(peor, ms);
        f.Form_Unload();
    }
    std::printf("arranque de una carpeta nueva: media %.2f ms, peor %.2f ms (%d veces)\n",
                total / 1000.0 / veces, peor / 1000.0, veces);
    return 0;
}
