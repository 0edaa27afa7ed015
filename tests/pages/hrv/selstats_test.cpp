/*
 * Checks the figures shown for a selected stretch of beats and which of them lead back to a beat.
 * Hand-laid beat lists go through UpdateSelectionStats, and the returned rows are compared cell by
 * cell or handed to SelectionRowTarget and SelectionRowHint. Intervals go in as samples and come
 * out in milliseconds at 4 ms a sample, so 250 reads as 1000 мс.
 */
#include "pages/hrv/selstats.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "study/recognize/beats/complexlist.h"
#include "study/signal/timebase.h"

namespace {

// Beats whose RR intervals (samples) are given, the first one without an interval.
void appendBeats(TComplexList& beats, const std::vector<std::int16_t>& rr, char cls = 'N')
{
    std::int32_t position = 100;
    for (std::size_t i = 0; i < rr.size(); ++i) {
        position += rr[i];
        auto beat = std::make_unique<TComplex>();
        beat->Position = position;
        beat->QrsOnset = -10;
        beat->QrsEnd = 12;
        // The first value still shifts the first position, but it is not stored as an interval.
        beat->Rr = i == 0 ? 0 : rr[i];
        beat->Class = cls;
        beats.Append(std::move(beat));
    }
}

TEST(SelectionStats, FiguresOfASelectionMadeRightToLeft)
{
    TComplexList beats;
    appendBeats(beats, { 0, 250, 200, 300, 250 });
    const TSelectionRows rows = UpdateSelectionStats(beats, 4, 0, 0);
    // The intervals 250, 200, 300 and 250 average 250 samples. Their squared deviations sum to
    // 5000, and the root of 5000 / 3 is 40.8 samples, or 163 мс: the divisor is one less than the
    // number of intervals. The end beats lie 1000 samples apart, hence four seconds.
    const TSelectionRows expected { {
        { "Продолжительность", " 0:00:04", -1 },
        { "Средняя ЧСС", "60 уд/мин", -1 },
        { "Интервалов RR", "5", -1 },
        { "Средний RR", "1000 мс", -1 },
        { "Станд отклонение", "163 мс", -1 },
        { "Максимальный RR", "1200 мс", beats[3]->Position },
        { "Минимальный RR", "800 мс", beats[2]->Position },
    } };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(UpdateSelectionStats(beats, 0, 4, 0), rows);
}

TEST(SelectionStats, WithoutASelectionOrACountedIntervalEveryValueIsMissing)
{
    TComplexList beats;
    appendBeats(beats, { 0, 250, 250, 250 });
    TComplexList artefacts;
    appendBeats(artefacts, { 0, 250, 250, 250 }, 'A');
    const struct
    {
        const char* name;
        const TComplexList& beats;
        std::int32_t begin;
        std::int32_t end;
    } cases[] {
        { "a single beat", beats, 2, 2 },
        { "nothing selected", beats, -1, -1 },
        { "one end unset", beats, -1, 2 },
        { "one end past the last beat", beats, 0, 4 },
        { "no interval counts", artefacts, 0, 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TSelectionRows rows = UpdateSelectionStats(c.beats, c.begin, c.end, 0);
        EXPECT_EQ(rows[0].Caption, "Продолжительность");
        EXPECT_EQ(rows[6].Caption, "Минимальный RR");
        // Captions stay in place, while a missing value is a dash, not a zero, and its row points
        // at no beat.
        for (const THrvStatRow& row : rows) {
            EXPECT_EQ(row.Value, "—");
            EXPECT_EQ(row.Object, -1);
        }
    }
}

TEST(SelectionStats, AMeanBelowOneSampleGivesNoRate)
{
    TComplexList beats;
    appendBeats(beats, { 0, 0, 0 });
    const TSelectionRows rows = UpdateSelectionStats(beats, 0, 2, 0);
    // Intervals of length zero still count, so the cells show 0, not a dash, and the rate must not
    // come from dividing by the mean.
    EXPECT_EQ(rows[1].Value, "0 уд/мин");
    EXPECT_EQ(rows[3].Value, "0 мс");
}

TEST(SelectionStats, TheRRLimitLeavesLongIntervalsOut)
{
    TComplexList beats;
    appendBeats(beats, { 0, 250, 250, 600 });
    // The limit is in samples: 500 is 2000 ms, so the interval of 600 drops out and 250 is the
    // longest left. A limit of 0 switches the check off.
    EXPECT_EQ(UpdateSelectionStats(beats, 0, 3, 500)[SelectionMaxRrRow].Value, "1000 мс");
    EXPECT_EQ(UpdateSelectionStats(beats, 0, 3, 0)[SelectionMaxRrRow].Value, "2400 мс");
}

TEST(SelectionStats, SubPagesThatShowAndFollowTheSelection)
{
    // Here -1 means nothing to recompute: sub-page 0 gives it in both cases, 6 in neither, and the
    // others unless the period is the fragment.
    const struct
    {
        int subPage;
        bool shown;
        int withFragment;
        int withOtherPeriod;
    } cases[] {
        { 0, true, -1, -1 },
        { 1, false, 1, -1 },
        { 2, false, 2, -1 },
        { 3, false, 3, -1 },
        { 4, false, 4, -1 },
        { 5, false, 5, -1 },
        { 6, true, 6, 6 },
        { 7, false, 7, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subPage);
        EXPECT_EQ(SelectionStatsShown(c.subPage), c.shown);
        EXPECT_EQ(SelectionRecomputeSubPage(c.subPage, true), c.withFragment);
        EXPECT_EQ(SelectionRecomputeSubPage(c.subPage, false), c.withOtherPeriod);
    }
}

TEST(SelectionStats, ExtremeRowsLeadToTheirBeats)
{
    TTimeBase study;
    study.Start = core::EncodeDateTime(2024, 3, 5, 9, 30, 0, 0);
    study.Kind = 1;
    study.SampleCount = 1'000'000;
    TSelectionRows rows = UpdateSelectionStats(TComplexList {}, 0, 1, 0);
    EXPECT_EQ(SelectionRowTarget(SelectionMaxRrRow, rows), -1);
    EXPECT_EQ(SelectionRowHint(SelectionMaxRrRow, rows, study), "");

    // Position 1000 is four seconds after 09:30. Position 0 counts as no target, and row 3 carries
    // a position that must be ignored, since it is not an extreme row.
    rows[SelectionMaxRrRow] = { "Максимальный RR", "1200 мс", 1000 };
    rows[SelectionMinRrRow] = { "Минимальный RR", "800 мс", 0 };
    rows[3] = { "Средний RR", "1000 мс", 1000 };
    EXPECT_EQ(SelectionRowTarget(SelectionMaxRrRow, rows), 1000);
    EXPECT_EQ(SelectionRowHint(SelectionMaxRrRow, rows, study), "05.03.2024 09:30:04|");
    EXPECT_EQ(SelectionRowTarget(SelectionMinRrRow, rows), -1);
    EXPECT_EQ(SelectionRowHint(SelectionMinRrRow, rows, study), "");
    EXPECT_EQ(SelectionRowTarget(3, rows), -1);
    EXPECT_EQ(SelectionRowHint(3, rows, study), "");
}

} // namespace
