#include "pages/hrv/shortsegment.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pages/hrv/hourlytable.h"
#include "pages/hrv/varperiods.h"

#include "../trends/trendstudy.h"
#include "spanstudy.h"

namespace {

using hrvtest::kHour;
using hrvtest::SpanStudy;
using testsupport::UseThreeNnRanges;

TEST(VkrRangeText, BoundsInMillisecondsWithAndWithoutUnits)
{
    TProfileV27 profile {};
    UseThreeNnRanges(profile);
    const std::vector<std::string> withUnits { "ниже 648 мс", "648 мс - 1000 мс", "выше 1000 мс" };
    const std::vector<std::string> without { "ниже 648", "648 - 1000", "выше 1000" };
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(VkrRangeText(profile, k, true), withUnits[static_cast<std::size_t>(k)]);
        EXPECT_EQ(VkrRangeText(profile, k, false), without[static_cast<std::size_t>(k)]);
    }
    profile.NnRangeCount = 8;
    profile.NnBounds = { 143, 162, 181, 200, 218, 237, 256 };
    EXPECT_EQ(VkrRangeText(profile, 3, true), "724 мс - 800 мс");
    EXPECT_EQ(VkrRangeText(profile, 7, false), "выше 1024");
}

// Two hours of beats at RR 200 from 09:00 and three profile ranges, over a scripted library.
class ShortSegmentTest : public ::testing::Test
{
protected:
    ShortSegmentTest()
        : s(2, 9)
    {
        s.Lay(0, 2 * kHour, 200);
        UseThreeNnRanges(s.Profile);
        answer.Vkrm[0] = 0;
        answer.Vkrm[1] = 30;
        answer.Vkrm[2] = 12;
        answer.SdVkr[1] = 5;
        answer.SdVkr[2] = 0;
        answer.RangeNn[1] = 3000;
        answer.RangeNn[2] = 1400;
        answer.Prs[1] = 68;
        answer.Prs[2] = 31;
        answer.NnCountWord = 999; // NN intervals enough to stand for the period
        library.Script = [this](std::size_t, const _vrs_init_struct&) { return answer; };
    }

    SpanStudy s;
    _vrs_responce_struct answer {};
    TVarPeriods periods { s.Study() };
    trendtest::FakeVrsLibrary library;
    TShortSegmentPage page { s.Study(), s.Profile, library, periods };
};

TEST_F(ShortSegmentTest, RowsBarsAndCriteriaOfTheWholePeriod)
{
    library.PopScript = [](_vrs_criteria_storage& storage, long) {
        for (int k = 0; k < 3; ++k) {
            storage.Lower[k] = 20 + k;
            storage.Upper[k] = 40 + k;
        }
        return 1;
    };
    page.BuildShortSegmentPage(false, false);

    using Row = std::array<std::string, VkrmGridColumns>;
    const std::vector<Row> expected { { "№", "Диапазон RR", "ВКРМ", "sdВКР", "n", "prs" },
        { "1", "ниже 648 мс", "—", "—", "—", "—" }, { "2", "648 мс - 1000 мс", "120 мс", "20 мс", "3000", "68%" },
        { "3", "выше 1000 мс", "48 мс", "—", "1400", "31%" } };
    EXPECT_EQ(page.VkrmGrid(), expected);
    EXPECT_EQ(page.PeriodText(), "Все исследование|09:00:00 - 10:59:59");
    EXPECT_EQ(page.VkrmBars(), (std::vector<double> { 0, 120, 48 }));
    EXPECT_EQ(page.PercBars(), (std::vector<double> { 0, 68, 31 }));
    ASSERT_EQ(page.CritBars().size(), 3u);
    EXPECT_EQ(page.CritBars()[2].Upper, 168);
    EXPECT_EQ(page.CritBars()[2].Lower, 88);

    // The criteria asked are those of the profile's range count and the whole recording.
    ASSERT_EQ(library.CriteriumCalls.size(), 1u);
    EXPECT_TRUE(library.CriteriumCalls[0].Pop);
    EXPECT_EQ(library.CriteriumCalls[0].Code, (3 << 16) | 3);

    // Without the marks both left axes get 4 % headroom over their tallest bar, the criterion
    // bars included; with them the axes find their own maximum. No new question for the toggle.
    EXPECT_FALSE(page.MarksVisible());
    ASSERT_TRUE(page.VkrmAxisMaximum().has_value());
    EXPECT_DOUBLE_EQ(*page.VkrmAxisMaximum(), 168 * 1.04);
    EXPECT_DOUBLE_EQ(*page.PercAxisMaximum(), 68 * 1.04);
    const std::size_t asked = library.Calls.size() + library.CriteriumCalls.size();
    page.SetShowValues(true);
    EXPECT_TRUE(page.MarksVisible());
    EXPECT_FALSE(page.VkrmAxisMaximum().has_value());
    EXPECT_FALSE(page.PercAxisMaximum().has_value());
    page.SetShowValues(false);
    EXPECT_DOUBLE_EQ(*page.VkrmAxisMaximum(), 168 * 1.04);
    EXPECT_EQ(library.Calls.size() + library.CriteriumCalls.size(), asked);
}

TEST_F(ShortSegmentTest, NoCriteriaHeldLeavesTheCriterionBarsOut)
{
    periods.ChooseRow(vpMorning);
    page.BuildShortSegmentPage(false, true);
    EXPECT_TRUE(page.CritBars().empty());
    EXPECT_EQ(page.VkrmBars().size(), 3u);
    EXPECT_TRUE(page.MarksVisible());
    ASSERT_EQ(library.CriteriumCalls.size(), 1u);
    EXPECT_EQ(library.CriteriumCalls[0].Code, (3 << 16) | 2);
}

// A night period on a daytime recording, the clear flag and a study without beats: the range rows
// stay with empty values, the charts are empty, and only the period's own walk may ask anything.
TEST_F(ShortSegmentTest, EmptyForms)
{
    periods.ChooseRow(vpNight);
    page.BuildShortSegmentPage(false, false);
    EXPECT_EQ(page.PeriodText(), "Ночные часы|01:00:00 - 05:00:00");
    EXPECT_EQ(page.VkrmGrid().size(), 4u);
    EXPECT_EQ(page.VkrmGrid()[1][1], "ниже 648 мс");
    EXPECT_EQ(page.VkrmGrid()[1][2], "");
    EXPECT_TRUE(page.VkrmBars().empty());
    EXPECT_TRUE(page.PercBars().empty());
    EXPECT_FALSE(page.VkrmAxisMaximum().has_value());
    EXPECT_TRUE(library.NothingAsked());

    periods.ChooseRow(vpWholeStudy);
    page.BuildShortSegmentPage(false, false);
    page.BuildShortSegmentPage(true, false);
    EXPECT_EQ(page.PeriodText(), "");
    EXPECT_EQ(page.VkrmGrid()[2][2], "");
    EXPECT_TRUE(page.CritBars().empty());

    SpanStudy none(2, 9);
    trendtest::FakeVrsLibrary quiet;
    TVarPeriods nonePeriods(none.Study());
    TShortSegmentPage empty(none.Study(), s.Profile, quiet, nonePeriods);
    empty.BuildShortSegmentPage(false, false);
    EXPECT_EQ(empty.VkrmGrid().size(), 4u);
    EXPECT_TRUE(quiet.NothingAsked());
}

// Two nights: sub-page 2 and row 1 of the hourly table are one analysis that the second night
// continues, over the same beats; every hour of the hourly table is then an analysis of its own.
TEST(ShortSegmentPeriods, TwoNightsAreOneAnalysisAndEveryHourItsOwn)
{
    SpanStudy s(48, 10);
    s.Lay(0, 48 * kHour, 250);
    TVarPeriods periods(s.Study());
    periods.ChooseRow(vpNight);

    trendtest::FakeVrsLibrary library;
    TShortSegmentPage page(s.Study(), s.Profile, library, periods);
    page.BuildShortSegmentPage(false, false);
    ASSERT_EQ(library.Calls.size(), 2u);
    EXPECT_FALSE(library.Calls[0].Continued);
    EXPECT_EQ(library.Calls[0].FirstPosition, 15 * kHour);
    EXPECT_TRUE(library.Calls[1].Continued);
    EXPECT_EQ(library.Calls[1].FirstPosition, 39 * kHour);
    EXPECT_EQ(page.BeatCount(), 2 * (4 * kHour / 250 + 1));

    trendtest::FakeVrsLibrary hourly;
    hourly.Script = [](std::size_t, const _vrs_init_struct&) {
        _vrs_responce_struct r {};
        r.NnCountWord = 999;
        return r;
    };
    THourlyTable table(s.Study(), s.Profile, hourly, periods);
    table.BuildHourlyTable(false);
    ASSERT_EQ(hourly.Calls.size(), 2u + 8u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(hourly.Calls[i].Continued, library.Calls[i].Continued) << i;
        EXPECT_EQ(hourly.Calls[i].FirstPosition, library.Calls[i].FirstPosition) << i;
        EXPECT_EQ(hourly.Calls[i].Params.ComplexCount, library.Calls[i].Params.ComplexCount) << i;
    }
    for (std::size_t i = 2; i < 10; ++i) {
        EXPECT_FALSE(hourly.Calls[i].Continued) << i;
        EXPECT_EQ(hourly.Calls[i].Runs, 1) << i;
    }
    EXPECT_EQ(hourly.Calls[2].FirstPosition, 15 * kHour);
    EXPECT_EQ(hourly.Calls[6].FirstPosition, 39 * kHour);
    ASSERT_EQ(table.Rows().size(), 3u + 8u);
    EXPECT_EQ(table.Rows()[3].Cells[0], "01:00:00 - 01:59:59");
    EXPECT_EQ(table.Rows()[6].Cells[0], "04:00:00 - 05:00:00"); // the night's end is shown as it is
    EXPECT_EQ(table.Rows()[7].Objects[0], 39 * kHour);
    EXPECT_EQ(table.Rows()[1].Objects[0], 15 * kHour);
}

} // namespace
