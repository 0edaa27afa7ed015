#pragma once

#include <cstdint>
#include <functional>

#include "formats/signalview.h"

class TEcgSource;

// Progress closure of the long loops over the beats, the signal and the quanta: (percent, cancel
// flag out).
using TProgressClosure = std::function<void(std::int32_t percent, bool& cancel)>;

// Paces the reports of a loop over n items: at most one report every 100 ms (none before the first
// 100 ms), percent (100 i + 100) / n after item i, and 100 at the end.
class TQuantProgress
{
public:
    explicit TQuantProgress(const TProgressClosure& closure);
    // After item i of n; true when the user asked to stop.
    bool Step(std::int32_t i, std::int32_t n);
    // The final report of 100.
    void Done();

private:
    const TProgressClosure& m_closure;
    std::uint32_t m_last = 0;
};

// ADC units per 0.01 mV step scaled to the signal: value shifted left by (adcBits - 10), or right
// (arithmetically) when that is negative.
std::int32_t ScaleToAdc(std::int32_t value, std::int32_t adcBits);
