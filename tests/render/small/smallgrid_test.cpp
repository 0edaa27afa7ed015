/*
 * Checks how LeadBaselines divides a height among the drawn leads, shifted by an offset; a lead
 * that is not drawn gets 0, without the offset.
 */
#include "render/small/smallgrid.h"

#include <gtest/gtest.h>

namespace {

struct BaselineCase
{
    std::array<bool, 3> drawn;
    int height;
    int offset;
    std::array<int, 3> expected;
};

TEST(LeadBaselines, SpreadsTheDrawnLeadsInLeadOrder)
{
    // Three leads stand at the middle and a quarter to either side: height 7 gives 3 - 1, 3 and 3
    // + 1. Two stand at the thirds.
    const BaselineCase cases[] = {
        { { false, false, false }, 300, 10, { 0, 0, 0 } },
        { { true, false, false }, 300, 10, { 160, 0, 0 } },
        { { false, false, true }, 300, 10, { 0, 0, 160 } },
        { { true, true, false }, 300, 10, { 110, 210, 0 } },
        { { true, false, true }, 300, 10, { 110, 0, 210 } },
        { { true, true, true }, 300, 10, { 85, 160, 235 } },
        { { true, true, true }, 7, 0, { 2, 3, 4 } }, // integer halves and quarters
        { { true, true, false }, 0, 5, { 5, 5, 0 } },
    };
    for (const BaselineCase& c : cases)
        EXPECT_EQ(render::small::LeadBaselines(c.drawn, c.height, c.offset), c.expected)
            << c.drawn[0] << c.drawn[1] << c.drawn[2] << " h " << c.height;
}

} // namespace
