#include <gtest/gtest.h>

#include "support/testdata.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::PrepareTestData();
    return RUN_ALL_TESTS();
}
