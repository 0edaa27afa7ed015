/*
 * Paints charts into images and judges them by the hooks that ran, the painter's state afterwards
 * and the colours of single pixels. The fixture's hooks log their names and leave the canvas
 * changed, so the checks in a later hook show whether PaintChart restored it in between. The log
 * is then compared with the expected drawing order. Tests that look at pixels give the last hook a
 * drawing of their own, and finish the painter before they read the image.
 */
#include "platform/gui/chartpainter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "foundation/ui/colormath.h"
#include "foundation/ui/drawutils.h"
#include "platform/gui/chart.h"
#include "platform/gui/chartcanvas.h"

namespace {

using namespace gui;

// A chart of two point series whose hooks write down when they run and what canvas they get.
class ChartHooks : public ::testing::Test
{
protected:
    ChartHooks()
    {
        for (int k = 0; k < 2; ++k) {
            TChartSeries& s = chart.AddSeries(TSeriesKind::Point);
            s.AddXY(1, 1 + k);
            s.AddXY(2, 3 + k);
            const std::string name = "series " + std::to_string(k);
            s.OnBeforeValues = Hook(name + " before");
            s.OnAfterValues = Hook(name + " after");
        }
        chart.OnBeforeDrawSeries = Hook("before series");
        chart.OnAfterDraw = Hook("after draw");
    }

    // Records the call, checks the canvas is as every hook finds it, then leaves it changed.
    TChart::DrawHook Hook(const std::string& name)
    {
        // The name is captured by value, because the string passed in is gone by the time the
        // chart is painted.
        return [this, name](TChartCanvas& canvas, const QRect& plot) {
            calls.push_back(name);
            EXPECT_EQ(plot, chart.PlotRect()) << name;
            EXPECT_EQ(canvas.Pen().color(), QColor(Qt::black)) << name;
            EXPECT_EQ(canvas.Pen().width(), 1) << name;
            EXPECT_EQ(canvas.Brush().color(), QColor(Qt::white)) << name;
            EXPECT_EQ(canvas.Brush().style(), Qt::SolidPattern) << name;
            EXPECT_EQ(canvas.Font().pixelSize(), TChartFont().ToQFont().pixelSize()) << name;
            // The pen and brush set here differ from what was checked above, red against black and
            // width 5 against 1, so a change that leaks shows in the next hook.
            canvas.SetPenColor(RgbColor(255, 0, 0));
            canvas.SetPenWidth(5);
            canvas.SetBrushColor(RgbColor(0, 0, 255));
            canvas.SetBrushStyle(Qt::DiagCrossPattern);
            canvas.SetFont(TChartFont::OfPoints("Arial", 30));
            // The one-slot canvas state of the drawing helpers is the hooks' own.
            SaveCanvasState(canvas.Painter());
            // The save came after the changes, so the canvas still goes back changed. Anything the
            // painting kept in that one slot across a hook would be overwritten by this pair.
            RestoreCanvasState(canvas.Painter());
        };
    }

    void Paint(QImage& image, const QRect& target)
    {
        QPainter painter(&image);
        // Neither pen nor brush is a painter's default, so resetting to defaults would not pass
        // for restoring them.
        const QPen pen(QColor(10, 20, 30), 3);
        painter.setPen(pen);
        painter.setBrush(QColor(40, 50, 60));
        PaintChart(painter, target, 96, chart);
        // The caller's painter comes back as it was.
        EXPECT_EQ(painter.pen(), pen);
        EXPECT_EQ(painter.brush().color(), QColor(40, 50, 60));
        EXPECT_TRUE(painter.transform().isIdentity());
        EXPECT_FALSE(painter.hasClipping());
    }

    TChart chart;
    std::vector<std::string> calls;
};

TEST_F(ChartHooks, RunInDrawingOrderOnARestoredCanvas)
{
    QImage image(300, 200, QImage::Format_RGB32);
    Paint(image, image.rect());
    EXPECT_EQ(calls,
        (std::vector<std::string> {
            "before series", "series 0 before", "series 0 after", "series 1 before", "series 1 after", "after draw" }));
}

TEST_F(ChartHooks, ThreeDDrawsTheBackSeriesFirst)
{
    chart.View3D = true;
    chart.DepthPercent = 50;
    QImage image(300, 200, QImage::Format_RGB32);
    Paint(image, image.rect());
    // Depth reverses the series, while each keeps its own before and after together and the two
    // chart hooks stay outermost.
    EXPECT_EQ(calls,
        (std::vector<std::string> {
            "before series", "series 1 before", "series 1 after", "series 0 before", "series 0 after", "after draw" }));
}

TEST_F(ChartHooks, HooksDrawInChartPixelsOnEverySurface)
{
    // A hook's 10 x 10 box at (20, 30) covers 62.5 device pixels at 600 dpi, from 125 and 187.5.
    chart.OnAfterDraw = [](TChartCanvas& canvas, const QRect&) {
        // Without an outline the filled box ends exactly at its edges, which the pixel checks
        // below rely on.
        canvas.SetPen(QPen(Qt::NoPen));
        canvas.SetBrushColor(RgbColor(255, 0, 255));
        canvas.Rectangle(QRect(20, 30, 10, 10));
    };
    // 600 / 96 is 6.25 device pixels to a chart pixel, so 1875 x 1250 is a chart of 300 x 200.
    QImage image(1875, 1250, QImage::Format_RGB32);
    QPainter painter(&image);
    PaintChart(painter, image.rect(), 600, chart);
    painter.end();
    const QColor magenta(255, 0, 255);
    // The box spans 125 to 187.5 across and 187.5 to 250 down. The first two points lie just
    // inside opposite corners, the other two just left and right of it.
    EXPECT_EQ(image.pixelColor(126, 189), magenta);
    EXPECT_EQ(image.pixelColor(186, 249), magenta);
    EXPECT_NE(image.pixelColor(123, 189), magenta);
    EXPECT_NE(image.pixelColor(189, 189), magenta);
    EXPECT_EQ(chart.Size(), QSize(300, 200));
}

TEST(ChartPaint, NothingOutsideTheTarget)
{
    TChart chart;
    chart.View3D = true;
    chart.Margins = false;
    TChartSeries& bars = chart.AddSeries(TSeriesKind::Bar);
    bars.Marks.Visible = true;
    // On an axis from 0 to 6 the 5 fits, the -3 falls below and the 12 rises above.
    for (const double v : { 5.0, -3.0, 12.0 })
        bars.Add(v);
    chart.LeftAxis().SetMinMax(0, 6); // bars and marks beyond the plot are cut off
    chart.RightAxis().Title = QStringLiteral("a title on the right");
    chart.OnAfterDraw = [](TChartCanvas& canvas, const QRect&) {
        canvas.MoveTo(-50, -50);
        canvas.LineTo(1000, 1000);
    };
    QImage image(260, 200, QImage::Format_RGB32);
    const QColor outside(1, 2, 3);
    image.fill(outside);
    const QRect target(30, 20, 200, 160);
    {
        QPainter painter(&image);
        PaintChart(painter, target, 96, chart);
    }
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (!target.contains(x, y)) {
                // An assertion, so that the first stray pixel ends the test instead of thousands
                // being reported.
                ASSERT_EQ(image.pixelColor(x, y), outside) << x << ", " << y;
            } else if (image.pixelColor(x, y) != outside) {
                ++painted;
            }
        }
    // All 200 * 160 = 32000 pixels must have lost the fill colour, so the chart leaves no gap in
    // its target.
    EXPECT_EQ(painted, target.width() * target.height());
    // The bars stop at the plot; the 12 does not reach into the top margin.
    const QPoint top = chart.PointPixel(bars, 2);
    // The premise of the next check: the 12 really maps above the plot, so its absence there is
    // due to clipping.
    EXPECT_LT(top.y(), chart.PlotRect().top());
    // Chart pixels start at the target's corner, hence the offset. The point is one pixel inside
    // the bar's left edge and two above the plot.
    EXPECT_NE(image.pixelColor(target.topLeft() + QPoint(chart.BarLeft(bars, 2) + 1, chart.PlotRect().top() - 2)),
        ToQColor(bars.Color));
}

} // namespace
