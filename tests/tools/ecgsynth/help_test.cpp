#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/scratchfolder.h"

namespace {

// The tool's output on stdout and its exit status.
struct ToolRun
{
    std::string Output;
    int Status = -1;
};

ToolRun runTool(const std::string& arguments)
{
    ToolRun run;
    const std::string command = std::string(ECGSYNTH_PROGRAM) + " " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> buffer {};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.Output.append(buffer.data(), n);
    run.Status = pclose(pipe);
    return run;
}

class EcgSynthHelp : public ScratchFolderTest
{
};

// The help names the truth file the tool really writes: "day.ecg" gets "day.truth.txt".
TEST_F(EcgSynthHelp, NamesTheTruthFileTheToolWrites)
{
    const ToolRun help = runTool("--help");
    ASSERT_EQ(help.Status, 0);
    EXPECT_NE(help.Output.find("day.truth.txt for day.ecg"), std::string::npos) << help.Output;
    EXPECT_EQ(help.Output.find("<file>.truth.txt"), std::string::npos) << help.Output;

    const ToolRun made = runTool("--duration 10s " + path("day.ecg"));
    ASSERT_EQ(made.Status, 0) << made.Output;
    EXPECT_TRUE(std::filesystem::exists(path("day.truth.txt")));
    EXPECT_FALSE(std::filesystem::exists(path("day.ecg.truth.txt")));
}

} // namespace
