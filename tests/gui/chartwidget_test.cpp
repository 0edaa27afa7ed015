/*
 * Drives a TChartWidget without showing it, by grabbing its image and sending it events. Edit()
 * gives the chart for changing and Chart() for reading; RenderCount() tells how often the chart
 * was really drawn, as opposed to the widget being repainted. The tests compare whole grabs and
 * that count to show when the drawn chart is reused, then check the hint's split and the mouse
 * callbacks.
 */
#include "gui/chartwidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QStatusTipEvent>

#include "gui/paint/colormath.h"

namespace {

using namespace gui;

class ChartWidget : public ::testing::Test
{
protected:
    ChartWidget()
    {
        TChartSeries& bars = widget.Edit().AddSeries(TSeriesKind::Bar);
        bars.Color = RgbColor(0, 0, 255);
        for (const double v : { 3.0, 7.0, 5.0 })
            bars.Add(v);
        widget.resize(300, 200);
    }

    // One fixed pixel format, so two grabs can be compared as whole images.
    QImage Grab() { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    TChartWidget widget;
};

TEST_F(ChartWidget, PaintsTheChartOnceUntilItChanges)
{
    const QImage first = Grab();
    EXPECT_EQ(widget.RenderCount(), 1);
    // The second grab repaints the widget but leaves the count at 1: the chart's picture is
    // reused.
    EXPECT_EQ(Grab(), first);
    EXPECT_EQ(widget.RenderCount(), 1);
    // The widget's pixels are chart pixels.
    const TChart& chart = widget.Chart();
    EXPECT_EQ(chart.Size(), QSize(300, 200));
    // Two pixels in from the left and top of the middle bar, clear of its edge.
    const QPoint bar(chart.BarLeft(chart.Series(0), 1) + 2, chart.PointPixel(chart.Series(0), 1).y() + 2);
    EXPECT_EQ(first.pixelColor(bar), QColor(0, 0, 255));

    // Taking the chart through Edit() and changing it is enough for a new drawing; no update call
    // is needed. The reads through Chart() above added nothing to the count.
    widget.Edit().Series(0).Color = RgbColor(255, 0, 0);
    EXPECT_EQ(Grab().pixelColor(bar), QColor(255, 0, 0));
    EXPECT_EQ(widget.RenderCount(), 2);
    // The layout depends on the size, so a resize costs one more drawing.
    widget.resize(320, 200);
    Grab();
    EXPECT_EQ(widget.RenderCount(), 3);
    EXPECT_EQ(widget.Chart().Size(), QSize(320, 200));
}

TEST_F(ChartWidget, TheOverlayMarkComesAndGoesWithoutAChartRepaint)
{
    const QImage plain = Grab();
    const QRect mark(100, 60, 15, 15);
    widget.SetOverlayMark(mark);
    const QImage marked = Grab();
    EXPECT_EQ(widget.RenderCount(), 1);
    // A dotted frame along the inside of the mark; nothing else changed.
    int changed = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (marked.pixel(x, y) != plain.pixel(x, y)) {
                ++changed;
                // Inside the 15 x 15 mark but not in the 13 x 13 rectangle within it: only the
                // one-pixel border may change.
                EXPECT_TRUE(mark.contains(x, y) && !mark.adjusted(1, 1, -1, -1).contains(x, y)) << x << ", " << y;
            }
    EXPECT_GT(changed, 10);
    EXPECT_TRUE(widget.HasOverlayMark());

    widget.ClearOverlayMark();
    // Equality with the first grab shows the mark is never drawn into the kept chart picture.
    EXPECT_EQ(Grab(), plain);
    EXPECT_EQ(widget.RenderCount(), 1);
    EXPECT_FALSE(widget.HasOverlayMark());
}

TEST_F(ChartWidget, TheHintSplitsIntoToolTipAndStatusTip)
{
    struct Case
    {
        QString hint, toolTip, statusTip;
    };
    // The text before the bar goes to the tool tip and the text after it to the status tip; a hint
    // without a bar goes to both.
    for (const Case& c : { Case { "10:15:02|Значение по оси X: 800 мс", "10:15:02", "Значение по оси X: 800 мс" },
             Case { "|Диапазон: 60,0 … 64,0", "", "Диапазон: 60,0 … 64,0" }, Case { "", "", "" },
             Case { "only short", "only short", "only short" } }) {
        widget.SetHint(c.hint);
        EXPECT_EQ(widget.Hint(), c.hint);
        EXPECT_EQ(widget.toolTip(), c.toolTip);
        EXPECT_EQ(widget.statusTip(), c.statusTip);
    }
}

TEST_F(ChartWidget, ForwardsTheMouseInChartPixels)
{
    std::vector<std::pair<std::string, QPoint>> seen;
    widget.OnMouseMove = [&](const QPoint& p) { seen.emplace_back("move", p); };
    widget.OnClick = [&](const QPoint& p) { seen.emplace_back("click", p); };
    widget.OnDoubleClick = [&](const QPoint& p) { seen.emplace_back("double", p); };
    widget.OnContextMenu = [&](const QPoint& p, const QPoint&) { seen.emplace_back("menu", p); };
    const QPointF at(120, 45);
    const auto send = [&](QEvent::Type type, Qt::MouseButton button) {
        // A move carries no held button, so it counts as plain hovering.
        QMouseEvent event(type, at, widget.mapToGlobal(at), button, type == QEvent::MouseMove ? Qt::NoButton : button,
            Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    };
    send(QEvent::MouseMove, Qt::NoButton);
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::LeftButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonPress, Qt::RightButton);
    send(QEvent::MouseButtonRelease, Qt::RightButton); // not a click
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(120, 45), widget.mapToGlobal(QPoint(120, 45)));
    QApplication::sendEvent(&widget, &menu);
    const QPoint p(120, 45);
    // Exact equality also rules out extra calls: a left press and release give one click, and the
    // right button only the menu.
    EXPECT_EQ(seen,
        (std::vector<std::pair<std::string, QPoint>> {
            { "move", p }, { "click", p }, { "double", p }, { "menu", p } }));
}

} // namespace
