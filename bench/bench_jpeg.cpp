// Speed of the photo encoder against libjpeg-turbo's cjpeg on the same work
// (PPM in, JPEG file out, 4:4:4, tables optimised per image, float DCT, the
// same quantisation tables). Run by bench/jpeg_vs_cjpeg.sh:
//   bench_jpeg QUIVERAL_CJPEG QTABLES REPETICIONES FOTO.ppm...
// Both encoders run as programs (posix_spawn, no shell), alternating, and
// the median wall time of each is compared. The encoder's own time inside
// one process is shown beside it.
#include "codificadorjpeg.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Reloj = std::chrono::steady_clock;

double Mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Wall time of one run of the program, in milliseconds; -1 when it failed.
double Ejecutar(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto t0 = Reloj::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int estado = 0;
    waitpid(pid, &estado, 0);
    const auto t1 = Reloj::now();
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

bool LeerPpm(const std::string& ruta, std::vector<uint8_t>& px, int& w, int& h)
{
    std::ifstream f(ruta, std::ios::binary);
    std::string magia;
    int maximo = 0;
    f >> magia >> w >> h >> maximo;
    f.get();
    if (magia != "P6" || maximo != 255 || w <= 0 || h <= 0)
        return false;
    px.resize(size_t(w) * h * 3);
    f.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size()));
    return bool(f);
}

long Tamano(const std::string& ruta)
{
    std::ifstream f(ruta, std::ios::binary | std::ios::ate);
    return f ? long(f.tellg()) : -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "uso: bench_jpeg QUIVERAL_CJPEG QTABLES REPETICIONES FOTO.ppm...\n");
        return 2;
    }
    const std::string nuestro = argv[1], tablas = argv[2];
    const int repeticiones = std::max(3, std::atoi(argv[3]));
    const std::string temporal = "/tmp/bench_jpeg_" + std::to_string(getpid());
    std::printf("%-12s %10s %10s %7s %12s %12s %9s\n", "picture", "cjpeg ms", "ours ms", "ratio",
                "cjpeg bytes", "ours bytes", "in-proc ms");
    for (int a = 4; a < argc; ++a) {
        const std::string foto = argv[a];
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        if (!LeerPpm(foto, px, w, h)) {
            std::fprintf(stderr, "no se puede leer %s\n", foto.c_str());
            return 1;
        }
        const std::vector<std::string> cjpeg = {
            "cjpeg", "-qtables", tablas,     "-qslots",           "0,1", "-sample", "1x1", "-optimize",
            "-dct",  "float",    "-outfile", temporal + "_r.jpg", foto};
        const std::vector<std::string> ours = {
            nuestro, "-quality", "95", "-sample", "1x1,1x1,1x1", "-outfile", temporal + "_o.jpg", foto};
        std::vector<double> tc, to;
        Ejecutar(cjpeg); // warm the caches
        Ejecutar(ours);
        for (int r = 0; r < repeticiones; ++r) {
            const double c = Ejecutar(cjpeg), o = Ejecutar(ours);
            if (c < 0 || o < 0) {
                std::fprintf(stderr, "fallo al ejecutar un codificador con %s\n", foto.c_str());
                return 1;
            }
            tc.push_back(c);
            to.push_back(o);
        }
        std::vector<double> dentro;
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
        const double mc = Mediana(tc), mo = Mediana(to);
        std::printf("%4dx%-7d %10.2f %10.2f %7.3f %12ld %12ld %9.2f\n", w, h, mc, mo, mo / mc,
                    Tamano(temporal + "_r.jpg"), Tamano(temporal + "_o.jpg"), Mediana(dentro));
        std::remove((temporal + "_r.jpg").c_str());
        std::remove((temporal + "_o.jpg").c_str());
    }
    return 0;
}
