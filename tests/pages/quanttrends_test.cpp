#include "pages/quanttrends.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "widgets/pagepieces/quantpages.h"

namespace {

constexpr int kDay = 21600000; // 24 hours of samples

TEST(QuantTrendAveraging, ColumnsAndSamplesOfEachChoice)
{
    struct Case
    {
        int item;
        double seconds;
        int plotWidth;
        int quanta;
        int length;
        int columns;
        int samples;
    };
    const Case cases[] = {
        { qmAutomatic, 120, 600, 0, kDay, 600, 36000 }, // one pixel a column, 144 s each
        { qmOneMinute, 120, 600, 0, kDay, 1440, 15000 },
        { qmTwoMinutes, 120, 600, 0, kDay, 720, 30000 },
        { qmCustom, 45.9, 600, 0, kDay, 1920, 11250 }, // the seconds truncated
        { qmByQuanta, 120, 600, 12500, kDay, 12500, 1750 }, // 1728 rounded to 250
        { qmByQuanta, 120, 600, 0, kDay, 8, 2700000 }, // no quanta: 8 columns
        { qmAutomatic, 120, 0, 0, kDay, 1, kDay }, // a grid not laid out: one column, no division by 0
        { qmAutomatic, 120, -40, 0, 1000, 1, 1000 },
        { qmAutomatic, 120, 600, 0, 1000, 600, 2500 }, // shorter than the plot: the 10 s floor
    };
    for (const Case& c : cases) {
        const TTrendAveraging a = QuantTrendAveraging(c.item, c.seconds, c.plotWidth, c.quanta);
        EXPECT_EQ(TrendCountOf(a, c.length), c.columns) << c.item << " " << c.plotWidth;
        EXPECT_EQ(TrendPeriodOf(a, c.length), c.samples) << c.item << " " << c.plotWidth;
    }
}

TEST(QuantTrendAveraging, MeanEditAndMeansLabelAfterAComputation)
{
    EXPECT_EQ(QuantTrendMeanSeconds(qmAutomatic, std::nullopt, 36000), 144);
    EXPECT_EQ(QuantTrendMeansLabel(qmAutomatic, 144), QStringLiteral("144 сек"));
    EXPECT_EQ(QuantTrendMeanSeconds(qmOneMinute, 300, 15000), 60);
    EXPECT_EQ(QuantTrendMeanSeconds(qmTwoMinutes, std::nullopt, 30000), 120);
    // "Произвольное" keeps what it holds, and shows the automatic seconds when it holds nothing.
    EXPECT_EQ(QuantTrendMeanSeconds(qmCustom, 300, 75000), 300);
    EXPECT_EQ(QuantTrendMeanSeconds(qmCustom, std::nullopt, 36000), 144);
    EXPECT_EQ(QuantTrendMeanSeconds(qmByQuanta, 300, 1750), std::nullopt);
    EXPECT_EQ(QuantTrendMeansLabel(qmByQuanta, std::nullopt), QStringLiteral("По квантам"));
}

TEST(QuantTrendScroll, ScrollsOnlyPastThePlotAndKeepsItsPlace)
{
    // "1 минута" over a day on a 600-pixel plot.
    TTrendScroll s = QuantTrendScrollAfter(0, 0, 1440, 600);
    EXPECT_TRUE(s.Enabled);
    EXPECT_EQ(s.Maximum, 1440);
    EXPECT_EQ(s.Page, 600);
    // From one minute to two the place moves with the count, and never shows past the end.
    s = QuantTrendScrollAfter(700, 1440, 720, 600);
    EXPECT_EQ(s.Position, 120);
    s = QuantTrendScrollAfter(800, 1440, 1440, 900);
    EXPECT_EQ(s.Position, 540);
    // No earlier count (a new bar has a maximum of 0): the position stays.
    s = QuantTrendScrollAfter(300, 0, 1440, 600);
    EXPECT_EQ(s.Position, 300);
    // A grid 0 pixels wide counts as one column: no division by 0, and the place stays.
    s = QuantTrendScrollAfter(300, 1440, 1440, 0);
    EXPECT_TRUE(s.Enabled);
    EXPECT_EQ(s.Position, 300);
    EXPECT_EQ(s.Page, 1);
    EXPECT_FALSE(QuantTrendScrollAfter(0, 0, 600, 600).Enabled); // automatic averaging fits
}

TEST(QuantTrendRows, KindsWithColumnsAndTheQtChoiceOfMeasures)
{
    const std::array<int, 7> st = { 10, 10, 0, 0, 10, 0, 0 }; // one lead
    EXPECT_EQ(QuantTrendRows(st), (std::vector<int> { 0, 1, 4 }));
    std::array<int, 11> qt {};
    qt.fill(5);
    EXPECT_EQ(QuantTrendRows(qt, 0).size(), 11U);
    EXPECT_EQ(QuantTrendRows(qt, 1), (std::vector<int> { 0, 2, 4, 6, 8, 10 })); // corrected
    EXPECT_EQ(QuantTrendRows(qt, 2), (std::vector<int> { 0, 1, 3, 5, 7, 9 })); // plain
    EXPECT_TRUE(QuantTrendRows(std::array<int, 11> {}, 1).empty());
    // No rows: enough empty rows to fill the view and one more.
    EXPECT_EQ(QuantTrendEmptyRows(500, 109), std::vector<int>(5, -1));
    EXPECT_EQ(QuantTrendEmptyRows(0, 0), std::vector<int>(1, -1));
}

TEST(QuantTrendKeys, StepOfTheArrowKeys)
{
    EXPECT_EQ(QuantTrendKeyStep(qmByQuanta, kDay, 0), 2000); // 8 s between quanta
    EXPECT_EQ(QuantTrendKeyStep(qmOneMinute, kDay, 1440), 15000);
    EXPECT_EQ(QuantTrendKeyStep(qmAutomatic, 1000, 600), 2500); // under a second a column
    EXPECT_EQ(QuantTrendKeyStep(qmAutomatic, kDay, 0), 0); // no columns: no step
}

} // namespace
