// Holds a folder's lock from a process of its own, as another gate would:
// "quiveral_sostener CARPETA" takes the lock, says "tomado" on standard
// output and keeps it until standard input closes or the process is killed.
#include "cerrojo.h"

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    Cerrojo::FijarEspera(std::chrono::minutes(1));
    const Cerrojo c{QString::fromLocal8Bit(argv[1])};
    if (c.estado() != Cerrojo::Estado::Tomado)
        return 1;
    std::puts("tomado");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
