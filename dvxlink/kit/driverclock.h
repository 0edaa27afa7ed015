#pragma once

#include <cstdint>
#include <functional>

// The clock of a driver whose recorder is reached through something without a clock of its own (a
// plug-in library, a drive): every wait and every time-out of the driver goes through it, so that
// the tests count them instead of waiting.
namespace DVX {

struct TDriverClock
{
    std::function<void(int ms)> Pause;
    std::function<std::int64_t()> NowMs;
    // A real pause and the monotonic clock in milliseconds.
    static TDriverClock Monotonic();
};

} // namespace DVX
