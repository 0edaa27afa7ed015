#include <gtest/gtest.h>

#include "support/scratchregistry.h"

int main(int argc, char** argv)
{
    // Static, so that it outlives the hive's save at exit.
    static const ScratchRegistry settings;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
