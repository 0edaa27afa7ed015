#include "study/import/importpick.h"

#include <cmath>
#include <cstdlib>

std::int64_t ImportPickItemGap(const TImportPickItem& later, const TImportPickItem& earlier)
{
    const double seconds = std::fabs(later.Start - earlier.Start) * 86400.0;
    // A few microseconds of floating error must not cost a whole second.
    const auto whole = static_cast<std::int64_t>(std::floor(seconds + 1e-6));
    return whole - earlier.Length;
}

bool CompareImportPickItemStart(const TImportPickItem& a, const TImportPickItem& b)
{
    return a.Start < b.Start;
}

namespace {

// An overlapping file is no continuation: joined, its data would run the study's time out of
// step with the clock that places its beats.
bool joinable(std::int64_t gap, const TImportPickItem& a, const TImportPickItem& b)
{
    return gap >= 0 && gap < ImportPickMaxGapSeconds && a.Rate == b.Rate;
}

} // namespace

void SelectJoinableFragments(std::vector<TImportPickItem>& items, std::int32_t picked)
{
    if (picked < 0 || static_cast<std::size_t>(picked) >= items.size())
        return;
    const auto p = static_cast<std::size_t>(picked);
    std::size_t last = p;
    for (std::size_t i = p; i-- > 0;) {
        items[i].Selected = joinable(ImportPickItemGap(items[last], items[i]), items[i], items[last]);
        if (items[i].Selected)
            last = i;
    }
    last = p;
    for (std::size_t i = p + 1; i < items.size(); ++i) {
        items[i].Selected = joinable(ImportPickItemGap(items[i], items[last]), items[i], items[last]);
        if (items[i].Selected)
            last = i;
    }
}
