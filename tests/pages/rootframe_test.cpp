/*
 * Checks the position, activity and rebuild mark of the base page, TRootFrame. SetPosition limits
 * the request to the study that StudyTimeBase returns, then calls PositionChanged and after it the
 * OnPosition closure, and does neither when the position stays the same. RecordingFrame logs the
 * virtual calls as text so that their order and number can be compared.
 */
#include "pages/rootframe.h"

#include <gtest/gtest.h>

#include <vector>

#include "pages/tabsheet.h"

namespace {

// A page that records the base's calls into its virtual operations.
class RecordingFrame : public TRootFrame
{
public:
    using TRootFrame::TRootFrame;
    // Reads Position() inside the call, so the logged number shows that the new value is already
    // stored.
    void PositionChanged() override { calls.push_back("PositionChanged " + std::to_string(Position())); }
    void ActiveChanged() override { calls.push_back(Active() ? "ActiveChanged 1" : "ActiveChanged 0"); }
    std::vector<std::string> calls;
};

TTimeBase EcgStudy(int32_t samples)
{
    TTimeBase study;
    study.Kind = 0x0001;
    study.SampleCount = samples;
    study.Start = 45000.0;
    return study;
}

TEST(RootFrame, PositionIsClampedIntoTheStudy)
{
    struct Case
    {
        const char* what;
        TTimeBase study;
        int32_t requested;
        int32_t expected;
    };
    TTimeBase bp;
    bp.Kind = 0x0010;
    bp.Start = 45000.0;
    // Without a sample count the length comes from End - Start, in days: 630.6 s counts as 630
    // whole seconds, 630 x 250 = 157500 samples, so the last position is 157499.
    bp.End = bp.Start + (10 * 60 + 30.6) / 86400.0; // 10 min 30.6 s
    const std::vector<Case> cases = {
        { "beyond the end", EcgStudy(1000), 5000, 999 },
        { "negative", EcgStudy(1000), -20, 0 },
        { "inside", EcgStudy(1000), 500, 500 },
        { "no study", TTimeBase {}, 700, 0 },
        { "empty signal", EcgStudy(0), 10, 0 },
        { "blood pressure only", bp, 1'000'000, 157'499 },
    };
    for (const auto& c : cases) {
        RecordingFrame frame;
        frame.StudyTimeBase = [&] { return c.study; };
        frame.SetPosition(c.requested);
        EXPECT_EQ(frame.Position(), c.expected) << c.what;
    }
}

TEST(RootFrame, PositionReactionComesBeforeTheClosureAndNeverRepeats)
{
    RecordingFrame frame;
    const TTimeBase study = EcgStudy(10'000);
    frame.StudyTimeBase = [&] { return study; };
    std::vector<int32_t> told;
    frame.OnPosition = [&](TRootFrame* sender, int32_t p) {
        EXPECT_EQ(sender, &frame);
        EXPECT_EQ(frame.calls.size(), told.size() + 1); // PositionChanged already ran
        told.push_back(p);
    };
    frame.SetPosition(250);
    frame.SetPosition(250);
    frame.SetPosition(20'000); // clamps to 9999
    frame.SetPosition(9999); // already there
    EXPECT_EQ(told, (std::vector<int32_t> { 250, 9999 }));
    EXPECT_EQ(frame.calls, (std::vector<std::string> { "PositionChanged 250", "PositionChanged 9999" }));
}

TEST(RootFrame, ActiveChangesOnlyOnAChange)
{
    RecordingFrame frame;
    // A new frame is inactive, so this changes nothing and logs nothing.
    frame.SetActive(false);
    frame.SetActive(true);
    frame.SetActive(true);
    frame.SetActive(false);
    EXPECT_EQ(frame.calls, (std::vector<std::string> { "ActiveChanged 1", "ActiveChanged 0" }));
}

TEST(RootFrame, RebuildMarkLivesOnTheTabSheetOnly)
{
    TTabSheet sheet;
    // The parent widget deletes the frame, so neither this one nor loose is deleted here.
    auto* onSheet = new TRootFrame(&sheet);
    onSheet->MarkForRebuild();
    EXPECT_EQ(sheet.Tag, 1);

    QWidget plain;
    auto* loose = new TRootFrame(&plain);
    loose->MarkForRebuild(); // nothing to mark, and no harm
    TRootFrame orphan;
    orphan.MarkForRebuild();
    SUCCEED();
}

} // namespace
