/*
 * Drives the paced progress reporter with a scripted clock and a recording window, to pin down
 * when a step becomes a report and when the window's answer reaches the caller as a request to
 * stop.
 */
#include "foundation/pacedprogress.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/progress.h"
#include "support/reportrecorder.h"
#include "support/scriptedclock.h"

namespace {

using Entry = testsupport::ReportRecorder::Entry;
using Start = core::ProgressPacer::Start;
using testsupport::ScriptedClock;

TEST(PacedProgress, WithoutAWindowNothingIsDueAndTheClockIsLeftAlone)
{
    // The script has a single reading, taken by the constructor; with no window the later calls
    // must not ask for another.
    ScriptedClock clock { { 0 } };
    TPacedProgress paced(nullptr, FileOperationSave, Start::Waits, clock.Bind());
    EXPECT_FALSE(paced.Present());
    EXPECT_FALSE(paced.Due());
    EXPECT_FALSE(paced.Step(5, 10));
    EXPECT_FALSE(paced.StepThenRestart(6, 10));
    EXPECT_FALSE(paced.Report(7, 10));
    EXPECT_EQ(clock.Reads, 1u) << "read once, when made";
}

TEST(PacedProgress, StepReportsWhenDueAsItsStepAndPassesTheCancelOn)
{
    ScriptedClock clock { { 0, 50, 150, 160, 300 } };
    testsupport::ReportRecorder window;
    // The recorder stores an entry before asking for the answer, so a size of 2 means that the
    // second report is answered with stop.
    window.Answer = [&window](const Entry&) { return window.Reports.size() == 2; };
    TPacedProgress paced(&window, FileOperationImport, Start::Waits, clock.Bind());
    EXPECT_FALSE(paced.Step(1, 10)); // 50: too early
    EXPECT_FALSE(paced.Step(2, 10)); // 150
    EXPECT_FALSE(paced.Step(3, 10)); // 160: 10 after the last report
    EXPECT_TRUE(paced.Step(4, 10)); // 300: the window answers stop
    EXPECT_EQ(window.Reports, (std::vector<Entry> { { FileOperationImport, 2, 10 }, { FileOperationImport, 4, 10 } }));
}

TEST(PacedProgress, StepThenRestartCountsFromTheEndOfAReportButNotAfterAStop)
{
    // Made at 0; a report due at 101 takes until 150; the next is due only after 250.
    ScriptedClock clock { { 0, 101, 150, 201, 250, 251, 400 } };
    testsupport::ReportRecorder window;
    window.Answer = [&window](const Entry&) { return window.Reports.size() == 2; };
    TPacedProgress paced(&window, AnalysisStepAlignment, Start::Waits, clock.Bind());
    EXPECT_FALSE(paced.StepThenRestart(1, 100)); // 101, restarted at 150
    EXPECT_FALSE(paced.StepThenRestart(2, 100)); // 201
    EXPECT_FALSE(paced.StepThenRestart(3, 100)); // 250: exactly one interval
    EXPECT_TRUE(paced.StepThenRestart(4, 100)); // 251: stopped, no restart
    EXPECT_EQ(window.Done(), (std::vector<std::int64_t> { 1, 4 }));
    // Six readings: one when made, one for each of the four steps, and one for the restart at 150.
    // The 400 stays unread because the stopped report does not restart the interval; a seventh
    // read would mean that it did.
    EXPECT_EQ(clock.Reads, 6u);
}

} // namespace
