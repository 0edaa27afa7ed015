#pragma once

#include <cstdint>

#include "formats/signalview.h"
#include "foundation/pacedprogress.h"

class IProgress;
class TEcgSource;

// Paces the reports of a loop over n items as `step` of `progress` (may be null): by the waiting
// pace of core::ProgressPacer, percent (100 i + 100) / n of 100 after item i, and 100 at the end.
class TQuantProgress
{
public:
    TQuantProgress(IProgress* progress, std::int32_t step);
    // After item i of n; true when the user asked to stop.
    bool Step(std::int32_t i, std::int32_t n);
    // The final report of 100.
    void Done();

private:
    TPacedProgress m_paced;
};

// ADC units per 0.01 mV step scaled to the signal: value shifted left by (adcBits - 10), or right
// (arithmetically) when that is negative.
std::int32_t ScaleToAdc(std::int32_t value, std::int32_t adcBits);
