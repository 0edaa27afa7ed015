/*
 * Checks that a graph painted by render::PaintGraph keeps one layout, in layout points, whatever
 * device devicetest::PaintEverywhere paints it on, and that the curve lands where that layout
 * says. The first callback paints and stores the layout in a shared variable; the second reads it
 * back together with the picture, so painting has to come before checking.
 */
#include "render/graph/graphpicture.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "tests/render/devicetestkit.h"
#include "graphtestkit.h"

namespace {

TEST(GraphPicture, ItemsScaleWithTheDevice)
{
    const TColorTable colors = graphtest::DistinctColors();
    const TTimeBase study = graphtest::StudyAt(10, 0, 3600);
    // A curve of 300 items: flat at 400 but for a step to 1600 from item 100 on.
    std::vector<TAtomItem> items(300);
    for (int i = 0; i < 300; ++i)
        items[static_cast<size_t>(i)] = { i < 100 ? 400 : 1600, RgbColor(0, 0, 255), kSamplesPerSecond * i };
    render::TGraphOptions options;
    options.Kind = 0;
    options.Count = 300;
    options.RangeMax = 2000;
    options.Study = &study;
    options.Title = QStringLiteral("Ритмограмма");
    options.OnValue = [&](int index, void*, TAtomItem& item) { item = items.at(static_cast<size_t>(index)); };
    // DistinctColors sets no entry to this blue, so blue pixels point to the curve.
    const QColor blue(0, 0, 255);

    render::TPlotLayout laid;
    std::optional<render::TPlotLayout> screen;
    devicetest::PaintEverywhere(
        QSize(520, 200), QRect(8, 24, 500, 160), colors,
        [&](QPainter& painter, const QRect& target, const render::TSurface& surface) {
            laid = render::PaintGraph(painter, target, surface, options);
        },
        [&](const devicetest::TDevice& device, const QImage& image, const QRect& target) {
            ASSERT_TRUE(laid.Plotted);
            // The first layout becomes the reference; later devices must give the same Plot
            // although their scales differ.
            if (!screen)
                screen = laid;
            EXPECT_EQ(laid.Plot, screen->Plot);
            // The curve at 400 left of the step, at 1600 right of it, where the layout puts them
            // (a hairline through the layout point's top left corner).
            const double s = device.Scale();
            const auto blueAt = [&](int column, int value) {
                // The half aims at the middle of a column: at scale 2, column 50 is read 101
                // pixels right of the plot's left edge.
                const QPoint p(target.left() + static_cast<int>((laid.Plot.left + column + 0.5) * s),
                    target.top() + static_cast<int>(laid.Scale.ValueToY(value) * s));
                return graphtest::CountColor(image, blue, QRect(p - QPoint(1, 1), QSize(3, 3))) > 0;
            };
            EXPECT_TRUE(blueAt(50, 400));
            EXPECT_FALSE(blueAt(50, 1600));
            EXPECT_TRUE(blueAt(200, 1600));
            EXPECT_FALSE(blueAt(200, 400));
        });
}

} // namespace
