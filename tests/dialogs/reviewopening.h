#pragma once

// The table of where a review window opens, shared by the tests of its two models.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "pages/common/reviewmodel.h"

namespace reviewtest {

struct OpenCase
{
    const char* what;
    std::int32_t target; // TargetPosition given
    std::int32_t current; // CurrentIndex given
    int opensAt; // the item current and alone marked
};

// Opens the model as the case gives and checks where it stands; then "Перейти" hands that item back.
inline void ExpectOpensAt(TReviewModel& model, const OpenCase& c)
{
    model.TargetPosition = c.target;
    model.CurrentIndex = c.current;
    model.Open();
    EXPECT_EQ(model.Grid.Current(), c.opensAt) << c.what;
    EXPECT_EQ(model.Grid.MarkedIndexes(), std::vector<int> { c.opensAt }) << c.what;
    const std::int32_t position = model.PositionAt(c.opensAt);
    model.Go();
    EXPECT_EQ(model.CurrentIndex, c.opensAt) << c.what;
    EXPECT_EQ(model.TargetPosition, position) << c.what;
}

} // namespace reviewtest
