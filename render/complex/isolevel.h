#pragma once

#include <cstdint>
#include <span>

namespace render {

// The isoelectric level of one lead before a beat, from the 30 samples that precede its position:
// the mean of the flattest run among them.
//
// The search widens a tolerance T from 0 in steps of `levelStep` (at least 1 ADC unit): in each
// pass every start 0..14 gives the run of following samples within T of the start sample; a run
// of 15 or more ends the search (the longest wins, a later start on ties), and every run of 7 or
// more is recorded as a candidate (at most 100; a full table ends the search too). Without a run
// of 15 the reference is the flattest point by a five-point slope. The candidate taken is the
// first whose start lies within the last tolerance of the reference, then the longest of its own
// tolerance after it; without one, the first candidate. The level is the candidate's mean, rounded
// half up. Always terminates.
std::int32_t EstimateIsoLevel(std::span<const std::int32_t, 30> samples, std::int32_t levelStep);

// The tolerance step of the level search: 2^(bits - 10) ADC units, and 1 below 10 bits (where
// the step would be below one unit and the search would never widen).
std::int32_t LevelStepOf(int adcBits);

} // namespace render
