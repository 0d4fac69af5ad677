// Speed of the photo encoder against libjpeg-turbo's cjpeg on the same work
// (PPM in, JPEG file out, 4:4:4, tables optimised per image, float DCT, the
// same quantisation tables). Run by bench/jpeg_vs_cjpeg.sh:
//   bench_jpeg QUIVERAL_CJPEG REPETICIONES FOTO.ppm...
// Both encoders run as programs (posix_spawn, no shell), alternating; the
// medians of their wall times and of their CPU times (user + system, from
// wait4, which a busy machine disturbs less) are compared. The encoder's own
// time inside one process is shown beside them.
#include "codificadorjpeg.h"
#include "comun_cjpeg.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

bool LeerPpm(const std::string& ruta, std::vector<uint8_t>& px, int& w, int& h)
{
    std::ifstream f(ruta, std::ios::binary);
    std::string magia;
    int maximo = 0;
    f >> magia >> w >> h >> maximo;
    // Consumes the single whitespace byte after the maximum, so the read below starts at the first
    // pixel byte.
    f.get();
    if (magia != "P6" || maximo != 255 || w <= 0 || h <= 0)
        return false;
    // Computed in size_t so that large pictures do not overflow int; for example, 20000 × 20000 ×
    // 3 is 1.2e9 bytes. A short file leaves the stream failed, and the function returns false.
    px.resize(size_t(w) * h * 3);
    f.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size()));
    return bool(f);
}

// Opened at its end, so tellg gives the file's size in bytes. It gives -1 when the file cannot be
// opened, for instance when an encoder wrote nothing.
long Tamano(const std::string& ruta)
{
    std::ifstream f(ruta, std::ios::binary | std::ios::ate);
    return f ? long(f.tellg()) : -1;
}

} // namespace

const char kUso[] =
    "use: bench_jpeg QUIVERAL_CJPEG RUNS PHOTO.ppm...\n"
    "  the photo encoder QUIVERAL_CJPEG against cjpeg on each picture, RUNS alternating runs\n"
    "  of each (at least 3); run by bench/jpeg_vs_cjpeg.sh. Its files go under TMPDIR.\n";

int main(int argc, char** argv)
{
    AtenderAyuda(argc, argv, kUso);
    for (int a = 1; a < argc; ++a)
        if (argv[a][0] == '-')
            Rechazar(argv[a], kUso);
    if (argc < 4) {
        std::fprintf(stderr, "%s", kUso);
        return 2;
    }
    const std::string nuestro = argv[1];
    // Entero accepts at least 1, and the result is then raised to 3 and capped at 100000: "1"
    // gives 3 runs, and "500000" gives 100000.
    const int repeticiones = int(std::max(3LL, std::min(Entero(argv[2], 1, kUso), 100000LL)));
    const std::string carpeta = CarpetaTemporal("bench_jpeg");
    const std::string temporal = carpeta + "/foto";
    const std::string tablas = carpeta + "/q95.txt";
    // One tables file serves every picture; it is passed to cjpeg through ArgumentosCjpeg.
    EscribirTablasQ95(tablas);
    std::printf("%-10s | %9s %9s %6s | %9s %9s %6s | %11s %11s | %8s\n", "picture", "wall cjpeg", "ours",
                "ratio", "cpu cjpeg", "ours", "ratio", "cjpeg bytes", "ours bytes", "in-proc");
    for (int a = 3; a < argc; ++a) {
        const std::string foto = argv[a];
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        if (!LeerPpm(foto, px, w, h)) {
            std::fprintf(stderr, "no se puede leer %s\n", foto.c_str());
            return 1;
        }
        const std::vector<std::string> cjpeg = ArgumentosCjpeg(tablas, temporal + "_r.jpg", foto);
        // Sampling 1x1 for all three components is the 4:4:4 of the comparison, at the same
        // quality 95.
        const std::vector<std::string> ours = {
            nuestro, "-quality", "95", "-sample", "1x1,1x1,1x1", "-outfile", temporal + "_o.jpg", foto};
        std::vector<double> pc, po, cc, co;
        Ejecutar(cjpeg); // warm the caches
        Ejecutar(ours);
        for (int r = 0; r < repeticiones; ++r) {
            // cjpeg then ours in each round, so a slowing machine weighs on both alike; a negative
            // wall time marks a failed run.
            const Tiempo c = Ejecutar(cjpeg), o = Ejecutar(ours);
            if (c.pared < 0 || o.pared < 0) {
                std::fprintf(stderr, "fallo al ejecutar un codificador con %s\n", foto.c_str());
                return 1;
            }
            pc.push_back(c.pared);
            po.push_back(o.pared);
            cc.push_back(c.cpu);
            co.push_back(o.cpu);
        }
        std::vector<double> dentro;
        // A fresh encoder each run, so the in-process time covers setup, sampling and encoding but
        // no file writing or process start. The stride is w × 3 bytes of packed RGB.
        for (int r = 0; r < repeticiones; ++r) {
            const auto t0 = Reloj::now();
            CodificadorJpeg j;
            j.SetSamplingFrequencies(1, 1, 1, 1, 1, 1);
            j.setQuality(95);
            j.Muestrear(px.data(), w, h, std::ptrdiff_t(w) * 3, DisposicionPixel::RGB);
            std::vector<uint8_t> bytes;
            j.Codificar(bytes);
            dentro.push_back(std::chrono::duration<double, std::milli>(Reloj::now() - t0).count());
        }
        const double mpc = Mediana(pc), mpo = Mediana(po), mcc = Mediana(cc), mco = Mediana(co);
        // Each ratio is ours over cjpeg, so below 1 means ours is faster.
        std::printf("%4dx%-5d | %9.2f %9.2f %6.3f | %9.2f %9.2f %6.3f | %11ld %11ld | %8.2f\n", w, h, mpc,
                    mpo, mpo / mpc, mcc, mco, mco / mcc, Tamano(temporal + "_r.jpg"),
                    Tamano(temporal + "_o.jpg"), Mediana(dentro));
        // The outputs go after each picture. The tables and folder go at the end, and rmdir
        // removes the folder only if it is empty.
        std::remove((temporal + "_r.jpg").c_str());
        std::remove((temporal + "_o.jpg").c_str());
    }
    std::remove(tablas.c_str());
    rmdir(carpeta.c_str());
    return 0;
}
