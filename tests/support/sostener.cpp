// Holds a folder's lock from a process of its own, as another gate would:
// "quiveral_sostener CARPETA [MS]" takes the lock (waiting at most MS
// milliseconds, a minute when not given), says "tomado" on standard output
// and keeps it until standard input closes or the process is killed; it
// says "ocupado" when the wait ran out.
#include "cerrojo.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
        return 2;
    Cerrojo::FijarEspera(std::chrono::milliseconds(argc == 3 ? std::atoi(argv[2]) : 60000));
    const Cerrojo c{QString::fromLocal8Bit(argv[1])};
    if (c.estado() != Cerrojo::Estado::Tomado) {
        std::puts("ocupado");
        return 1;
    }
    std::puts("tomado");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
