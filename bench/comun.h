#pragma once

// What the benchmarks share: timing a step several times and giving the
// median and the range of the times, and reading the command line.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

inline double Mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The wall times of `veces` runs of `f`, in milliseconds, each run after
// `antes` (not timed).
template <class P, class F> std::vector<double> MedirTras(int veces, P antes, F f)
{
    std::vector<double> ms;
    for (int i = 0; i < veces; ++i) {
        antes();
        const auto t0 = std::chrono::steady_clock::now();
        f();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return ms;
}

template <class F> std::vector<double> Medir(int veces, F f)
{
    return MedirTras(
        veces, [] {}, f);
}

// "median (min to max)" of times in milliseconds.
inline void ImprimirRango(const char* que, const std::vector<double>& ms)
{
    const auto [menor, mayor] = std::minmax_element(ms.begin(), ms.end());
    std::printf("%-44s %9.3f ms  (%.3f to %.3f, %zu runs)\n", que, Mediana(ms), *menor, *mayor, ms.size());
    std::fflush(stdout);
}

// A plain sequential read of a whole file in blocks of `bloque` bytes, the
// yardstick of the scans.
inline void LeerSecuencial(const char* ruta, size_t bloque)
{
    const int fd = open(ruta, O_RDONLY);
    if (fd < 0)
        return;
    std::vector<char> b(bloque);
    volatile char suma = 0;
    for (ssize_t n; (n = read(fd, b.data(), b.size())) > 0;)
        suma = char(suma + b[n - 1]);
    close(fd);
}

// The command line. Each benchmark gives its use: "--help" (or "-h")
// anywhere prints it and ends the program (exit 0); an argument it does not
// understand is refused with the use on standard error (exit 2). Nothing is
// run or written before the command line is read.
inline void AtenderAyuda(int argc, char** argv, const char* uso)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("%s", uso);
            std::exit(0);
        }
}
[[noreturn]] inline void Rechazar(const char* argumento, const char* uso)
{
    std::fprintf(stderr, "argument not understood: %s\n%s", argumento, uso);
    std::exit(2);
}
// The whole text as a whole number of at least `minimo`; refused otherwise.
inline long long Entero(const char* texto, long long minimo, const char* uso)
{
    char* fin = nullptr;
    errno = 0;
    const long long n = std::strtoll(texto, &fin, 10);
    if (fin == texto || *fin != '\0' || errno != 0 || n < minimo)
        Rechazar(texto, uso);
    return n;
}

// The command line "[SIZE...] [-r RUNS]" (a benchmark with no default sizes
// takes no sizes: "[-r RUNS]"); the defaults for what is not given.
struct Opciones {
    std::vector<long long> tamanos;
    int veces;
};
inline Opciones LeerOpciones(int argc, char** argv, const char* uso, std::vector<long long> tamanos,
                             int veces)
{
    AtenderAyuda(argc, argv, uso);
    const bool conTamanos = !tamanos.empty();
    Opciones o{{}, veces};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc)
            o.veces = int(std::min<long long>(Entero(argv[++i], 1, uso), 1 << 30));
        else if (conTamanos && argv[i][0] != '-')
            o.tamanos.push_back(Entero(argv[i], 1, uso));
        else
            Rechazar(argv[i], uso);
    }
    if (o.tamanos.empty())
        o.tamanos = std::move(tamanos);
    return o;
}

// The same with the use made from the program's name and the options.
inline Opciones LeerOpciones(int argc, char** argv, std::vector<long long> tamanos, int veces)
{
    const char* nombre = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
    const std::string uso = std::string("use: ") +
                            (nombre     ? nombre + 1
                             : argc > 0 ? argv[0]
                                        : "bench") +
                            (tamanos.empty() ? "" : " [SIZE...]") + " [-r RUNS]\n";
    return LeerOpciones(argc, argv, uso.c_str(), std::move(tamanos), veces);
}

// A new folder of the run's own under TMPDIR (/tmp when it is not set), for
// a benchmark whose files are not made through Qt's temporary folders.
inline std::string CarpetaTemporal(const char* prefijo)
{
    const char* base = std::getenv("TMPDIR");
    std::string plantilla = std::string(base && *base ? base : "/tmp") + "/" + prefijo + "-XXXXXX";
    if (!mkdtemp(plantilla.data())) {
        std::perror(plantilla.c_str());
        std::exit(1);
    }
    return plantilla;
}

// A size field of /proc/self/status ("VmHWM:", "VmRSS:"), in KiB; -1 when
// the system does not give it.
inline long long MemoriaKiB(const char* campo)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char linea[256];
    long long kib = -1;
    const size_t n = std::strlen(campo);
    while (kib < 0 && std::fgets(linea, sizeof linea, f))
        if (std::strncmp(linea, campo, n) == 0)
            kib = std::atoll(linea + n);
    std::fclose(f);
    return kib;
}

// Sets the peak resident size (VmHWM) back to the current one.
inline void ReiniciarPico()
{
    const int fd = open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t n = write(fd, "5", 1);
    close(fd);
}
