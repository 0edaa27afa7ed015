/*
 * Exercises a container of distinct points that keeps insertion order. Two points are the same
 * when both coordinates match, whatever their colours, and Add reports whether the point was new.
 * Points are read back by index, over the full 32-bit range of coordinates.
 */
#include "render/pointlist.h"

#include <gtest/gtest.h>

namespace {

TEST(PointCont, DistinctPointsInInsertionOrder)
{
    TPointCont points(16);
    EXPECT_TRUE(points.Add(1, -1));
    EXPECT_TRUE(points.Add(-1, 1));
    EXPECT_TRUE(points.AddWithColor(-5, 3, RgbColor(255, 0, 0)));
    EXPECT_FALSE(points.Add(1, -1));
    EXPECT_FALSE(points.AddWithColor(-5, 3, RgbColor(0, 255, 0))); // the first colour stays
    ASSERT_EQ(points.Count(), 3);

    std::int32_t x = 0, y = 0;
    TColor color = 0;
    ASSERT_TRUE(points.GetPoint(0, x, y));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, -1);
    ASSERT_TRUE(points.GetPointAndColor(2, x, y, color));
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(color, RgbColor(255, 0, 0));
    ASSERT_TRUE(points.GetPointAndColor(1, x, y, color));
    // A point added without a colour reads back as clWindow.
    EXPECT_EQ(color, clWindow);

    // The 77 shows that a refused index leaves the output untouched.
    x = y = 77;
    EXPECT_FALSE(points.GetPoint(3, x, y));
    EXPECT_FALSE(points.GetPoint(-1, x, y));
    EXPECT_EQ(x, 77);

    points.Clear();
    EXPECT_EQ(points.Count(), 0);
    // Clear has to forget the known coordinates too, or this point would be refused as a repeat.
    EXPECT_TRUE(points.Add(1, -1));
}

TEST(PointCont, WideCoordinatesDoNotWrap)
{
    // With 16-bit packing (70000, 5) and (4464, 6) would be one key; here they are two points.
    TPointCont points(0);
    EXPECT_TRUE(points.Add(70000, 5));
    EXPECT_TRUE(points.Add(4464, 6));
    EXPECT_TRUE(points.Add(4464, 5));
    EXPECT_TRUE(points.Add(-2147483647 - 1, 2147483647));
    EXPECT_FALSE(points.Add(-2147483647 - 1, 2147483647));
    ASSERT_EQ(points.Count(), 4);
    std::int32_t x = 0, y = 0;
    ASSERT_TRUE(points.GetPoint(0, x, y));
    EXPECT_EQ(x, 70000);
    EXPECT_EQ(y, 5);
    ASSERT_TRUE(points.GetPoint(3, x, y));
    EXPECT_EQ(x, -2147483647 - 1);
    EXPECT_EQ(y, 2147483647);
}

TEST(PointCont, ManyPointsKeepOrderAndRefuseRepeats)
{
    TPointCont points(0);
    // The first round adds 200 x 100 distinct points and the second repeats them all. Point 12345
    // is (145 - 100, 61), that is (45, 61).
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 20000; ++i)
            points.Add(i % 200 - 100, i / 200);
    ASSERT_EQ(points.Count(), 20000);
    std::int32_t x = 0, y = 0;
    ASSERT_TRUE(points.GetPoint(12345, x, y));
    EXPECT_EQ(x, 12345 % 200 - 100);
    EXPECT_EQ(y, 12345 / 200);
}

} // namespace
