#include <gtest/gtest.h>

#include "support/scratchregistry.h"
#include "support/testdata.h"

int main(int argc, char** argv)
{
    // Static, so that it outlives the hive's save at exit.
    static const ScratchRegistry settings;
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::PrepareTestData();
    return RUN_ALL_TESTS();
}
