#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/violate.h"
#include "study/recognize/beats/complexlist.h"

// The trend of NN intervals over a study that the HRV page and the variability report draw.

inline constexpr std::int32_t NnTrendDefaultRrLimit = 2500; // samples, for a limit of 0

// One column of the NN trend: the mean, shortest and longest NN interval of a window, in ms.
struct TNnTrendColumn
{
    std::int32_t Mean = 0;
    std::int32_t Min = 0;
    std::int32_t Max = 0;

    bool operator==(const TNnTrendColumn&) const = default;
};

// The columns of `window` samples each from sample 0, `columnCount` of them; a column is filled
// only when the whole window lies inside the study (none for a window below 1). An interval
// counts when its beat and the one before are both 'N', the beat lies in no single rhythm event
// (the current event moving one step per beat as the beats go), and it is at most `rrLimit`
// samples long (0: NnTrendDefaultRrLimit).
std::vector<TNnTrendColumn> NnTrendColumns(const TComplexList& beats, const std::vector<TViolate>& singles,
    std::int32_t rrLimit, std::int32_t studyLength, std::int32_t window, std::size_t columnCount);
