#include "core/extremes.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

// The places of the extremes are where each value stood first: a later equal value, or a later
// place of the same value after a dip, does not move them.
TEST(Extremes, TiesKeepTheFirstPlaceOfEachExtreme)
{
    core::TExtremes<std::int32_t, std::int64_t> e;
    const std::int32_t values[] = { 70, 90, 60, 90, 60, 75 };
    for (std::int64_t at = 0; at < 6; ++at)
        e.Take(at * 100, values[at]);
    EXPECT_FALSE(e.Empty());
    EXPECT_EQ(e.Max, 90);
    EXPECT_EQ(e.MaxAt, 100);
    EXPECT_EQ(e.Min, 60);
    EXPECT_EQ(e.MinAt, 200);
}

// Before any value the places are -1 and the values the given `none`, so that a caller can hand
// on "no data" (a NaN) as it is; one value is both extremes, whatever `none` was.
TEST(Extremes, EmptyKeepsNoneAndOneValueIsBothExtremes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    core::TExtremes<double, int> e(nan);
    EXPECT_TRUE(e.Empty());
    EXPECT_EQ(e.MaxAt, -1);
    EXPECT_EQ(e.MinAt, -1);
    EXPECT_TRUE(std::isnan(e.Max));
    EXPECT_TRUE(std::isnan(e.Min));

    e.Take(3, -5.5);
    EXPECT_EQ(e.MaxAt, 3);
    EXPECT_EQ(e.MinAt, 3);
    EXPECT_EQ(e.Max, -5.5);
    EXPECT_EQ(e.Min, -5.5);
}
