#pragma once

// Under AddressSanitizer every call costs several times what it costs in
// the plain build. A test that repeats a case many times (rounds of two
// gates at once, kills at random points) repeats it fewer times there: the
// same cases, each still run, in a suite that stays within its time.

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizado = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizado = true;
#else
inline constexpr bool kSanitizado = false;
#endif
#else
inline constexpr bool kSanitizado = false;
#endif

// How many times to repeat what the plain build repeats `n` times.
constexpr int Repeticiones(int n, int divisor = 4)
{
    return kSanitizado ? std::max(1, n / divisor) : n;
}
