/*
 * Builds histograms from a trend series of interval values and checks the bars, axis texts, hints
 * and captions that come out. Build has to run first, since the bars, labels and hints are read
 * from the state it leaves in the histogram. The kind number decides whether a zero is a gap or a
 * value and whether there is a histogram at all. It is passed again to the text and beat queries.
 */
#include "pages/trends/trendhisto.h"

#include <memory>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "render/trend/trendpicture.h"
#include "study/recognize/beats/complexlist.h"

namespace {

// SetCount sizes the series before the values replace its contents, so the count and the vector
// agree.
TTrendDesc SeriesOf(const std::vector<int>& values, int period = 15000)
{
    TTrendDesc series(false);
    series.SetCount(static_cast<int>(values.size()));
    series.Values = values;
    series.Period = period;
    return series;
}

TEST(TrendHistogram, HeartRatesSixtyToHundredOverTenRanges)
{
    // Ten ranges over 60 to 100 are 4 wide, so the first label is the middle of 60 to 64, which is
    // 62.
    std::vector<int> values;
    for (int v = 60; v <= 100; v += 4)
        values.push_back(v);
    values.push_back(0); // an interval without beats: left out, still counted
    values.push_back(0);
    const TTrendDesc series = SeriesOf(values);
    TTrendHistogram h;
    h.Build(0, true, series, 100.0, 10);
    ASSERT_TRUE(h.Manual());
    EXPECT_EQ(h.AxisTitle(), QStringLiteral("Ось X - уд/мин     Ось Y - %"));
    EXPECT_DOUBLE_EQ(h.Lo(), 60);
    EXPECT_DOUBLE_EQ(h.Hi(), 100);
    EXPECT_DOUBLE_EQ(h.Width(), 4);
    EXPECT_EQ(h.BottomLabel(0), QStringLiteral("62,0"));
    EXPECT_EQ(h.BottomLabel(1), QStringLiteral("66,0"));
    ASSERT_EQ(h.Bars().size(), 10u);
    // 11 values in 13 intervals; the last range holds 96 and 100.
    EXPECT_DOUBLE_EQ(h.Bars()[0], 100.0 / 13);
    EXPECT_DOUBLE_EQ(h.Bars()[9], 200.0 / 13);
    EXPECT_NEAR(std::accumulate(h.Bars().begin(), h.Bars().end(), 0.0), 1100.0 / 13, 1e-9);
    EXPECT_EQ(h.Hint(0, 0), QStringLiteral("|Диапазон: 60,0 уд/мин … 64,0 уд/мин     Процент попаданий: 7,7%"));
    EXPECT_EQ(h.ReviewCaption(9, 0), QStringLiteral("Комплексы на участках ЭКГ с ЧСС от 96,0 до 100,0 уд/мин"));
}

TEST(TrendHistogram, StShiftCountsItsZeros)
{
    // The span 0 to 60 gives two ranges of 30. The value 30 on the border counts in the upper one,
    // so both bars hold 2 of 4. The middle, 15, is labelled 0,15.
    const TTrendDesc series = SeriesOf({ 0, 30, 60, 0 });
    TTrendHistogram h;
    h.Build(27, true, series, 100.0, 2);
    ASSERT_EQ(h.Bars().size(), 2u);
    EXPECT_DOUBLE_EQ(h.Bars()[0], 50.0); // the two intervals of 0 mV
    EXPECT_DOUBLE_EQ(h.Bars()[1], 50.0);
    EXPECT_EQ(h.BottomLabel(0), QStringLiteral("0,15"));
    EXPECT_EQ(h.ReviewCaption(1, 27), QStringLiteral("Комплексы со смещением ST в отведении 1 от 0,30 до 0,60 mB"));
}

TEST(TrendHistogram, EventKindsAreNotApplicableAndUnshownKindsHaveNoValues)
{
    const TTrendDesc series = SeriesOf({ 1, 2, 3 });
    TTrendHistogram h;
    h.Build(5, true, series, 100.0, 10);
    EXPECT_TRUE(h.NotApplicable());
    EXPECT_FALSE(h.Manual());
    EXPECT_TRUE(h.Bars().empty());
    EXPECT_TRUE(h.Hint(0, 5).isEmpty());
    // Building again on the same object must also clear the not-applicable state left by kind 5.
    h.Build(0, false, series, 100.0, 10);
    EXPECT_EQ(h.AxisTitle(), QStringLiteral("Нет значений"));
    EXPECT_FALSE(h.NotApplicable());
}

TEST(TrendHistogram, LastBarGathersTheComplexesUpToTheMaximum)
{
    // The 80 of interval 2 lies on the border, so beat 2500 is returned for both bars. Position
    // 4000 would open a fifth interval and belongs to neither.
    const TTrendDesc series = SeriesOf({ 60, 100, 80, 100 }, 1000);
    TComplexList beats;
    for (std::int32_t p : { 100, 900, 1100, 1500, 2500, 3200, 3999, 4000 }) {
        auto beat = std::make_unique<TComplex>();
        beat->Position = p;
        beats.Append(std::move(beat));
    }
    TTrendHistogram h;
    h.Build(0, true, series, 100.0, 2);
    EXPECT_EQ(h.BarComplexes(1, 0, series, 100.0, beats), (std::vector<std::int32_t> { 1100, 1500, 2500, 3200, 3999 }));
    EXPECT_EQ(h.BarComplexes(0, 0, series, 100.0, beats), (std::vector<std::int32_t> { 100, 900, 2500 }));
    EXPECT_TRUE(h.BarComplexes(2, 0, series, 100.0, beats).empty());
}

TEST(TrendHistogram, UnitsAndCaptionsByKind)
{
    const TTrendDesc series = SeriesOf({ 400, 440 });
    TTrendHistogram h;
    h.Build(34, true, series, 100.0, 1);
    EXPECT_EQ(h.ReviewCaption(0, 34), QStringLiteral("Комплексы с интервалом QT от 400 до 440 мс"));
    // The wording follows the kind given here, not the one given to Build; only the limits 400 and
    // 440 come from the built ranges.
    EXPECT_EQ(h.ReviewCaption(0, 50),
        QStringLiteral("Комплексы на участках ЭКГ со средним динамическим АД от 400 до 440 мм рт.ст"));
    EXPECT_TRUE(h.ReviewCaption(0, 23).isEmpty());
    EXPECT_EQ(TrendUnit(44), QStringLiteral("мс2"));
    EXPECT_EQ(TrendUnit(23), QStringLiteral("…"));
    EXPECT_EQ(TrendUnit(54), QStringLiteral("усл.ед"));
}

} // namespace
