#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/violate.h"
#include "study/recognize/beats/complexlist.h"

// The trend of NN intervals over a study that the HRV page and the variability report draw.

inline constexpr std::int32_t NnTrendDefaultRrLimit = 2500; // samples, for a limit of 0

// Whether an atrial fibrillation or flutter episode of `rhythms` (the base rhythm: segments in start
// order, one after the other) meets the stretch from `from` to `to`: the variability library's rule
// for the intervals that are not sinus-to-sinus, for those who ask beat by beat in any order.
bool AtrialEpisodeMeets(const std::vector<TViolate>& rhythms, std::int32_t from, std::int32_t to);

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
// (the current event moving one step per beat as the beats go), no atrial fibrillation or flutter
// of the base rhythm (`rhythms`, in start order) meets it, as the variability library has it, and
// it is at most `rrLimit` samples long (0: NnTrendDefaultRrLimit).
std::vector<TNnTrendColumn> NnTrendColumns(const TComplexList& beats, const std::vector<TViolate>& singles,
    const std::vector<TViolate>& rhythms, std::int32_t rrLimit, std::int32_t studyLength, std::int32_t window,
    std::size_t columnCount);
