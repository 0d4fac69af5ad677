#pragma once

#include <chrono>

// The clock by which this process measures how long it has found something
// unchanged (another gate's journal, another machine's sign): monotonic,
// never set back, never compared with another machine's. Tests move it
// forward by hand instead of sleeping.
namespace Monotono {

std::chrono::steady_clock::time_point Ahora();

// Test seam: every later reading is `cuanto` further on (adds up).
void Adelantar(std::chrono::milliseconds cuanto);

} // namespace Monotono
