/*
 * Checks the path from a chart's series to its picture: axis ranges, label steps, value-to-pixel
 * mapping, bar and depth geometry, point order, recorded drawing and font sizes. Where a test
 * needs geometry it builds a chart, adds series and sets axes, then calls LayOut with a size, and
 * reads ranges, labels and pixels after that. Tests share no charts, so they can run in any order.
 * ASSERT guards the places where a wrong count would make the next lines index past the end or
 * prove nothing; EXPECT lets the remaining cases run.
 */
#include "gui/chart.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <QPainter>
#include <QPicture>

#include <gtest/gtest.h>

#include "core/format.h"
#include "gui/chartaxis.h"
#include "gui/chartpainter.h"
#include "gui/report/pagecommands.h"

namespace {

using namespace gui;

TEST(ChartAxis, NiceStepsAreOneTwoOrFiveTimesAPowerOfTen)
{
    struct Case
    {
        double atLeast;
        double step;
    };
    const Case cases[] = {
        { 1, 1 },
        { 1.01, 2 },
        { 3, 5 },
        { 7, 10 },
        { 0.3, 0.5 },
        { 0.01, 0.01 },
        { 0.011, 0.02 },
        { 0.1 * 3 / 3, 0.1 }, // not pushed up by rounding
        { 2500, 5000 },
    };
    // The failed case is named by its input. EXPECT_DOUBLE_EQ allows a few units in the last
    // place, so a step built by multiplying a power of ten still matches its literal.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(NiceStep(c.atLeast), c.step) << c.atLeast;
}

TEST(ChartAxis, LabelsStandAtMultiplesOfTheStepInsideTheRange)
{
    struct Case
    {
        double minimum, maximum, step;
        std::vector<double> values;
    };
    const Case cases[] = {
        // a manual axis from -0.5 to B - 0.5 labels the bars 0 to B - 1
        { -0.5, 9.5, 1, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } }, { -0.5, 9.5, 2, { 0, 2, 4, 6, 8 } },
        { 0, 0.4, 0.1, { 0, 0.1, 0.2, 0.3, 0.4 } }, // both ends, despite 0.4 / 0.1 = 4.000000000000001
        { -1.2, 1.2, 0.5, { -1, -0.5, 0, 0.5, 1 } }, { 0.05, 0.07, 0.1, {} },
        { 1, 0, 1, {} }, // an inverted range has none
    };
    for (const Case& c : cases) {
        const std::vector<double> values = LabelValues(c.minimum, c.maximum, c.step);
        // The loop below indexes both lists by the same position, so a wrong count has to end the
        // test here.
        ASSERT_EQ(values.size(), c.values.size()) << c.minimum << ".." << c.maximum << " by " << c.step;
        // Multiples of a decimal step are not exact in binary: 3 * 0.1 differs from 0.3 in the
        // last digit, hence the small tolerance.
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.values[i], 1e-12);
    }
    // Zero is exactly zero, so that a label reads "0" and not "-0".
    EXPECT_EQ(std::signbit(LabelValues(-0.3, 0.3, 0.1)[3]), false);
}

// A chart laid out at 400 x 300 with the series that `fill` adds.
struct TRangeCase
{
    // Printed with a failed expectation to tell the cases apart.
    const char* name;
    std::function<void(TChart&)> fill;
    TAxisId axis;
    // The ends expected after layout on the axis named above.
    double minimum, maximum;
};

TEST(ChartRanges, AutomaticRangesSpanTheAttachedSeries)
{
    // Returns a function that fills a chart. The values and the axis choice are captured by copy,
    // because the parameters are gone by the time the case runs.
    const auto bars = [](std::vector<double> values, THorizontalAxes h = THorizontalAxes::Bottom) {
        return [values, h](TChart& chart) {
            TChartSeries& s = chart.AddSeries(TSeriesKind::Bar);
            s.HorizontalAxis = h;
            for (const double v : values)
                s.Add(v);
        };
    };
    const auto points = [](std::vector<std::pair<double, double>> xy, TVerticalAxes v = TVerticalAxes::Left) {
        return [xy, v](TChart& chart) {
            TChartSeries& s = chart.AddSeries(TSeriesKind::Point);
            // A visible pointer widens the range so that it fits inside the plot, as the pointer
            // test below checks. Hidden, the ends fall exactly on the outermost points.
            s.Pointer.Visible = false;
            s.VerticalAxis = v;
            for (const auto& [x, y] : xy)
                s.AddXY(x, y);
        };
    };
    // Bars stand at the indexes 0, 1, 2 and take half a unit on either side, so three bars span
    // -0.5 to 2.5, and their value axis includes zero. Points span just their own values: y of 20
    // and 10 gives 10 to 20. An axis that no visible series uses falls back to 0 to 1.
    const TRangeCase cases[] = {
        { "bars from zero", bars({ 2, 5, 1 }), TAxisId::Left, 0, 5 },
        { "half a bar at each end", bars({ 2, 5, 1 }), TAxisId::Bottom, -0.5, 2.5 },
        { "negative bars reach down", bars({ -3, 4 }), TAxisId::Left, -3, 4 },
        { "bars on the top axis leave the bottom one", bars({ 1, 2 }, THorizontalAxes::Top), TAxisId::Bottom, 0, 1 },
        { "bars on the top axis", bars({ 1, 2 }, THorizontalAxes::Top), TAxisId::Top, -0.5, 1.5 },
        { "both horizontal axes: the bottom", bars({ 1, 2 }, THorizontalAxes::Both), TAxisId::Bottom, -0.5, 1.5 },
        { "both horizontal axes: the top", bars({ 1, 2 }, THorizontalAxes::Both), TAxisId::Top, -0.5, 1.5 },
        { "points", points({ { 3, 20 }, { 1, 10 } }), TAxisId::Bottom, 1, 3 },
        { "points, y", points({ { 3, 20 }, { 1, 10 } }), TAxisId::Left, 10, 20 },
        { "points on both vertical axes", points({ { 3, 20 }, { 1, 10 } }, TVerticalAxes::Both), TAxisId::Right, 10,
            20 },
        { "all values equal: one wider", points({ { 1, 7 }, { 2, 7 } }), TAxisId::Left, 7, 8 },
        { "no series", [](TChart&) {}, TAxisId::Left, 0, 1 },
        { "a hidden series does not count",
            [&](TChart& chart) {
                // The first call makes the filler, the second applies it to this chart.
                bars({ 50 })(chart);
                // If the hidden bar still counted, the range would be 0 to 50.
                chart.Series(0).Visible = false;
            },
            TAxisId::Left, 0, 1 },
        { "a null is a gap, not a zero",
            [](TChart& chart) {
                TChartSeries& s = chart.AddSeries(TSeriesKind::Point);
                s.Pointer.Visible = false;
                s.AddXY(1, 10);
                // Taken as a zero, this entry would pull the minimum from 10 down to 0.
                s.AddNull();
                s.AddXY(2, 12);
            },
            TAxisId::Left, 10, 12 },
        { "manual minimum, automatic maximum",
            [&](TChart& chart) {
                bars({ 20, 50 })(chart);
                // Fixes one end only; the other still follows the tallest bar, 50.
                chart.LeftAxis().SetManualMinimum(-10);
            },
            TAxisId::Left, -10, 50 },
        { "manual",
            [&](TChart& chart) {
                bars({ 20, 50 })(chart);
                // Both ends are fixed, so neither the zero line of the bars nor the bar of 50
                // widens the range.
                chart.LeftAxis().SetMinMax(5, 15);
            },
            TAxisId::Left, 5, 15 },
    };
    for (const TRangeCase& c : cases) {
        TChart chart;
        c.fill(chart);
        // The ranges are compared after layout, with all series and manual limits already in
        // place.
        chart.LayOut(QSize(400, 300));
        const TChartAxis& axis = chart.Axis(c.axis);
        EXPECT_DOUBLE_EQ(axis.Minimum(), c.minimum) << c.name;
        EXPECT_DOUBLE_EQ(axis.Maximum(), c.maximum) << c.name;
    }
}

TEST(ChartRanges, PointersStayWholeInsideThePlot)
{
    // The reach is the distance in pixels kept between an outermost point and the end of the axis.
    // It is the radius plus one for the circle, 2 + 1 = 3, and half the side rounded down plus one
    // for the rectangle: 1 / 2 + 1 = 1 and 7 / 2 + 1 = 4.
    for (const auto& [form, size, reach] :
        { std::tuple { TPointerStyle::Shape::Circle, 2, 3 }, std::tuple { TPointerStyle::Shape::Rectangle, 1, 1 },
            std::tuple { TPointerStyle::Shape::Rectangle, 7, 4 } }) {
        TChart chart;
        TChartSeries& s = chart.AddSeries(TSeriesKind::Point);
        s.Pointer.Form = form;
        s.Pointer.Radius = size;
        s.Pointer.Width = s.Pointer.Height = size;
        // x runs from 3 to 31.5, while the lowest and highest y come from points in the middle of
        // the series, so the extremes in y are not simply the first and last points.
        for (int i = 0; i < 20; ++i)
            s.AddXY(i * 1.5 + 3, std::sin(i) * 10);
        chart.LayOut(QSize(300, 200));
        const TChartAxis& x = chart.BottomAxis();
        const TChartAxis& y = chart.LeftAxis();
        // The unrounded conversion is used, since whole pixels would hide an error of up to half a
        // pixel.
        EXPECT_NEAR(x.ValueToPixelF(s.MinX()) - x.StartPixel(), reach, 1e-6);
        EXPECT_NEAR(x.EndPixel() - x.ValueToPixelF(s.MaxX()), reach, 1e-6);
        // Pixels grow downwards while values grow upwards, so the differences are taken the other
        // way round than for x.
        EXPECT_NEAR(y.StartPixel() - y.ValueToPixelF(s.MinY()), reach, 1e-6);
        EXPECT_NEAR(y.ValueToPixelF(s.MaxY()) - y.EndPixel(), reach, 1e-6);
        // What the page reads to fix its own maximum is the range in use.
        EXPECT_DOUBLE_EQ(chart.AutomaticRange(TAxisId::Left).Maximum, y.Maximum());
    }
}

// Whether labels at the multiples of `step` come closer than 4 pixels to each other.
bool Crowded(const TChartAxis& axis, double step)
{
    // The values are worked out anew for the given step rather than read from the axis, so that a
    // step the axis did not choose can be tried too. With fewer than two values nothing can
    // collide and the answer is false.
    const std::vector<double> values = LabelValues(axis.Minimum(), axis.Maximum(), step);
    for (size_t i = 1; i < values.size(); ++i) {
        // Measures the formatted text along the axis, which takes the label angle into account.
        const auto along = [&](double v) {
            return LabelAlong(axis, QString::fromStdString(core::FormatFloat(axis.LabelsFormat, v)));
        };
        // Labels are centred on their values, so each neighbour contributes half its length:
        // lengths of 20 and 30 need 25 + 4 = 29 pixels between centres.
        const double room = (along(values[i - 1]) + along(values[i])) / 2 + 4;
        // The absolute distance serves both directions, as pixels fall with rising values on a
        // vertical axis.
        if (std::abs(axis.ValueToPixel(values[i]) - axis.ValueToPixel(values[i - 1])) < room)
            return true;
    }
    return false;
}

TEST(ChartLabels, TheStepIsTheSmallestWhoseLabelsDoNotOverlap)
{
    // From a small chart to a tall one, labels upright and turned: the labels keep apart, and
    // the next smaller step would crowd them.
    for (const QSize size : { QSize(120, 90), QSize(300, 200), QSize(640, 480), QSize(1200, 900) }) {
        for (const int angle : { 0, 90 }) {
            TChart chart;
            chart.LeftAxis().LabelsAngle = angle;
            chart.BottomAxis().LabelsAngle = angle;
            // Manual ranges stand in for series here; the chart has none.
            chart.LeftAxis().SetMinMax(0, 1.02);
            chart.BottomAxis().SetMinMax(-0.5, 24.5);
            chart.LayOut(size);
            for (const TAxisId id : { TAxisId::Left, TAxisId::Bottom }) {
                const TChartAxis& axis = chart.Axis(id);
                SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + " angle "
                    + std::to_string(angle) + (axis.IsHorizontal() ? " bottom" : " left"));
                // With a single label the crowding check would pass without comparing anything.
                ASSERT_GE(axis.Labels().size(), 2u);
                EXPECT_FALSE(Crowded(axis, axis.Step()));
                for (const TAxisLabel& label : axis.Labels()) {
                    EXPECT_EQ(label.Pixel, axis.ValueToPixel(label.Value));
                    // std::remainder measures to the nearest multiple, so a value a hair below one
                    // gives almost 0, where fmod would give almost a whole step.
                    EXPECT_NEAR(std::remainder(label.Value, axis.Step()), 0, 1e-9);
                }
                // Brings the step to its leading digit, 1, 2 or 5: 0.2 has a logarithm of about
                // -0.7, the floor is -1, and 0.2 / 0.1 = 2. The small addition keeps the logarithm
                // of an exact power of ten from falling just below its integer.
                const double mantissa = axis.Step() / std::pow(10, std::floor(std::log10(axis.Step()) + 1e-9));
                // The next smaller step in the 1, 2, 5 series: 5 goes to 2 through 2.5, while 2
                // goes to 1 and 10 to 5 through 2.
                const double smaller = axis.Step() / (std::abs(mantissa - 5) < 1e-6 ? 2.5 : 2);
                EXPECT_TRUE(Crowded(axis, smaller)) << "step " << axis.Step() << " could be " << smaller;
            }
        }
    }
}

TEST(ChartLabels, TheSetIncrementIsTheSmallestStep)
{
    TChart chart;
    chart.LeftAxis().SetMinMax(0, 10);
    // 3 is not a nice step, so it is raised to the next one, 5, which gives the labels 0, 5 and
    // 10.
    chart.LeftAxis().Increment = 3;
    // At this height closer labels would have room, so it is the increment that limits the step.
    chart.LayOut(QSize(400, 1000));
    EXPECT_DOUBLE_EQ(chart.LeftAxis().Step(), 5);
    ASSERT_EQ(chart.LeftAxis().Labels().size(), 3u);
    EXPECT_EQ(chart.LeftAxis().Labels()[1].Text, "5");
}

// A bar chart whose axis puts its maximum on a label: the tallest bar stays under the top label at
// any height, while an axis without it ends at the bar and a manual range stays as it is set.
TEST(ChartLabels, AMaximumOnALabelHoldsTheTallestBar)
{
    for (const int height : { 90, 200, 480 }) {
        SCOPED_TRACE(height);
        for (const bool onLabel : { false, true }) {
            TChart chart;
            TChartSeries& s = chart.AddSeries(TSeriesKind::Bar);
            for (const double v : { 250.0, 1116.0, 600.0 })
                s.Add(v);
            chart.LeftAxis().MaximumOnLabel = onLabel;
            chart.LayOut(QSize(300, height));
            const TChartAxis& axis = chart.LeftAxis();
            // back() below needs at least one label.
            ASSERT_FALSE(axis.Labels().empty());
            if (!onLabel) {
                EXPECT_DOUBLE_EQ(axis.Maximum(), 1116);
                continue;
            }
            EXPECT_GE(axis.Labels().back().Value, 1116);
            EXPECT_DOUBLE_EQ(axis.Labels().back().Value, axis.Maximum());
            // The axis may grow no further than the first label at or above the bar. With a step
            // of 200 it ends at 1200, less than 1316; a maximum of 1400 would fail.
            EXPECT_LT(axis.Maximum(), 1116 + axis.Step());
        }
    }
    TChart manual;
    manual.AddSeries(TSeriesKind::Bar).Add(1116);
    manual.LeftAxis().MaximumOnLabel = true;
    // A manual maximum wins over MaximumOnLabel, even though 1116 is no round value.
    manual.LeftAxis().SetMinMax(0, 1116);
    manual.LayOut(QSize(300, 200));
    EXPECT_DOUBLE_EQ(manual.LeftAxis().Maximum(), 1116);
}

TEST(ChartLabels, TheLabelHookReplacesTextsAndTheStepFollowsTheNewTexts)
{
    TChart chart;
    chart.BottomAxis().SetMinMax(-0.5, 9.5);
    chart.LeftAxis().LabelsFormat = "###0.#%";
    chart.LeftAxis().SetMinMax(0, 20);
    std::vector<std::pair<TAxisId, double>> asked;
    // The histogram's hook: the bar index becomes the middle of its range, 60 + 4 (i + 0.5).
    chart.OnAxisLabel = [&](const TChartAxis& axis, double value, QString& text) {
        // Recorded before the axis is checked, so the list holds the questions for the left axis
        // too.
        asked.emplace_back(axis.Id(), value);
        // Returning without touching the text keeps the formatted one, which is why the left axis
        // still ends in "20%".
        if (axis.Id() != TAxisId::Bottom)
            return;
        double t = 0;
        // The text arrives already formatted, so the bar index can be read back from it.
        EXPECT_TRUE(core::TryStrToFloat(text.toStdString(), t)) << text.toStdString();
        // Index 0 gives 60 + 0.5 * 4 = 62 and index 9 gives 60 + 9.5 * 4 = 98. The expected texts
        // below have a decimal comma.
        text = QString::fromStdString(core::Format("%1.*f", 1, 60 + (t + 0.5) * 4));
    };
    chart.LayOut(QSize(600, 300));
    const auto& bottom = chart.BottomAxis().Labels();
    ASSERT_EQ(bottom.size(), 10u);
    EXPECT_EQ(bottom.front().Text, "62,0");
    EXPECT_EQ(bottom.back().Text, "98,0");
    EXPECT_EQ(chart.LeftAxis().Labels().back().Text, "20%");
    // The hook must also be given the number itself, not just a text that reads 9.
    EXPECT_NE(std::find(asked.begin(), asked.end(), std::pair { TAxisId::Bottom, 9.0 }), asked.end());

    // Long replacement texts need more room: fewer labels on the same axis.
    chart.OnAxisLabel = [](const TChartAxis& axis, double, QString& text) {
        if (axis.Id() == TAxisId::Bottom)
            text = QStringLiteral("a very long label text");
    };
    // A new layout is needed for the new hook to affect the step and the texts.
    chart.LayOut(QSize(600, 300));
    EXPECT_LT(chart.BottomAxis().Labels().size(), 10u);
    EXPECT_GT(chart.BottomAxis().Step(), 1);
}

TEST(ChartMapping, ValuesAndPixelsRoundTripWithinOnePixel)
{
    struct Case
    {
        double minimum, maximum;
    };
    for (const Case c :
        { Case { 0, 1 }, Case { -0.5, 9.5 }, Case { 55.3, 131.9 }, Case { -0.31, -0.02 }, Case { 0, 1e6 } }) {
        TChart chart;
        chart.BottomAxis().SetMinMax(c.minimum, c.maximum);
        chart.LeftAxis().SetMinMax(c.minimum, c.maximum);
        chart.LayOut(QSize(317, 211));
        for (const TAxisId id : { TAxisId::Bottom, TAxisId::Left }) {
            const TChartAxis& axis = chart.Axis(id);
            // How much value one pixel covers; the absolute value is needed for the left axis,
            // whose start pixel is the larger one.
            const double perPixel = (c.maximum - c.minimum) / std::abs(axis.EndPixel() - axis.StartPixel());
            EXPECT_EQ(axis.ValueToPixel(c.minimum), axis.StartPixel());
            EXPECT_EQ(axis.ValueToPixel(c.maximum), axis.EndPixel());
            for (int i = 0; i <= 100; ++i) {
                const double v = c.minimum + (c.maximum - c.minimum) * i / 100;
                // Rounding to a whole pixel moves a value by at most half a pixel, so that is all
                // the way back may lose.
                EXPECT_LE(std::abs(axis.PixelToValue(axis.ValueToPixel(v)) - v), perPixel / 2 + 1e-9);
            }
            // The other direction must be exact: each whole pixel, both ends included, comes back
            // as itself.
            for (int p = std::min(axis.StartPixel(), axis.EndPixel());
                 p <= std::max(axis.StartPixel(), axis.EndPixel()); ++p)
                EXPECT_EQ(axis.ValueToPixel(axis.PixelToValue(p)), p);
        }
        // Bottom axis grows to the right, left axis upwards.
        EXPECT_EQ(chart.BottomAxis().StartPixel(), chart.PlotRect().left());
        // QRect::bottom() is top + height - 1, so the minimum lies on the last row inside the
        // plot.
        EXPECT_EQ(chart.LeftAxis().StartPixel(), chart.PlotRect().bottom());
        EXPECT_EQ(chart.PlotHeight(), chart.PlotRect().height());
    }
}

TEST(ChartMapping, BarEdgesAndWidths)
{
    struct Case
    {
        TBarLayout layout;
        int widthPercent, offsetPercent;
    };
    for (const Case c : { Case { TBarLayout::SideBySide, 70, 0 }, Case { TBarLayout::Overlap, 50, 40 },
             Case { TBarLayout::Overlap, 80, 0 } }) {
        TChart chart;
        chart.BarLayout = c.layout;
        // This reference is still used after the second series is added, so adding a series must
        // leave the earlier ones where they are.
        TChartSeries& first = chart.AddSeries(TSeriesKind::Bar);
        TChartSeries& second = chart.AddSeries(TSeriesKind::Bar);
        for (TChartSeries* s : { &first, &second }) {
            s->Bar.WidthPercent = c.widthPercent;
            s->Bar.OffsetPercent = c.offsetPercent;
            for (int i = 0; i < 10; ++i)
                s->Add(i + 1);
        }
        chart.LayOut(QSize(600, 300));
        const TChartAxis& x = chart.BottomAxis();
        // The unrounded distance between two neighbouring indexes, which is the room for one group
        // of bars.
        const double unit = x.ValueToPixelF(1) - x.ValueToPixelF(0);
        // Side by side, the two series share the room of an index; overlapping, each has all of
        // it.
        const int lanes = c.layout == TBarLayout::SideBySide ? 2 : 1;
        const int width = chart.BarWidth(first);
        // The width is cut to whole pixels, not rounded: a unit of 50.3 at 70 % over two lanes is
        // 17.6 and gives 17.
        EXPECT_EQ(width, static_cast<int>(unit * c.widthPercent / 100 / lanes));
        EXPECT_EQ(chart.BarWidth(second), width);
        for (int i = 0; i < 10; ++i) {
            // The offset is a percentage of the bar's width, not of the unit, and is rounded: 40 %
            // of 25 pixels is 10.
            const int shift = static_cast<int>(std::lround(width * c.offsetPercent / 100.0));
            // The group of bars is centred on the index.
            EXPECT_NEAR(chart.BarLeft(first, i) - shift + lanes * width / 2.0, x.ValueToPixelF(i), 1.0);
            // Side by side, the second bar starts where the first ends; overlapping, both start at
            // the same pixel.
            EXPECT_EQ(chart.BarLeft(second, i), chart.BarLeft(first, i) + (lanes - 1) * width);
            // The pixel of a point is that of its index, whatever the lane or offset of its bar.
            EXPECT_EQ(chart.PointPixel(first, i).x(), x.ValueToPixel(i));
        }
    }
}

TEST(ChartMapping, ThreeDSlotsKeepTheWholeDepth)
{
    // 100 / (slider + 1) per slot over slider + 1 series: the last series stands at nearly the
    // whole depth for any slider position.
    for (const int slider : { 1, 10, 19 }) {
        TChart chart;
        chart.View3D = true;
        // Integer division: 50, 9 and 5 percent for the three slider positions.
        chart.DepthPercent = 100 / (slider + 1);
        for (int k = 0; k <= slider; ++k)
            chart.AddSeries(TSeriesKind::Area).AddXY(0, 1);
        chart.LayOut(QSize(500, 300));
        // The tolerance below is a share of the depth; above 20 pixels it is more than one pixel,
        // enough to absorb rounding.
        ASSERT_GT(chart.Depth(), 20);
        EXPECT_EQ(chart.Depth(), static_cast<int>(std::lround(TChart::kDepthShare * chart.PlotRect().width())));
        const QPoint last = chart.SeriesOffset(slider);
        // Depth runs to the right and upwards by equal amounts, and up is negative in pixels.
        EXPECT_EQ(last.x(), -last.y());
        // The cut-off percentage costs a little: for slider 10 the last series stands at 10 * 9 =
        // 90 % instead of 10 / 11 = 90.9 %.
        EXPECT_NEAR(last.x(), chart.Depth() * slider / (slider + 1.0), chart.Depth() * 0.06);
        EXPECT_EQ(chart.PointPixel(chart.Series(slider), 0), chart.PointPixel(chart.Series(0), 0) + last);
    }
}

TEST(ChartSeries, PointsKeepAscendingXOrTheOrderAdded)
{
    TChartSeries ascending(TSeriesKind::Point);
    TChartSeries asAdded(TSeriesKind::Point);
    // Set before any point is added; the other series keeps the default, ascending x.
    asAdded.SetOrder(TPointOrder::AsAdded);
    for (TChartSeries* s : { &ascending, &asAdded })
        for (const auto& [x, y] : { std::pair { 3.0, 1.0 }, { 1.0, 2.0 }, { 3.0, 3.0 }, { 2.0, 4.0 } })
            s->AddXY(x, y);
    const std::vector<double> sortedY = { 2, 4, 1, 3 }; // equal x keep their order
    const std::vector<double> addedY = { 1, 2, 3, 4 };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ascending.YValue(i), sortedY[static_cast<size_t>(i)]);
        EXPECT_EQ(asAdded.YValue(i), addedY[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(ascending.MinX(), 1);
    EXPECT_EQ(ascending.MaxY(), 4);
    // Clearing must also drop what HasValues reports, not just the count.
    ascending.Clear();
    EXPECT_EQ(ascending.Count(), 0);
    EXPECT_FALSE(ascending.HasValues());
}

// A cloud of single-pixel points, as a distribution of every beat of three days draws, puts many
// into one pixel: each pixel is drawn once, so the picture, and the page that holds it, are those
// of its distinct points however many times each is repeated.
TEST(ChartSeries, ACloudDrawsEachOfItsPixelsOnce)
{
    // Records the drawing of the same 400 points, repeated the given number of times, and returns
    // it as page command bytes for comparison.
    const auto drawn = [](int repeats) {
        TChart chart;
        TChartSeries& s = chart.AddSeries(TSeriesKind::Point);
        s.SetOrder(TPointOrder::AsAdded);
        s.Line.Visible = false;
        s.Pointer.Form = TPointerStyle::Shape::Rectangle;
        s.Pointer.Width = s.Pointer.Height = 1;
        s.Pointer.Outline = false;
        // i % 20 and i / 20 walk a 20 by 20 grid, so each round adds the same 400 distinct points
        // in the same order.
        for (int r = 0; r < repeats; ++r)
            for (int i = 0; i < 400; ++i)
                s.AddXY(i % 20, i / 20);
        QPicture picture;
        QPainter painter(&picture);
        PaintChart(painter, QRect(0, 0, 300, 200), 96, chart);
        // The recording has to be finished before the picture is read.
        painter.end();
        return PageCommandBytes(picture);
    };
    const std::vector<uint8_t> once = drawn(1);
    // 20000 points against 400. Equal bytes mean that the order of drawing is the same too, not
    // just the set of pixels.
    EXPECT_EQ(drawn(50), once);
    // Two empty recordings would also be equal; more than 6400 bytes shows that the points were
    // really drawn.
    EXPECT_GT(once.size(), 400u * 16);
}

TEST(ChartStyle, FontSizesInPointsOrPixelHeights)
{
    // Points become pixels at 96 to the inch: 8 * 96 / 72 = 10.67 gives 11, and 16 points make
    // 21.33, which gives 21.
    EXPECT_EQ(TChartFont::OfPoints("Arial", 8).ToQFont().pixelSize(), 11);
    EXPECT_EQ(TChartFont::OfPoints("Arial", 16).ToQFont().pixelSize(), 21);
    // A negative height is the em size itself, so the sign is dropped and nothing is measured.
    EXPECT_EQ(TChartFont::OfHeight("Times New Roman", -11).ToQFont().pixelSize(), 11);
    // A cell height of 13 is a smaller em: ascent plus descent make up the 13 pixels.
    const QFont cell = TChartFont::OfHeight("Times New Roman", 13).ToQFont();
    EXPECT_LT(cell.pixelSize(), 13);
    const QFontMetricsF metrics = ChartMetrics(cell);
    // QFont takes whole pixel sizes, so the cell height can be met only approximately.
    EXPECT_NEAR(metrics.ascent() + metrics.descent(), 13, 1.5);
}

} // namespace
