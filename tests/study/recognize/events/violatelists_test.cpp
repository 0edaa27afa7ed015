/*
 * Checks how the violate lists take in library reports, accept user edits, replay those edits
 * after a new analysis and undo them. Events go by type code into the single, group or tachy/brady
 * list, and a combined index counts through these three in that order; base rhythms and
 * corrections are kept apart from it. Edits pass through the list methods, which clip or split
 * records and report to the attached journal. The recorded entries are then either replayed when
 * an analysis finishes or undone from the newest back. Both uses depend on the order of the
 * entries, so several tests compare the journal as well as the lists.
 */
#include "study/recognize/events/violatelists.h"

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/study/recognize/recognize_fixture.h"

namespace {

using namespace formats;
using recognizetest::Beat;

// Collects the journalled event edits in order.
class RecordingJournal : public IViolateJournal
{
public:
    // The record is copied, so an entry keeps the values it had at the time of the edit even after
    // the list has changed or dropped that record.
    void JournalViolate(std::uint8_t kind, const TViolate& record) override { Edits.push_back({ kind, record }); }
    std::vector<TViolateEdit> Edits;
};

// Beats at 1000, 1500, 2000, 2500, 3000 with extents position - 10 .. position + 60.
void fillBeats(TComplexList& beats)
{
    for (std::int32_t p : { 1000, 1500, 2000, 2500, 3000 })
        beats.Append(std::make_unique<TComplex>(Beat(p)));
}

TEST(ViolateTypes, NamesListsAndEpisodeSettings)
{
    EXPECT_EQ(ViolateName(256), "Желудочковые экстрасистолы");
    // Types 515 and 263 share one name, while 269 and 275 both end up under the name for other
    // episodes.
    EXPECT_EQ(ViolateName(515), ViolateName(263));
    EXPECT_EQ(ViolateName(269), "Другие эпизоды");
    EXPECT_EQ(ViolateName(275), "Другие эпизоды");
    EXPECT_EQ(RhythmName(7), "Мерцание предсердий");
    EXPECT_EQ(RhythmName(14), "Неопределенный ритм");
    EXPECT_EQ(RhythmName(-1), "Неопределенный ритм");
    TColorTable colours;
    // A rhythm code from 0 to 13 takes the table colour 5 places further on: 0 gives 5, 12 gives
    // 17 and 13 gives 18. A negative code falls back to the colour of 13.
    EXPECT_EQ(RhythmColor(0, colours), colours.Color(5));
    EXPECT_EQ(RhythmColor(12, colours), colours.Color(17));
    EXPECT_EQ(RhythmColor(13, colours), colours.Color(18));
    EXPECT_EQ(RhythmColor(-5, colours), colours.Color(18));

    // These calls sit at the edges of the type ranges: 13 is still a base rhythm but 14 has no
    // list, and 513 is a tachy/brady type but 514 has none. Callers must expect None as an answer.
    EXPECT_EQ(TViolateLists::ListForType(0), TViolateList::BaseRhythm);
    EXPECT_EQ(TViolateLists::ListForType(13), TViolateList::BaseRhythm);
    EXPECT_EQ(TViolateLists::ListForType(14), TViolateList::None);
    EXPECT_EQ(TViolateLists::ListForType(269), TViolateList::Single);
    EXPECT_EQ(TViolateLists::ListForType(271), TViolateList::Group);
    EXPECT_EQ(TViolateLists::ListForType(513), TViolateList::TachyBrady);
    EXPECT_EQ(TViolateLists::ListForType(514), TViolateList::None);

    const TViolateTypeTable table = DefaultViolateTypeTable();
    EXPECT_EQ(ViolateTypeIndex(515, table), ViolateTypeIndex(263, table));
    // The index is the row in the table. A type that has no row, such as 600, gets 20, one past
    // the 19 of type 518, and a threshold of 0, so the result must be checked before it is used as
    // a subscript.
    EXPECT_EQ(ViolateTypeIndex(271, table), 5);
    EXPECT_EQ(ViolateTypeIndex(518, table), 19);
    EXPECT_EQ(ViolateTypeIndex(600, table), 20);
    EXPECT_EQ(ViolateTypeThreshold(600, table), 0);
    EXPECT_EQ(ViolateTypeThreshold(256, table), 2);

    TViolateTypeTable edited = table;
    edited[3].Threshold = -7;
    edited[3].Include = 1;
    const auto bytes = EncodeEpisodeParams(edited);
    // Encoded rows are 12 bytes apart, so row 3 starts at 3 * 12 = 36. Its include flag lies 8
    // bytes into the row, at 44, and the byte after it must be written as 0 to keep the encoding
    // the same on every run.
    EXPECT_EQ(bytes[36], 0x03); // row 3 type 259 = 0x0103, little-endian
    EXPECT_EQ(bytes[37], 0x01);
    EXPECT_EQ(bytes[44], 1);
    EXPECT_EQ(bytes[45], 0); // padding
    TViolateTypeTable decoded {};
    ASSERT_TRUE(DecodeEpisodeParams(bytes, decoded));
    // Decoding carries a negative threshold through unchanged. It checks the length, as the span
    // of 239 bytes below shows, but not the range of the values.
    EXPECT_EQ(ViolateTypeThreshold(259, decoded), -7);
    EXPECT_EQ(ViolateTypeInclude(259, decoded), 1);
    EXPECT_FALSE(DecodeEpisodeParams(std::span(bytes).first(239), decoded));
}

TEST(ViolateLists, RoutesLibraryReports)
{
    TComplexList beats;
    TViolateLists lists(beats);
    struct Case
    {
        TViolate record;
        std::int32_t combined;
    };
    // The expected number is the combined index at the moment of the call. It can go stale: the
    // second single event takes index 1, which moves the group event from 1 to 2.
    const Case cases[] = {
        { { 10, 20, 256 }, 0 }, { { 30, 40, 259 }, 1 }, // group: after the one single event
        { { 50, 60, 512 }, 2 }, { { 70, 80, 261 }, 1 }, // the second single event
        { { 90, 95, 269 }, -1 }, // the physician's own type
        { { 90, 95, 275 }, -1 }, { { 90, 95, 514 }, -1 }, { { 90, 95, 3 }, -1 }, // base rhythm is not an event
    };
    for (const Case& c : cases)
        EXPECT_EQ(lists.AddAnalysisViolate(c.record, true), c.combined) << c.record.Type;
    EXPECT_EQ(lists.Single.size(), 2u);
    EXPECT_EQ(lists.Group.size(), 1u);
    EXPECT_EQ(lists.TachyBrady.size(), 1u);
    // A base rhythm is numbered within its own list, so the first one gets 0 although four events
    // are already stored. Types outside 0 to 13 are refused with -1.
    EXPECT_EQ(lists.AddBaseRhythm({ 0, 9, 13 }), 0);
    EXPECT_EQ(lists.AddBaseRhythm({ 0, 9, 14 }), -1);
    EXPECT_EQ(lists.AddBaseRhythm({ 0, 9, -1 }), -1);
    // Corrections must outlive the clearing that comes before a new analysis, whereas events and
    // base rhythms are reported afresh.
    lists.Corrections.push_back({ 0, 5, 1 });
    lists.ClearViolates();
    EXPECT_EQ(lists.CombinedCount(), 0);
    EXPECT_TRUE(lists.BaseRhythms.empty());
    EXPECT_EQ(lists.Corrections.size(), 1u);
}

TEST(ViolateLists, RespansLibraryPausesByVersion)
{
    TComplexList beats;
    fillBeats(beats);
    struct Case
    {
        std::int32_t version;
        TViolate reported;
        bool fromLibrary;
        bool kept;
        TViolate stored;
    };
    // With beats reaching from position - 10 to position + 60, the gap between the beats at 1000
    // and 1500 runs from 1060 + 1 = 1061 to 1490 - 1 = 1489. Versions 2 and 3 look for the beat at
    // the reported start and go forward from it; version 1 goes back to the beat before. That is
    // why { 2000, 2050 } in version 1 is kept: its 51 samples become 1561..1989, which is 429
    // samples, before the length is tested.
    const Case cases[] = {
        // The later versions report { beat before, beat after - 1 } and move it into the gap.
        { 2, { 1000, 1499, 266 }, true, true, { 1061, 1489, 266 } },
        { 3, { 1000, 1499, 266 }, true, true, { 1061, 1489, 266 } },
        { 2, { 3000, 3400, 266 }, true, true, { 3061, 3400, 266 } }, // no beat after: end stays
        { 2, { 1000, 1200, 266 }, true, false, {} }, // 201 samples: shorter than the shortest pause
        { 2, { 1000, 3600, 266 }, true, false, {} }, // longer than the longest RR
        // Version 1: the start lies in the beat after the pause.
        { 1, { 1500, 1999, 266 }, true, true, { 1061, 1489, 266 } },
        { 1, { 1000, 1499, 266 }, true, false, {} }, // at the first beat: collapses
        { 1, { 2000, 2050, 266 }, true, true, { 1561, 1989, 266 } }, // tested after re-spanning
        // Outside every beat: as reported, untested; not from the library: untouched.
        { 1, { 1100, 1150, 266 }, true, true, { 1100, 1150, 266 } },
        { 2, { 1100, 1150, 266 }, true, true, { 1100, 1150, 266 } },
        { 2, { 1000, 1200, 266 }, false, true, { 1000, 1200, 266 } },
    };
    for (const Case& c : cases) {
        // Each case gets its own empty lists, so a record that is kept has to come back with index
        // 0.
        TViolateLists lists(beats);
        lists.RhythmVersion = c.version;
        const std::int32_t got = lists.AddAnalysisViolate(c.reported, c.fromLibrary);
        SCOPED_TRACE(testing::Message() << "version " << c.version << " start " << c.reported.Start);
        if (!c.kept) {
            // A refused pause returns -1 and leaves no trace in the list.
            EXPECT_EQ(got, -1);
            EXPECT_TRUE(lists.Single.empty());
            continue;
        }
        ASSERT_EQ(got, 0);
        EXPECT_EQ(lists.Single[0], c.stored);
    }
    TViolateLists unlimited(beats);
    // A MaxRr of 0 means no upper limit: this pause of about 8000 samples is stored, although the
    // table above has one refused that ends at 3600. The limits are applied when a record is
    // added, so they have to be set first.
    unlimited.MinPause = 0;
    unlimited.MaxRr = 0;
    EXPECT_EQ(unlimited.AddAnalysisViolate({ 1000, 9000, 266 }, true), 0);
}

TEST(ViolateLists, LookupsAndCombinedIndexes)
{
    TComplexList beats;
    TViolateLists lists(beats);
    // The tachycardia overlaps both the first single event and the group, so the lookups below
    // also show which list wins.
    lists.Single = { { 10, 20, 256 }, { 40, 50, 261 } };
    lists.Group = { { 100, 200, 259 } };
    lists.TachyBrady = { { 15, 300, 512 } };
    struct Case
    {
        std::int32_t sample, combined;
    };
    // Both ends of an event belong to it, and the lists are searched in combined order. Sample 20
    // lies in the single event 10..20 and in the tachycardia 15..300 and gives 0; at 21 the single
    // event is over, so the answer is 3.
    const Case cases[] = { { 9, -1 }, { 10, 0 }, { 20, 0 }, { 21, 3 }, { 45, 1 }, { 150, 2 }, { 250, 3 }, { 301, -1 } };
    for (const Case& c : cases)
        EXPECT_EQ(lists.FindViolateIndex(c.sample), c.combined) << c.sample;
    ASSERT_NE(lists.FindViolate(45), nullptr);
    EXPECT_EQ(lists.FindViolate(45)->Type, 261);
    // Two single events and one group come first, so combined index 3 is entry 0 of the
    // tachy/brady list.
    EXPECT_EQ(lists.ListIndexOfCombined(3), 0);
    EXPECT_EQ(lists.ListOfCombined(3), TViolateList::TachyBrady);
    EXPECT_EQ(lists.ListIndexOfCombined(4), -1);
    EXPECT_EQ(lists.ListIndexOfCombined(-1), -1);
    EXPECT_EQ(lists.CombinedViolateIndex(512, 0), 3);
    // The type serves only to choose the list. The group stored there has type 259, yet asking
    // with 264 gives the same 2 + 0 = 2.
    EXPECT_EQ(lists.CombinedViolateIndex(264, 0), 2);

    // Starting from true shows that the search writes the flag even when the list is empty.
    bool found = true;
    EXPECT_EQ(TViolateLists::FindInsertIndex({}, 5, found), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(TViolateLists::FindInsertIndex(lists.Single, 40, found), 1);
    EXPECT_TRUE(found);
    // Only starts are compared. Sample 41 lies inside the event 40..50 but equals no start, so it
    // is not found and its place is after that event.
    EXPECT_EQ(TViolateLists::FindInsertIndex(lists.Single, 41, found), 2);
    EXPECT_FALSE(found);
}

TEST(ViolateLists, UserEditsJournalAndFixBounds)
{
    TComplexList beats;
    TViolateLists lists(beats);
    RecordingJournal journal;
    lists.SetJournal(&journal);
    lists.Single = { { 100, 200, 256 }, { 300, 400, 261 } };
    lists.Group = { { 1000, 2000, 259 } };

    // The start falls in 100..200 and moves to 200 + 1 = 201; the end falls in 300..400 and moves
    // to 300 - 1 = 299. Events of one list are kept from overlapping this way.
    lists.SetViolate({ 150, 350, 266 }); // clipped between its neighbours
    ASSERT_EQ(lists.Single.size(), 3u);
    EXPECT_EQ(lists.Single[1], (TViolate { 201, 299, 266 }));
    lists.SetViolate({ 420, 410, 269 }); // end before start: one sample
    EXPECT_EQ(lists.Single[3], (TViolate { 420, 420, 269 }));

    // Same start in the group list: replaced in place, the other lists untouched.
    lists.SetViolate({ 1000, 1500, 264 });
    ASSERT_EQ(lists.Group.size(), 1u);
    EXPECT_EQ(lists.Group[0], (TViolate { 1000, 1500, 264 }));
    EXPECT_EQ(lists.Single.size(), 4u);

    // A refused edit must not reach the journal either, which is why the expected entries below
    // hold nothing for these two calls.
    lists.SetViolate({ 0, 10, 14 }); // no list: refused
    lists.SetViolate({ 0, 10, 2 }); // base rhythm goes through SetBaseRhythm
    // The journal holds the records as stored after clipping, not as requested. Replacing in place
    // gives a deletion of the old record followed by an addition of the new one, so undoing from
    // the end first takes out the new record and then brings the old one back.
    const std::vector<TViolateEdit> expected = {
        { EditViolateAdded, { 201, 299, 266 } },
        { EditViolateAdded, { 420, 420, 269 } },
        { EditViolateDeleted, { 1000, 2000, 259 } },
        { EditViolateAdded, { 1000, 1500, 264 } },
    };
    ASSERT_EQ(journal.Edits.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(journal.Edits[i].Kind, expected[i].Kind) << i;
        EXPECT_EQ(journal.Edits[i].Record, expected[i].Record) << i;
    }

    journal.Edits.clear();
    // The index is a combined one: with four single events in front, 4 is the first group event.
    lists.DeleteViolate(4); // the group event
    EXPECT_TRUE(lists.Group.empty());
    lists.DeleteViolate(7); // beyond the end: nothing
    ASSERT_EQ(journal.Edits.size(), 1u);
    EXPECT_EQ(journal.Edits[0].Kind, EditViolateDeleted);
}

TEST(ViolateLists, DeletesEventsInRange)
{
    struct Case
    {
        TViolate range;
        std::vector<std::int16_t> left; // types of the single events that stay
    };
    // The type of the range selects the list and does not filter the events in it. A range whose
    // start equals its end deletes nothing, even at 350, which lies inside the event 300..400.
    const Case cases[] = {
        { { 150, 350, 256 }, { 257 } }, // every single event touched goes, whatever its type
        { { 201, 299, 256 }, { 256, 261, 257 } }, // gap only
        { { 200, 300, 256 }, { 257 } }, // both end points covered: the events there go
        { { 350, 350, 256 }, { 256, 261, 257 } }, // empty range
        { { 100, 600, 512 }, { 256, 261, 257 } }, // another list
    };
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        TComplexList beats;
        TViolateLists lists(beats);
        RecordingJournal journal;
        lists.SetJournal(&journal);
        lists.Single = { { 100, 200, 256 }, { 300, 400, 261 }, { 500, 600, 257 } };
        lists.DeleteViolatesInRange(cases[n].range);
        std::vector<std::int16_t> types;
        for (const TViolate& v : lists.Single)
            types.push_back(v.Type);
        EXPECT_EQ(types, cases[n].left) << n;
        // One entry is journalled for each event removed, so a range that removes nothing adds
        // nothing to undo.
        EXPECT_EQ(journal.Edits.size(), 3 - types.size()) << n;
    }
}

// Holds copies of the five lists, so it can be compared after the lists themselves have changed.
// Equality takes in the order of the records as well as their values, and the journal is not part
// of it.
struct Snapshot
{
    explicit Snapshot(const TViolateLists& l)
        : single(l.Single)
        , group(l.Group)
        , tachy(l.TachyBrady)
        , base(l.BaseRhythms)
        , corrections(l.Corrections)
    {
    }
    bool operator==(const Snapshot&) const = default;
    std::vector<TViolate> single, group, tachy, base, corrections;
};

// Removing events together journals exactly what removing them one at a time did, in the same
// order, so that undo and a replay after a new analysis cannot tell the two apart.
TEST(ViolateLists, DeletingTogetherJournalsAsOneByOne)
{
    const auto filled = [](TViolateLists& l) {
        l.Single = { { 100, 200, 256 }, { 300, 400, 261 }, { 500, 600, 257 }, { 700, 800, 256 } };
        l.Group = { { 150, 450, 271 }, { 900, 1200, 272 } };
        l.TachyBrady = { { 0, 5000, 512 } };
    };
    // Selects by start alone and passes over type 261. From the lists above it takes the single
    // events at 100, 500 and 700 and the group at 150, four in all; the tachycardia starts at 0
    // and stays.
    const auto picked = [](const TViolate& v) { return v.Start >= 100 && v.Start < 800 && v.Type != 261; };

    TComplexList beats;
    TViolateLists oneByOne(beats), together(beats);
    RecordingJournal expected, journal;
    filled(oneByOne);
    filled(together);
    oneByOne.SetJournal(&expected);
    together.SetJournal(&journal);
    // After a deletion the index stays where it is, because the next event has moved into that
    // place. Advancing there would skip an event.
    for (std::int32_t at = 0; at < oneByOne.CombinedCount();)
        if (picked(*oneByOne.ViolateAt(at)))
            oneByOne.DeleteViolate(at);
        else
            ++at;
    together.DeleteViolatesIf(picked);
    EXPECT_TRUE(Snapshot(together) == Snapshot(oneByOne));
    EXPECT_EQ(together.Single, (std::vector<TViolate> { { 300, 400, 261 } }));
    // The sizes are asserted first because the loop subscripts both journals.
    ASSERT_EQ(journal.Edits.size(), expected.Edits.size());
    for (std::size_t k = 0; k < journal.Edits.size(); ++k) {
        EXPECT_EQ(journal.Edits[k].Kind, expected.Edits[k].Kind) << k;
        EXPECT_EQ(journal.Edits[k].Record, expected.Edits[k].Record) << k;
    }

    // A range is journalled from its last event back, as the deletions from the end were.
    TViolateLists ranged(beats);
    // The range 150..650 touches the events at 100, 300 and 500 and journals them as 500, 300,
    // 100. The event at 700 lies beyond it and stays.
    RecordingJournal rangeJournal;
    filled(ranged);
    ranged.SetJournal(&rangeJournal);
    ranged.DeleteViolatesInRange({ 150, 650, 256 });
    ASSERT_EQ(rangeJournal.Edits.size(), 3u);
    EXPECT_EQ(rangeJournal.Edits[0].Record, (TViolate { 500, 600, 257 }));
    EXPECT_EQ(rangeJournal.Edits[2].Record, (TViolate { 100, 200, 256 }));
    EXPECT_EQ(ranged.Single, (std::vector<TViolate> { { 700, 800, 256 } }));
}

TEST(ViolateLists, BaseRhythmEditsJournalBelowVersionTwoOnly)
{
    for (std::int32_t version : { 1, 2, 3 }) {
        TComplexList beats;
        TViolateLists lists(beats);
        RecordingJournal journal;
        lists.SetJournal(&journal);
        lists.RhythmVersion = version;
        lists.BaseRhythms = { { 0, 999, 0 }, { 1000, 1999, 7 } };
        // Below version 2 this replacement gives two journal entries, a deletion and an addition.
        // The insertion and the deletion that follow add one each, which makes the 4 expected at
        // the end.
        EXPECT_EQ(lists.SetBaseRhythm({ 1000, 1500, 1 }), 1); // same start: replaced
        EXPECT_EQ(lists.BaseRhythms[1], (TViolate { 1000, 1500, 1 }));
        // The start falls in 0..999 and moves to 1000, where the next rhythm already begins. No
        // room is left between the two, so the record shrinks to a single sample.
        EXPECT_EQ(lists.SetBaseRhythm({ 500, 1200, 2 }), 1); // clipped to the neighbours
        EXPECT_EQ(lists.BaseRhythms[1], (TViolate { 1000, 1000, 2 }));
        lists.DeleteBaseRhythm(1);
        EXPECT_EQ(lists.BaseRhythms.size(), 2u);
        EXPECT_EQ(journal.Edits.size(), version < 2 ? 4u : 0u) << version;
    }
}

TEST(ViolateLists, CorrectionInsideAnOlderOneSplitsIt)
{
    TComplexList beats;
    fillBeats(beats);
    TViolateLists lists(beats);
    RecordingJournal journal;
    lists.SetJournal(&journal);
    lists.Corrections = { { 900, 3100, 7 } };
    // The older correction is cut at beats, not at the samples next to the new one: its left part
    // ends at 1000, the beat before 1500, and its right part begins at 2500, the beat after 2000.
    lists.AddRhythmCorrection({ 1500, 2000, 0 });
    const std::vector<TViolate> expected = { { 900, 1000, 7 }, { 1500, 2000, 0 }, { 2500, 3100, 7 } };
    EXPECT_EQ(lists.Corrections, expected);
    ASSERT_EQ(journal.Edits.size(), 3u);
    EXPECT_EQ(journal.Edits[0].Kind, EditCorrectionChanged);
    // A changed entry keeps the record as it was before the change, which undo needs to restore
    // it. The split-off right part is journalled before the new correction itself.
    EXPECT_EQ(journal.Edits[0].Record, (TViolate { 900, 3100, 7 }));
    EXPECT_EQ(journal.Edits[1].Kind, EditCorrectionAdded);
    EXPECT_EQ(journal.Edits[1].Record, expected[2]);
    EXPECT_EQ(journal.Edits[2].Kind, EditCorrectionAdded);
    EXPECT_EQ(journal.Edits[2].Record, expected[1]);

    // Covering all three: the outer two are removed, the inner one too.
    journal.Edits.clear();
    // Three removals and one addition make the four entries.
    lists.AddRhythmCorrection({ 800, 3200, 14 });
    EXPECT_EQ(lists.Corrections, (std::vector<TViolate> { { 800, 3200, 14 } }));
    ASSERT_EQ(journal.Edits.size(), 4u);
    EXPECT_EQ(journal.Edits[0].Kind, EditCorrectionRemoved);

    // Overlapping the ends: shortened.
    journal.Edits.clear();
    // Assigning the list directly bypasses the journal, so only the next call is recorded. The
    // beat before 1500 is 1000 and the beat after 2500 is 3000, which gives the new end and the
    // new start.
    lists.Corrections = { { 900, 1600, 1 }, { 2400, 3100, 2 } };
    lists.AddRhythmCorrection({ 1500, 2500, 3 });
    EXPECT_EQ(lists.Corrections, (std::vector<TViolate> { { 900, 1000, 1 }, { 1500, 2500, 3 }, { 3000, 3100, 2 } }));

    // Undoing the edits newest first restores the list.
    for (auto it = journal.Edits.rbegin(); it != journal.Edits.rend(); ++it)
        lists.UndoEdit(it->Kind, it->Record);
    // The journal is still attached while the loop walks its vector, so UndoEdit must not add
    // entries of its own: growing the vector could invalidate the iterators.
    EXPECT_EQ(lists.Corrections, (std::vector<TViolate> { { 900, 1600, 1 }, { 2400, 3100, 2 } }));
}

// A scripted rhythm analysis: the library's reports and the program's derivations, the same on
// every run over the same beats.
struct ScriptedAnalysis
{
    // The pause 1061..1489 starts just past the beat that ends at 1060, outside every beat, so no
    // version re-spans it and the same script fits all three. The last event starts before two of
    // those listed ahead of it, so the reports do not come in order of start.
    std::vector<TViolate> Events
        = { { 1000, 1060, 256 }, { 1061, 1489, 266 }, { 2000, 2060, 256 }, { 3000, 3060, 261 }, { 1490, 1560, 261 } };
    std::vector<TViolate> Segments = { { 2000, 3060, 7 }, { 990, 1999, 0 } };
    std::vector<TViolate> Groups = { { 990, 2060, 259 }, { 2990, 3500, 264 } };
    std::vector<TViolate> Tachy = { { 4000, 5000, 512 } };

    // Clears, reports events and base rhythms, then finishes, which derives the other lists and
    // applies the edits passed in. The two spans only view the caller's vectors, so a replay must
    // not journal its own work into the vector it is reading.
    void Run(TViolateLists& lists, std::span<const TViolateEdit> stored, std::span<const TViolateEdit> undo)
    {
        lists.ClearViolates();
        for (const TViolate& v : Events)
            lists.AddAnalysisViolate(v, true);
        for (const TViolate& v : Segments)
            lists.AddBaseRhythm(v);
        TViolateLists::TFinishSteps steps;
        // The derived lists are assigned, not appended to, so another run cannot double them.
        steps.FindTachyBrady = [&] { lists.TachyBrady = Tachy; };
        steps.FindGroupPatterns = [&] { lists.Group = Groups; };
        steps.Stored = stored;
        steps.Undo = undo;
        lists.FinishRhythmAnalysis(false, steps);
    }
};


TEST(ViolateLists, PhysiciansEditsSurviveANewAnalysis)
{
    using Edit = std::function<void(TViolateLists&)>;
    // Each sequence runs in order on the result of one scripted analysis, and later edits rely on
    // earlier ones. Indexes and starts refer to the records in ScriptedAnalysis.
    const std::vector<std::pair<const char*, std::vector<Edit>>> sequences = {
        { "delete an extrasystole", { [](TViolateLists& l) { l.DeleteViolate(0); } } },
        { "replace in place with another type", { [](TViolateLists& l) {
             l.SetViolate({ 1000, 1040, 261 });
         } } },
        { "add a user event", { [](TViolateLists& l) {
             l.SetViolate({ 2100, 2200, 269 });
         } } },
        { "replace and delete a group",
            { [](TViolateLists& l) {
                 // Starts at 990 like the first scripted group and so replaces it. There are still
                 // two groups afterwards, and index 1 in the next edit is the one of type 264.
                 l.SetViolate({ 990, 1500, 260 });
             },
                [](TViolateLists& l) { l.DeleteViolate(l.CombinedViolateIndex(264, 1)); } } },
        { "delete a range then add a tachycardia",
            { [](TViolateLists& l) {
                 // Takes out the four single events that touch 1000..2000, the one starting at
                 // 2000 included, and leaves the one at 3000.
                 l.DeleteViolatesInRange({ 1000, 2000, 256 });
             },
                [](TViolateLists& l) {
                    l.SetViolate({ 6000, 7000, 512 });
                },
                [](TViolateLists& l) {
                    // Has the same start as the scripted tachycardia, so it replaces that one,
                    // while the edit before it added a second record at 6000.
                    l.SetViolate({ 4000, 4500, 513 });
                } } },
        { "add a group where none was", { [](TViolateLists& l) {
             l.SetViolate({ 5000, 6000, 271 });
         } } },
    };
    for (std::int32_t version : { 1, 2, 3 }) {
        for (const auto& [name, edits] : sequences) {
            SCOPED_TRACE(testing::Message() << name << ", version " << version);
            TComplexList beats;
            fillBeats(beats);
            TViolateLists lists(beats);
            lists.RhythmVersion = version;
            ScriptedAnalysis analysis;
            analysis.Run(lists, {}, {});
            const Snapshot before(lists);

            RecordingJournal journal;
            // Attached only after the first run, so the journal holds nothing but the edits below.
            lists.SetJournal(&journal);
            for (const Edit& edit : edits)
                edit(lists);
            const Snapshot edited(lists);
            // Guards the checks that follow: a sequence that changed nothing would pass them
            // without testing the replay.
            EXPECT_FALSE(edited == before);

            // From the undo journal, and after a save from the stored journal.
            analysis.Run(lists, {}, journal.Edits);
            EXPECT_TRUE(Snapshot(lists) == edited);
            analysis.Run(lists, journal.Edits, {});
            EXPECT_TRUE(Snapshot(lists) == edited);
            // Detached so that undoing cannot add to the vector being walked backwards.
            lists.SetJournal(nullptr);

            // Undo takes every edit back.
            lists.Single = edited.single;
            lists.Group = edited.group;
            lists.TachyBrady = edited.tachy;
            for (auto it = journal.Edits.rbegin(); it != journal.Edits.rend(); ++it)
                lists.UndoEdit(it->Kind, it->Record);
            EXPECT_TRUE(Snapshot(lists) == before);
        }
    }
}

TEST(ViolateLists, ReplaysStoredInPlaceReplacementsAndRemovesDuplicates)
{
    TComplexList beats;
    TViolateLists lists(beats);
    lists.Single = { { 100, 200, 256 }, { 300, 400, 261 } };
    // An older file's kind 4 holds the record to put over the one covering its start.
    lists.ReplayEdit({ EditViolateReplaced, { 150, 180, 262 } });
    // The record is found by the sample 150, which lies in 100..200, and is replaced whole, bounds
    // and type together.
    EXPECT_EQ(lists.Single[0], (TViolate { 150, 180, 262 }));
    // Kind 5 removes only a record of its own type.
    lists.ReplayEdit({ EditViolateDeleted, { 300, 400, 256 } });
    EXPECT_EQ(lists.Single.size(), 2u);
    // The bounds need not match: 350 lies inside 300..400 and the type agrees, which is enough to
    // remove the event.
    lists.ReplayEdit({ EditViolateDeleted, { 350, 350, 261 } });
    EXPECT_EQ(lists.Single.size(), 1u);
    lists.ReplayEdit({ EditCorrectionAdded, { 0, 10, 1 } }); // not replayed
    EXPECT_TRUE(lists.Corrections.empty());

    for (std::int32_t version : { 1, 2, 3 }) {
        TViolateLists l(beats);
        l.RhythmVersion = version;
        // The stored addition equals the event the library reports again. Version 2 ends with one
        // copy; versions 1 and 3 keep both.
        const std::vector<TViolateEdit> stored = { { EditViolateAdded, { 10, 20, 256 } } };
        l.AddAnalysisViolate({ 10, 20, 256 }, true);
        l.FinishRhythmAnalysis(true, { {}, {}, stored, {} });
        EXPECT_EQ(l.Single.size(), version == 2 ? 1u : 2u) << version;
    }
}

} // namespace
