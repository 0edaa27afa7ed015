#include "widgets/pagepieces/quantepisodes.h"

#include <algorithm>

#include "core/format.h"

std::string EpisodeDurationText(std::int64_t samples)
{
    // The division drops a started second: 915249 samples give 3660 seconds, shown as "1:01:00".
    const long long seconds = std::max<std::int64_t>(samples, 0) / 250;
    return core::Format("%lld:%2.2lld:%2.2lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}
