#pragma once

// The P-wave search behind recognizeP, callable in-process (tests, benchmark). The contract is
// that of recognizeP in pwavix.h, except that this function may throw (std::bad_alloc); the
// exported entry catches.

#include <cstdint>

#include "outside/pwavix/pwavix.h"

namespace pwavix {

// Format tag in word 0 of every distribution record.
inline constexpr std::int32_t DistributionTag = 0x31575050; // "PPW1"
// Fixed-point scale of the stored means and spreads.
inline constexpr std::int32_t DistributionScale = 16;

std::int32_t Recognize(const PWaveSearchWindow* windows, std::int32_t count, const ECGBaseInform* signal,
    AllDistributionParameters* distribution, const PWaveParameters* first, const PWaveParameters* second,
    const PWaveEventSink* sink, const PWaveOptions* options);

} // namespace pwavix
