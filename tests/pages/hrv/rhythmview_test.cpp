/*
 * Checks the rhythmogram of the HRV page: how beats become coloured bars, how pointer positions
 * become beat numbers, and how a chosen rhythm changes the study's base rhythm segments. The
 * column tests pass a TRhythmColumns, which maps beats to pixels. The editing tests mark a
 * fragment by beat numbers in TVarPeriods, make an edit and compare both BaseRhythms and
 * Corrections, the record that lets an edit outlast a new analysis. One group reruns the rhythm
 * analysis to prove that it does. Positions are samples, 250 a second.
 */
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pages/hrv/rhythmview.h"
#include "pages/hrv/varperiods.h"
#include "spanstudy.h"
#include "study/analysis/analysisrun.h"
#include "study/recognize/beats/selector.h"
#include "study/recognize/events/violatelists.h"
#include "tests/study/analysis/analysisfakes.h"

// Segments print as their ends and kind rather than as bytes with their padding.
inline void PrintTo(const TViolate& v, std::ostream* out)
{
    *out << "{" << v.Start << ", " << v.End << ", " << v.Type << "}";
}

namespace {

using hrvtest::SpanStudy;

// Gives a braced list a type that EXPECT_EQ can compare; the call's parentheses also keep the
// macro from splitting the list at its commas.
std::vector<TViolate> Segments(std::initializer_list<TViolate> list)
{
    return list;
}

// Beats every 200 samples from 1000 to 19800: beat i stands at 1000 + 200 i.
class RhythmEdits : public ::testing::Test
{
protected:
    RhythmEdits()
        : built(1, 10)
        , periods(built.Study())
    {
        built.Lay(1000, 20000, 200);
    }

    // Beats run from 0 to 94, the last at 19800; a larger number gives a sample where no beat
    // stands.
    static std::int32_t at(int beat) { return 1000 + 200 * beat; }

    // Keeps the ends in the order given, so a from above to makes a selection dragged right to
    // left.
    void select(int from, int to)
    {
        periods.SelBegin = from;
        periods.SelEnd = to;
    }

    TViolateLists& violates() { return built.Results().Violates; }

    // Declared before periods, which is built from its study; the beats are laid afterwards, in
    // the constructor's body.
    SpanStudy built;
    TVarPeriods periods;
};

TEST(RhythmogramBars, ValueColourAndSampleFollowTheBeatAndTheOneBefore)
{
    SpanStudy s(1, 10);
    s.Lay(1000, 1200, 200, 'N');
    s.Lay(1200, 1400, 200, 'N');
    s.Lay(1400, 1600, 200, 'A');
    s.Lay(1600, 1800, 200, 'V');
    s.Lay(1800, 2000, 200, 'N');
    s.Lay(2000, 2200, 200, 'V');
    TColorTable colors;
    colors.SetDefaults();
    // Three different colours show which entry of the table a bar took.
    colors.SetColor(RhythmColorNormal, RgbColor(1, 0, 0));
    colors.SetColor(RhythmColorOther, RgbColor(2, 0, 0));
    colors.SetColor(RhythmColorAberrant, RgbColor(3, 0, 0));
    // The classes are N N A V N V. The first beat has none before it and takes the aberrant
    // colour; N after N is normal. The A and the V right after it are aberrant, while N after V
    // and V after N take the other colour, so the beat before matters as much as the beat itself.
    const std::vector<int> expected = { RhythmColorAberrant, RhythmColorNormal, RhythmColorAberrant,
        RhythmColorAberrant, RhythmColorOther, RhythmColorOther };
    const TComplexList& beats = s.Results().Complexes;
    for (int i = 0; i < beats.Count(); ++i) {
        TAtomItem item;
        EXPECT_TRUE(RhythmogramValue(beats, i, colors, item)) << i;
        EXPECT_EQ(item.Color, colors.Color(expected[static_cast<std::size_t>(i)])) << i;
        EXPECT_EQ(item.Value, i == 0 ? 0 : 800) << i;
        EXPECT_EQ(item.Sample, 1000 + 200 * i) << i;
    }
    for (int outside : { -1, beats.Count() }) {
        TAtomItem item;
        // A leftover value shows that a refused index resets the item rather than leaving it
        // untouched.
        item.Value = 5;
        EXPECT_FALSE(RhythmogramValue(beats, outside, colors, item));
        EXPECT_EQ(item.Value, 0);
        EXPECT_EQ(item.Sample, -1);
    }
}

TEST(RhythmogramColumns, PointerIndexIsHeldWithinTheBeatsAndTheSelectionWithinTheView)
{
    // 500 beats, the view shows beats 100 to 299 after a 20-pixel header.
    const TRhythmColumns c { 20, 100, 500, 299, 20, 219 };
    struct Case
    {
        std::int32_t x;
        std::int32_t index;
        std::int32_t selected;
    };
    // One pixel is one beat, so the index is 100 + x - 20: x = 0 gives 80, a beat left of the
    // view. The pointer's index is held to 0..499, so 1080 becomes 499; the selection's is held to
    // the visible 100..299.
    for (const Case& k : std::vector<Case> { { 20, 100, 100 }, { 0, 80, 100 }, { -500, 0, 100 }, { 219, 299, 299 },
             { 300, 380, 299 }, { 1000, 499, 299 } }) {
        EXPECT_EQ(RhythmIndexAt(k.x, c), k.index) << k.x;
        EXPECT_EQ(RhythmSelectIndexAt(k.x, c), k.selected) << k.x;
    }
    // With no beats there is no index to hold to, hence -1.
    EXPECT_EQ(RhythmIndexAt(30, TRhythmColumns { 20, 0, 0, 0, 20, 219 }), -1);
}

TEST(RhythmogramColumns, SelectionBandIsTheSameEitherWayAndCutToTheView)
{
    const TRhythmColumns c { 20, 100, 500, 299, 20, 219 };
    // Beat 150 stands at 20 + 150 - 100 = 70 and beat 160 at 80; the band's end is one past its
    // last column, 81.
    EXPECT_EQ(SelectionBand(150, 160, c), (TBandExtent { 70, 81 }));
    EXPECT_EQ(SelectionBand(160, 150, c), SelectionBand(150, 160, c));
    // From before the view to past it: the plot's left plus 2, its right plus 3.
    EXPECT_EQ(SelectionBand(10, 450, c), (TBandExtent { 22, 220 }));
    // A selection wholly before or after the view gives no band, not one squeezed against the
    // edge.
    EXPECT_FALSE(SelectionBand(10, 50, c).Shown());
    EXPECT_FALSE(SelectionBand(350, 400, c).Shown());
}

TEST(RhythmogramColumns, DragScrollsPastEitherEdgeInItsDirection)
{
    const TRhythmColumns c { 20, 100, 500, 299, 20, 219 };
    // x = 5 lies left of the plot's first column 20 and x = 224 right of its last, 219; x = 100 is
    // inside and scrolls nothing.
    EXPECT_EQ(DragDirection(5, c), -1);
    EXPECT_TRUE(DragScrolls(5, 226, c));
    EXPECT_EQ(DragDirection(224, c), 1);
    EXPECT_TRUE(DragScrolls(224, 226, c));
    EXPECT_FALSE(DragScrolls(100, 226, c));
}

TEST_F(RhythmEdits, SegmentBandRunsFromSlotToSlotWithinTheView)
{
    const TRhythmColumns c { 20, 10, built.Results().Complexes.Count(), 50, 20, 60 };
    // Beat 12 is two slots after the first visible beat, 10, so the band starts at 22; beat 20 is
    // at 30, so it ends at 31. A segment reaching past both edges is cut to 20 and 61, without the
    // selection's inset on the left.
    EXPECT_EQ(SegmentBand(TViolate { at(12), at(20), 0 }, built.Results().Complexes, c), (TBandExtent { 22, 31 }));
    EXPECT_EQ(SegmentBand(TViolate { at(2), at(80), 0 }, built.Results().Complexes, c), (TBandExtent { 20, 61 }));
}

TEST_F(RhythmEdits, BeginningASelectionWithoutOneReachesTheLastBeat)
{
    const std::int32_t count = built.Results().Complexes.Count();
    // No end is set yet, so the selection runs to beat 94. Once there is an end, moving the
    // beginning to 42 leaves it at 45.
    BeginSelectionAt(periods, 40, count);
    EXPECT_EQ(periods.SelEnd, count - 1);
    EndSelectionAt(periods, 45);
    BeginSelectionAt(periods, 42, count);
    EXPECT_EQ(periods.SelBegin, 42);
    EXPECT_EQ(periods.SelEnd, 45);
}

TEST_F(RhythmEdits, SelectingInTheEcgTakesTheBeatsExtentsAndTellsThePage)
{
    select(20, 10); // right to left
    int told = 0;
    // Beats 10 and 20 stand at 3000 and 5000, so the range is 2960 to 5090 even though the ends
    // were given in reverse.
    SelectFragmentInEcg(built.Study(), periods, [&told] { ++told; });
    const TSelector& selection = *built.Study().Selection;
    ASSERT_EQ(selection.GetIntervalCount(), 1);
    // The lay-out's beats start at their P wave (-40) and end at their T wave (+90).
    EXPECT_EQ(selection.GetStart(), at(10) - 40);
    EXPECT_EQ(selection.GetEnd(), at(20) + 90);
    EXPECT_EQ(told, 1);
}

// One edit: the segments before it, the beats selected, the kind chosen and the segments expected
// after. Segments end on beats, so neighbours lie one beat apart, not one sample.
struct FragmentCase
{
    const char* name;
    std::vector<TViolate> before;
    int selBegin;
    int selEnd;
    int kind;
    std::vector<TViolate> after;
};

// For beats 10 to 20, a segment over 5 to 12 is cut to end at beat 9, one over 13 to 17
// disappears, one over 18 to 30 starts at 21, and those outside stay. A real kind then fills 10 to
// 20, while NoBaseRhythmKind leaves a gap.
TEST_F(RhythmEdits, AChosenKindCutsTheSegmentsAroundTheFragmentAndRecordsACorrection)
{
    const std::vector<FragmentCase> cases = {
        { "a segment over the whole fragment splits one beat outside it", Segments({ { at(0), at(90), 0 } }), 10, 20,
            7, Segments({ { at(0), at(9), 0 }, { at(10), at(20), 7 }, { at(21), at(90), 0 } }) },
        { "the same selected right to left", Segments({ { at(0), at(90), 0 } }), 20, 10, 7,
            Segments({ { at(0), at(9), 0 }, { at(10), at(20), 7 }, { at(21), at(90), 0 } }) },
        { "the undefined rhythm removes every part inside",
            Segments({ { at(0), at(4), 1 }, { at(5), at(12), 0 }, { at(13), at(17), 2 }, { at(18), at(30), 3 },
                { at(31), at(40), 4 } }),
            10, 20, NoBaseRhythmKind,
            Segments({ { at(0), at(4), 1 }, { at(5), at(9), 0 }, { at(21), at(30), 3 }, { at(31), at(40), 4 } }) },
        { "the undefined rhythm inside one segment leaves a gap", Segments({ { at(0), at(90), 0 } }), 10, 20,
            NoBaseRhythmKind, Segments({ { at(0), at(9), 0 }, { at(21), at(90), 0 } }) },
        { "a fragment from the first beat", Segments({ { at(0), at(90), 0 } }), 0, 5, 2,
            Segments({ { at(0), at(5), 2 }, { at(6), at(90), 0 } }) },
    };
    for (const FragmentCase& k : cases) {
        violates().BaseRhythms = k.before;
        // Emptied so that the comparison below sees only this case's correction.
        violates().Corrections.clear();
        select(k.selBegin, k.selEnd);
        EXPECT_TRUE(SetFragmentBaseRhythm(built.Results(), periods, k.kind)) << k.name;
        EXPECT_EQ(violates().BaseRhythms, k.after) << k.name;
        // The correction runs from the earlier beat to the later one. It stores NoBaseRhythmKind
        // as well, though no segment does, because a gap alone would not survive a new analysis.
        const TViolate corrected { at(std::min(k.selBegin, k.selEnd)), at(std::max(k.selBegin, k.selEnd)),
            static_cast<std::int16_t>(k.kind) };
        EXPECT_EQ(violates().Corrections, Segments({ corrected })) << k.name;
    }
}

TEST_F(RhythmEdits, WithoutASelectionTheSubmenuChangesNothing)
{
    violates().BaseRhythms = Segments({ { at(0), at(90), 0 } });
    // No selection, a single beat and an end past the last beat, 94, are all refused, leaving
    // segments and corrections as they were.
    for (const auto& [from, to] : std::vector<std::pair<int, int>> { { -1, -1 }, { 12, 12 }, { 5, 1000 } }) {
        select(from, to);
        EXPECT_FALSE(SetFragmentBaseRhythm(built.Results(), periods, 3));
    }
    EXPECT_EQ(violates().BaseRhythms, Segments({ { at(0), at(90), 0 } }));
    EXPECT_TRUE(violates().Corrections.empty());
}

TEST_F(RhythmEdits, TheStripPopupChangesOrDeletesTheHoveredSegment)
{
    const std::vector<TViolate> start = Segments({ { at(0), at(9), 0 }, { at(10), at(20), 2 }, { at(21), at(90), 0 } });
    violates().BaseRhythms = start;
    // Index 1 is the segment over beats 10 to 20: its kind changes, its ends stay, and the
    // correction covers the same ends.
    EXPECT_TRUE(SetSegmentBaseRhythm(violates(), 1, 8));
    EXPECT_EQ(violates().BaseRhythms[1], (TViolate { at(10), at(20), 8 }));
    EXPECT_EQ(violates().Corrections, Segments({ { at(10), at(20), 8 } }));

    EXPECT_TRUE(SetSegmentBaseRhythm(violates(), 1, DeleteSegmentTag));
    EXPECT_EQ(violates().BaseRhythms, Segments({ { at(0), at(9), 0 }, { at(21), at(90), 0 } }));
    // Deleting records the same ends as undefined in place of the earlier correction to kind 8, so
    // one correction remains.
    EXPECT_EQ(violates().Corrections, Segments({ { at(10), at(20), NoBaseRhythmKind } }));

    // An index outside the list or a tag outside the accepted kinds returns false and records
    // nothing.
    for (const auto& [index, tag] : std::vector<std::pair<int, int>> { { 5, 1 }, { -1, 1 }, { 0, 14 }, { 0, -2 } })
        EXPECT_FALSE(SetSegmentBaseRhythm(violates(), index, tag)) << index << " " << tag;
    EXPECT_EQ(violates().Corrections.size(), 1U);
}

// The corrections as a new rhythm analysis of the study's beats, with the program's own rhythm
// library, leaves them.
class RhythmEditsReanalysed : public RhythmEdits
{
protected:
    void reanalyse()
    {
        analysistest::FakeProgress progress;
        TAnalysisRun run(built.Study(), AppSettings(), Defaults(), OurAnalysisLibraries(), progress, TAnalysisHost {});
        run.RerunRhythmAnalysis(true);
    }

    // The segments touching [from, to].
    std::vector<TViolate> touching(std::int32_t from, std::int32_t to)
    {
        std::vector<TViolate> found;
        for (const TViolate& s : violates().BaseRhythms)
            if (ViolateTouches(s, from, to))
                found.push_back(s);
        return found;
    }
};

TEST_F(RhythmEditsReanalysed, AFragmentsKindSurvivesANewAnalysis)
{
    // The first run supplies the segments that the edit cuts; the second must bring the edit back
    // from Corrections.
    reanalyse();
    ASSERT_FALSE(violates().BaseRhythms.empty());
    select(30, 50);
    ASSERT_TRUE(SetFragmentBaseRhythm(built.Results(), periods, 7));
    reanalyse();
    EXPECT_EQ(touching(at(30), at(50)), Segments({ { at(30), at(50), 7 } }));
    EXPECT_EQ(violates().Corrections, Segments({ { at(30), at(50), 7 } }));
}

TEST_F(RhythmEditsReanalysed, TheUndefinedRhythmStaysWithoutSegmentsAfterANewAnalysis)
{
    reanalyse();
    select(30, 50);
    ASSERT_TRUE(SetFragmentBaseRhythm(built.Results(), periods, NoBaseRhythmKind));
    reanalyse();
    EXPECT_TRUE(touching(at(30), at(50)).empty());
    // Shows that the analysis did yield segments elsewhere; an empty list would pass the check
    // above by itself.
    EXPECT_FALSE(touching(at(0), at(29)).empty());
}

TEST_F(RhythmEditsReanalysed, TheStripPopupsChoicesSurviveANewAnalysis)
{
    reanalyse();
    select(30, 50);
    ASSERT_TRUE(SetFragmentBaseRhythm(built.Results(), periods, 2));
    const std::int32_t segment = violates().FindBaseRhythmIndex(at(40));
    ASSERT_GE(segment, 0);
    ASSERT_TRUE(SetSegmentBaseRhythm(violates(), segment, 8));
    reanalyse();
    EXPECT_EQ(touching(at(30), at(50)), Segments({ { at(30), at(50), 8 } }));

    // The index is looked up again because the analysis in between may have changed the list.
    ASSERT_TRUE(SetSegmentBaseRhythm(violates(), violates().FindBaseRhythmIndex(at(40)), DeleteSegmentTag));
    reanalyse();
    EXPECT_TRUE(touching(at(30), at(50)).empty());
}

TEST_F(RhythmEdits, PointerHintsShowTheTimeAndTheBarsValue)
{
    // 10:00 plus 2 s.
    EXPECT_EQ(RhythmPointerHint(built.Study(), 500, 800), "|Позиция указателя: 05.03.2024 10:00:02     Значение: 800 мс");
    EXPECT_EQ(StripPointerHint(built.Study(), 500), "|Позиция указателя: 05.03.2024 10:00:02");
    built.Study().Loaded = false;
    EXPECT_EQ(StripPointerHint(built.Study(), 500), "|Позиция указателя: 10:00:02");
}

TEST_F(RhythmEdits, SegmentDescriptionGivesKindRateDurationAndEnds)
{
    const THeartRateSettings settings = built.Results().HeartRateSettings();
    // 75 beats a minute; 2000 samples of 4 ms plus one sample: 8.004 s.
    EXPECT_EQ(SegmentDescription(built.Study(), TViolate { at(10), at(20), 0 }, settings),
        "Тип ритма: ~" + RhythmName(0)
            + "\nСредняя ЧСС (уд/мин): ~75\nПродолжительность (чч:мм:сс): ~0:00:08\nНачало эпизода: ~05.03.2024 "
              "10:00:12\nКонец эпизода: ~05.03.2024 10:00:20");
    EXPECT_EQ(SegmentHint("A", "|B", 3), "A|B     (" + RhythmName(3) + ")");
}

TEST_F(RhythmEdits, FibrillationLinesGiveTheRateInHertzAndTheWaveAmplitude)
{
    const THeartRateSettings settings = built.Results().HeartRateSettings();
    const std::string text = SegmentDescription(built.Study(), TViolate { at(0), at(5), 7 }, settings);
    // 75 beats a minute are 75 / 60 = 1,25 Hz. A segment of kind 0 has no such line.
    EXPECT_NE(text.find("\nФибрилляционная частота, Гц: ~1,25\nАмплитуда колебаний, мВ: ~"), std::string::npos) << text;
    EXPECT_EQ(SegmentDescription(built.Study(), TViolate { at(0), at(5), 0 }, settings).find("Фибрилляционная"),
        std::string::npos);

    // A study without beats: no rate, no amplitude.
    SpanStudy bare(1, 10);
    const std::string empty = SegmentDescription(bare.Study(), TViolate { 1000, 2000, 8 }, settings);
    EXPECT_NE(empty.find("~0,00\nАмплитуда колебаний, мВ: ~0,00"), std::string::npos) << empty;

    // The first channel between the R peak and the QRS onset of the beat at the segment's start,
    // in mV of a 10-bit signal.
    const TEcgSource& signal = *built.Study().Signal;
    const std::int32_t peak = at(3);
    // Data interleaves the channels, so a sample number times Channels is the index of its first
    // channel. The QRS onset lies 10 samples before the peak.
    const int difference
        = std::abs(signal.Data[peak * signal.Channels] - signal.Data[(peak - 10) * signal.Channels]);
    // The segment starts 5 samples before beat 3, which makes that beat the one measured.
    EXPECT_DOUBLE_EQ(SegmentWaveAmplitude(built.Study(), TViolate { at(3) - 5, at(5), 7 }), difference / 100.0);
    // This segment lies far past the hour's 900000 samples, so there is no beat to measure and the
    // amplitude is 0.
    EXPECT_EQ(SegmentWaveAmplitude(built.Study(), TViolate { 30000000, 30001000, 7 }), 0);
}

} // namespace
