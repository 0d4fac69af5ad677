#include "terminacion.h"

#include "cerrojo.h"
#include "diario.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace Terminacion {

namespace {

// The signal handler only passes the signal on to a thread of its own,
// which may wait and take locks.
int tubo[2] = {-1, -1};

// Taken once, by whichever end comes first (a signal's, or the program's
// own as its window closes), and never let go: the other one then waits
// here for the process to end, and touches nothing that exit() destroys.
// Never destroyed itself, for the same reason.
std::mutex& unFin()
{
    static auto* m = new std::mutex;
    return *m;
}

void alRecibir(int senal)
{
    const int e = errno;
    Cerrojo::NoEmpezarMas(); // from the signal on, not from when the thread below runs

    const char c = char(senal);
    [[maybe_unused]] const ssize_t n = ::write(tubo[1], &c, 1);
    errno = e;
}

void terminar(int senal)
{
    unFin().lock();
    Cerrojo::Detener();
    Diario::Terminar();
    Cerrojo::QuitarSenales();
    ::signal(senal, SIG_DFL);
    ::raise(senal);
    // Still here: the process is the first of its pid namespace (a
    // container started without an init), for which the kernel drops a
    // signal it sends itself with no handler. It ends with the status a
    // shell gives a process ended by that signal.
    ::_exit(128 + senal);
}

} // namespace

void Instalar()
{
    static std::once_flag una;
    std::call_once(una, [] {
        if (::pipe2(tubo, O_CLOEXEC) != 0)
            return;
        std::thread([] {
            char c = 0;
            ssize_t n;
            do
                n = ::read(tubo[0], &c, 1);
            while (n < 0 && errno == EINTR);
            terminar(n == 1 ? int(c) : SIGTERM);
        }).detach();
        struct sigaction sa {};
        sa.sa_handler = alRecibir;
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        for (const int s : {SIGTERM, SIGHUP, SIGINT})
            ::sigaction(s, &sa, nullptr);
    });
}

void AlTerminar()
{
    static std::atomic_flag hecho;
    if (hecho.test_and_set())
        return;
    unFin().lock();
    Diario::Terminar();
    Cerrojo::QuitarSenales();
}

} // namespace Terminacion
