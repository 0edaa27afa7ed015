/*
 * Checks that a build's progress object splits what it is told: the page total goes to a callback
 * whose answer becomes the result, everything else to the wrapped window. A recording window with
 * open and close counters, and a list of totals asked, show which side a call reached. A null
 * window or an empty callback is covered too.
 */
#include "reports/engine/previewmodel.h"

#include <vector>

#include <gtest/gtest.h>

#include "foundation/progress.h"
#include "support/reportrecorder.h"

namespace {

using Entry = testsupport::ReportRecorder::Entry;

// A progress window that also counts its openings and closings.
struct Window : testsupport::ReportRecorder
{
    int opened = 0;
    int finished = 0;
    void Open(const std::string&, std::uint8_t, std::int8_t) override { ++opened; }
    void Finish() override { ++finished; }
};

TEST(PreviewBuildProgress, ThePageTotalGoesToTheQuestionAndTheRestToTheWindow)
{
    for (const bool refuse : { false, true }) {
        SCOPED_TRACE(refuse);
        Window window;
        // The window answers true throughout, so a false result for the page total can only come
        // from the question.
        window.Answer = [](const Entry&) { return true; };
        std::vector<int> asked;
        TPreviewBuildProgress progress(&window, [&](int total) {
            asked.push_back(total);
            return refuse;
        });
        EXPECT_EQ(progress.Report(PreviewPageCountStep, 150, 100), refuse);
        EXPECT_EQ(asked, std::vector<int> { 150 });
        EXPECT_TRUE(window.Reports.empty()) << "the window never sees the page total";

        // Everything else is the window's, its cancel included.
        progress.Open("Формирование отчета", 0, 3);
        EXPECT_TRUE(progress.Report(FileOperationExport, 5, 10));
        progress.Finish();
        EXPECT_EQ(window.Reports, (std::vector<Entry> { { FileOperationExport, 5, 10 } }));
        EXPECT_EQ(window.opened, 1);
        EXPECT_EQ(window.finished, 1);
    }
}

TEST(PreviewBuildProgress, AQuietBuildShowsNothingAndWithoutAQuestionTheCountStands)
{
    bool asked = false;
    // The assignment is also the answer, so one expression records the call and refuses.
    TPreviewBuildProgress quiet(nullptr, [&](int) { return asked = true; });
    quiet.Open("Формирование отчета", 0, 3);
    EXPECT_FALSE(quiet.Visible());
    EXPECT_FALSE(quiet.Report(FileOperationExport, 1, 2));
    EXPECT_TRUE(quiet.Report(PreviewPageCountStep, 150, 100));
    EXPECT_TRUE(asked);

    Window window;
    TPreviewBuildProgress unasked(&window, {});
    // With nobody to ask, the total is accepted and still kept from the window.
    EXPECT_FALSE(unasked.Report(PreviewPageCountStep, 150, 100));
    EXPECT_TRUE(window.Reports.empty());
}

} // namespace
