/*
 * Shows a built histogram in a chart, paints it off screen and checks the axes, marks, hit testing
 * and the not-applicable notice. The order is SetUp, Build, Show and then paint, after which the
 * axis limits and bar positions are read back from the chart. The fixture holds the chart and the
 * histogram together, so a test works on one pair throughout.
 */
#include "pages/trends/trendhistochart.h"

#include <vector>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "pages/trends/trendhisto.h"
#include "gui/chart.h"
#include "gui/chartcanvas.h"
#include "gui/chartpainter.h"
#include "render/trend/trendpicture.h"
#include "support/widgetevents.h"

namespace {

// Eleven rates and one zero interval. With ten ranges the last one takes both 96 and 100, which
// makes the last bar the highest.
TTrendDesc RatesSixtyToHundred()
{
    std::vector<int> values;
    for (int v = 60; v <= 100; v += 4)
        values.push_back(v);
    values.push_back(0);
    TTrendDesc series(false);
    series.SetCount(static_cast<int>(values.size()));
    series.Values = values;
    series.Period = 15000;
    return series;
}

class TrendHistoChart : public ::testing::Test
{
protected:
    // Painting goes to a fixed 400 by 300 image at 96 dpi, so pixel results do not depend on a
    // screen.
    QImage paint()
    {
        QImage picture(400, 300, QImage::Format_RGB32);
        QPainter painter(&picture);
        gui::PaintChart(painter, picture.rect(), 96.0, chart);
        return picture;
    }

    TColorTable colors;
    TTrendHistogram histogram;
    gui::TChart chart;
};

TEST_F(TrendHistoChart, BottomLabelsAreTheRangeMiddlesWithADecimalComma)
{
    trendchart::SetUp(chart, histogram, colors);
    const TTrendDesc series = RatesSixtyToHundred();
    histogram.Build(0, true, series, 100.0, 10);
    trendchart::Show(chart, histogram, false);
    const QImage picture = paint();
    testsupport::SavePicture(picture, "trendhistochart");

    ASSERT_EQ(chart.Series(0).Count(), 10);
    EXPECT_EQ(chart.RightAxis().Title, "Ось X - уд/мин     Ось Y - %");
    // Bars stand at the whole positions 0 to 9, and the axis adds half a position at both ends so
    // that the outer bars fit.
    EXPECT_DOUBLE_EQ(chart.BottomAxis().Minimum(), -0.5);
    EXPECT_DOUBLE_EQ(chart.BottomAxis().Maximum(), 9.5);
    QStringList labels;
    for (const gui::TAxisLabel& label : chart.BottomAxis().Labels())
        labels << label.Text;
    EXPECT_TRUE(labels.contains("62,0")) << labels.join(' ').toStdString();
    EXPECT_TRUE(labels.contains("66,0")) << labels.join(' ').toStdString();
    // Without marks the percent axis reaches 4 % above the highest bar.
    const double highest = histogram.Bars().back();
    // The tolerance of about 1 % of the bar's height leaves room for rounding, yet still tells a 4
    // % margin from none.
    EXPECT_NEAR(chart.LeftAxis().Maximum(), highest * 1.04, 1e-6 + highest * 0.01);
    trendchart::SetMarks(chart, true);
    EXPECT_TRUE(chart.Series(0).Marks.Visible);
}

TEST_F(TrendHistoChart, BarsAreHitByTheirReach)
{
    trendchart::SetUp(chart, histogram, colors);
    const TTrendDesc series = RatesSixtyToHundred();
    histogram.Build(0, true, series, 100.0, 4);
    trendchart::Show(chart, histogram, true);
    paint();
    const gui::TChartSeries& bars = chart.Series(0);
    const int w = chart.BarWidth(bars);
    ASSERT_GT(w, 4);
    // Half the width past the left edge is the centre of bar 2; adding another half lands on its
    // right edge, which Enable still accepts and Pick refuses.
    const int middle = chart.BarLeft(bars, 2) + w / 2;
    const int y = chart.PlotRect().center().y();
    using trendchart::TReach;
    EXPECT_EQ(trendchart::BarAt(chart, { middle, y }, TReach::Pick), 2);
    EXPECT_EQ(trendchart::BarAt(chart, { middle + w / 2, y }, TReach::Enable), 2);
    EXPECT_EQ(trendchart::BarAt(chart, { middle + w / 2, y }, TReach::Pick), -1);
    // Far outside every bar: no hint either.
    EXPECT_EQ(trendchart::BarAt(chart, { chart.BarLeft(bars, 3) + 3 * w, y }, TReach::Hint), -1);
}

TEST_F(TrendHistoChart, AKindWithoutHistogramIsNotApplicable)
{
    trendchart::SetUp(chart, histogram, colors);
    const TTrendDesc series = RatesSixtyToHundred();
    // Kind 2 has no histogram, so Show must leave the series without points even though the rates
    // are valid.
    histogram.Build(2, true, series, 100.0, 10);
    trendchart::Show(chart, histogram, false);
    const QImage picture = paint();
    EXPECT_EQ(chart.Series(0).Count(), 0);
    EXPECT_TRUE(chart.RightAxis().Title.contains("…"));
    // "Неприменимо" in silver in the lower fifth of the plot.
    const QRect plot = chart.PlotRect();
    // Only pixels of exactly this grey count, so blended letter edges are ignored and a small
    // threshold is enough.
    int silver = 0;
    for (int y = plot.bottom() - plot.height() / 5; y <= plot.bottom(); ++y)
        for (int x = plot.left(); x <= plot.right(); ++x)
            silver += picture.pixel(x, y) == qRgb(192, 192, 192) ? 1 : 0;
    EXPECT_GT(silver, 3);
    testsupport::SavePicture(picture, "trendhistochart-notapplicable");
}

TEST_F(TrendHistoChart, TitleShortenedToThePlot)
{
    // The canvas is only used to measure text here, so the size of the image does not matter.
    QImage picture(10, 10, QImage::Format_RGB32);
    QPainter painter(&picture);
    gui::TChartCanvas canvas(painter);
    const QString title = QStringLiteral("Распределение выделенного показателя");
    EXPECT_EQ(trendchart::FitTitle(canvas, title, 1000), title);
    // The cut title must stay under 68 pixels, that is the 80 given less 12, with the ellipsis
    // included in the measured width.
    const QString cut = trendchart::FitTitle(canvas, title, 80);
    EXPECT_TRUE(cut.endsWith("…"));
    EXPECT_LT(canvas.TextWidth(cut), 80 - 12);
    // However narrow, the first letter stays.
    EXPECT_TRUE(trendchart::FitTitle(canvas, title, 0).startsWith(title.left(1)));
}

} // namespace
