#pragma once

#include <cstdint>
#include <vector>

#include "outside/hevra/hevra.h"
#include "tools/hrv-eval/nnfigures.h"
#include "tools/hrv-eval/series.h"

namespace hrveval {

// Time-domain values in samples (4 ms), as the variability library reports them.
struct TimeDomain
{
    std::int64_t Nn = 0; // NN intervals
    std::int64_t Sdnn = 0, Sdann = 0, SdnnIndex = 0, Rmssd = 0, Sdsd = 0;
    std::int64_t Nn50 = 0, Nn100 = 0, Nn200 = 0, Pnn50 = 0;
    std::int64_t MinNn = 0, MaxNn = 0, MeanNn = 0;
    double TriangularIndex = 0;
};

// The values straight from their definitions, written apart from the library: the NN intervals
// as the library picks them, then means and deviations in two passes. `segment` is the SDANN segment
// length in samples.
TimeDomain DirectTimeDomain(const Series& series, std::int64_t segment);

// Per beat, whether the interval that ends at it is an NN interval by the definitions.
std::vector<bool> NnBeats(const Series& series);

// The NN intervals of a series as the library picks them, unrounded in milliseconds.
std::vector<NnInterval> NnIntervalsOf(const Series& series);

// RMSSD from the definitions, unrounded (samples): a difference smaller than the library's
// rounding to whole samples still shows.
double DirectRmssd(const Series& series);

// SDNN from the definitions, unrounded (samples).
double DirectSdnn(const Series& series);

// The parameter record of one library run over the whole series with `table`'s ranges and the
// built-in profile's stretch lengths.
_vrs_init_struct SeriesParams(
    const Series& series, const TVrsRangeTable& table, std::int64_t segment = VrsDefaultSegment);

// The same values from the variability library, over the whole series as one span.
TimeDomain LibraryTimeDomain(const Series& series, std::int64_t segment);

// The largest difference between two sets of values (the triangular index aside).
std::int64_t LargestDifference(const TimeDomain& a, const TimeDomain& b);

} // namespace hrveval
