#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pages/hrv/hourlytable.h"
#include "pages/hrv/hrvcriteria.h"
#include "pages/hrv/legacyview.h"
#include "pages/hrv/shortsegment.h"
#include "pages/hrv/summarytables.h"
#include "pages/hrv/varperiods.h"
#include "reports/forms/hrv/vkrmreportmodel.h"
#include "study/hrv/vrslibrary.h"

#include "../trends/trendstudy.h"
#include "spanstudy.h"
#include "support/nnranges.h"

// The HRV page over a day whose night hours are paced: the night's handful of NN intervals gives
// no figure and no criteria, while the whole day and every sinus hour keep theirs. The library is
// the linked one, so that the NN intervals and their share are those it measures.

namespace {

using hrvtest::kHour;
using hrvtest::SpanStudy;

const std::string kDash = "—";

// Rows of the time-domain table measured from the NN intervals: SDNN to the triangular index and
// the mean, longest and shortest NN.
const std::vector<int> kFigureRows { 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 17, 18 };

class ScantPeriodsTest : public ::testing::Test
{
protected:
    ScantPeriodsTest()
        : s(24, 10)
    {
        hrvtest::LayPacedNight(s);
    }

    SpanStudy s;
    TVarPeriods periods { s.Study() };
    IVrsLibrary& library = LinkedVrsLibrary();
};

TEST_F(ScantPeriodsTest, TheNightShowsItsCountAndShareButNoFigure)
{
    TLegacyView view(s.Study(), s.Profile, library, periods);
    periods.ChooseRow(vpNight);
    view.FillLegacyView(false, 600);
    const auto& night = view.Values();
    for (int row : kFigureRows)
        EXPECT_EQ(night[static_cast<std::size_t>(row)], kDash)
            << TLegacyView::RowTitles()[static_cast<std::size_t>(row)];
    EXPECT_EQ(night[3], "180 (<1%)");
    EXPECT_EQ(night[19], "99%");
    // The heart rate is no NN figure: it stays.
    EXPECT_NE(night[13], kDash);

    periods.ChooseRow(vpWholeStudy);
    view.FillLegacyView(false, 600);
    const auto& day = view.Values();
    for (int row : kFigureRows) {
        if (row != 5) { // SDANN: the day's five-minute means do not differ
            EXPECT_NE(day[static_cast<std::size_t>(row)], kDash)
                << TLegacyView::RowTitles()[static_cast<std::size_t>(row)];
        }
    }
    EXPECT_EQ(day[19], "17%");
}

TEST_F(ScantPeriodsTest, OnlyThePacedHoursOfTheSummaryTableLoseTheirFigures)
{
    TSummaryTables tables(s.Study(), s.Profile, library, periods);
    periods.ChooseRow(vpWholeStudy);
    tables.BuildSummaryTables(false, skTimeDomain, 0);
    ASSERT_EQ(tables.Rows().size(), 25u); // the titles and 24 hours
    for (std::size_t hour = 0; hour < 24; ++hour) {
        const auto& cells = tables.Rows()[hour + 1].Cells;
        const bool paced = hour >= 15 && hour < 19;
        EXPECT_NE(cells[1], kDash) << cells[0]; // the heart rate
        for (std::size_t c : { 2u, 3u, 6u, 9u, 10u, 11u })
            EXPECT_EQ(cells[c] == kDash, paced) << cells[0] << " column " << c;
    }
}

TEST_F(ScantPeriodsTest, TheNightsCriteriaAreNotJudgedAndTheTotalCountsTheOthers)
{
    TReducedHrvCriteria criteria(s.Study(), s.Profile, library, periods);
    criteria.FillReducedHrvCriteria();
    EXPECT_EQ(criteria.Rows()[2], "Ночь:|не оценено");
    EXPECT_FALSE(criteria.Counts()[1].has_value());
    ASSERT_TRUE(criteria.Counts()[0].has_value());
    ASSERT_TRUE(criteria.Counts()[2].has_value());
    EXPECT_EQ(criteria.Rows()[1], "Сутки:|Выполнено " + std::to_string(*criteria.Counts()[0]) + " из 4");
    EXPECT_EQ(criteria.Rows()[4],
        "Всего:|Выполнено " + std::to_string(*criteria.Counts()[0] + *criteria.Counts()[2]) + " из 8");
}

// The short-segment variation over a day of sinus hours, a fibrillation and a paced night broken
// by runs of fast sinus beats (below 648 ms, the first of three ranges, which no sinus hour
// reaches): the night, and each hour of the fibrillation and the pacing, shows no variation, no
// СВВР and no grade, while the whole day is one analysis of all its beats, the night's runs in
// its first range, on the page, in the hourly table and on the form alike.
class ThreeRhythmDayTest : public ::testing::Test
{
protected:
    ThreeRhythmDayTest()
        : s(24, 10)
    {
        hrvtest::LayThreeRhythmDay(s);
        testsupport::UseThreeNnRanges(s.Profile);
    }

    SpanStudy s;
    TVarPeriods periods { s.Study() };
    IVrsLibrary& library = LinkedVrsLibrary();
};

TEST_F(ThreeRhythmDayTest, TheHourlyTableGradesOnlyTheHoursThatStandAndTheDayAsOneAnalysis)
{
    THourlyTable table(s.Study(), s.Profile, library, periods);
    table.BuildHourlyTable(false);
    ASSERT_EQ(table.Rows().size(), 3u + 24u);
    for (std::size_t hour = 0; hour < 24; ++hour) {
        const THourlyRow& row = table.Rows()[3 + hour];
        SCOPED_TRACE(row.Cells[0]);
        if (hrvtest::SinusHour(static_cast<std::int64_t>(hour))) {
            EXPECT_EQ(row.Cells[2], kDash); // no sinus interval below 648 ms
            EXPECT_NE(row.Cells[3], kDash);
            EXPECT_NE(row.Cells[6], kDash);
            EXPECT_NE(row.Cells[7], "");
            EXPECT_EQ(row.Objects[5], 1);
            continue;
        }
        for (std::size_t c : { 2u, 3u, 4u, 6u })
            EXPECT_EQ(row.Cells[c], kDash) << c;
        EXPECT_EQ(row.Cells[7], "");
        EXPECT_EQ(row.Objects[5], 0); // no mini histogram
        EXPECT_EQ(row.Objects[7], 0);
    }
    const THourlyRow& day = table.Rows()[1];
    EXPECT_NE(day.Cells[2], "—|—"); // the night's runs
    EXPECT_NE(day.Cells[3], "—|—");
    EXPECT_NE(day.Cells[6], kDash);
    EXPECT_NE(day.Cells[7], "");
    EXPECT_EQ(day.Objects[0], 0);

    periods.ChooseRow(vpNight);
    table.BuildHourlyTable(false);
    ASSERT_EQ(table.Rows().size(), 3u + 4u);
    const THourlyRow& night = table.Rows()[1];
    EXPECT_EQ(night.Cells[0], "Ночные часы|01:00:00 - 05:00:00");
    EXPECT_EQ(std::vector<std::string>(night.Cells.begin() + 2, night.Cells.end()),
        (std::vector<std::string> { "—|—", "—|—", "—|—", "", kDash, "" }));
    EXPECT_EQ(night.Objects[5], 0);
    EXPECT_EQ(night.Objects[0], 15 * kHour); // the row still leads to the night
}

// "Все исследование" reads one figure wherever it stands: the short-segment page, the first row of
// the hourly table and the ВКРМ form's first row analyse the whole recording as one.
TEST_F(ThreeRhythmDayTest, TheWholeStudyReadsOneFigureOnThePageTheTableAndTheForm)
{
    testsupport::UseThreeWeightedNnRanges(s.Profile);
    periods.ChooseRow(vpWholeStudy);
    TShortSegmentPage page(s.Study(), s.Profile, library, periods);
    page.BuildShortSegmentPage(false, false);
    THourlyTable table(s.Study(), s.Profile, library, periods);
    table.BuildHourlyTable(false);
    TVkrmReportModel form(library);
    form.Build(s.Study(), s.Profile);

    const THourlyRow& day = table.Rows()[1];
    ASSERT_EQ(form.PeriodRows().size(), 3u);
    const TVkrmRow& whole = form.PeriodRows()[0];
    EXPECT_EQ(whole.Name, "Все исследование");
    // The night's fast runs fill the first range, the sinus hours the second; no interval is
    // longer than 1000 ms.
    EXPECT_NE(page.VkrmGrid()[1][2], kDash);
    EXPECT_NE(page.VkrmGrid()[2][2], kDash);
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const auto& row = page.VkrmGrid()[k + 1];
        const std::string vkrm = row[2].substr(0, row[2].find(' ')); // "1108 мс"
        EXPECT_EQ(day.Cells[k + 2], vkrm + "|" + row[4]);
        EXPECT_EQ(whole.Vkrm[k], vkrm);
        EXPECT_EQ(whole.Count[k], row[4]);
    }
    EXPECT_NE(whole.Svvr, kDash);
    EXPECT_EQ(day.Cells[6], whole.Svvr);
}

TEST_F(ThreeRhythmDayTest, TheShortSegmentPageShowsNoVariationAndNoBarOfTheNight)
{
    TShortSegmentPage page(s.Study(), s.Profile, library, periods);
    periods.ChooseRow(vpNight);
    page.BuildShortSegmentPage(false, false);
    EXPECT_GT(page.BeatCount(), 0);
    ASSERT_EQ(page.VkrmGrid().size(), 4u);
    for (std::size_t row = 1; row < 4; ++row)
        for (std::size_t c = 2; c < VkrmGridColumns; ++c)
            EXPECT_EQ(page.VkrmGrid()[row][c], kDash) << row << " " << c;
    EXPECT_TRUE(page.VkrmBars().empty());
    EXPECT_TRUE(page.CritBars().empty());
    EXPECT_TRUE(page.PercBars().empty());

    periods.ChooseRow(vpWholeStudy);
    page.BuildShortSegmentPage(false, false);
    EXPECT_EQ(page.VkrmBars().size(), 3u);
    EXPECT_NE(page.VkrmGrid()[2][2], kDash);
}

} // namespace
