#include "widgets/pagepieces/headercounts.h"

#include <gtest/gtest.h>

TEST(CompHeader, CountsAreLaidOutFromTheRight)
{
    // Titles 40 and 52 wide, numbers 20 and 8, in a header 500 wide.
    const std::array<int, 4> lefts = HeaderCountLefts(500, { 40, 20, 52, 8 });
    EXPECT_EQ(lefts[3], 500 - 8 - 6);
    EXPECT_EQ(lefts[2], lefts[3] - 52);
    EXPECT_EQ(lefts[1], lefts[2] - 16 - 20);
    EXPECT_EQ(lefts[0], lefts[1] - 40);
}
