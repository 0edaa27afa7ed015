/*
 * Runs the hourly variability table over synthetic recordings and compares its rows with
 * worked-out text. A study gets evenly spaced beats, the periods object picks the span, and a fake
 * library returns scripted answers while recording what it was asked. Building the table turns
 * those answers into rows: the header at 0, the chosen period at 1, a title at 2 and the hours
 * from 3 on. Each row carries cell texts and a parallel list of numbers, whose first entry is the
 * position to jump to, or -1. The last two tests need no study and check the histogram values and
 * the column widths alone.
 */
#include "pages/hrv/hourlytable.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QTableWidget>

#include "foundation/normitems.h"
#include "pages/hrv/varperiods.h"
#include "pages/hrv/varsettings.h"
#include "study/patient/patient.h"

#include "../trends/trendstudy.h"
#include "spanstudy.h"

namespace {

using hrvtest::kHour;
using hrvtest::SpanStudy;
using testsupport::UseThreeNnRanges;

// Checks the two rows that stay the same whatever the data. It indexes rows 0 and 2 directly, so
// callers must first assert that the table has at least three rows.
void ExpectHourlyHeaders(const THourlyTable& table)
{
    const std::vector<std::string> header { "Период", "Параметр", "Диапазон изменения интервала RR, мс|ниже 648",
        "Диапазон изменения интервала RR, мс|648 - 1000", "Диапазон изменения интервала RR, мс|выше 1000", "ВКРМ",
        "СВВР, мс", "Заключение" };
    EXPECT_EQ(table.Rows()[0].Cells, header);
    // The 1s mark the three range columns; with another number of ranges both this list and the
    // header would change length.
    EXPECT_EQ(table.Rows()[0].Objects, (std::vector<std::int64_t> { -1, 0, 1, 1, 1, 0, 0, 0 }));
    EXPECT_EQ(table.Rows()[2].Cells, std::vector<std::string>(8, "Почасовые оценки ВРС"));
}

TEST(HourlyTable, ClearedAndBeatlessTablesAskNothing)
{
    SpanStudy s(3, 9);
    UseThreeNnRanges(s.Profile);
    TVarPeriods periods(s.Study());
    trendtest::FakeVrsLibrary library;
    THourlyTable table(s.Study(), s.Profile, library, periods);
    for (bool clear : { false, true }) {
        // Beats are laid only for the second pass. The first therefore tests a study without
        // beats, the second that clearing wins even when there are beats to measure.
        if (clear)
            s.Lay(0, 3 * kHour, 250);
        table.BuildHourlyTable(clear);
        // Three leading rows plus 24 blank hour rows, although the study lasts only three hours.
        ASSERT_EQ(table.Rows().size(), 27u);
        EXPECT_EQ(table.ColumnCount(), 8);
        ExpectHourlyHeaders(table);
        for (int row = 1; row < 27; ++row) {
            if (row == 2)
                continue;
            EXPECT_EQ(table.Rows()[static_cast<std::size_t>(row)].Cells, std::vector<std::string>(8)) << row;
            EXPECT_EQ(table.Rows()[static_cast<std::size_t>(row)].Objects[0], -1) << row;
            EXPECT_EQ(table.GotoTarget(row), -1);
        }
    }
    EXPECT_TRUE(library.Calls.empty());
}

// Two and a half hours from 10:17:30: the hours count from the span's start, each but the last
// ends a millisecond early, and the last ends at the span's end.
TEST(HourlyTable, HoursCountFromTheSpansStart)
{
    SpanStudy s(2.5, 10);
    s.Study().SetStartTime(core::EncodeDateTime(2024, 3, 5, 10, 17, 30, 0));
    s.Lay(0, 2 * kHour + kHour / 2, 250);
    UseThreeNnRanges(s.Profile);
    TVarPeriods periods(s.Study());
    trendtest::FakeVrsLibrary library;
    library.Script = [](std::size_t, const _vrs_init_struct&) {
        _vrs_responce_struct r {};
        // The word holds the number of NN intervals less one, so 999 stands for 1,000.
        r.NnCountWord = 999;
        return r;
    };
    THourlyTable table(s.Study(), s.Profile, library, periods);
    table.BuildHourlyTable(false);

    ASSERT_EQ(table.Rows().size(), 6u);
    ExpectHourlyHeaders(table);
    EXPECT_EQ(table.Rows()[1].Cells[0], "Все исследование|10:17:30 - 12:47:29");
    // The period row names both the variation and the count n, while the hour rows below show the
    // variation alone.
    EXPECT_EQ(table.Rows()[1].Cells[1], "ВКРМ, мс|n");
    const std::vector<std::string> times { "10:17:30 - 11:17:29", "11:17:30 - 12:17:29", "12:17:30 - 12:47:29" };
    for (std::size_t i = 0; i < times.size(); ++i) {
        const THourlyRow& row = table.Rows()[3 + i];
        EXPECT_EQ(row.Cells[0], times[i]);
        EXPECT_EQ(row.Cells[1], "ВКРМ, мс");
        EXPECT_EQ(row.Objects[0], static_cast<std::int64_t>(i) * kHour);
        EXPECT_EQ(table.GotoTarget(static_cast<int>(3 + i)), static_cast<std::int64_t>(i) * kHour);
    }
    EXPECT_EQ(table.GotoTarget(1), 0);
    EXPECT_EQ(table.GotoTarget(2), -1);
    ASSERT_EQ(library.Calls.size(), 4u); // the whole period, then each hour alone
    for (const trendtest::VrsCall& call : library.Calls)
        EXPECT_FALSE(call.Continued);
    EXPECT_EQ(library.Calls[0].FirstPosition, 0);
    EXPECT_EQ(library.Calls[0].Params.ComplexCount, s.Results().Complexes.Count());
    EXPECT_EQ(library.Calls[2].FirstPosition, kHour);
    // The last span is half an hour with a beat every 250 samples, so a full hour's count here
    // would mean that it ran past the recording.
    EXPECT_EQ(library.Calls[3].Params.ComplexCount, kHour / 2 / 250);
}

// The variation per range with its count, and СВВР graded by the patient's age on the profile's
// norm (built in: below 40 years "значительно снижена" under 225 samples, from 40 under 187).
TEST(HourlyTable, ValuesAndTheAgeGradedConclusion)
{
    struct Case
    {
        int birthYear;
        std::string conclusion;
        TColor colour;
    };
    // The scripted 200 samples lie between the two limits: at 30 years 200 is under 225 and
    // strongly reduced, at 50 it is not under 187 and only slightly reduced.
    for (const Case& c : { Case { 1994, "СВВР значительно снижена", normcolor::Red },
             Case { 1974, "СВВР незначительно снижена", normcolor::Blue } }) {
        SpanStudy s(2, 9);
        s.Lay(0, 2 * kHour, 250);
        UseThreeNnRanges(s.Profile);
        s.Study().Patient->BirthDate = core::EncodeDate(c.birthYear, 1, 1);
        s.Study().Patient->StudyDate = core::EncodeDate(2024, 3, 5);
        TVarPeriods periods(s.Study());
        trendtest::FakeVrsLibrary library;
        library.Script = [](std::size_t call, const _vrs_init_struct&) {
            _vrs_responce_struct r {};
            // Answers come in samples and are shown in milliseconds, 4 ms each at 250 samples a
            // second: 25 becomes 100, and 200 below becomes 800.
            r.Vkrm[0] = 25;
            r.RangeNn[0] = 700;
            r.Vkrm[2] = 9; // no count: shown as missing
            r.NnCountWord = 999;
            r.Svvr = call == 2 ? 0 : 200; // the second hour has none (the period is the first call)
            return r;
        };
        THourlyTable table(s.Study(), s.Profile, library, periods);
        table.BuildHourlyTable(false);
        ASSERT_EQ(table.Rows().size(), 5u);

        const THourlyRow& period = table.Rows()[1];
        EXPECT_EQ(period.Cells[2], "100|700");
        EXPECT_EQ(period.Cells[3], "—|—");
        EXPECT_EQ(period.Cells[4], "—|—");
        EXPECT_EQ(period.Objects[5], 1);
        EXPECT_EQ(period.Cells[6], "800");
        EXPECT_EQ(period.Cells[7], c.conclusion);
        EXPECT_EQ(period.Objects[7], c.colour);
        // A dash counts as 0, so ranges without a value keep their place in the histogram.
        EXPECT_EQ(MiniHistogramValues(period, 3), (std::vector<std::int32_t> { 100, 0, 0 }));

        const THourlyRow& first = table.Rows()[3];
        EXPECT_EQ(first.Cells[2], "100");
        EXPECT_EQ(first.Cells[3], "—");
        EXPECT_EQ(first.Cells[7], c.conclusion);
        const THourlyRow& second = table.Rows()[4];
        // This number drops to 0 along with the missing СВВР, though the script still gives the
        // hour a variation in the first range.
        EXPECT_EQ(second.Objects[5], 0);
        EXPECT_EQ(second.Cells[6], "—");
        EXPECT_EQ(second.Cells[7], "");
    }
}

TEST(HourlyTable, APeriodWithoutBeatsShowsDashesAndOneEmptyRow)
{
    SpanStudy s(3, 9);
    s.Lay(0, 3 * kHour, 250);
    UseThreeNnRanges(s.Profile);
    TVarPeriods periods(s.Study());
    // The recording runs from 09:00 to 12:00, so the night holds none of its beats.
    periods.ChooseRow(vpNight);
    trendtest::FakeVrsLibrary library;
    THourlyTable table(s.Study(), s.Profile, library, periods);
    table.BuildHourlyTable(false);
    ASSERT_EQ(table.Rows().size(), 4u);
    const std::vector<std::string> dashes { "Ночные часы|01:00:00 - 05:00:00", "ВКРМ, мс|n", "—|—", "—|—", "—|—", "",
        "—", "" };
    EXPECT_EQ(table.Rows()[1].Cells, dashes);
    EXPECT_EQ(table.Rows()[1].Objects[0], -1);
    EXPECT_EQ(table.Rows()[3].Cells, std::vector<std::string>(8));
    EXPECT_EQ(table.Rows()[3].Objects[0], -1);
    EXPECT_TRUE(library.Calls.empty());
}

TEST(HourlyTable, MiniHistogramReadsTheNumberBeforeTheBar)
{
    THourlyRow row;
    // Reading starts at the third cell. A dash, an empty cell and text that doesn't start with a
    // number each give 0, while a number without a bar is taken whole.
    row.Cells = { "", "", "120|30", "—|—", "", "7", "x1|2" };
    EXPECT_EQ(MiniHistogramValues(row, 5), (std::vector<std::int32_t> { 120, 0, 0, 7, 0 }));
}

TEST(HourlyTable, ColumnWidthsFromTheStoredOnes)
{
    QTableWidget grid(3, 8);
    TRhythmGridWidths widths;
    widths.Widths = { 150, 90, 60, 70, 200, 80 };
    // A screen so wide that the view is below half of it: the widths stay as stored.
    ApplyHourlyColumnWidths(&grid, widths, 3, 600, 4000);
    std::vector<int> columns;
    for (int c = 0; c < grid.columnCount(); ++c)
        columns.push_back(grid.columnWidth(c));
    // The stored order differs from the column order: the three ranges share the third width (60),
    // then come the sixth (80), the fourth (70) and the fifth (200).
    EXPECT_EQ(columns, (std::vector<int> { 150, 90, 60, 60, 60, 80, 70, 200 }));
    // The columns add up to 770, yet the grid itself keeps the 600 of the view.
    EXPECT_EQ(grid.width(), 600);
}

} // namespace
