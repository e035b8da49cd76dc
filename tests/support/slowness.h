#pragma once
// How much longer a test waits for the program before it gives up. Under
// ThreadSanitizer every thread runs several times slower, and more so on a
// loaded machine; the waits below guard against a hang, they do not measure
// speed, so they grow with the build (as ctest's own limits do).
#include <chrono>

namespace navtest {

#ifdef NAV_TSAN
inline constexpr int kSlowness = 4;
#else
inline constexpr int kSlowness = 1;
#endif

template <class Rep, class Period>
constexpr std::chrono::duration<Rep, Period> patient(std::chrono::duration<Rep, Period> limit) {
    return limit * kSlowness;
}

}  // namespace navtest
