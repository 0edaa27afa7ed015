#pragma once

#include <cstdint>

#include "study/recognize/beats/complexlist.h"

struct TProfileV27;

// Heart rates of the beat list: rate = 15000 / RR (samples at 250 per second, integer division),
// from the RRs that count (RrCounts): an artefact beat ('A') never gives an RR, and neither does the
// beat after it; an RR above the largest RR is a gap; an RR of pause length beside a stretch the
// recognition refused (ventricular flutter, noise) is not a rate. The beat list must be sorted.

struct THeartRateSettings
{
    std::int32_t AverageInterval = 15000; // L, samples: the slices of the extremes
    std::int32_t MaxRr = 2500; // samples
    std::int32_t MinPause = 350; // samples

    // From the analysis profile: HrAverageInterval (0 stands for 15000), MaxPause (0 for 2500),
    // MinPause (0 for 350).
    static THeartRateSettings FromProfile(const TProfileV27& profile);
};

// The mean rate of the beats in [from, to]; when no interval inside counts, the RR of the beat
// after the stretch (or of the last beat); 0 when nothing gives a rate.
std::int32_t MeanHeartRate(
    const TComplexList& beats, std::int32_t from, std::int32_t to, const THeartRateSettings& settings);
// MeanHeartRate over the slice [s, s + L] holding the sample, slices counted from sample 0.
std::int32_t SliceHeartRate(const TComplexList& beats, std::int32_t sample, const THeartRateSettings& settings);

struct THrExtremes
{
    std::int32_t MaxPosition = -1; // the beat ending the shortest interval of the fastest slice
    std::int32_t MaxRate = 0; // the fastest slice's rate
    std::int32_t MinPosition = -1; // the beat ending the longest interval of the slowest slice
    std::int32_t MinRate = 0;
};

// The fastest and slowest slices of length L (from sample 0 on) that touch [from, to] and end inside
// it (whole slices) and whose counted intervals cover at least half of them; only when no such
// slice has a rate, the other whole slices, and only when none of those has one, the slices that
// run past `to`. The first one wins a tie. Positions -1 and rates 0 when no slice has a rate.
THrExtremes FindHrExtremes(
    const TComplexList& beats, std::int32_t from, std::int32_t to, const THeartRateSettings& settings);
