#include "study/recognize/editjournal/editjournal.h"

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/study/recognize/recognize_fixture.h"
#include "study/recognize/recognize.h"

namespace {

using namespace formats;
using recognizetest::Beat;
using recognizetest::Environment;
using recognizetest::ExpectListInvariants;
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
    EXPECT_EQ(recognizetest::GroupedBeatCount(r), r.Complexes.Count());

    // Two edits 2500 samples apart: nothing to show.
    r.DeleteComplex(0); // 1000
    r.DeleteComplex(4); // 3500
    EXPECT_EQ(r.UndoLastEdit(), -1);
    EXPECT_EQ(Positions(r.Complexes), before);
}

// Moving a beat into the previous beat's extent and taking the move back must not touch the
// previous beat: the undo looks for the moved beat where it stands, not for whatever reaches over.
TEST_F(EditJournalTest, UndoingAMoveIntoANeighbourKeepsTheNeighbour)
{
    r.Clear();
    TComplex normal = Beat(2000, 'N', -10, 12, 120); // ends at 2120
    TComplex ventricular = Beat(2150, 'V', -20, 30, 100); // starts at 2130
    r.AppendComplex(normal);
    r.AppendComplex(ventricular);
    r.RecalcRR();
    const std::vector<TComplex> before = { *r.Complexes[0], *r.Complexes[1] };
    TComplex moved = *r.Complexes[1];
    moved.Position = 2110; // outside its own extent, inside the normal beat's
    r.ReplaceComplex(1, moved);
    ExpectListInvariants(r.Complexes);
    ASSERT_EQ(Positions(r.Complexes), (std::vector<std::int32_t> { 2000, 2110 }));
    r.UndoLastEdit();
    ASSERT_EQ(r.Complexes.Count(), 2);
    EXPECT_EQ(*r.Complexes[0], before[0]);
    EXPECT_EQ(r.Complexes[1]->Position, 2150);
    EXPECT_EQ(r.Complexes[1]->Class, 'V');
}

// Random sequences of inserts, deletes, relabels and moves keep neighbouring extents apart after
// every edit, and undone to the start give back the list they began from, byte for byte (class
// indexes too), with the classes the beats name.
TEST(EditJournalRandom, EditsUndoneToTheStartGiveBackTheList)
{
    Environment env;
    TestSignal signal(20000, 3, [](std::int64_t f, int c) { return static_cast<int>((f * (c + 3)) % 200); });
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        TRecognize r(&signal.Source(), env.Defaults, env.Settings, nullptr);
        std::uint32_t tick = 0;
        r.Journal.SetClock([&tick] { return tick; });
        std::mt19937 random(seed);
        const auto uniform = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        // Beats at 180 to 320 samples, their points left for the bounds fixing to set.
        for (std::int32_t p = 600; p < 19000; p += uniform(180, 320))
            r.AppendComplex(Beat(p, uniform(0, 4) == 0 ? 'V' : 'N', 0, 0, 0));
        r.EnsureSorted();
        r.RecalcRR();
        r.ResolveOverlaps();
        r.FixAllComplexes();
        r.BuildClusters();
        std::vector<TComplex> original;
        for (const TComplex* beat : r.Complexes.View())
            original.push_back(*beat);
        const auto taken = [&r](std::int32_t p) {
            const TComplex* beat = r.Complexes.At(r.Complexes.LowerBound(p));
            return beat != nullptr && beat->Position == p;
        };

        for (int edit = 0; edit < 40; ++edit) {
            tick += 2000; // each edit an undo group of its own
            const std::int32_t count = r.Complexes.Count();
            const int what = count < 3 ? 0 : uniform(0, 3);
            if (what == 0) {
                const std::int32_t p = uniform(300, 19500);
                if (taken(p))
                    continue;
                const bool pointsSet = uniform(0, 1) == 1;
                r.InsertComplex(pointsSet
                        ? Beat(p, 'N', static_cast<std::int16_t>(uniform(-30, -4)),
                            static_cast<std::int16_t>(uniform(5, 30)), static_cast<std::int16_t>(uniform(40, 140)))
                        : Beat(p, 'V', 0, 0, 0));
            } else if (what == 1) {
                r.DeleteComplex(uniform(0, count - 1));
            } else {
                const std::int32_t index = uniform(0, count - 1);
                TComplex changed = *r.Complexes[index];
                if (what == 2) {
                    changed.Class = changed.Class == 'N' ? 'V' : 'N';
                } else {
                    changed.Position += uniform(-160, 160);
                    if (taken(changed.Position) || changed.Position < 300 || changed.Position > 19500)
                        continue;
                }
                r.ReplaceComplex(index, changed);
            }
            SCOPED_TRACE(edit);
            ExpectListInvariants(r.Complexes);
        }

        while (!r.Journal.Undo().empty())
            r.UndoLastEdit();
        ASSERT_EQ(r.Complexes.Count(), static_cast<std::int32_t>(original.size()));
        for (std::int32_t i = 0; i < r.Complexes.Count(); ++i)
            ASSERT_EQ(*r.Complexes[i], original[static_cast<std::size_t>(i)])
                << "beat " << i << " at " << original[static_cast<std::size_t>(i)].Position;
        EXPECT_EQ(r.EditCounter, 0);
        for (const TComplex* beat : r.Complexes.View()) {
            std::int32_t cluster = -1, place = -1, family = -1;
            ASSERT_TRUE(r.Clusters.Locate(beat, cluster, place, family)) << beat->Position;
            ASSERT_EQ(cluster, beat->Cluster);
            ASSERT_EQ(family, beat->Family);
        }
    }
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
