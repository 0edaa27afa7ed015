/*
 * Checks how UpdateRhythmScroll rescales the scroll bar for a new beat count or box width: the
 * maximum is the number of beats that do not fit, and the position keeps its share of the old
 * maximum.
 */
#include "pages/hrv/rhythmscroll.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace {

TEST(RhythmScroll, RangeAndRescaledPosition)
{
    // The paint box's width less a 30-pixel header and the 6-pixel margin is what is visible.
    const struct
    {
        const char* name;
        // Holds whether scrolling is on, the maximum and the position. With 1000 beats visible,
        // 3000 give a maximum of 2000, and position 500 of 1000 becomes 1000.
        TRhythmScroll old;
        std::int32_t count;
        std::int32_t width;
        TRhythmScroll expected;
    } cases[] {
        { "no beats", { true, 500, 200 }, 0, 1036, { false, 500, 200 } },
        { "every beat fits", { true, 500, 200 }, 1000, 1036, { false, 500, 200 } },
        { "one beat more than fits", { false, 0, 0 }, 1001, 1036, { true, 1, 0 } },
        { "the position keeps its share", { true, 1000, 500 }, 3000, 1036, { true, 2000, 1000 } },
        { "an old maximum of 0 keeps the position", { false, 0, 7 }, 3000, 1036, { true, 2000, 7 } },
        { "capped at the new maximum", { false, 0, 5000 }, 3000, 1036, { true, 2000, 2000 } },
        { "a day's beats do not overflow", { true, 2'000'000, 1'500'000 }, 4'000'000, 1036,
            { true, 3'999'000, 2'999'250 } },
        { "a box narrower than its header", { true, 200, 100 }, 100, 10, { true, 126, 63 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UpdateRhythmScroll(c.old, c.count, c.width, 30), c.expected);
    }
}

} // namespace
