/*
 * Converts between sample indexes and date-times at 4 ms per sample: one direction adds whole days
 * and a time of day to the start, the other divides a difference of 100-ns ticks and clamps it.
 */
#include "study/journal/sampleclock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr std::int64_t kTicksPerSample = 40000; // 100-ns ticks in 4 ms

bool toTicks(TDateTime value, std::int64_t& ticks)
{
    FILETIME ft;
    if (!core::TryDateTimeToFileTime(value, ft))
        return false;
    ticks = static_cast<std::int64_t>(core::FileTimeToUInt64(ft));
    return true;
}

} // namespace

TDateTime TSampleClock::SampleToDateTime(std::int32_t n) const
{
    if (n < 0)
        return Start;
    // Widened first, since the largest n times 4 does not fit 32 bits; n = 21600001 gives 86400004
    // ms, that is one day and 4 ms.
    const std::int64_t ms = static_cast<std::int64_t>(n) * 4;
    const std::int64_t days = ms / 86400000;
    const TDateTime time = core::EncodeTime(static_cast<int>(ms / 3600000 % 24), static_cast<int>(ms / 60000 % 60),
        static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
    return Start + static_cast<double>(days) + time;
}

std::int32_t TSampleClock::DateTimeToSample(TDateTime t) const
{
    // An empty ECG counts as one sample here, so the upper bound never falls below 0.
    const std::int64_t last
        = HasEcg ? std::max<std::int64_t>(SampleCount, 1) - 1 : std::numeric_limits<std::int32_t>::max();
    std::int64_t from = 0, to = 0;
    std::int64_t n;
    if (toTicks(Start, from) && toTicks(t, to))
        n = (to - from) / kTicksPerSample;
    else
        n = std::isfinite(t) && std::isfinite(Start) && t > Start ? last : 0;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 0, last));
}
