#pragma once

#include <cstdint>
#include <vector>

#include "formats/violate.h"
#include "outside/rhythm/beats.h"

namespace rhythm {

// The user's base-rhythm corrections as the analysis uses them: kinds 0-14 only, Start <= End,
// sorted by start; a correction that begins inside an earlier one begins after it.
std::vector<TViolate> ReadCorrections(const TViolate* const* corrections, std::int32_t count);

// Puts the corrected kinds (not kind 14, which removes the base rhythm but leaves the analysis
// its own judgement) on the beats whose position lies in a correction.
void ApplyCorrections(
    const std::vector<Beat>& beats, const std::vector<TViolate>& corrections, std::vector<std::int16_t>& kinds);

// The base-rhythm segments: runs of beats of one automatic kind, each from its first beat's start
// to the sample before the next run's first beat (to its last beat's end before a gap longer than
// the longest RR, and at the end); then cut around the corrections, which are added as they are
// (but kind 14). Sorted by start, never overlapping.
std::vector<TViolate> BuildSegments(const std::vector<Beat>& beats, const std::vector<std::int16_t>& automatic,
    const std::vector<TViolate>& corrections, const Limits& limits);

} // namespace rhythm
