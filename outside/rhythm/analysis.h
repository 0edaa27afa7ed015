#pragma once

#include <vector>

#include "formats/violate.h"
#include "outside/rhythm/beats.h"
#include "outside/rhythm/pacer.h"

namespace rhythm {

struct Result
{
    std::vector<TViolate> Events; // sorted by start
    std::vector<TViolate> Segments; // sorted by start, contiguous where the beats are
};

// The number of passes Analyse makes over the beats (for the pacer).
inline constexpr int AnalysisPasses = 3;

// The whole analysis of a series: premature beats, the base rhythm (with the user's corrections
// over it), the events and the segments. False when the pacer stopped it.
bool Analyse(const std::vector<Beat>& beats, const Limits& limits, const std::vector<TViolate>& corrections,
    Pacer& pacer, Result& result);

} // namespace rhythm
