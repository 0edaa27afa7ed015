/*
 * Runs the tool once for its help text and once for a ten-second recording, and checks the truth
 * file name the help gives against the files on disk.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/scratchfolder.h"
#include "toolrun.h"

namespace {

using ecgsynthtest::RunTool;
using ecgsynthtest::ToolRun;

class EcgSynthHelp : public ScratchFolderTest
{
};

// The help names the truth file the tool really writes: "day.ecg" gets "day.truth.txt".
TEST_F(EcgSynthHelp, NamesTheTruthFileTheToolWrites)
{
    const ToolRun help = RunTool("--help");
    ASSERT_EQ(help.Status, 0);
    EXPECT_NE(help.Output.find("day.truth.txt for day.ecg"), std::string::npos) << help.Output;
    // This pattern would mean day.ecg.truth.txt, but the truth file's name replaces the .ecg
    // extension.
    EXPECT_EQ(help.Output.find("<file>.truth.txt"), std::string::npos) << help.Output;

    const ToolRun made = RunTool("--duration 10s " + path("day.ecg"));
    ASSERT_EQ(made.Status, 0) << made.Output;
    EXPECT_TRUE(std::filesystem::exists(path("day.truth.txt")));
    EXPECT_FALSE(std::filesystem::exists(path("day.ecg.truth.txt")));
}

} // namespace
