#include "dvxlink/kit/downloadprogress.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The callback is a plain function pointer: what it saw and what it answers live here.
std::vector<std::pair<int, int>> g_calls;
int g_stopAtPercent = -1;

bool recordingCallback(int kind, int percent)
{
    g_calls.emplace_back(kind, percent);
    return percent != g_stopAtPercent;
}

class DownloadProgressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_stopAtPercent = -1;
    }
};

TEST_F(DownloadProgressTest, ReportsReachTheCallbackAsKindAndPercent)
{
    DVX::TDownloadProgress progress(&recordingCallback);
    ASSERT_EQ(progress.Sink(), &progress);
    EXPECT_FALSE(progress.Report(DVX::DownloadKindMemory, 37, 100));
    EXPECT_FALSE(progress.Report(DVX::DownloadKindAux, 3, 4)); // done of total becomes a percentage
    EXPECT_FALSE(progress.Report(DVX::DownloadKindReRead, 5, 0));
    EXPECT_EQ(g_calls, (std::vector<std::pair<int, int>> { { 2, 37 }, { 7, 75 }, { 4, 0 } }));
    EXPECT_FALSE(progress.Cancelled());
}

TEST_F(DownloadProgressTest, TheCallbacksStopIsTheReportsCancel)
{
    DVX::TDownloadProgress progress(&recordingCallback);
    g_stopAtPercent = 50;
    EXPECT_FALSE(progress.Report(DVX::DownloadKindMemory, 10, 100));
    EXPECT_FALSE(progress.Cancelled());
    EXPECT_TRUE(progress.Report(DVX::DownloadKindMemory, 50, 100));
    EXPECT_TRUE(progress.Cancelled());
    // The callback decides each report afresh; the stop it gave stays known.
    EXPECT_FALSE(progress.Report(DVX::DownloadKindMemory, 60, 100));
    EXPECT_TRUE(progress.Cancelled());
}

TEST_F(DownloadProgressTest, WithoutACallbackLoopsGetNoProgress)
{
    DVX::TDownloadProgress progress(nullptr);
    EXPECT_EQ(progress.Sink(), nullptr);
    EXPECT_FALSE(progress.Report(DVX::DownloadKindMemory, 10, 100));
    EXPECT_FALSE(progress.Visible());
    EXPECT_TRUE(g_calls.empty());
}

} // namespace
