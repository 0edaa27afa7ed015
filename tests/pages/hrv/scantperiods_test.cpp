#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pages/hrv/hrvcriteria.h"
#include "pages/hrv/legacyview.h"
#include "pages/hrv/summarytables.h"
#include "pages/hrv/varperiods.h"
#include "study/hrv/vrslibrary.h"

#include "../trends/trendstudy.h"
#include "spanstudy.h"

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
        EXPECT_EQ(night[static_cast<std::size_t>(row)], kDash) << TLegacyView::RowTitles()[static_cast<std::size_t>(row)];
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

} // namespace
