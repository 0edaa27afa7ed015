/*
 * Paints charts through PaintChart onto QImages and checks the result by reading pixels and by
 * asking the chart for its geometry afterwards. The ChartHooks fixture keeps one chart whose hooks
 * append to a shared call list and spoil the canvas, so a later hook sees any state that leaked.
 * The other tests build their own chart and look at clipping to the target rectangle and at bar
 * fills. At 96 dpi one chart pixel is one device pixel, so chart coordinates index the image
 * directly; the 600-dpi test scales them by 6.25.
 */
#include "gui/chartpainter.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "gui/paint/colormath.h"
#include "gui/paint/drawutils.h"
#include "gui/chart.h"
#include "gui/chartcanvas.h"

namespace {

using namespace gui;

// A chart of two point series whose hooks write down when they run and what canvas they get.
class ChartHooks : public ::testing::Test
{
protected:
    ChartHooks()
    {
        // The second series holds the same X values one unit higher, so the two differ only in Y.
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
        // The name is captured by value because the hook outlives the constructor's strings; the
        // chart and the call list are reached through the fixture.
        return [this, name](TChartCanvas& canvas, const QRect& plot) {
            calls.push_back(name);
            EXPECT_EQ(plot, chart.PlotRect()) << name;
            // These expectations hold only if the canvas is reset before each hook, since the
            // previous one left a red pen of width 5 and a hatched blue brush.
            EXPECT_EQ(canvas.Pen().color(), QColor(Qt::black)) << name;
            EXPECT_EQ(canvas.Pen().width(), 1) << name;
            EXPECT_EQ(canvas.Brush().color(), QColor(Qt::white)) << name;
            EXPECT_EQ(canvas.Brush().style(), Qt::SolidPattern) << name;
            EXPECT_EQ(canvas.Font().pixelSize(), TChartFont().ToQFont().pixelSize()) << name;
            canvas.SetPenColor(RgbColor(255, 0, 0));
            canvas.SetPenWidth(5);
            canvas.SetBrushColor(RgbColor(0, 0, 255));
            canvas.SetBrushStyle(Qt::DiagCrossPattern);
            canvas.SetFont(TChartFont::OfPoints("Arial", 30));
            // The one-slot canvas state of the drawing helpers is the hooks' own.
            SaveCanvasState(canvas.Painter());
            RestoreCanvasState(canvas.Painter());
        };
    }

    void Paint(QImage& image, const QRect& target)
    {
        QPainter painter(&image);
        // An unusual pen and brush, so a painter left at its defaults would not pass for one that
        // was restored.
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
    // Names in the order the hooks ran; cleared before each case, because the fixture's chart is
    // painted once per case.
    std::vector<std::string> calls;
};

TEST_F(ChartHooks, RunInDrawingOrderOnARestoredCanvas)
{
    struct Case
    {
        bool view3D;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        { false,
            { "before series", "series 0 before", "series 0 after", "series 1 before", "series 1 after",
                "after draw" } },
        // In 3-D the series further back (later) is drawn first.
        { true,
            { "before series", "series 1 before", "series 1 after", "series 0 before", "series 0 after",
                "after draw" } },
    };
    for (const Case& c : cases) {
        calls.clear();
        // The same chart and hooks serve both cases, so only the 3-D flag can account for the
        // different order.
        chart.View3D = c.view3D;
        chart.DepthPercent = 50;
        QImage image(300, 200, QImage::Format_RGB32);
        Paint(image, image.rect());
        EXPECT_EQ(calls, c.order) << "3-D " << c.view3D;
    }
}

TEST_F(ChartHooks, HooksDrawInChartPixelsOnEverySurface)
{
    // A hook's 10 x 10 box at (20, 30) covers 62.5 device pixels at 600 dpi, from 125 and 187.5.
    chart.OnAfterDraw = [](TChartCanvas& canvas, const QRect&) {
        // Without a pen the box is its fill alone, so its edges can be checked to within a few
        // device pixels.
        canvas.SetPen(QPen(Qt::NoPen));
        canvas.SetBrushColor(RgbColor(255, 0, 255));
        canvas.Rectangle(QRect(20, 30, 10, 10));
    };
    // 600 / 96 is 6.25, so 300 x 200 chart pixels become 1875 x 1250 device pixels; the chart's
    // size is checked against that at the end.
    QImage image(1875, 1250, QImage::Format_RGB32);
    QPainter painter(&image);
    PaintChart(painter, image.rect(), 600, chart);
    painter.end();
    const QColor magenta(255, 0, 255);
    // The box spans x 125 to 187.5 and y 187.5 to 250. The first two samples lie just inside
    // opposite corners, the next two just left and right of it.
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
    // On the axis range 0 to 6 set below, -3 falls under the plot and 12 rises above it.
    for (const double v : { 5.0, -3.0, 12.0 })
        bars.Add(v);
    chart.LeftAxis().SetMinMax(0, 6); // bars and marks beyond the plot are cut off
    chart.RightAxis().Title = QStringLiteral("a title on the right");
    chart.OnAfterDraw = [](TChartCanvas& canvas, const QRect&) {
        // Runs far past the 200 x 160 chart at both ends, so a hook's drawing has to be cut at the
        // target as well.
        canvas.MoveTo(-50, -50);
        canvas.LineTo(1000, 1000);
    };
    QImage image(260, 200, QImage::Format_RGB32);
    // Both a guard and a counter: pixels outside the target must keep this colour, and each one
    // inside must lose it. A chart colour equal to it would spoil the count.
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
                ASSERT_EQ(image.pixelColor(x, y), outside) << x << ", " << y;
            } else if (image.pixelColor(x, y) != outside) {
                ++painted;
            }
        }
    // All 32000 pixels of the target are painted, so the chart leaves no gap even without margins.
    EXPECT_EQ(painted, target.width() * target.height());
    // The bars stop at the plot; the 12 does not reach into the top margin.
    const QPoint top = chart.PointPixel(bars, 2);
    EXPECT_LT(top.y(), chart.PlotRect().top());
    EXPECT_NE(image.pixelColor(target.topLeft() + QPoint(chart.BarLeft(bars, 2) + 1, chart.PlotRect().top() - 2)),
        ToQColor(bars.Color));
}

// One bar of each fill on a white back wall: what shows inside it.
TEST(ChartPaint, BarFills)
{
    const QColor red(255, 0, 0), white(255, 255, 255), yellow(255, 255, 0);
    struct Case
    {
        const char* name;
        // Changes the bar style before the value is added; the check then gets the painted image
        // and the bar's rectangle in image pixels.
        std::function<void(TBarStyle&)> style;
        std::function<void(const QImage& image, const QRect& bar)> check;
    };
    const auto count = [](const QImage& image, const QRect& r, const QColor& color) {
        // QRect's bottom() and right() are the last row and column inside it, hence the inclusive
        // loops.
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += image.pixelColor(x, y) == color;
        return n;
    };
    const Case cases[] = {
        { "solid: the value's colour", [](TBarStyle&) {},
            [&](const QImage& image, const QRect& bar) {
                EXPECT_EQ(count(image, bar, red), bar.width() * bar.height());
            } },
        { "a pattern: the brush colour under the value's colour",
            [](TBarStyle& s) {
                s.BrushStyle = Qt::Dense4Pattern;
                s.BrushColor = RgbColor(255, 255, 0);
            },
            [&](const QImage& image, const QRect& bar) {
                const int area = bar.width() * bar.height();
                // Half of the pixels each, give or take an eighth of the area, since the bar's
                // edges may cut the pattern unevenly.
                EXPECT_NEAR(count(image, bar, red), area / 2, area / 8);
                EXPECT_NEAR(count(image, bar, yellow), area / 2, area / 8);
            } },
        { "no brush: the wall shows", [](TBarStyle& s) { s.BrushStyle = Qt::NoBrush; },
            [&](const QImage& image, const QRect& bar) {
                EXPECT_EQ(count(image, bar, white), bar.width() * bar.height());
            } },
        { "gradient: from its colour at the top to the value's colour at the bottom",
            [](TBarStyle& s) {
                s.Gradient = true;
                s.GradientColor = RgbColor(0, 0, 255);
            },
            [&](const QImage& image, const QRect& bar) {
                const QColor top = image.pixelColor(bar.center().x(), bar.top());
                const QColor bottom = image.pixelColor(bar.center().x(), bar.bottom());
                const QColor middle = image.pixelColor(bar.center());
                // The limits leave room for end rows that are a step short of the pure colours.
                EXPECT_GT(top.blue(), 240);
                EXPECT_LT(top.red(), 15);
                EXPECT_GT(bottom.red(), 240);
                EXPECT_LT(bottom.blue(), 15);
                EXPECT_NEAR(middle.red(), 128, 20);
            } },
    };
    for (const Case& c : cases) {
        // A new chart for each case, so no style carries over to the next.
        TChart chart;
        chart.Background = RgbColor(255, 255, 255);
        // A value of 8 on a range of 10 leaves a fifth of the plot free above the bar for its
        // mark.
        chart.LeftAxis().SetMinMax(0, 10);
        // Grid lines would show through the bar without a brush and break its all-white count.
        chart.LeftAxis().GridVisible = chart.BottomAxis().GridVisible = false;
        TChartSeries& bars = chart.AddSeries(TSeriesKind::Bar);
        // An outline would take pixels from the counts, which cover the bar up to its edges.
        bars.Bar.Pen.Visible = false;
        c.style(bars.Bar);
        bars.Add(8);
        bars.Marks.Visible = true;
        QImage image(200, 200, QImage::Format_RGB32);
        {
            QPainter painter(&image);
            PaintChart(painter, image.rect(), 96, chart);
        }
        // Asked after painting, when the chart has been laid out at the image's size.
        const int top = chart.PointPixel(bars, 0).y();
        // A QRect made from two corners includes both, so the right corner is the left plus the
        // width less one.
        const QRect bar(QPoint(chart.BarLeft(bars, 0), top),
            QPoint(chart.BarLeft(bars, 0) + chart.BarWidth(bars) - 1, chart.LeftAxis().ValueToPixel(0)));
        SCOPED_TRACE(c.name);
        c.check(image, bar.adjusted(0, 0, 0, -1)); // the axis line runs along the bottom
        // The value's mark stands above the bar on the info colour.
        EXPECT_GT(count(image, QRect(bar.left() - 20, top - 20, bar.width() + 40, 18), ToQColor(clInfoBk)), 30);
        EXPECT_EQ(count(image, QRect(bar.left() - 20, top + 2, bar.width() + 40, 18), ToQColor(clInfoBk)), 0);
    }
}

} // namespace
