// Speed of the photo encoder against libjpeg-turbo's cjpeg on the same work
// (PPM in, JPEG file out, 4:4:4, tables optimised per image, float DCT, the
// same quantisation tables). Run by bench/jpeg_vs_cjpeg.sh:
//   bench_jpeg QUIVERAL_CJPEG QTABLES REPETICIONES FOTO.ppm...
// Both encoders run as programs (posix_spawn, no shell), alternating; the
// medians of their wall times and of their CPU times (user + system, from
// wait4, which a busy machine disturbs less) are compared. The encoder's own
// time inside one process is shown beside them.
#include "codificadorjpeg.h"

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

extern char** environ;

namespace {

using Reloj = std::chrono::steady_clock;

double Mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Tiempo {
    double pared = -1, cpu = -1; // milliseconds; -1 when the run failed
};

Tiempo Ejecutar(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto t0 = Reloj::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    int estado = 0;
    rusage uso{};
    wait4(pid, &estado, 0, &uso);
    const auto t1 = Reloj::now();
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
        return {};
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return {std::chrono::duration<double, std::milli>(t1 - t0).count(), ms(uso.ru_utime) + ms(uso.ru_stime)};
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
    if (argc < 4) {
        std::fprintf(stderr, "uso: bench_jpeg QUIVERAL_CJPEG REPETICIONES FOTO.ppm...\n");
        return 2;
    }
    const std::string nuestro = argv[1];
    const int repeticiones = std::max(3, std::atoi(argv[2]));
    const std::string temporal = "/tmp/bench_jpeg_" + std::to_string(getpid());
    const std::string tablas = temporal + "_q95.txt";
    {
        CodificadorJpeg j;
        j.setQuality(95);
        std::ofstream q(tablas);
        for (int t = 0; t < 2; ++t) {
            std::vector<int> natural(64);
            for (int z = 0; z < 64; ++z)
                natural[OrdenNatural[z]] = j.TablaCuantizacion(t)[z];
            for (int n = 0; n < 64; ++n)
                q << natural[n] << (n % 8 == 7 ? "\n" : " ");
            q << "\n";
        }
    }
    std::printf("%-10s | %9s %9s %6s | %9s %9s %6s | %11s %11s | %8s\n", "picture", "wall cjpeg", "ours", "ratio",
                "cpu cjpeg", "ours", "ratio", "cjpeg bytes", "ours bytes", "in-proc");
    for (int a = 3; a < argc; ++a) {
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
        std::vector<double> pc, po, cc, co;
        Ejecutar(cjpeg); // warm the caches
        Ejecutar(ours);
        for (int r = 0; r < repeticiones; ++r) {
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
        std::printf("%4dx%-5d | %9.2f %9.2f %6.3f | %9.2f %9.2f %6.3f | %11ld %11ld | %8.2f\n", w, h, mpc, mpo,
                    mpo / mpc, mcc, mco, mco / mcc, Tamano(temporal + "_r.jpg"), Tamano(temporal + "_o.jpg"),
                    Mediana(dentro));
        std::remove((temporal + "_r.jpg").c_str());
        std::remove((temporal + "_o.jpg").c_str());
    }
    std::remove(tablas.c_str());
    return 0;
}
