#pragma once

#include <chrono>
#include <cstdint>

// The clock the links measure their time-outs with: a monotonic counter and its ticks per
// millisecond. Elapsed milliseconds are (PerfCounterNow() - start) / PerfTicksPerMs().
namespace DVX {

inline std::int64_t PerfTicksPerMs()
{
    using namespace std::chrono;
    return duration_cast<steady_clock::duration>(milliseconds(1)).count();
}

inline std::int64_t PerfCounterNow()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

} // namespace DVX
