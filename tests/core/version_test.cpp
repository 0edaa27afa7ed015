/*
 * Checks the program version's numbers and that its text starts with the major field.
 */
#include "core/version.h"

#include <gtest/gtest.h>

TEST(ProgramVersion, ThirdFieldIsNeverZero)
{
    const core::ProgramVersion v = core::GetProgramVersion();
    EXPECT_GE(v.major, 2);
    EXPECT_NE(v.release, 0);
    EXPECT_EQ(core::ProgramVersionText().substr(0, 2), std::to_string(v.major) + ".");
}
