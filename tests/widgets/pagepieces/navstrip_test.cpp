#include "widgets/pagepieces/navstrip.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using thumbs::TNavStrip;
using thumbs::TStripItem;

TNavStrip Strip(int margin, std::int32_t length, int width)
{
    TNavStrip strip(margin);
    strip.SetStudyLength(length);
    strip.SetWidth(width);
    return strip;
}

TEST(NavStrip, ScaleAndItsLimits)
{
    // S = 1000, 200 samples a pixel over a 13-pixel strip with 4-pixel margins.
    const TNavStrip strip = Strip(4, 1001, 13);
    EXPECT_EQ(strip.SampleToX(0), 4);
    EXPECT_EQ(strip.SampleToX(100), 5); // 4.5 rounds up
    EXPECT_EQ(strip.SampleToX(99), 4);
    EXPECT_EQ(strip.SampleToX(1000), 9);
    EXPECT_EQ(strip.SampleToX(5000), 9); // clamped to S
    EXPECT_EQ(strip.SampleToX(-7), 4);
    EXPECT_EQ(strip.XToSample(4), 0);
    EXPECT_EQ(strip.XToSample(6), 400);
    EXPECT_EQ(strip.XToSample(0), 0);
    EXPECT_EQ(strip.XToSample(40), 1000); // held at W - m = 9

    struct Case
    {
        const char* what;
        std::int32_t length;
        int width;
    };
    const std::vector<Case> degenerate = {
        { "study of length 0", 0, 300 },
        { "study of length 1", 1, 300 },
        { "strip of twice the margin", 1000, 8 },
        { "strip narrower than the margins", 1000, 3 },
    };
    for (const Case& c : degenerate) {
        const TNavStrip d = Strip(4, c.length, c.width);
        for (const std::int64_t s : { 0, 1, 500, 100000 })
            EXPECT_EQ(d.SampleToX(s), 4) << c.what;
        EXPECT_EQ(d.XToSample(150), 0) << c.what;
    }
    EXPECT_EQ(Strip(3, 1, 300).SampleToX(77), 3);
}

TEST(NavStrip, TicksSkipARepeatedX)
{
    TNavStrip strip = Strip(4, 1001, 13);
    const std::vector<std::int32_t> positions { 0, 10, 400, 410, 0 };
    strip.SetPositions(positions);
    EXPECT_EQ(strip.TickXs(), (std::vector<int> { 4, 6, 4 }));
}

TEST(NavStrip, HoverTakesTheNearestGoingForward)
{
    // 10 samples a pixel from x = 4 on.
    TNavStrip strip = Strip(4, 1001, 108);
    const std::vector<std::int32_t> a { 0, 60, 80, 100, 300 }; // x 4, 10, 12, 14, 34
    strip.SetPositions(a);
    EXPECT_EQ(strip.HoverAt(13), (TStripItem { 0, 2 })); // 10 starts (3 away), 12 is nearer, 14 is not
    EXPECT_EQ(strip.HoverAt(7), (TStripItem { 0, 0 })); // 4 is 3 away, 10 is as far: not taken
    EXPECT_EQ(strip.HoverAt(22), TStripItem {});
    EXPECT_EQ(strip.HoverAt(37), (TStripItem { 0, 4 }));

    // Several sequences: the best of their runs, the earlier sequence on a tie.
    const std::vector<std::int32_t> b { 190, 220 }; // x 23, 26
    const std::vector<std::int32_t> c { 240 }; // x 28
    strip.SetSequences({ a, b, c });
    EXPECT_EQ(strip.HoverAt(27), (TStripItem { 1, 1 }));
    EXPECT_EQ(strip.HoverAt(28), (TStripItem { 2, 0 }));
    const std::vector<std::int32_t> d { 250 }; // x 29
    strip.SetSequences({ b, d, c });
    EXPECT_EQ(strip.HoverAt(27), (TStripItem { 0, 1 })); // 26 and 28 both 1 away
}

} // namespace
