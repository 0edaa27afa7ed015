/*
 * Paints one stepped curve on a series of devices and checks that they all show the same graph.
 * PaintGraph reports its layout in unscaled units, so the plot rectangle has to agree between
 * devices, while pixels are looked up by multiplying that layout by the device's scale. The item
 * values reach the painter through the OnValue callback, not as a list.
 */
#include "render/graphpicture.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "devicetestkit.h"
#include "graphtestkit.h"

namespace {

TEST(GraphPicture, ItemsScaleWithTheDeviceAndStayInTheTarget)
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
    const QColor blue(0, 0, 255);

    render::TPlotLayout screen;
    for (const devicetest::TDevice& device : devicetest::kDevices) {
        SCOPED_TRACE(device.Name);
        const double s = device.Scale();
        const QRect target(std::lround(8 * s), std::lround(24 * s), 500 * s, 160 * s);
        render::TPlotLayout laid;
        const QImage image = devicetest::Paint(device, QSize(520 * s, 200 * s), target, colors,
            [&](QPainter& painter, const QRect& t, const render::TSurface& surface) {
                laid = render::PaintGraph(painter, t, surface, options);
            });
        // The reference is filled inside the loop, so the unrecorded 96 dpi device has to come
        // first in kDevices; a device ahead of it would be compared with an empty layout.
        if (device.Dpi == 96 && !device.Recorded)
            screen = laid;
        ASSERT_TRUE(laid.Plotted);
        EXPECT_EQ(laid.Plot, screen.Plot);
        EXPECT_EQ(devicetest::PaintedOutside(image, target), 0);

        // The curve at 400 left of the step, at 1600 right of it, where the layout puts them (a
        // hairline through the layout point's top left corner).
        const auto at = [&](int column, int value) {
            // The half column aims at the middle of a scaled column: at scale 2, column 50 covers
            // pixels 100 and 101, and 50.5 * 2 gives 101.
            return QPoint(target.left() + static_cast<int>((laid.Plot.left + column + 0.5) * s),
                target.top() + static_cast<int>(laid.Scale.ValueToY(value) * s));
        };
        const auto blueNear
            = [&](QPoint p) { return graphtest::CountColor(image, blue, QRect(p - QPoint(1, 1), QSize(3, 3))) > 0; };
        EXPECT_TRUE(blueNear(at(50, 400)));
        EXPECT_FALSE(blueNear(at(50, 1600)));
        EXPECT_TRUE(blueNear(at(200, 1600)));
        EXPECT_FALSE(blueNear(at(200, 400)));
    }
}

} // namespace
