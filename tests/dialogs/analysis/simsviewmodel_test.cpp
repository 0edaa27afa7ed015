/*
 * Drives the model behind a window that shows found positions in three groups and lets them be
 * retyped, deleted and undone, with no widget involved. The fixture builds a synthetic study;
 * open() gives a model its result array, then its items, and then shows it. Tests mark items in
 * the grid, edit them, and read the outcome from the study's complexes, the items' corner letters
 * and the count of change notices. The journal's clock is a plain counter, so each test decides
 * how much time lies between edits. Trimming is checked alone from a table and again through
 * retyping.
 */
#include "dialogs/analysis/simsviewmodel.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "outside/vantarfix/vantarfix.h"
#include "reviewtest.h"
#include "support/beatrecord.h"
#include "support/studybuilder.h"

namespace {

// Beats without jitter over 6500 frames. The tests rely on a beat's position + 60 or + 70 lying
// inside its T wave, and on + 150 lying past it, in the gap before the next beat.
testsupport::SyntheticOptions thirtyBeats()
{
    testsupport::SyntheticOptions o;
    o.Frames = 250 * 26;
    o.RrJitter = 0;
    return o;
}

// Takes the bounds as offsets and stores them as absolute samples: result(1000, -8, 10, 20) gives
// 992, 1010 and 1020. A T end of 0 or less stays 0 instead of becoming the position itself.
TCorrectionResult result(std::int32_t position, std::int32_t onset, std::int32_t end, std::int32_t tEnd)
{
    TCorrectionResult r;
    r.Position = position;
    r.QrsOnset = position + onset;
    r.QrsEnd = position + end;
    r.TEnd = tEnd > 0 ? position + tEnd : 0;
    return r;
}

class SimsViewModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_beats = m_built.BeatPositions();
        // The tests index beats up to 12 directly, so a study with too few beats has to stop here.
        ASSERT_GE(m_beats.size(), 25u);
        // The journal reads its time from m_tick, which stands still until a test adds to it.
        m_built.Study->Results->Journal.SetClock([this] { return m_tick; });
    }

    // The model over the study, the results copied from an array that is gone when this returns.
    std::unique_ptr<TSimsViewModel> open(
        const std::vector<std::int32_t>& items, const std::vector<TCorrectionResult>& results, int sortOrder = 0)
    {
        auto model = std::make_unique<TSimsViewModel>(*m_built.Study);
        // Counting the notices lets a test tell one notice for a whole edit from one for each
        // item.
        model->OnChange = [this] { ++m_changes; };
        {
            const std::vector<TCorrectionResult> copy = results;
            model->SetResultArray(copy);
        }
        // With -1 the model picks the group itself, by whether a complex covers the position.
        for (const std::int32_t p : items)
            model->AddItem(p, -1);
        model->Grid.SetColumns(4);
        model->Show(sortOrder);
        return model;
    }

    // Finds the complex whose extent covers the position, which may be centred elsewhere; that is
    // why tests also compare Position. Null when none covers it.
    const TComplex* beatAt(std::int32_t position) const { return m_built.Study->Results->FindComplex(position); }

    testsupport::BuiltStudy m_built { thirtyBeats() };
    std::vector<std::int32_t> m_beats;
    std::uint32_t m_tick = 10000;
    int m_changes = 0;
};

// Groups 1 and 2 are taken as given, even for a position on a beat. Neither -1 nor 7 is a group,
// so there the covering complex decides: beat 3 goes to group 0, the gap after beat 4 to group 1.
TEST_F(SimsViewModelTest, ItemsFallIntoGroupsByTheComplexCoveringThem)
{
    auto model = std::make_unique<TSimsViewModel>(*m_built.Study);
    model->AddItem(m_beats[3], -1);
    model->AddItem(m_beats[4] + 150, 7);
    model->AddItem(m_beats[5] + 60, 2);
    model->AddItem(m_beats[6], 1);
    EXPECT_EQ(model->Group(0).ItemPositions, std::vector<std::int32_t> { m_beats[3] });
    EXPECT_EQ(model->Group(1).ItemPositions, (std::vector<std::int32_t> { m_beats[4] + 150, m_beats[6] }));
    EXPECT_EQ(model->Group(2).ItemPositions, std::vector<std::int32_t> { m_beats[5] + 60 });
}

TEST_F(SimsViewModelTest, RetypingMakesComplexesOfFragmentsAndRetypesOthersOnce)
{
    // Beat 2 is already ventricular before the window opens.
    TComplex v = *m_built.Study->Results->Complexes[2];
    v.Class = 'V';
    m_built.Study->Results->ReplaceComplex(2, v);
    m_tick += 5000;

    const std::int32_t fragment = m_beats[5] + 150; // between two beats
    auto model = open({ m_beats[1], m_beats[2], fragment }, { result(fragment, -8, 10, 20) });
    ASSERT_EQ(model->ShownGroup(), 0);
    // These marks belong to group 0. The first Retype works on the shown group 1, so it makes one
    // complex and leaves beat 1 as it was.
    reviewtest::Mark(model->Grid, { 0, 1 });
    model->ShowGroup(1);
    reviewtest::Mark(model->Grid, { 0 });
    ASSERT_EQ(model->Group(1).ItemPositions, std::vector<std::int32_t> { fragment });
    EXPECT_EQ(model->CornerLetter(0), "—");
    EXPECT_TRUE(model->Retype('V'));
    EXPECT_EQ(m_changes, 1);
    const TComplex* made = beatAt(fragment);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Position, fragment);
    EXPECT_EQ(made->Class, 'V');
    // The result's absolute bounds come back as offsets from the complex's position: (fragment -
    // 8) - fragment is -8.
    EXPECT_EQ(made->QrsOnset, -8);
    EXPECT_EQ(made->QrsEnd, 10);
    EXPECT_EQ(made->TEnd, 20);
    EXPECT_EQ(made->POffset, 0);
    EXPECT_EQ(model->CornerLetter(0), "V");

    model->ShowGroup(0);
    // Returning to a group leaves one item marked, so both have to be marked again.
    model->Grid.SelectAll();
    const TSimsViewModel::TButtons both = model->Buttons();
    EXPECT_TRUE(both.Letter[0]); // beat 1 and 2 could become N (beat 2 is V)
    EXPECT_TRUE(both.Delete);
    // Beat 2 is V already, so beat 1 alone accounts for the true answer and the second notice.
    EXPECT_TRUE(model->Retype('V'));
    EXPECT_EQ(m_changes, 2);
    EXPECT_EQ(beatAt(m_beats[1])->Class, 'V');
    EXPECT_EQ(beatAt(m_beats[2])->Class, 'V');
    // All V now: nothing changes and OnChange stays quiet.
    EXPECT_FALSE(model->Retype('V'));
    EXPECT_EQ(m_changes, 2);
    const TSimsViewModel::TButtons allV = model->Buttons();
    EXPECT_FALSE(allV.Letter[1]);
    EXPECT_TRUE(allV.Letter[0]);
}

// Offsets count from each complex's own Position, so the two complexes of a row are measured from
// different samples.
struct TrimCase
{
    const char* what;
    TComplex covering;
    TComplex added;
    std::int16_t tEnd, qrsEnd, qrsOnset, pOffset; // the covering complex's after trimming
};

TComplex complexOf(std::int32_t position, std::int16_t p, std::int16_t onset, std::int16_t end, std::int16_t tEnd)
{
    TComplex c = testsupport::BeatRecord(position, 0, onset, end, tEnd); // of no class
    c.POffset = p;
    return c;
}

// A complex added after the covering one limits its T end, and its QRS end if that lies further,
// to the sample before the new onset: 1060 - 5 - 1 - 1000 = 54, but at least 1. One added before
// it puts the onset on the sample after the new end: 990 + 5 + 1 - 1000 = -4, but at most -1. A P
// offset of -2 would then lie behind the onset and goes to -4 too, while 0 stays 0.
TEST(SimsTrim, CoveringComplexMakesRoomForTheNewOne)
{
    const TrimCase cases[] = {
        { "before, T end cut", complexOf(1000, -40, -10, 12, 90), complexOf(1060, 0, -5, 5, 40), 54, 12, -10, -40 },
        { "before, QRS end cut too", complexOf(1000, -40, -10, 12, 90), complexOf(1010, 0, -5, 5, 0), 4, 4, -10, -40 },
        { "before, at least 1", complexOf(1000, 0, -10, 12, 90), complexOf(1001, 0, -5, 5, 0), 1, 1, -10, 0 },
        { "after, onset moved", complexOf(1000, -40, -10, 12, 90), complexOf(970, 0, -3, 3, 0), 90, 12, -26, -40 },
        { "after, P wave moved with it", complexOf(1000, -2, -20, 12, 90), complexOf(990, 0, -3, 5, 0), 90, 12, -4,
            -4 },
        { "after, at most -1", complexOf(1000, 0, -20, 12, 90), complexOf(999, 0, -3, 0, 30), 90, 12, -1, 0 },
    };
    for (const TrimCase& c : cases) {
        // TrimAround changes its first argument in place, so each row is trimmed in a copy.
        TComplex e = c.covering;
        TrimAround(e, c.added);
        EXPECT_EQ(e.TEnd, c.tEnd) << c.what;
        EXPECT_EQ(e.QrsEnd, c.qrsEnd) << c.what;
        EXPECT_EQ(e.QrsOnset, c.qrsOnset) << c.what;
        EXPECT_EQ(e.POffset, c.pOffset) << c.what;
    }
}

TEST_F(SimsViewModelTest, FragmentInTheTWaveCutsThePrecedingComplex)
{
    const std::int32_t fragment = m_beats[4] + 60; // inside beat 4's T wave (T end 90)
    auto model = open({ fragment }, { result(fragment, -5, 5, 40) });
    ASSERT_EQ(model->ShownGroup(), 0); // a complex covers it
    // The covering complex is centred on beat 4 and not on the item, so Retype inserts a new
    // complex here instead of changing beat 4's class.
    EXPECT_TRUE(model->Retype('N'));
    EXPECT_EQ(m_changes, 1);
    const TComplex* covering = beatAt(m_beats[4]);
    ASSERT_NE(covering, nullptr);
    EXPECT_EQ(covering->Position, m_beats[4]);
    // 60 - 5 - 1 = 54. The QRS end of 12 lies before that and keeps its value.
    EXPECT_EQ(covering->TEnd, 54);
    EXPECT_EQ(covering->QrsEnd, 12);
    EXPECT_EQ(beatAt(fragment)->Position, fragment);
}

TEST_F(SimsViewModelTest, DeletedItemsStayShowingADash)
{
    auto model = open({ m_beats[3], m_beats[4], m_beats[5] }, {});
    reviewtest::Mark(model->Grid, { 0, 2 });
    // The complexes go but the items stay, so no index shifts and item 1 is still beat 4.
    EXPECT_TRUE(model->DeleteMarked());
    EXPECT_EQ(m_changes, 1);
    EXPECT_EQ(model->Count(), 3);
    EXPECT_EQ(model->CornerLetter(0), "—");
    EXPECT_EQ(model->CornerLetter(1), "N");
    EXPECT_EQ(model->CornerLetter(2), "—");
    EXPECT_FALSE(model->Buttons().Delete);
}

TEST_F(SimsViewModelTest, UndoStopsAtTheEditsMadeBeforeTheWindow)
{
    TComplex before = *m_built.Study->Results->Complexes[2];
    before.Class = 'A';
    m_built.Study->Results->ReplaceComplex(2, before);
    m_tick += 500; // the window's first edit follows within one second

    auto model = open({ m_beats[7], m_beats[2] }, {}, 0);
    // The journal already holds an edit, but the model offers only those made since it opened.
    EXPECT_FALSE(model->CanUndo());
    reviewtest::Mark(model->Grid, { 0 });
    EXPECT_TRUE(model->Retype('V'));
    EXPECT_TRUE(model->CanUndo());
    // Moves the current item away, so that Undo has to bring item 0 back by itself.
    model->Grid.Select(1);
    EXPECT_TRUE(model->Undo());
    EXPECT_EQ(m_changes, 2);
    EXPECT_EQ(beatAt(m_beats[7])->Class, 'N');
    EXPECT_EQ(beatAt(m_beats[2])->Class, 'A'); // the physician's earlier edit stands
    EXPECT_FALSE(model->CanUndo());
    EXPECT_FALSE(model->Undo());
    // The undone item is current again.
    EXPECT_EQ(model->Grid.Current(), 0);
    EXPECT_EQ(model->Grid.MarkedIndexes(), std::vector<int> { 0 });
}

TEST_F(SimsViewModelTest, TabsKeepTheirCurrentItems)
{
    auto model = open({ m_beats[1], m_beats[2], m_beats[3], m_beats[1] + 150, m_beats[2] + 150 }, {});
    model->Grid.Select(2);
    model->ShowGroup(1);
    // A group shown for the first time starts at its first item.
    EXPECT_EQ(model->Grid.Current(), 0);
    model->Grid.Select(1);
    model->ShowGroup(0);
    EXPECT_EQ(model->Grid.Current(), 2);
    EXPECT_EQ(model->Grid.MarkedIndexes(), std::vector<int> { 2 });
    model->ShowGroup(1);
    EXPECT_EQ(model->Grid.MarkedIndexes(), std::vector<int> { 1 });
}

TEST_F(SimsViewModelTest, SortingByTimeAndBackKeepsOrderAndCurrentItems)
{
    const std::vector<std::int32_t> added { m_beats[9], m_beats[3], m_beats[12], m_beats[1] };
    auto model = open(added, {});
    model->Grid.Select(2); // beat 12
    // By time, beat 12 moves from index 2 to index 3, so the current mark has to follow the item
    // and not the index.
    model->Sort(1);
    EXPECT_EQ(
        model->Group(0).ItemPositions, (std::vector<std::int32_t> { m_beats[1], m_beats[3], m_beats[9], m_beats[12] }));
    EXPECT_EQ(model->Grid.Current(), 3);
    EXPECT_EQ(model->Grid.MarkedIndexes(), std::vector<int> { 3 });
    // Order 0 is the order of adding, which the model must still know after sorting by time.
    model->Sort(0);
    EXPECT_EQ(model->Group(0).ItemPositions, added);
    EXPECT_EQ(model->Grid.Current(), 2);
}

TEST_F(SimsViewModelTest, OpensAtTheNearestItemOverAllGroups)
{
    auto model = std::make_unique<TSimsViewModel>(*m_built.Study);
    model->AddItem(m_beats[1], -1);
    model->AddItem(m_beats[8], -1);
    model->AddItem(m_beats[4] + 150, -1);
    model->AddItem(m_beats[6] + 150, -1);
    // Lies 10 samples from the second item of group 1, closer than any item of group 0. It has to
    // be set before Show, which picks the group and item from it.
    model->TargetPosition = m_beats[6] + 140;
    model->Grid.SetColumns(4);
    model->Show(0);
    EXPECT_EQ(model->ShownGroup(), 1);
    EXPECT_EQ(model->Grid.Current(), 1);
    model->Go();
    // Go replaces the target that was asked for with the exact position of the current item.
    EXPECT_EQ(model->TargetPosition, m_beats[6] + 150);
}

TEST_F(SimsViewModelTest, EmptyGroupOffersNothing)
{
    auto model = open({ m_beats[1] }, {});
    model->ShowGroup(2);
    EXPECT_EQ(model->Count(), 0);
    EXPECT_EQ(model->Grid.RowCount(), 2);
    EXPECT_EQ(model->Grid.MarkedCount(), 0);
    const TSimsViewModel::TButtons b = model->Buttons();
    for (const bool on : b.Letter)
        EXPECT_FALSE(on);
    EXPECT_FALSE(b.Delete);
    EXPECT_FALSE(b.Go);
}

TEST_F(SimsViewModelTest, RetypingAMixedGroupAtOnce)
{
    TComplex v = *m_built.Study->Results->Complexes[2];
    v.Class = 'V';
    m_built.Study->Results->ReplaceComplex(2, v);
    // Kept as a copy, to compare the whole record after the edit.
    const TComplex before2 = *beatAt(m_beats[2]);
    m_tick += 5000;

    const std::int32_t gap = m_beats[5] + 150; // no complex covers it
    const std::int32_t inT = m_beats[8] + 70; // inside beat 8's T wave (T end 90)
    auto model = std::make_unique<TSimsViewModel>(*m_built.Study);
    model->OnChange = [this] { ++m_changes; };
    {
        // The results come in another order than the items, so each has to be found by its
        // position and not by its index.
        const std::vector<TCorrectionResult> freed { result(inT, -6, 8, 30), result(gap, -9, 11, 20) };
        model->SetResultArray(freed);
    }
    // Naming group 0 puts the uncovered gap beside the covered items, so one Retype meets every
    // kind at once.
    for (const std::int32_t p : { gap, m_beats[1], m_beats[2], inT })
        model->AddItem(p, 0);
    model->Grid.SetColumns(4);
    model->Show(0);
    model->Grid.SelectAll();
    // Read after beat 2 was made V, so the difference below counts Retype's own entries.
    const std::size_t journal = m_built.Study->Results->Journal.Undo().size();

    EXPECT_TRUE(model->Retype('V'));
    EXPECT_EQ(m_changes, 1);
    struct Made
    {
        std::int32_t position;
        std::int16_t onset, end, tEnd;
    };
    for (const Made& m : { Made { gap, -9, 11, 20 }, Made { inT, -6, 8, 30 } }) {
        const TComplex* made = beatAt(m.position);
        ASSERT_NE(made, nullptr) << m.position;
        EXPECT_EQ(made->Position, m.position);
        EXPECT_EQ(made->Class, 'V');
        EXPECT_EQ(made->QrsOnset, m.onset);
        EXPECT_EQ(made->QrsEnd, m.end);
        EXPECT_EQ(made->TEnd, m.tEnd);
    }
    EXPECT_EQ(beatAt(m_beats[1])->Class, 'V');
    EXPECT_EQ(*beatAt(m_beats[2]), before2); // already V: untouched
    const TComplex* cut = beatAt(m_beats[8]);
    ASSERT_EQ(cut->Position, m_beats[8]);
    EXPECT_EQ(cut->Class, 'N');
    EXPECT_EQ(cut->TEnd, 70 - 6 - 1);
    // Beat 1 retyped, beat 8 trimmed, two complexes inserted: nothing for beat 2.
    EXPECT_EQ(m_built.Study->Results->Journal.Undo().size(), journal + 4);
}

} // namespace
