/*
 * Exercises TRecognize, the list of recognized beats together with its clusters, rhythm events,
 * journal and ST/QT results, through the operations that feed, edit, clear and group it. The
 * fixture builds a list over a synthetic signal and attaches a journal that records what each edit
 * reports. A test then runs an operation and compares positions, grouping, journal entries, the
 * edit counter and the dirty flags. Feeding appends without sorting, journalling or clustering, so
 * the finishing steps have to follow it, sorting first. The free-standing tests build their own
 * list over special signals, over the output of a real recognition run, or over no signal.
 */
#include "study/recognize/recognize.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recognize_fixture.h"
#include "study/recognize/recogfeed.h"
#include "study/recognize/beats/selector.h"
#include "support/synthetic_ecg.h"

namespace {

using recognizetest::Beat;
using recognizetest::Environment;
using recognizetest::ExpectListInvariants;
using recognizetest::Positions;
using recognizetest::TestSignal;

// Stores what the list reports, in call order. The beat is kept by value, so a later edit of the
// same beat in the list cannot alter what was recorded for an earlier one.
struct RecordingJournal : IComplexJournal
{
    void JournalComplex(std::uint8_t kind, const TComplex& beat) override
    {
        kinds.push_back(kind);
        copies.push_back(beat);
    }
    std::vector<int> kinds;
    std::vector<TComplex> copies;
};

// Every beat of the list sits in exactly one family of its class, where its indexes say.
void expectGrouped(const TRecognize& r)
{
    // The totals have to agree as well, because finding each beat once through Locate would not
    // reveal a beat that is grouped twice.
    EXPECT_EQ(recognizetest::GroupedBeatCount(r), r.Complexes.Count());
    for (const TComplex* beat : r.Complexes.View()) {
        std::int32_t cluster = -1, place = -1, family = -1;
        EXPECT_TRUE(r.Clusters.Locate(beat, cluster, place, family)) << beat->Position;
    }
}

// Shared setting of the TEST_F cases: 20000 samples in three leads, each lead a sawtooth of its
// own slope, and an empty list with the recording journal attached.
class RecognizeTest : public ::testing::Test
{
protected:
    RecognizeTest()
        : signal(20000, 3, [](std::int64_t f, int c) { return static_cast<int>((f * (c + 3)) % 200); })
        , results(&signal.Source(), env.Defaults, env.Settings, nullptr)
    {
        // Attached in the body because journal is declared after results and does not exist yet
        // while the initializer list runs.
        results.SetComplexJournal(&journal);
    }

    // Beats every 500 samples from 1000, completed and grouped as after an analysis.
    void analysed(int count = 6)
    {
        // With the default count the beats stand at 1000, 1500, 2000, 2500, 3000 and 3500 with
        // indexes 0 to 5, and the one at 2000 is the only V.
        for (int i = 0; i < count; ++i)
            results.AppendComplex(Beat(1000 + 500 * i, i == 2 ? 'V' : 'N'));
        // Sorting has to come first, since RR values and overlaps are relations between neighbours
        // in time.
        results.EnsureSorted();
        results.RecalcRR();
        results.ResolveOverlaps();
        results.FixAllComplexes();
        results.BuildClusters();
        // Appending has already raised the ST flag. Both flags are lowered here so that a value of
        // 1 afterwards can only come from the edit under test.
        results.StQuantsDirty = 0;
        results.QtDirty = 0;
        // Feeding and finishing do not count as edits. A failing ASSERT leaves only this helper,
        // so the calling test would still go on.
        ASSERT_EQ(results.EditCounter, 0);
    }

    // Members are built in this order, and results receives env and signal in its constructor, so
    // both must stay declared before it.
    Environment env;
    TestSignal signal;
    TRecognize results;
    RecordingJournal journal;
};

// Runs each edit on a freshly analysed list and checks the same set of rules after it: expected
// positions, list invariants, grouping, journal kinds, edit counter and dirty flags. A new kind of
// edit needs only a new row.
TEST_F(RecognizeTest, EveryEditKeepsTheListSortedApartAndGrouped)
{
    struct Case
    {
        const char* what;
        std::function<void(TRecognize&)> edit;
        std::vector<std::int32_t> positions;
        // Expected kinds in call order: 0 for an insertion, 1 for a replacement in place, 2 for a
        // deletion.
        std::vector<int> journal;
    };
    // A default beat reaches from 10 samples before its position to 60 after it. Deleting at 2010
    // therefore hits the beat at 2000, which spans 1990 to 2060.
    const std::vector<Case> cases = {
        { "insert in a gap", [](TRecognize& r) { r.InsertComplex(Beat(1750, 'N', 0, 0, 0)); },
            { 1000, 1500, 1750, 2000, 2500, 3000, 3500 }, { 0 } },
        { "insert before the first", [](TRecognize& r) { r.InsertComplex(Beat(20)); },
            { 20, 1000, 1500, 2000, 2500, 3000, 3500 }, { 0 } },
        { "insert after the last", [](TRecognize& r) { r.InsertComplex(Beat(19990, 'V', 0, 0, 0)); },
            { 1000, 1500, 2000, 2500, 3000, 3500, 19990 }, { 0 } },
        { "insert several out of order",
            [](TRecognize& r) {
                // Given out of order on purpose: the list has to end up sorted, and each record
                // gets a journal entry of its own, hence three zeros.
                const std::vector<TComplex> records { Beat(3250), Beat(700), Beat(2250) };
                r.InsertComplexes(records);
            },
            { 700, 1000, 1500, 2000, 2250, 2500, 3000, 3250, 3500 }, { 0, 0, 0 } },
        { "replace in place",
            [](TRecognize& r) {
                // Edited on a copy, because the list must see the old beat and the new record side
                // by side to journal the one and store the other.
                TComplex c = *r.Complexes[3];
                c.Class = 'V';
                r.ReplaceComplex(3, c);
            },
            { 1000, 1500, 2000, 2500, 3000, 3500 }, { 1 } },
        { "replace moving within the extent",
            [](TRecognize& r) {
                TComplex c = *r.Complexes[3];
                // 2530 still lies inside the old extent of 2490 to 2560, so this counts as one
                // replacement, kind 1.
                c.Position += 30;
                r.ReplaceComplex(3, c);
            },
            { 1000, 1500, 2000, 2530, 3000, 3500 }, { 1 } },
        { "replace moving out of the extent",
            [](TRecognize& r) {
                TComplex c = *r.Complexes[1];
                // 3250 lies outside the old extent of 1490 to 1560, so the move becomes a deletion
                // and an insertion: kinds 2 and 0, two counted edits, and a new index for the
                // beat.
                c.Position = 3250;
                r.ReplaceComplex(1, c);
            },
            { 1000, 2000, 2500, 3000, 3250, 3500 }, { 2, 0 } },
        { "replace with the beat itself", [](TRecognize& r) { r.ReplaceComplex(0, *r.Complexes[0]); },
            { 1000, 1500, 2000, 2500, 3000, 3500 }, { 1 } },
        { "delete the first", [](TRecognize& r) { r.DeleteComplex(0); }, { 1500, 2000, 2500, 3000, 3500 }, { 2 } },
        { "delete in the middle", [](TRecognize& r) { r.DeleteComplexAt(2010); }, { 1000, 1500, 2500, 3000, 3500 },
            { 2 } },
        { "delete the last", [](TRecognize& r) { r.DeleteComplex(5); }, { 1000, 1500, 2000, 2500, 3000 }, { 2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list is shared by all the rows, so it is emptied first. Clear also has to return the
        // edit counter to 0, or the assertion in analysed() would fail from the second row on.
        results.Clear();
        journal.kinds.clear();
        analysed();
        c.edit(results);
        EXPECT_EQ(Positions(results.Complexes), c.positions);
        ExpectListInvariants(results.Complexes);
        expectGrouped(results);
        EXPECT_EQ(journal.kinds, c.journal);
        // One count per journal entry, so the row that moves a beat out of its extent expects 2
        // and the one inserting three beats expects 3.
        EXPECT_EQ(results.EditCounter, static_cast<std::int32_t>(c.journal.size()));
        EXPECT_EQ(results.StQuantsDirty, 1);
        EXPECT_EQ(results.QtDirty, 1);
    }
}

// A position without a beat and indexes outside the list are accepted quietly: no change, no
// journal entry, no dirty flag.
TEST_F(RecognizeTest, EditsThatFindNoBeatChangeNothing)
{
    analysed();
    results.DeleteComplexAt(1300); // between two beats
    // Valid indexes are 0 to 5, so 6 is the first one past the end, and -1 below is the first one
    // before the start.
    results.DeleteComplex(6);
    results.ReplaceComplex(-1, Beat(5));
    EXPECT_EQ(results.Complexes.Count(), 6);
    EXPECT_TRUE(journal.kinds.empty());
    EXPECT_EQ(results.StQuantsDirty, 0);
}

TEST_F(RecognizeTest, JournalGetsCopiesOfTheBeatsAsTheEditFoundThem)
{
    analysed();
    // Taken by value, since the replacement overwrites the beat this pointer leads to.
    const TComplex before = *results.Complexes[1];
    TComplex changed = before;
    changed.Class = 'A';
    results.ReplaceComplex(1, changed);
    results.DeleteComplex(1);
    ASSERT_EQ(journal.copies.size(), 2u);
    EXPECT_EQ(journal.copies[0].Class, 'N'); // replaced: the beat before the change
    EXPECT_EQ(journal.copies[0].Position, before.Position);
    EXPECT_EQ(journal.copies[1].Class, 'A'); // deleted: the beat as it was deleted

    // Without a journal the edits are still counted.
    results.SetComplexJournal(nullptr);
    results.InsertComplex(Beat(1750));
    // The replacement, the deletion and this insertion make three.
    EXPECT_EQ(results.EditCounter, 3);
}

TEST_F(RecognizeTest, DeletingABeatAddsItsRrToTheFollowerUpTo32767)
{
    results.AppendComplex(Beat(100));
    TComplex a = Beat(15000);
    // Set by hand, and RecalcRR is not called, so the values do not follow from the positions.
    // 20500 + 15000 = 35500 would overflow the 16-bit range and is held at 32767.
    a.Rr = 20500;
    results.AppendComplex(a);
    TComplex b = Beat(19000);
    b.Rr = 15000;
    results.AppendComplex(b);
    results.DeleteComplex(1);
    EXPECT_EQ(results.Complexes[1]->Rr, 32767);
}

// Carries a beat with recognizable values in its reserved fields through finishing, insertion,
// replacement, regrouping and journalling. An operation that rebuilt a record field by field would
// lose them.
TEST_F(RecognizeTest, UninterpretedBytesSurviveEveryOperation)
{
    TComplex marked = Beat(1000);
    marked.Reserved10 = 0x5A;
    std::memcpy(marked.Reserved80, "\x01\x02\x03\x04", 4);
    auto expectMarked = [](const TComplex& c) {
        EXPECT_EQ(c.Reserved10, 0x5A);
        EXPECT_EQ(std::memcmp(c.Reserved80, "\x01\x02\x03\x04", 4), 0);
    };
    results.AppendComplex(marked);
    results.AppendComplex(Beat(1500));
    results.RecalcRR();
    results.FixAllComplexes();
    results.ResolveOverlaps();
    results.BuildClusters();
    expectMarked(*results.Complexes[0]);

    marked.Position = 2000;
    const std::int32_t index = results.InsertComplex(marked);
    expectMarked(*results.Complexes[index]);
    TComplex moved = *results.Complexes[index];
    // Five samples stay within the beat's extent, so it is replaced in place and index remains
    // valid for the checks that follow.
    moved.Position += 5;
    results.ReplaceComplex(index, moved);
    expectMarked(*results.Complexes[index]);
    results.RestoreClusters();
    expectMarked(*results.Complexes[index]);
    // The last entry comes from the replacement and holds the beat as it stood at 2000, which must
    // carry the marks too.
    expectMarked(journal.copies.back());
}

TEST_F(RecognizeTest, FeedingAppendsWithoutSortingAndEnsureSortedSortsOnce)
{
    results.AppendComplex(Beat(3000));
    EXPECT_EQ(results.StQuantsDirty, 1);
    results.AppendComplex(Beat(1000));
    EXPECT_FALSE(results.Complexes.Sorted());
    EXPECT_EQ(Positions(results.Complexes), (std::vector<std::int32_t> { 3000, 1000 }));
    results.EnsureSorted();
    EXPECT_TRUE(results.Complexes.Sorted());
    EXPECT_EQ(Positions(results.Complexes), (std::vector<std::int32_t> { 1000, 3000 }));
    EXPECT_TRUE(journal.kinds.empty());
    EXPECT_EQ(results.Clusters.Classes[0].size(), 0u); // feeding does not cluster

    // Revisions overwrite the whole record of the beat containing the position.
    TComplex revised = Beat(1005, 'V');
    revised.QrsOnset = -15;
    // The beat is looked up by the revision's position: 1005 falls into 990 to 1060, the extent of
    // the beat at 1000, which then takes over the new position as well.
    results.UpdateComplexLike(revised);
    EXPECT_EQ(results.Complexes[0]->Class, 'V');
    EXPECT_EQ(results.Complexes[0]->Position, 1005);
    results.UpdateComplexLike(Beat(2000)); // no beat there
    // 2990 is the very first sample of the beat at 3000, so the start of the extent counts as
    // inside.
    results.DeleteComplexLike(Beat(2990));
    EXPECT_EQ(Positions(results.Complexes), (std::vector<std::int32_t> { 1005 }));

    // A revision moving its beat past a neighbour (extents of a fresh list may overlap) marks the
    // list unsorted.
    results.Clear();
    // This beat reaches from 990 to 1600 and encloses the next one, which spans 1490 to 1560.
    // Position 1590 therefore belongs to the first beat alone, and the revision carries it past
    // its neighbour.
    results.AppendComplex(Beat(1000, 'N', -10, 12, 600));
    results.AppendComplex(Beat(1500));
    results.UpdateComplexLike(Beat(1590));
    EXPECT_EQ(results.Complexes[0]->Position, 1590);
    EXPECT_FALSE(results.Complexes.Sorted());
}

// Sends one event of each kind used here through the feed and checks its effect on the list, then
// repeats the feeding with a restriction in place.
TEST_F(RecognizeTest, RecognitionEventsReachTheirOperations)
{
    TSelector selection(results);
    TRecogFeed feed(results);
    int firsts = 0, errors = 0;
    feed.OnFirstComplex = [&] { ++firsts; };
    feed.OnError = [&] { ++errors; };

    TRecogEvent event;
    event.Kind = RecogEventNewComplex;
    for (std::int32_t p : { 1000, 1500, 2000 }) {
        event.Complex = Beat(p);
        feed.Handle(&event, nullptr);
    }
    // Three beats have arrived, but the callback fires for the first one alone.
    EXPECT_EQ(firsts, 1);

    event.Kind = RecogEventComplexRevised;
    event.Complex = Beat(1500, 'V');
    feed.Handle(&event, nullptr);
    EXPECT_EQ(results.Complexes[1]->Class, 'V');

    event.Kind = RecogEventComplexRemoved;
    event.Complex = Beat(2000);
    feed.Handle(&event, nullptr);
    EXPECT_EQ(results.Complexes.Count(), 2);

    event.Kind = RecogEventListRequest;
    TRecogComplexList answer;
    feed.Handle(&event, &answer);
    EXPECT_EQ(answer.Count, 2);
    // The pointers are compared: the answer refers to the list's own array and not to a copy of
    // it.
    EXPECT_EQ(answer.Complexes, results.Complexes.Items());
    feed.Handle(&event, nullptr); // no place for the answer: nothing

    event.Kind = RecogEventError;
    feed.Handle(&event, nullptr);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(results.Complexes.Count(), 2); // the beats received so far stay

    // Restricted to a selection: only beats whose position is selected are taken.
    selection.SelectInterval(5000, 6000);
    // Asked with the position of an arriving beat. 5500 lies in the selected 5000 to 6000, while
    // 4900 and 6100 are turned away.
    feed.Restriction = [&](std::int32_t position) { return selection.Contains(position); };
    event.Kind = RecogEventNewComplex;
    for (std::int32_t p : { 4900, 5500, 6100 }) {
        event.Complex = Beat(p);
        feed.Handle(&event, nullptr);
    }
    EXPECT_EQ(Positions(results.Complexes), (std::vector<std::int32_t> { 1000, 1500, 5500 }));
    // The beats at 1000, 1500, 2000 and 5500. Neither the revision nor the refused beats count.
    EXPECT_EQ(feed.Added, 4); // the beats taken, the one removed since included
    feed.Handle(nullptr, nullptr);
}

TEST_F(RecognizeTest, ClearRangeHandsBackTheLatestSixteen)
{
    for (int i = 0; i < 40; ++i)
        results.AppendComplex(Beat(1000 + 300 * i));
    // Grouped beforehand, so that the empty clusters found below are the work of ClearRange.
    results.BuildClusters();
    // The caller becomes the owner of the beats handed back, which have left the list by then.
    std::vector<std::unique_ptr<TComplex>> handback;
    // The bounds are 2500 and 10000, and beats 5 to 30 stand on or between them. That removes 26
    // of 40 and leaves 14.
    results.ClearRange(1000 + 300 * 5, 1000 + 300 * 30, &handback); // 26 beats
    EXPECT_EQ(results.Complexes.Count(), 14);
    ASSERT_EQ(handback.size(), 16u);
    EXPECT_EQ(handback.front()->Position, 1000 + 300 * 30);
    // The order is latest first: sixteen beats from index 30 down to index 15. The ten earlier
    // ones are not handed back.
    EXPECT_EQ(handback.back()->Position, 1000 + 300 * 15);
    // The clusters go completely although 14 beats remain, so grouping has to be built again after
    // a range is cleared.
    for (const auto& clusters : results.Clusters.Classes)
        EXPECT_TRUE(clusters.empty());
    EXPECT_EQ(results.StEpisodesDirty, 1);

    results.ClearRange(0, 100000, nullptr);
    EXPECT_TRUE(results.Complexes.Empty());
    EXPECT_TRUE(results.Complexes.Sorted());
}

// Before a stretch is analysed again, its results go and the journal keeps what stays undoable:
// every rhythm event and base-rhythm segment (the analysis rebuilds them all), the corrections
// touching the stretch with their entries, a fixed etalon inside it, every ST and QT result.
TEST_F(RecognizeTest, ClearRangeTakesTheStretchsResultsAndKeepsTheJournalAlike)
{
    for (int i = 0; i < 40; ++i)
        results.AppendComplex(Beat(1000 + 300 * i));
    results.BuildClusters();
    // One event of each pair lies clear of the stretch 5000 to 8000, or partly so, to show that
    // these lists are dropped whole and not filtered.
    results.Violates.Single = { { 2000, 2100, 256 }, { 6000, 6100, 256 } };
    results.Violates.BaseRhythms = { { 1000, 4000, 1 }, { 4001, 12700, 2 } };
    // A correction reaching into the stretch, and one shortened out of it earlier.
    const TViolate touching { 7000, 9000, 3 };
    const TViolate shortened { 1000, 3000, 4 };
    results.Violates.Corrections = { shortened, touching };
    // The old record reached to 6000, into the stretch, but the correction now ends at 3000. What
    // counts is the present correction, so both it and its entry stay.
    results.Journal.JournalViolate(EditCorrectionChanged, { 1000, 6000, 4 }); // as it was before
    results.Journal.JournalViolate(EditCorrectionAdded, touching);
    results.StEtalonMode = 2;
    results.StEtalonPosition = 6500;
    results.StQuants.Append(std::make_unique<TStQuant>());
    results.StEpisodes.push_back(std::make_unique<TIshemia>());
    results.QtQuants.Append(std::make_unique<QTQuant>());
    results.QtEpisodes.push_back(std::make_unique<TQtEpisode>());
    // Read after the two journal entries were made. Clearing takes the entry of the touching
    // correction along, hence one less below.
    const std::int32_t edits = results.EditCounter;

    results.ClearRange(5000, 8000, nullptr);
    EXPECT_TRUE(results.Violates.Single.empty());
    EXPECT_TRUE(results.Violates.BaseRhythms.empty());
    EXPECT_EQ(results.Violates.Corrections, (std::vector<TViolate> { shortened }));
    ASSERT_EQ(results.Journal.Undo().size(), 1u);
    EXPECT_EQ(results.Journal.Undo()[0].Kind, EditCorrectionChanged);
    EXPECT_EQ(results.EditCounter, edits - 1);
    // The etalon at 6500 lay inside the stretch, so the mode falls back from 2 to 1 and the
    // position to -1.
    EXPECT_EQ(results.StEtalonMode, 1);
    EXPECT_EQ(results.StEtalonPosition, -1);
    EXPECT_EQ(results.StQuants.Count(), 0);
    EXPECT_TRUE(results.StEpisodes.empty());
    EXPECT_EQ(results.QtQuants.Count(), 0);
    EXPECT_TRUE(results.QtEpisodes.empty());

    // The undo of the kept correction's edit still finds it.
    results.UndoLastEdit();
    EXPECT_EQ(results.Violates.Corrections, (std::vector<TViolate> { { 1000, 6000, 4 } }));

    // A fixed etalon outside the stretch stays fixed.
    results.StEtalonMode = 2;
    results.StEtalonPosition = 11000;
    results.ClearRange(5000, 8000, nullptr);
    EXPECT_EQ(results.StEtalonMode, 2);
    EXPECT_EQ(results.StEtalonPosition, 11000);
}

// The signal has samples 0 to 19999. The first beat would start at -7 and the last would end at
// 20010, so both go, and only the one lying wholly inside stays.
TEST_F(RecognizeTest, TrimToSignalDropsBeatsOutsideTheSignal)
{
    results.AppendComplex(Beat(3, 'N', -10, 12, 60)); // starts before 0
    results.AppendComplex(Beat(500));
    results.AppendComplex(Beat(19950)); // ends past 19999
    // Grouped before trimming, so that the check below shows the dropped beats leaving their
    // families too.
    results.RestoreClusters();
    results.StQuantsDirty = 0;
    results.TrimToSignal();
    EXPECT_EQ(Positions(results.Complexes), (std::vector<std::int32_t> { 500 }));
    EXPECT_EQ(results.StQuantsDirty, 1);
    expectGrouped(results);
    // Trimming is not a physician's edit and leaves no journal entry.
    EXPECT_TRUE(journal.kinds.empty());
}

// The pair names the first and the last of the flagged leads, and a single flagged lead is named
// twice.
TEST_F(RecognizeTest, DescriptorLeadsFollowTheAnalysedLeads)
{
    struct Case
    {
        bool a, b, c;
        std::array<std::int32_t, 2> leads;
    };
    const Case cases[] = {
        { true, true, true, { 0, 2 } },
        { true, false, true, { 0, 2 } },
        { true, true, false, { 0, 1 } },
        { true, false, false, { 0, 0 } },
        { false, true, true, { 1, 2 } },
        { false, true, false, { 1, 1 } },
        { false, false, true, { 2, 2 } },
    };
    for (const Case& c : cases) {
        // No valid lead number, so a case that left the pair unwritten would show.
        results.DescriptorLeads = { 7, 7 };
        results.SetDescriptorLeads(c.a, c.b, c.c);
        EXPECT_EQ(results.DescriptorLeads, c.leads) << c.a << c.b << c.c;
    }
    results.SetDescriptorLeads(false, false, false);
    // With no lead flagged the pair reads { 2, 2 }, which is also what the last case left behind.
    EXPECT_EQ(results.DescriptorLeads, (std::array<std::int32_t, 2> { 2, 2 }));
}

// Checks the search for a lead whose complexes are less than a quarter as high as the others,
// including the limit itself, an empty list and a two-lead signal.
TEST(RecognizeWeakLead, ALeadWithSmallComplexesIsFound)
{
    Environment env;
    auto spike = [](std::int64_t f, int c) {
        // Eleven samples around position 100 of each 500, where the beats below are placed.
        // Elsewhere the signal is 0, so a measured amplitude equals the height.
        const bool inQrs = f % 500 >= 95 && f % 500 <= 105;
        // One height per channel, so spike can serve signals of up to three channels.
        const int height[] = { 300, 200, 40 };
        return inQrs ? height[c] : 0;
    };
    TestSignal three(5000, 3, spike);
    TRecognize r(&three.Source(), env.Defaults, env.Settings, nullptr);
    EXPECT_EQ(r.FindWeakLead(), -1); // no beat
    for (int i = 0; i < 9; ++i)
        r.AppendComplex(Beat(100 + 500 * i));
    std::array<std::int32_t, 3> amplitudes {};
    r.QrsAmplitudes(*r.Complexes[0], amplitudes);
    EXPECT_EQ(amplitudes, (std::array<std::int32_t, 3> { 300, 200, 40 }));
    // 40 is below a quarter of either other lead, 75 and 50.
    EXPECT_EQ(r.FindWeakLead(), 2);

    // A quarter is not below a quarter.
    TestSignal quarter(5000, 3, [](std::int64_t f, int c) { return f % 500 == 100 ? (c == 1 ? 100 : 400) : 0; });
    TRecognize q(&quarter.Source(), env.Defaults, env.Settings, nullptr);
    q.AppendComplex(Beat(100));
    // Lead 1 measures 100 against 400 in the others, exactly the limit, and is not reported.
    EXPECT_EQ(q.FindWeakLead(), -1);

    TestSignal two(5000, 2, spike);
    TRecognize t(&two.Source(), env.Defaults, env.Settings, nullptr);
    t.AppendComplex(Beat(100));
    EXPECT_EQ(t.FindWeakLead(), -1);

    // A beat reaching past the signal reads only the samples that are there.
    TComplex edge = Beat(4995, 'N', -10, 50, 60);
    // The beat is never added to the list: measuring needs only the record. Its samples up to 4999
    // are flat, and the zeros must replace the 300, 200 and 40 left from the earlier call.
    r.QrsAmplitudes(edge, amplitudes);
    EXPECT_EQ(amplitudes, (std::array<std::int32_t, 3> { 0, 0, 0 }));
}

// Takes the whole path from samples to grouped beats: the sections are handed to the recognition,
// its events go through the feed, and the finishing steps run before the result is compared with
// the known beats.
TEST(RecognizeFromTheRecognition, ARunFillsAGroupedListOfTheTrueBeats)
{
    const testsupport::SyntheticEcg ecg = recognizetest::EcgWithPvcs(180, 6);
    TestSignal signal(ecg);
    Environment env;
    TRecognize results(&signal.Source(), env.Defaults, env.Settings, nullptr);
    results.SetDescriptorLeads(true, true, true);

    TRecogSignalSection section;
    section.Samples = signal.Source().Data;
    section.SamplesPerChannel = static_cast<std::int32_t>(signal.Source().SampleCount);
    section.Channels = static_cast<std::uint8_t>(signal.Source().Channels);
    section.AdcBits = static_cast<std::uint8_t>(signal.Source().AdcBits);
    TRecogParamSection params;
    // Last is the index of the final sample to analyse, hence one less than the count.
    params.Last = section.SamplesPerChannel - 1;
    for (int lead = 0; lead < 3; ++lead)
        params.ChannelFlags[lead] = RecogLeadGood;
    // Both sections have to be registered before the run starts, since the run itself is given
    // nothing but the callback.
    ASSERT_EQ(RecogAddDataSection(&section, sizeof section, RecogSectionSignal), 1);
    ASSERT_EQ(RecogAddDataSection(&params, sizeof params, RecogSectionParams), 1);
    TRecogFeed feed(results);
    ASSERT_EQ(RecogRunAnalysis([&](TRecogEvent* event, TRecogComplexList* list) {
        feed.Handle(event, list);
        return true;
    }),
        0);
    // The feed leaves the beats in order of arrival and ungrouped, so these steps must come before
    // any search or check.
    results.EnsureSorted();
    results.RecalcRR();
    results.ResolveOverlaps();
    results.BuildClusters();

    ExpectListInvariants(results.Complexes);
    // Every true beat is found within 150 ms, with its class.
    int matched = 0;
    for (const auto& truth : ecg.Beats) {
        const std::int32_t i = results.FindNearestComplexIndex(static_cast<std::int32_t>(truth.Position));
        // Stops before a negative index, the answer when nothing is found, is used to reach into
        // the list.
        ASSERT_GE(i, 0);
        if (std::abs(results.Complexes[i]->Position - truth.Position) <= 37) {
            ++matched;
            EXPECT_EQ(results.Complexes[i]->Class, truth.Class) << truth.Position;
        }
    }
    // Up to two true beats may be missed. The class is compared only for matched beats, so a miss
    // costs nothing but this count.
    EXPECT_GE(matched, static_cast<int>(ecg.Beats.size()) - 2);
    EXPECT_EQ(results.Clusters.Classes[0].empty(), false);
    EXPECT_EQ(results.Clusters.Classes[1].empty(), false);
    expectGrouped(results);
}

// With a null signal source the operations must neither read samples nor drop beats for lack of a
// known length, and the descriptors stay zero.
TEST(RecognizeWithoutSignal, OperationsNeedNoMappedSignal)
{
    Environment env;
    TRecognize r(nullptr, env.Defaults, env.Settings, nullptr);
    r.AppendComplex(Beat(100));
    // Given with zero marks, so the T end checked below has to be worked out by the list itself,
    // from an RR of 600 - 100 = 500.
    r.InsertComplex(Beat(600, 'N', 0, 0, 0));
    r.FixAllComplexes();
    r.BuildClusters();
    r.TrimToSignal();
    EXPECT_EQ(r.Complexes.Count(), 2);
    EXPECT_EQ(r.FindWeakLead(), -1);
    for (float v : r.Complexes[0]->Descriptor)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(r.Complexes[1]->TEnd, 125); // RR 500: capped, and not held to a signal length
}

} // namespace
