#include "render/trend/trendpicture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "gui/paint/textrecorder.h"

#include "tests/render/devicetestkit.h"
#include "tests/render/graph/graphtestkit.h"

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

    // Paints the trend on every device into a 400 x 160 target 16 screen pixels in from the
    // corner; `check` gets the picture and what the paint laid out.
    void PaintEverywhere(const std::function<void(double scale, const QImage&, const QRect&)>& check)
    {
        devicetest::PaintEverywhere(
            QSize(432, 192), QRect(16, 16, 400, 160), colors,
            [&](QPainter& painter, const QRect& target, const render::TSurface& surface) {
                laid = render::PaintTrend(painter, target, surface, options);
            },
            [&](const devicetest::TDevice& device, const QImage& image, const QRect& target) {
                check(device.Scale(), image, target);
            });
    }

    TColorTable colors;
    TTimeBase study;
    TTrendDesc series;
    render::TTrendOptions options;
    render::TPlotLayout laid;
    const QColor red { 255, 0, 0 };
};

TEST_F(TrendPictureTest, ColumnsScaleWithTheDevice)
{
    std::optional<render::TPlotLayout> screen;
    PaintEverywhere([&](double s, const QImage& image, const QRect& target) {
        ASSERT_TRUE(laid.Plotted);
        // The layout is counted in screen pixels: the same plot and scale on every device.
        if (!screen)
            screen = laid;
        EXPECT_EQ(laid.Plot, screen->Plot);
        EXPECT_EQ(laid.Scale.YScale, screen->Scale.YScale);
        EXPECT_EQ(laid.ColumnPeriod, 120 * kSamplesPerSecond);

        // A row through the top quarter of the bar of 100 (column 60), above the bar of 50: the
        // bar is one screen column, s device pixels wide, where the plot puts column 60.
        const auto deviceX
            = [&](int column) { return target.left() + static_cast<int>((laid.Plot.left + column + 0.5) * s); };
        const auto deviceY
            = [&](int value) { return target.top() + static_cast<int>((laid.Scale.ValueToY(value) + 0.5) * s); };
        EXPECT_EQ(image.pixelColor(deviceX(60), deviceY(85)), red);
        EXPECT_NE(image.pixelColor(deviceX(20), deviceY(85)), red);
        EXPECT_NEAR(devicetest::CountInRow(image, deviceY(85), target.left(), target.right(), red), s, 1.0);
        // The bar of 50 reaches half as high.
        EXPECT_EQ(image.pixelColor(deviceX(20), deviceY(30)), red);
    });
}

TEST_F(TrendPictureTest, HourLabelsStandASpaceApart)
{
    // Hours 30 pixels apart are about the width of "00:00": a label on every hour would read as
    // one long number, so they go on every other hour.
    gui::TextRecorder device(QSize(432, 192), 96);
    {
        QPainter painter(&device);
        render::PaintTrend(painter, QRect(16, 16, 400, 160), render::TSurface::OfDpi(96, &colors), options);
    }
    std::vector<gui::TextRecorder::Text> hours;
    for (const gui::TextRecorder::Text& text : device.texts())
        if (QRegularExpression(QStringLiteral("^\\d\\d:00$")).match(text.text).hasMatch())
            hours.push_back(text);
    ASSERT_GE(hours.size(), 2U);
    const double room = QFontMetricsF(render::TrendFont(), &device).horizontalAdvance(QStringLiteral("00:00 "));
    for (std::size_t i = 1; i < hours.size(); ++i)
        EXPECT_GE(hours[i].at.x() - hours[i - 1].at.x(), room)
            << hours[i - 1].text.toStdString() << " " << hours[i].text.toStdString();
}

TEST_F(TrendPictureTest, EmptySeriesDrawsTheFrameOnly)
{
    TTrendDesc none(false);
    options.Series = &none;
    PaintEverywhere([&](double, const QImage& image, const QRect&) {
        EXPECT_FALSE(laid.Plotted);
        EXPECT_EQ(graphtest::CountColor(image, red), 0);
    });
}

// A curve bridges the columns without value of most trends; a variability trend (Gaps) leaves a
// stretch without value blank, on every device.
TEST_F(TrendPictureTest, AVariabilityCurveLeavesAStretchWithoutValueBlank)
{
    series.Kind = 0;
    series.RefHigh = 0;
    std::fill(series.Values.begin(), series.Values.end(), 50);
    std::fill(series.Values.begin() + 30, series.Values.begin() + 70, 0);
    for (const bool gaps : { false, true }) {
        SCOPED_TRACE(gaps);
        series.Gaps = gaps;
        PaintEverywhere([&](double s, const QImage& image, const QRect& target) {
            ASSERT_TRUE(laid.Plotted);
            const auto deviceX
                = [&](int column) { return target.left() + static_cast<int>((laid.Plot.left + column + 0.5) * s); };
            const int y = target.top() + static_cast<int>((laid.Scale.ValueToY(50) + 0.5) * s);
            // Any of the device rows of the value's screen row.
            const auto drawn = [&](int column) {
                for (int dy = -static_cast<int>(s) - 1; dy <= static_cast<int>(s) + 1; ++dy)
                    if (image.pixelColor(deviceX(column), y + dy) == red)
                        return true;
                return false;
            };
            EXPECT_TRUE(drawn(10));
            EXPECT_TRUE(drawn(90));
            EXPECT_EQ(drawn(50), !gaps);
        });
    }
}

} // namespace
