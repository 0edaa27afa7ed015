#include "render/trendpicture.h"

#include <cmath>
#include <utility>

#include <gtest/gtest.h>

#include "devicetestkit.h"
#include "graphtestkit.h"

namespace {

// A trend of 100 values, two minutes each, over a day, drawn into a 400 x 160 screen-pixel target, 16 screen pixels in
// from the image's corner, on every device.
class TrendPictureTest : public ::testing::Test
{
protected:
    TrendPictureTest()
        : colors(graphtest::DistinctColors())
        , study(graphtest::StudyAt(9, 17, 24 * 3600))
        , series(false)
    {
        series.Color = RgbColor(255, 0, 0);
        series.Period = 120 * kSamplesPerSecond; // hours 30 columns apart, labelled up to the right edge
        series.FixedMax = 100;
        series.RefHigh = 90;
        series.SetCount(100);
        for (const auto& [column, value] : { std::pair { 20, 50 }, std::pair { 60, 100 } })
            series.Values[static_cast<size_t>(column)] = value;
        options.Series = &series;
        options.Study = &study;
        options.LeftCaption = QStringLiteral("ЖЭ за час");
    }

    static QRect Target(double s) { return QRect(std::lround(16 * s), std::lround(16 * s), 400 * s, 160 * s); }
    static QSize Size(double s) { return QSize(432 * s, 192 * s); }

    QImage Paint(const devicetest::TDevice& device, render::TPlotLayout& laid)
    {
        return devicetest::Paint(device, Size(device.Scale()), Target(device.Scale()), colors,
            [&](QPainter& painter, const QRect& target, const render::TSurface& surface) {
                laid = render::PaintTrend(painter, target, surface, options);
            });
    }

    TColorTable colors;
    TTimeBase study;
    TTrendDesc series;
    render::TTrendOptions options;
    const QColor red { 255, 0, 0 };
};

TEST_F(TrendPictureTest, ColumnsScaleWithTheDeviceAndStayInTheTarget)
{
    render::TPlotLayout screen;
    Paint(devicetest::kDevices[0], screen);
    ASSERT_TRUE(screen.Plotted);
    for (const devicetest::TDevice& device : devicetest::kDevices) {
        SCOPED_TRACE(device.Name);
        const double s = device.Scale();
        const QRect target = Target(s);
        render::TPlotLayout laid;
        const QImage image = Paint(device, laid);
        EXPECT_EQ(devicetest::PaintedOutside(image, target), 0);
        // The layout is counted in screen pixels: the same plot and scale on every device.
        EXPECT_EQ(laid.Plot, screen.Plot);
        EXPECT_EQ(laid.Scale.YScale, screen.Scale.YScale);
        EXPECT_EQ(laid.ColumnPeriod, 120 * kSamplesPerSecond);

        // A row through the top quarter of the bar of 100 (column 60), above the bar of 50: the
        // bar is one screen column, s device pixels wide, where the plot puts column 60.
        const int row = laid.Scale.ValueToY(85);
        const int y = target.top() + static_cast<int>((row + 0.5) * s);
        const int x60 = target.left() + static_cast<int>((laid.Plot.left + 60 + 0.5) * s);
        const int x20 = target.left() + static_cast<int>((laid.Plot.left + 20 + 0.5) * s);
        EXPECT_EQ(image.pixelColor(x60, y), red);
        EXPECT_NE(image.pixelColor(x20, y), red);
        EXPECT_NEAR(devicetest::CountInRow(image, y, target.left(), target.right(), red), s, 1.0);
        // The bar of 50 reaches half as high: red in a row just above its middle.
        const int y50 = target.top() + static_cast<int>((laid.Scale.ValueToY(30) + 0.5) * s);
        EXPECT_EQ(image.pixelColor(x20, y50), red);
    }
}

TEST_F(TrendPictureTest, EmptySeriesDrawsTheFrameOnly)
{
    TTrendDesc none(false);
    options.Series = &none;
    for (const devicetest::TDevice& device : devicetest::kDevices) {
        SCOPED_TRACE(device.Name);
        render::TPlotLayout laid;
        const QImage image = Paint(device, laid);
        EXPECT_FALSE(laid.Plotted);
        EXPECT_EQ(devicetest::PaintedOutside(image, Target(device.Scale())), 0);
        EXPECT_EQ(graphtest::CountColor(image, red), 0);
    }
}

} // namespace
