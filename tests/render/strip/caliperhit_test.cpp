#include "render/strip/caliperhit.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

struct EdgeCase
{
    int x, y;
    int expected;
};

TEST(CaliperEdgeAt, PicksTheNearestEdgeWhoseSpanHoldsThePoint)
{
    // Caliper from (10, 50) to (40, 20): drawn upward, so y1 is the lower edge.
    const EdgeCase cases[] = {
        { 11, 30, 1 }, // near the first vertical edge
        { 25, 48, 2 }, // near the first horizontal edge
        { 37, 30, 3 }, // 3 pixels from the second vertical edge
        { 25, 22, 4 },
        { 36, 30, 0 }, // 4 pixels away: too far
        { 11, 60, 0 }, // beside the first vertical edge but outside its span
        { 10, 50, 1 }, // a corner: the tie goes to the lower number
        { 40, 20, 3 },
        { 25, 35, 0 }, // the middle
    };
    for (const EdgeCase& c : cases)
        EXPECT_EQ(render::CaliperEdgeAt(c.x, c.y, 10, 50, 40, 20), c.expected) << c.x << ", " << c.y;
}

TEST(CaliperEdgeAt, FarPointsAndDegenerateCalipersDoNotOverflow)
{
    EXPECT_EQ(render::CaliperEdgeAt(INT_MIN, 0, INT_MAX, -5, INT_MAX, 5), 0);
    EXPECT_EQ(render::CaliperEdgeAt(INT_MAX, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MAX), 0);
    // A caliper of one point: both edges pass through it.
    EXPECT_EQ(render::CaliperEdgeAt(5, 5, 5, 5, 5, 5), 1);
}

TEST(CaliperCursor, MapsPartsToCursors)
{
    const int expected[] = { 0, 2, 1, 2, 1, 3, 0 };
    for (int part = 0; part <= 6; ++part)
        EXPECT_EQ(render::CaliperCursor(part), expected[part]) << part;
    EXPECT_EQ(render::CaliperCursor(-1), 0);
}

} // namespace
