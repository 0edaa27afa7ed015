/*
 * Computes a new scroll bar state from the old one and leaves the old one untouched.
 */
#include "pages/hrv/rhythmscroll.h"

#include <algorithm>
#include <limits>

TRhythmScroll UpdateRhythmScroll(
    const TRhythmScroll& old, std::int32_t complexCount, std::int32_t paintWidth, std::int32_t headerHeight)
{
    TRhythmScroll bar = old;
    if (complexCount <= 0) {
        bar.Enabled = false;
        return bar;
    }
    // A box narrower than its header makes this negative, which still enables the bar.
    const std::int64_t visible = std::int64_t { paintWidth } - headerHeight - 6;
    bar.Enabled = visible < complexCount;
    if (!bar.Enabled)
        return bar;
    const auto newMax = static_cast<std::int32_t>(
        std::min<std::int64_t>(complexCount - visible, std::numeric_limits<std::int32_t>::max()));
    // From maximum 1000 and position 500, 2000 beats with 500 visible give maximum 1500 and
    // position 750.
    std::int64_t position = old.Position;
    // Positions times the maximum overflow 32 bits on a day's rhythmogram.
    if (old.Max != 0)
        position = std::int64_t { old.Position } * newMax / old.Max;
    bar.Max = newMax;
    bar.Position = static_cast<std::int32_t>(std::min<std::int64_t>(position, newMax));
    return bar;
}
