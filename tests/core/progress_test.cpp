/*
 * Checks that WatchedProgress forwards reports to the progress behind it, returns that one's
 * answer, and remembers a stop once it was given.
 */
#include "core/progress.h"

#include <gtest/gtest.h>

#include "support/reportrecorder.h"

namespace {

using Entry = testsupport::ReportRecorder::Entry;

TEST(WatchedProgress, PassesReportsThroughAndRemembersAStop)
{
    testsupport::ReportRecorder window;
    // True asks to stop, which happens just for the report with Done at 30.
    window.Answer = [](const Entry& e) { return e.Done == 30; };
    core::WatchedProgress watched(&window);
    ASSERT_EQ(watched.Sink(), &watched);

    EXPECT_FALSE(watched.Report(4, 10, 100));
    EXPECT_FALSE(watched.Stopped());
    EXPECT_TRUE(watched.Report(4, 30, 100));
    // A later report that goes on does not undo the stop.
    EXPECT_FALSE(watched.Report(5, 40, 100));
    EXPECT_TRUE(watched.Stopped());
    EXPECT_EQ(window.Reports, (std::vector<Entry> { { 4, 10, 100 }, { 4, 30, 100 }, { 5, 40, 100 } }));
}

TEST(WatchedProgress, WithoutAProgressTheOperationSeesNone)
{
    core::WatchedProgress watched(nullptr);
    // A null sink stands for no progress, yet direct calls still have to answer false.
    EXPECT_EQ(watched.Sink(), nullptr);
    EXPECT_FALSE(watched.Report(0, 1, 2));
    EXPECT_FALSE(watched.Visible());
    EXPECT_FALSE(watched.Cancelled());
    EXPECT_FALSE(watched.Stopped());
}

} // namespace
