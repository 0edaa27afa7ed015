#pragma once

#include <cstdint>

#include "formats/signalview.h"
#include "formats/stquant.h"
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

// Walks quanta 0 .. n-1 of `complexes` as `step` of `progress`: `each(i, beats)` gets the quantum's
// first beat of QuantComplexes. The walk stops at a quantum whose beats are no longer all in the
// list (after an edit, it waits for the rebuild the edit asked for) and when the user asks to, and
// ends with the final report either way.
template <typename Complexes, typename Each>
void WalkQuanta(Complexes& complexes, std::int32_t n, IProgress* progress, std::int32_t step, Each each)
{
    TQuantProgress paced(progress, step);
    for (std::int32_t i = 0; i < n && (i + 1) * formats::QuantComplexes <= complexes.Count(); ++i) {
        each(i, complexes.Items() + static_cast<std::ptrdiff_t>(i) * formats::QuantComplexes);
        if (paced.Step(i, n))
            break;
    }
    paced.Done();
}

// ADC units per 0.01 mV step scaled to the signal: value shifted left by (adcBits - 10), or right
// (arithmetically) when that is negative.
std::int32_t ScaleToAdc(std::int32_t value, std::int32_t adcBits);
