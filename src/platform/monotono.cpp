/*
 * Reads the steady clock plus a millisecond offset, held in one atomic that all threads share and
 * that Adelantar adds to.
 */
#include "monotono.h"

#include <QtGlobal>
#include <atomic>

namespace {

// Zero until Adelantar is called, so readings then equal the plain steady clock.
std::atomic<qint64> adelantoMs{0};

} // namespace

namespace Monotono {

std::chrono::steady_clock::time_point Ahora()
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(adelantoMs.load());
}

void Adelantar(std::chrono::milliseconds cuanto)
{
    adelantoMs.fetch_add(cuanto.count());
}

} // namespace Monotono
