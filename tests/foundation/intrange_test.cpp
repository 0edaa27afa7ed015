/*
 * Checks how an integer range is emptied, widened and tested for membership, where a lower bound
 * above the upper one means empty.
 */
#include "foundation/intrange.h"

#include <gtest/gtest.h>

TEST(IntRange, ResetThenExtend)
{
    TIntRange r;
    ResetRange(r);
    // The bounds start at opposite extremes, so the first value replaces both: extending by 7
    // gives 7 to 7.
    EXPECT_EQ(r, (TIntRange { 2147483647, -2147483647 }));
    EXPECT_FALSE(IsRangeValid(r));
    ExtendRange(r, 7);
    EXPECT_EQ(r, (TIntRange { 7, 7 }));
    ExtendRange(r, -3);
    ExtendRange(r, 5);
    EXPECT_EQ(r, (TIntRange { -3, 7 }));
}

TEST(IntRange, MembershipOfEmptyAndProperRanges)
{
    TIntRange r;
    SetRange(r, 26, 2147483647);
    EXPECT_TRUE(IsRangeValid(r));
    EXPECT_FALSE(InRangeOrEmpty(r, 25));
    EXPECT_TRUE(InRangeOrEmpty(r, 26));
    EXPECT_TRUE(InRangeOrEmpty(r, 2147483647));
    SetRange(r, 5, 5);
    EXPECT_TRUE(InRangeOrEmpty(r, 5));
    EXPECT_FALSE(InRangeOrEmpty(r, 6));
    SetRange(r, 10, 9); // empty: accepts everything
    EXPECT_TRUE(InRangeOrEmpty(r, -2147483647 - 1));
}
