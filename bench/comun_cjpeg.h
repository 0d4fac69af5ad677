#pragma once

// What the photo benchmarks share: running a program as the
// encoders are compared (posix_spawn, no shell), and cjpeg set up as the
// photo encoder works (4:4:4, the quality-95 tables, optimised tables, float
// DCT).

#include "codificadorjpeg.h"
#include "comun.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using Reloj = std::chrono::steady_clock;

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
    auto ms = [](const timeval& t) {
        return t.tv_sec * 1000.0 + t.tv_usec / 1000.0;
    };
    return {std::chrono::duration<double, std::milli>(t1 - t0).count(), ms(uso.ru_utime) + ms(uso.ru_stime)};
}

// Writes the encoder's quality-95 tables for cjpeg's -qtables.
void EscribirTablasQ95(const std::string& ruta)
{
    CodificadorJpeg j;
    j.setQuality(95);
    std::ofstream q(ruta);
    for (int t = 0; t < 2; ++t) {
        std::vector<int> natural(64);
        for (int z = 0; z < 64; ++z)
            natural[OrdenNatural[z]] = j.TablaCuantizacion(t)[z];
        for (int n = 0; n < 64; ++n)
            q << natural[n] << (n % 8 == 7 ? "\n" : " ");
        q << "\n";
    }
}

// cjpeg with the photo encoder's settings.
std::vector<std::string> ArgumentosCjpeg(const std::string& tablas, const std::string& salida,
                                         const std::string& ppm)
{
    return {"cjpeg",     "-qtables", tablas,  "-qslots",  "0,1",  "-sample", "1x1",
            "-optimize", "-dct",     "float", "-outfile", salida, ppm};
}

} // namespace
