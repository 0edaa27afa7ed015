#include "study/recognize/events/editjournal.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tests/study/recognize/recognize_fixture.h"
#include "study/recognize/recognize.h"

namespace {

using namespace formats;
using recognizetest::Beat;
using recognizetest::Environment;
using recognizetest::Positions;
using recognizetest::TestSignal;

// A study with beats every 500 samples from 1000, a clock the test moves, and the event lists.
class EditJournalTest : public ::testing::Test
{
protected:
    EditJournalTest()
        : signal(20000, 3, [](std::int64_t f, int c) { return static_cast<int>((f * (c + 3)) % 200); })
        , r(&signal.Source(), env.Defaults, env.Settings, nullptr)
    {
        r.Journal.SetClock([this] { return tick; });
        for (int i = 0; i < 6; ++i)
            r.AppendComplex(Beat(1000 + 500 * i));
        r.EnsureSorted();
        r.RecalcRR();
        r.FixAllComplexes();
        r.BuildClusters();
    }

    Environment env;
    TestSignal signal;
    TRecognize r;
    std::uint32_t tick = 0xFFFFF000u; // wraps during the tests
};

TEST_F(EditJournalTest, UndoTakesBackOneSecondGroups)
{
    EXPECT_EQ(r.UndoLastEdit(), -1);
    r.Violates.Single = { { 100, 200, 256 } };
    // Three edits 400 ms apart, then a fourth 1.5 s later.
    r.Violates.SetViolate({ 400, 500, 261 });
    tick += 400;
    r.Violates.SetViolate({ 600, 700, 266 });
    tick += 400;
    r.Violates.DeleteViolate(0);
    tick += 1500;
    r.Violates.SetViolate({ 10000, 10100, 269 });
    EXPECT_EQ(r.EditCounter, 4);

    EXPECT_EQ(r.UndoLastEdit(), 10050);
    EXPECT_EQ(r.EditCounter, 3);
    EXPECT_EQ(r.Violates.Single.size(), 2u);
    // Undone newest first at 150, 650 and 450: the midpoint of the first and the last.
    EXPECT_EQ(r.UndoLastEdit(), (150 + 450) / 2);
    EXPECT_EQ(r.Violates.Single, (std::vector<TViolate> { { 100, 200, 256 } }));
    EXPECT_EQ(r.EditCounter, 0);
    EXPECT_TRUE(r.Journal.Undo().empty());
}

TEST_F(EditJournalTest, UndoesBeatEditsAndReturnsTheirMiddle)
{
    const std::vector<std::int32_t> before = Positions(r.Complexes);
    const TComplex deleted = *r.Complexes[2];
    r.DeleteComplex(2); // 2000
    tick += 200;
    r.InsertComplex(Beat(3000 + 250)); // 1250 away from the deleted beat
    tick += 200;
    TComplex moved = *r.Complexes[1];
    moved.Class = 'V';
    r.ReplaceComplex(1, moved);
    r.StQuantsDirty = 0;
    r.QtDirty = 0;
    // 1500 (replace), 3250 (insert), 2000 (delete): the first and the last are 500 apart.
    EXPECT_EQ(r.UndoLastEdit(), (1500 + 2000) / 2);
    EXPECT_EQ(Positions(r.Complexes), before);
    EXPECT_EQ(r.Complexes[1]->Class, 'N');
    EXPECT_EQ(r.Complexes[2]->Position, deleted.Position);
    EXPECT_EQ(r.StQuantsDirty, 1);
    EXPECT_EQ(r.QtDirty, 1);
    EXPECT_EQ(r.EditCounter, 0);
    std::int64_t grouped = 0;
    for (const auto& clusters : r.Clusters.Classes)
        for (const auto& cluster : clusters)
            for (const auto& family : cluster->Families)
                grouped += static_cast<std::int64_t>(family->Complexes.size());
    EXPECT_EQ(grouped, r.Complexes.Count());

    // Two edits 2500 samples apart: nothing to show.
    r.DeleteComplex(0); // 1000
    r.DeleteComplex(4); // 3500
    EXPECT_EQ(r.UndoLastEdit(), -1);
    EXPECT_EQ(Positions(r.Complexes), before);
}

TEST_F(EditJournalTest, SavingMovesEventEditsToTheStoredJournal)
{
    r.Violates.Single = { { 100, 200, 256 } };
    r.DeleteComplex(0);
    r.Violates.SetViolate({ 100, 150, 261 }); // replaced in place: 5 and 3
    r.Violates.AddRhythmCorrection({ 1000, 2000, 7 });
    EXPECT_EQ(r.Journal.Undo().size(), 4u);

    const std::int32_t previous = r.Journal.MergeUndoIntoStored();
    EXPECT_EQ(previous, 0);
    ASSERT_EQ(r.Journal.Stored.size(), 2u); // beat and correction edits are not stored
    EXPECT_EQ(r.Journal.Stored[0].Kind, EditViolateDeleted);
    EXPECT_EQ(r.Journal.Stored[1].Kind, EditViolateAdded);
    r.Journal.TruncateStoredJournal(previous); // a failed save
    EXPECT_TRUE(r.Journal.Stored.empty());
    r.Journal.MergeUndoIntoStored();
    r.Journal.ClearEditJournal(); // a full save
    EXPECT_TRUE(r.Journal.Undo().empty());
    EXPECT_EQ(r.EditCounter, 4);

    // The stretch analysed again takes its entries with it.
    r.Violates.SetViolate({ 5000, 5100, 256 });
    r.ClearRange(90, 120, nullptr);
    EXPECT_TRUE(r.Journal.Stored.empty());
    EXPECT_EQ(r.Journal.Undo().size(), 1u);
    EXPECT_EQ(r.EditCounter, 5);
    r.Clear();
    EXPECT_TRUE(r.Journal.Undo().empty());
    EXPECT_TRUE(r.Violates.Single.empty());
}

// The analysis path of the study: library reports, derived events, the physician's edits, a new
// analysis, a save and the analysis on opening.
TEST_F(EditJournalTest, EditsSurviveNewAnalysesThroughTheStudy)
{
    for (int i = 0; i < 6; ++i)
        r.AppendComplex(Beat(4500 + 120 * i, i % 2 == 0 ? 'V' : 'N')); // fast, with a bigeminy
    r.EnsureSorted();
    r.RecalcRR();
    const auto analyse = [this] {
        r.ClearViolates(2);
        for (std::int32_t i = 0; i < r.Complexes.Count(); ++i) {
            const TComplex& beat = *r.Complexes[i];
            if (beat.Class == 'V')
                r.Violates.AddAnalysisViolate({ ComplexStart(beat), ComplexEnd(beat), 256 }, true);
        }
        r.Violates.AddBaseRhythm({ 990, 5200, 0 });
        r.FinishRhythmAnalysis(false);
    };
    analyse();
    ASSERT_EQ(r.Violates.Group.size(), 1u);
    ASSERT_EQ(r.Violates.Single.size(), 3u);

    r.Violates.SetViolate({ r.Violates.Group[0].Start, r.Violates.Group[0].Start + 200, 260 });
    r.Violates.DeleteViolate(1);
    r.Violates.SetViolate({ 2100, 2200, 269 });
    const TViolateLists& v = r.Violates;
    const auto snapshot = [&v] {
        return std::vector<std::vector<TViolate>> { v.Single, v.Group, v.TachyBrady, v.BaseRhythms };
    };
    const auto edited = snapshot();

    analyse();
    EXPECT_EQ(snapshot(), edited);
    r.Journal.MergeUndoIntoStored();
    r.Journal.ClearEditJournal();
    analyse();
    EXPECT_EQ(snapshot(), edited);
}

} // namespace
