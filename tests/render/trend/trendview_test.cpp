/*
 * Tests trend drawing at two levels. Tables of plain numbers go through the free functions of
 * `render` that pick the value scale, space the labels and decide pointer hits, and these need no
 * painted picture. The other tests run on one fixture whose view draws into an in-memory image: a
 * test points the view at its own series, paints, then counts pixels of a known colour or reads
 * the geometry kept in the view. That geometry belongs to the last paint, so the tests paint again
 * after a change of series or size before they use it.
 */
#include "render/trend/trendview.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "abpm/bptables.h"
#include "tests/render/graph/graphtestkit.h"
#include "core/datetime.h"
#include "render/trend/trendpaint.h"

using render::TPlotRect;
using render::TTrendRangeInput;

namespace {

// The value scale of a view's last paint.
render::TTrendScale scaleOf(const TTrendView& view)
{
    // Rebuilt from the view's fields so that tests can call `ValueToY` on them. RangeMin and
    // RangeMax keep their defaults here, so the result serves for mapping values to rows and not
    // for checking the range.
    render::TTrendScale scale;
    scale.Valid = true;
    scale.ZeroY = view.ZeroY;
    scale.ValueBase = view.ValueBase;
    scale.YScale = view.YScale;
    return scale;
}

// Input for a range taken from the values `mn` to `mx`. Automatic keeps its default, which the
// fixed-range case below has to switch off, and the references and bar widening stay unset until a
// case adds them.
TTrendRangeInput Auto(int kind, int mn, int mx)
{
    TTrendRangeInput in;
    in.Kind = kind;
    in.HasValues = true;
    in.ValuesMin = mn;
    in.ValuesMax = mx;
    return in;
}

TEST(TrendRange, RulesByKind)
{
    // A round height makes the expected scales easy to check: YScale is in hundredths of a pixel
    // per unit, so a range of 60 units gives 100 * 100 / 60 = 166, cut down to a whole number.
    const TPlotRect plot { 20, 10, 220, 110 }; // 100 pixels high
    struct Case
    {
        // Printed through SCOPED_TRACE when a check fails, as the loop would otherwise not tell
        // which row it was on.
        const char* what;
        TTrendRangeInput in;
        int rangeMin, rangeMax, zeroY, valueBase, yScale;
    };
    TTrendRangeInput noValues;
    noValues.Kind = 1;
    noValues.HasValues = true; // counts that are all 0
    // The reference of 10 outweighs the largest value, 5, so it decides the scale: 416 puts 10 at
    // 41 pixels above the zero line, inside the 50 available. Without references the scale is 833,
    // which puts 5 at the same height.
    TTrendRangeInput refs = Auto(2, -3, 5);
    refs.RefHigh = 10;
    refs.RefLow = -2;
    // Each bound moves outward by a fifth of itself: 50 becomes 40 and 100 becomes 120. The span
    // of 80 units over 100 pixels then gives a scale of 125.
    TTrendRangeInput bars = Auto(0, 50, 100);
    bars.WidenForBars = true;
    TTrendRangeInput fixed;
    fixed.Kind = 1;
    fixed.Automatic = false;
    fixed.FixedMin = 0;
    fixed.FixedMax = 2000;
    // Starts as a copy of the fixed range, so Automatic stays off and only the bounds differ. With
    // 10 above 5 the span is negative; the bounds are reported as given, and the scale is held at
    // 1 so that later divisions by it have a nonzero divisor.
    TTrendRangeInput inverted = fixed;
    inverted.FixedMin = 10;
    inverted.FixedMax = 5;
    const Case cases[] = {
        { "counts all 0", noValues, 0, 1, 110, 0, 10000 },
        { "kind 2 symmetric on the larger bound", Auto(2, -3, 5), -3, 3, 60, 0, 833 },
        { "kind 2 tie goes to the minimum", Auto(2, -5, 5), -3, 3, 60, 0, 833 },
        { "kind 2 widened by references", refs, -6, 6, 60, 0, 416 },
        { "kind 0 curve", Auto(0, 60, 120), 60, 120, 110, 60, 166 },
        { "kind 0 single value", Auto(0, 70, 70), 69, 71, 110, 69, 5000 },
        { "kind 1 single value only upward", Auto(1, 70, 70), 70, 71, 110, 0, 10000 },
        { "range bars widen by 20 %", bars, 40, 120, 110, 40, 125 },
        { "fixed range", fixed, 0, 2000, 110, 0, 5 },
        { "fixed range upside down keeps a scale of 1", inverted, 10, 5, 110, 0, 1 },
    };
    for (const Case& c : cases) {
        const render::TTrendScale s = render::ComputeTrendScale(plot, c.in);
        SCOPED_TRACE(c.what);
        // Checked for every row, the all-zero counts included: HasValues alone is enough for kind
        // 1 to get a range, here 0 to 1.
        EXPECT_TRUE(s.Valid);
        EXPECT_EQ(s.RangeMin, c.rangeMin);
        EXPECT_EQ(s.RangeMax, c.rangeMax);
        EXPECT_EQ(s.ZeroY, c.zeroY);
        EXPECT_EQ(s.ValueBase, c.valueBase);
        EXPECT_EQ(s.YScale, c.yScale);
    }
}

TEST(TrendRange, CurveWithoutValuesHasNoRangeAndExtremesDoNotOverflow)
{
    const TPlotRect plot { 0, 0, 100, 100 };
    // HasValues is left at its default. A curve has no natural range to fall back on, so the
    // result is marked invalid and callers must look at Valid before using the numbers.
    TTrendRangeInput none;
    none.Kind = 0;
    EXPECT_FALSE(render::ComputeTrendScale(plot, none).Valid);

    // The difference between these bounds does not fit in an int, and neither does the negation of
    // INT_MIN. The signs of the two range ends show that neither wrapped round.
    const render::TTrendScale wide = render::ComputeTrendScale(plot, Auto(2, INT_MIN, INT_MAX));
    EXPECT_TRUE(wide.Valid);
    EXPECT_GE(wide.YScale, 1);
    EXPECT_LT(wide.RangeMin, 0);
    EXPECT_GT(wide.RangeMax, 0);
    const render::TTrendScale big = render::ComputeTrendScale(plot, Auto(0, INT_MIN, INT_MAX));
    // A hundred pixels over some four billion units would round down to a scale of 0; 1 is the
    // floor.
    EXPECT_EQ(big.YScale, 1);
    EXPECT_LE(big.ValueToY(INT_MAX), big.ZeroY); // held in the int range, above the zero line
}

TEST(TrendLabels, HourLabelStep)
{
    // `period` is samples per column, with 900,000 samples to the hour; `timeWidth` is the width
    // of a label in pixels. The step is the smallest number of hours that is strictly wider than
    // the label: at 12 pixels an hour, 36 pixels clear a width of 30 but not one of 36.
    struct Case
    {
        int period, timeWidth, step;
    };
    const Case cases[] = {
        { 75000, 30, 3 }, // 12 pixels an hour, "00:00" 30 wide: every third hour
        { 75000, 36, 4 }, // 36 is not wider than 3 hours
        { 2500, 30, 1 }, // 360 pixels an hour
        { 900000, 30, 31 }, // one pixel an hour
        { 900001, 30, 0 }, // under a pixel an hour: no labels (the step would never be found)
        { 2000000, 30, 0 },
        { 0, 30, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(render::HourLabelStep(c.period, c.timeWidth), c.step) << c.period << " " << c.timeWidth;
}

TEST(TrendLabels, DecimalStepAndTexts)
{
    // At a scale of 100 raw units to one shown unit, labels fall on tenths, so the wanted step is
    // rounded up to a multiple of 10: 5 gives 10, 11 gives 20 and 95 gives 100. A step that is
    // already a multiple stays as it is.
    EXPECT_EQ(render::DecimalLabelStep(100.0, 5), 10);
    EXPECT_EQ(render::DecimalLabelStep(100.0, 10), 10);
    EXPECT_EQ(render::DecimalLabelStep(100.0, 11), 20);
    EXPECT_EQ(render::DecimalLabelStep(100.0, 95), 100);
    EXPECT_EQ(render::DecimalLabelStep(5.0, 3), 3); // a scale below 10 steps by 1 instead of hanging
    EXPECT_EQ(render::ValueLabelText(150, true, 1, 100.0), QStringLiteral("1,5"));
    // The whole part is 0 and cannot carry the sign, so the minus has to be written separately.
    EXPECT_EQ(render::ValueLabelText(-20, true, 1, 100.0), QStringLiteral("-0,2"));
    EXPECT_EQ(render::ValueLabelText(125, false, 1, 100.0), QStringLiteral("125"));
    // With the decimal flag off, the third argument divides the value instead: 125 / 10 is shown
    // as 12,5, while a divisor of 1 leaves a whole number without a comma.
    EXPECT_EQ(render::ValueLabelText(125, false, 10, 100.0), QStringLiteral("12,5"));
}

TEST(TrendHit, NearestValueWithinThreeColumns)
{
    struct Case
    {
        std::vector<int> values;
        // The column under the pointer; `expected` is the index of the value taken, or -1 when
        // none lies within three columns on either side.
        int column;
        int expected;
    };
    const Case cases[] = {
        { { 0, 5, 0, 0, 0, 0, 7 }, 4, 6 }, // values 3 and 2 columns away: the nearer
        { { 0, 0, 0, 5, 0, 0, 7 }, 4, 3 },
        { { 0, 5, 0, 0, 0, 7, 0 }, 3, 5 }, // exactly halfway: the later
        { { 5, 0, 0, 0, 0 }, 4, -1 }, // 4 columns away: none
        { { 0, 0, 9 }, 2, 2 }, // a value of its own
        { { 0, 0, 0, 0, 0, 0, 0, 0 }, 3, -1 },
        { { 0, 4 }, 0, 1 },
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.values.size());
        // The search knows nothing of the series: the caller's predicate says which columns hold a
        // value, and the count keeps the search inside the array when the column is at either end.
        EXPECT_EQ(render::NearestValueIndex(c.column, n, [&](int i) { return c.values[static_cast<size_t>(i)] != 0; }),
            c.expected)
            << "column " << c.column;
    }
}

TEST(TrendHit, RuleByKind)
{
    struct Case
    {
        // `py` is the row of the value and `y` the row of the pointer, both growing downwards.
        // Kind 0 accepts 8 rows either side of the value. Kinds 1 and 2 accept the whole bar plus
        // 8 rows past its value end: for kind 2 a value at row 40 with zero at 60 is hit from 32
        // to 60, and a negative one at row 80 from 60 to 88.
        int kind, value, py, y, zeroY;
        bool hit;
    };
    const Case cases[] = {
        { 0, 50, 40, 48, 100, true },
        { 0, 50, 40, 32, 100, true },
        { 0, 50, 40, 49, 100, false },
        { 0, 50, 40, 31, 100, false },
        { 1, 50, 40, 32, 100, true },
        { 1, 50, 40, 31, 100, false },
        { 1, 50, 40, 99, 100, true },
        { 2, 50, 40, 60, 60, true },
        { 2, 50, 40, 61, 60, false },
        { 2, 50, 40, 32, 60, true },
        { 2, 50, 40, 31, 60, false },
        { 2, -50, 80, 60, 60, true },
        { 2, -50, 80, 59, 60, false },
        { 2, -50, 80, 88, 60, true },
        { 2, -50, 80, 89, 60, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(render::TrendHit(c.kind, c.value, c.py, c.y, c.zeroY), c.hit)
            << "kind " << c.kind << " value " << c.value << " y " << c.y;
    // The arguments after the value are the column's x, the value's y, the zero row and the bottom
    // of the plot. A curve gets a box of 8 pixels round the point; a bar gets a narrow frame from
    // x - 3 to x + 4.
    EXPECT_EQ(render::TrendHintRect(0, 5, 100, 50, 0, 0), (TPlotRect { 92, 42, 108, 58 }));
    EXPECT_EQ(render::TrendHintRect(1, 5, 100, 50, 0, 90), (TPlotRect { 97, 48, 104, 91 }));
    // Kind 2 ends its frame at the zero row, 70 + 2, where kind 1 above runs to the bottom, 90 +
    // 1. For a negative value the frame starts above zero instead, at 70 - 2, and ends below the
    // value, at 80 + 3.
    EXPECT_EQ(render::TrendHintRect(2, 5, 100, 50, 70, 90), (TPlotRect { 97, 48, 104, 72 }));
    EXPECT_EQ(render::TrendHintRect(2, -5, 100, 80, 70, 90), (TPlotRect { 97, 68, 104, 83 }));
}

// Holds a view of 600 x 160 over a day-long study without a series. The view refers to `study` and
// to the series by pointer, so a test may change either afterwards and the view sees the new
// contents.
class TrendViewTest : public ::testing::Test
{
protected:
    TrendViewTest()
        : colors(graphtest::DistinctColors())
        , view(colors)
    {
        study.Kind = 1; // an ECG study
        study.Start = core::EncodeDateTime(2024, 3, 5, 9, 17, 0, 0);
        study.SampleCount = 24 * 3600 * kSamplesPerSecond;
        view.Study = &study;
        view.SetSize(600, 160);
    }

    // `series` as `count` zero values of `kind` in red, painted.
    void paintZeros(TTrendDesc& series, int kind, int count)
    {
        // The period is left unset, so the view derives it from the length of the study and the
        // number of values.
        series.Kind = kind;
        series.Color = RgbColor(255, 0, 0);
        series.SetCount(count);
        view.Series = &series;
        view.Paint();
    }

    // `curve` as a curve of `count` values every 2500 samples, zero but at two (index, value), painted.
    void paintCurve(TTrendDesc& curve, int count, std::pair<int, int> first, std::pair<int, int> second)
    {
        curve.Kind = 0;
        // Ten seconds a column. With an explicit period the sample of a column is simply its index
        // times 2500, which the hit test relies on.
        curve.Period = 2500;
        curve.SetCount(count);
        curve.Values[static_cast<std::size_t>(first.first)] = first.second;
        curve.Values[static_cast<std::size_t>(second.first)] = second.second;
        view.Series = &curve;
        view.Paint();
    }

    // Declared before `view`, whose constructor takes it: members are built in this order whatever
    // the initializer list says.
    TColorTable colors;
    TTimeBase study;
    TTrendView view;
    const QColor red { 255, 0, 0 };
};

TEST_F(TrendViewTest, EmptyAndAllZeroCurvesDrawTheBareFrame)
{
    view.Paint();
    // A deep copy, because the later paints draw into the same Buffer and this picture is what
    // they are compared with.
    const QImage empty = view.Buffer.copy();
    EXPECT_FALSE(view.Dirty);
    EXPECT_EQ(view.PositionToX(), -1);
    EXPECT_FALSE(view.HitTest(100, 50).Hit);
    EXPECT_EQ(view.HitTest(100, 50).Sample, -1);

    // For a curve, zero stands for a column without value, so 500 zeros leave nothing to scale or
    // to hit, just as a series of no values does.
    TTrendDesc curve(false);
    paintZeros(curve, 0, 500);
    EXPECT_TRUE(graphtest::SameImage(view.Buffer, empty)) << "an all-zero curve draws the frame only";
    EXPECT_FALSE(view.HitTest(100, 50).Hit);

    TTrendDesc none(false);
    view.Series = &none; // Count 0
    view.Paint();
    EXPECT_TRUE(graphtest::SameImage(view.Buffer, empty));
}

TEST_F(TrendViewTest, AllZeroCountsGetRangeZeroToOneAndNoBars)
{
    // The same zeros as kind 1 are real counts. They get a range, unlike the curve, but bars of no
    // height.
    TTrendDesc counts(false);
    paintZeros(counts, 1, 500);
    EXPECT_EQ(view.RangeMin, 0);
    EXPECT_EQ(view.RangeMax, 1);
    EXPECT_EQ(graphtest::CountColor(view.Buffer, red), 0);
}

TEST_F(TrendViewTest, CurveBridgesZeroValues)
{
    TTrendDesc curve(false);
    curve.Color = RgbColor(255, 0, 0);
    paintCurve(curve, 100, { 10, 60 }, { 30, 120 });
    const int left = view.PlotRect.left;
    // Every column between the two values holds a piece of the joining line.
    for (int i = 11; i < 30; ++i)
        EXPECT_GT(graphtest::CountColor(view.Buffer, red, QRect(left + i, 0, 1, 160)), 0) << i;
    // The curve ends at its last value, column 30; nothing is carried on towards the right edge.
    EXPECT_EQ(graphtest::CountColor(view.Buffer, red, QRect(left + 40, 0, 20, 160)), 0);
}

TEST_F(TrendViewTest, PeriodPositionAndCentring)
{
    TTrendDesc hr(false);
    hr.SetCount(1440);
    hr.Values.assign(1440, 70);
    view.Series = &hr;
    // One step of 250 samples short of a full day, so the division by 1440 values comes out just
    // under 15,000 and has to be rounded up.
    study.SampleCount = 21'599'750;
    EXPECT_EQ(view.GetPeriod(), 15000); // 14,999 rounded to a multiple of 250
    // A period set on the series wins over the derived one. The view reads it through the pointer,
    // so the change shows without assigning Series again.
    hr.Period = 2500;
    EXPECT_EQ(view.GetPeriod(), 2500);
    view.Paint();
    view.Position = 2500 * 700;
    view.CenterOnPosition();
    EXPECT_EQ(view.PositionToX(), (view.PlotRect.left + view.PlotRect.right) / 2);
    view.Position = 0;
    // Centring on the first sample would need a negative scroll, so it stops at 0. At the other
    // end, below, it stops where the last of the 1440 columns touches the right edge of the plot.
    view.CenterOnPosition();
    EXPECT_EQ(view.Scroll, 0);
    view.Position = 2500 * 1439;
    view.CenterOnPosition();
    EXPECT_EQ(view.Scroll, view.PlotRect.left + 1440 - view.PlotRect.right);
    view.Scroll = 0;
    EXPECT_EQ(view.PositionToX(), -1); // far right of the plot
}

TEST_F(TrendViewTest, HitTestTakesTheNearestValue)
{
    TTrendDesc curve(false);
    paintCurve(curve, 200, { 50, 80 }, { 53, 100 });
    // Between the two values and nearer to the later, so the expected answer, value and sample
    // both, is that of column 53 and not of the column pointed at.
    const int x = view.PlotRect.left + 52; // 2 columns from 50, 1 from 53
    // The row of the value 100, by the same integer arithmetic as the paint: units above the base
    // times hundredths of a pixel, divided by 100.
    const int y = view.ZeroY - (100 - view.ValueBase) * view.YScale / 100;
    const TTrendView::THit hit = view.HitTest(x, y);
    EXPECT_TRUE(hit.Hit);
    EXPECT_EQ(hit.Value, 100);
    EXPECT_EQ(hit.Sample, 53 * 2500);
    EXPECT_EQ(hit.Hint, (TPlotRect { view.PlotRect.left + 53 - 8, y - 8, view.PlotRect.left + 53 + 8, y + 8 }));

    // 47 columns from the nearest value. A miss still reports where the pointer is: the sample of
    // its own column and the value its row stands for, which rounding to whole pixels can put one
    // off.
    const TTrendView::THit far = view.HitTest(view.PlotRect.left + 100, y);
    EXPECT_FALSE(far.Hit);
    EXPECT_EQ(far.Sample, 100 * 2500);
    EXPECT_NEAR(far.Value, 100, 1); // the value at the pointer's height

    // The study now ends at sample 250,000, while column 150 stands for sample 375,000.
    study.SampleCount = 100 * 2500; // past the signal's end
    EXPECT_EQ(view.HitTest(view.PlotRect.left + 150, y).Sample, -1);
}

TEST_F(TrendViewTest, RightCaptionThatWouldReachTheLeftOneIsLeftOut)
{
    TTrendDesc counts(false);
    counts.SetCount(10);
    counts.Values.assign(10, 3);
    view.Series = &counts;
    view.SetSize(200, 120);
    view.SetLeftCaption(QStringLiteral("Желудочковые экстрасистолы за час"));
    view.Paint();
    const QImage withoutRight = view.Buffer.copy();
    view.SetRightCaption(QStringLiteral("Всего: 1234"));
    // Setting the caption asks for a repaint even though the picture turns out the same; whether
    // it fits is decided during the paint.
    EXPECT_TRUE(view.Dirty);
    view.Paint();
    EXPECT_TRUE(graphtest::SameImage(view.Buffer, withoutRight));

    // The right caption set above is still in the view, so a wider view and a short left caption
    // are enough to make it appear.
    view.SetSize(600, 120);
    view.SetLeftCaption(QStringLiteral("ЖЭ"));
    view.Paint();
    const QColor infoBk(255, 255, 225);
    EXPECT_GT(graphtest::CountColor(view.Buffer, infoBk, QRect(400, 0, 200, 30)), 0);
}

TEST_F(TrendViewTest, PictureOfADayOfHeartRate)
{
    // 24 hours of heart rate, one value a minute, with its per-minute range, over a study that
    // starts at 09:17; the night (23:00-07:00) is shaded.
    TTrendDesc hr(true);
    // Kind 0 together with the minimum and maximum arrays asked for by the constructor's `true`.
    hr.Kind = 0;
    hr.Thick = true;
    hr.Color = RgbColor(200, 0, 0);
    hr.Name = "ЧСС, уд/мин";
    hr.RefHigh = 100;
    hr.RefLow = 50;
    hr.SetCount(1440);
    for (int i = 0; i < 1440; ++i) {
        // Hours on the clock, running past 24 after midnight; 9.283 is 09:17. The fmod brings them
        // back into a day, so minute 1000, at 25.95, counts as 01:57 and is night.
        const double hour = 9.283 + i / 60.0;
        const bool night = std::fmod(hour, 24.0) >= 23 || std::fmod(hour, 24.0) < 7;
        const int base = night ? 58 : 76;
        const int v = base + static_cast<int>(8 * std::sin(i / 37.0) + 5 * std::sin(i / 7.3));
        if (i >= 600 && i < 615)
            continue; // a gap without signal: bridged by the curve
        // Minimum and maximum are written beside the value, with a varying distance to it, so the
        // band has an uneven edge. The skipped minutes keep zeros in all three arrays.
        hr.Values[static_cast<size_t>(i)] = v;
        hr.Mins[static_cast<size_t>(i)] = v - 6 - i % 5;
        hr.Maxs[static_cast<size_t>(i)] = v + 9 + i % 7;
    }
    view.SetSize(1500, 220);
    view.Series = &hr;
    view.SetLeftCaption(QStringLiteral("Частота сердечных сокращений"));
    view.OnInterval = [&](std::int32_t, std::int32_t& start, std::int32_t& end) {
        // Interval bounds are sample numbers counted from the start of the study. 23:00 is 13 h 43
        // min after 09:17 and 07:00 of the next date is 21 h 43 min after it, so both lie inside
        // the day.
        start = DateTimeToSample(study, core::EncodeDateTime(2024, 3, 5, 23, 0, 0, 0));
        end = DateTimeToSample(study, core::EncodeDateTime(2024, 3, 6, 7, 0, 0, 0));
        return true;
    };
    view.Paint();
    EXPECT_GT(graphtest::CountColor(view.Buffer, QColor(200, 0, 0)), 1000);
    graphtest::SavePicture(view.Buffer, "trend_heart_rate_24h");
}

TEST_F(TrendViewTest, PictureOfBloodPressureAndOfStDeviation)
{
    // Blood pressure every 15 minutes by day and 30 by night over 24 hours, one column per
    // 2 minutes: each measurement is a bar from diastolic to systolic, the curve the mean pressure.
    TTrendDesc bp(true);
    bp.Kind = 0;
    bp.Color = RgbColor(0, 0, 200);
    bp.Period = kSamplesPerSecond * 120;
    bp.RefHigh = 140;
    bp.RefLow = 90;
    bp.Name = std::string(BpParameterName(1)) + ", мм рт.ст";
    bp.FixedMin = 40;
    bp.FixedMax = 200;
    bp.SetCount(720);
    for (int i = 0; i < 720; i += 1) {
        const bool night = i >= 410 && i < 650;
        if (i % (night ? 15 : 8) != 0)
            continue;
        const int sys = (night ? 112 : 134) + (i * 7) % 19;
        const int dia = (night ? 66 : 84) + (i * 5) % 11;
        // Two parts diastolic to one part systolic, in whole numbers. Column 80 gets 143 over 88,
        // and (143 + 176) / 3 = 106.
        bp.Values[static_cast<size_t>(i)] = (sys + 2 * dia) / 3;
        bp.Mins[static_cast<size_t>(i)] = dia;
        bp.Maxs[static_cast<size_t>(i)] = sys;
    }
    view.SetSize(720 + 20, 220);
    view.SetLeftCaption(QStringLiteral("АД"));
    view.Series = &bp;
    view.Paint();
    graphtest::SavePicture(view.Buffer, "trend_blood_pressure");
    // The bar of a daytime measurement fills its column from the diastolic to the systolic
    // pressure in the series' colour blended with the background, and nothing above it.
    const QColor bar = ToQColor(BlendColors(bp.Color, RgbColor(255, 255, 255), 25));
    // A multiple of 8 below 410, so it holds a daytime measurement, and column 81 beside it is
    // empty.
    const int measured = 80;
    const int x = render::ColumnToX(view.PlotRect, measured, view.Scroll);
    const int sysY = scaleOf(view).ValueToY(bp.Maxs[measured]);
    const int diaY = scaleOf(view).ValueToY(bp.Mins[measured]);
    // Rows grow downwards, so the diastolic end has the larger y. The assertion stops the test on
    // a bar too short for the checks one row inside its ends to mean anything.
    ASSERT_GT(diaY - sysY, 10);
    EXPECT_EQ(view.Buffer.pixelColor(x, sysY + 1), bar);
    EXPECT_EQ(view.Buffer.pixelColor(x, diaY - 1), bar);
    // Three quarters and not the full height, which leaves room for the curve at 106 and the
    // reference lines at 90 and 140, all within this bar.
    EXPECT_GT(graphtest::CountColor(view.Buffer, bar, QRect(x, sysY, 1, diaY - sysY + 1)), (diaY - sysY) * 3 / 4);
    EXPECT_EQ(graphtest::CountColor(view.Buffer, bar, QRect(x, view.PlotRect.top, 1, sysY - 2 - view.PlotRect.top)), 0);
    EXPECT_EQ(graphtest::CountColor(
                  view.Buffer, bar, QRect(x + 1, view.PlotRect.top, 1, view.PlotRect.bottom - view.PlotRect.top)),
        0)
        << "no measurement in the next column";

    TTrendDesc st(false);
    st.Kind = 2;
    st.Color = RgbColor(0, 120, 0);
    st.Period = kSamplesPerSecond * 60;
    st.RefHigh = 100;
    st.RefLow = -100;
    st.Name = "ST, мВ";
    st.SetCount(600);
    for (int i = 0; i < 600; ++i)
        st.Values[static_cast<size_t>(i)] = static_cast<int>(40 * std::sin(i / 40.0) - (i > 300 && i < 360 ? 120 : 0));
    view.SetSize(640, 180);
    view.Series = &st;
    view.SetLeftCaption(QStringLiteral("Отведение 2"));
    view.Paint();
    graphtest::SavePicture(view.Buffer, "trend_st_kind2");
    // Kind 2: bars from the zero line, up for an elevation and down to the value for the
    // depression between the 300th and 360th minute.
    const QColor green(0, 120, 0);
    for (const int minute : { 60, 330 }) {
        SCOPED_TRACE(minute);
        const int value = st.Values[static_cast<size_t>(minute)];
        const int column = render::ColumnToX(view.PlotRect, minute, view.Scroll);
        const int end = scaleOf(view).ValueToY(value);
        // The value end is above the zero row for a positive value and below it for a negative
        // one; ordering the two gives a rectangle of positive height either way.
        const int top = std::min(end, view.ZeroY), bottom = std::max(end, view.ZeroY);
        ASSERT_GT(bottom - top, 10);
        EXPECT_GT(
            graphtest::CountColor(view.Buffer, green, QRect(column, top, 1, bottom - top + 1)), (bottom - top) / 2);
        // The side of zero where this bar must not appear. The area starts two rows away from the
        // zero line so that the line and the bar's own end stay out of the count.
        const QRect beyond = value > 0 ? QRect(column, view.ZeroY + 2, 1, view.PlotRect.bottom - view.ZeroY - 2)
                                       : QRect(column, view.PlotRect.top, 1, view.ZeroY - 2 - view.PlotRect.top);
        EXPECT_EQ(graphtest::CountColor(view.Buffer, green, beyond), 0);
    }
}

} // namespace

namespace {

TEST_F(TrendViewTest, ExtremeInputsPaintAndProbeSafely)
{
    TTrendDesc wild(true);
    wild.SetCount(300);
    // Neighbouring columns jump between the two ends of the int range, with every third one empty,
    // so differences between values overflow an int unless they are computed wider.
    for (int i = 0; i < 300; ++i) {
        wild.Values[static_cast<size_t>(i)] = i % 3 == 0 ? INT_MAX : (i % 3 == 1 ? INT_MIN : 0);
        wild.Mins[static_cast<size_t>(i)] = INT_MIN;
        wild.Maxs[static_cast<size_t>(i)] = INT_MAX;
    }
    wild.RefHigh = INT_MAX;
    wild.RefLow = INT_MIN;
    wild.RefMark = INT_MIN;
    view.Series = &wild;
    view.OnInterval = [](std::int32_t, std::int32_t& start, std::int32_t& end) {
        // An interval reaching far outside the study on both sides, so its ends have to be clipped
        // before they become pixels.
        start = INT_MIN;
        end = INT_MAX;
        return true;
    };
    view.OnColumnColor = [](std::int32_t, TColor& color) {
        color = RgbColor(1, 2, 3);
        return true;
    };
    // Kind 7 is none of the kinds tested above. Every combination is run with the scroll and the
    // period at both ends of their range, a period of 0 meaning the derived one.
    for (std::uint8_t kind : { 0, 1, 2, 7 }) {
        for (int scroll : { INT_MIN, -5, 0, 250, INT_MAX }) {
            for (int period : { 0, 1, 2500, 1'000'000, INT_MAX }) {
                wild.Kind = kind;
                wild.Period = period;
                view.Scroll = scroll;
                view.Position = INT_MAX;
                graphtest::PaintAndProbe(view, 5);
            }
        }
    }
    // The last pass of the loop left the period at INT_MAX and the position too, so the widest
    // fixed range is painted on top of those.
    wild.FixedMin = INT_MIN;
    wild.FixedMax = INT_MAX;
    wild.Kind = 2;
    view.Scroll = 0;
    view.Paint();
    view.ValueScale = 0;
    view.Paint();

    // Tiny and empty buffers.
    for (const auto& [w, h] : { std::pair { 0, 0 }, std::pair { 1, 1 }, std::pair { 5, 300 }, std::pair { 300, 5 } }) {
        // The extreme series is still attached, so the plot area vanishes or turns out thinner
        // than its margins while the values stay at their limits.
        view.SetSize(w, h);
        view.Paint();
        view.HitTest(0, 0);
    }
}

TEST_F(TrendViewTest, ShortSeriesOverALongStudyDrawsNoHourLabels)
{
    // Ten values over a day: 8,640,000 samples a column, an hour is far below a pixel.
    TTrendDesc few(false);
    few.Kind = 1;
    few.SetCount(10);
    few.Values.assign(10, 5);
    study.SampleCount = 21'600'000;
    view.Series = &few;
    view.Paint();
    // 21,600,000 samples over 10 values. That is 2.4 hours a column, so an hour is less than a
    // pixel and the label step is 0.
    EXPECT_EQ(view.ColumnPeriod, 2'160'000);
    const QImage picture = view.Buffer.copy();
    // The bottom band holds the hour labels; with none there, it is the background alone.
    const QRect band(view.PlotRect.left + 10, view.Buffer.height() - view.TextHeight, 200, view.TextHeight - 1);
    EXPECT_EQ(graphtest::CountColor(picture, QColor(0, 0, 0), band), 0);
}

} // namespace

namespace {

TEST_F(TrendViewTest, ReferenceLinesWhenNotZero)
{
    TTrendDesc hr(false);
    hr.Kind = 0;
    hr.Period = 2500;
    hr.SetCount(400);
    // Values run from 60 to 99, so the references at 70, 80 and 90 all fall inside the plotted
    // range.
    for (int i = 0; i < 400; ++i)
        hr.Values[static_cast<size_t>(i)] = 60 + i % 40;
    view.Series = &hr;
    const QColor magenta(255, 0, 255); // entry 44
    const QColor blue(0, 128, 255); // entry 5
    struct Case
    {
        int high, low, mark;
        // High and low share one colour, so the rows try each alone before both together. The mark
        // has its own colour and must not light up with the other two. A reference of 0 means no
        // line.
        bool high44, mark5;
    };
    const Case cases[] = { { 0, 0, 0, false, false }, { 90, 0, 0, true, false }, { 0, 70, 0, true, false },
        { 0, 0, 80, false, true }, { 90, 70, 80, true, true } };
    for (const Case& c : cases) {
        hr.RefHigh = c.high;
        hr.RefLow = c.low;
        hr.RefMark = c.mark;
        view.Paint();
        EXPECT_EQ(graphtest::CountColor(view.Buffer, magenta) > 0, c.high44) << c.high << " " << c.low;
        EXPECT_EQ(graphtest::CountColor(view.Buffer, blue) > 0, c.mark5) << c.mark;
    }
}

} // namespace
