#include "render/strip/stripscale.h"

#include <cmath>

#include <gtest/gtest.h>

#include "formats/signalview.h"
#include "render/paintchecks.h"
#include "render/strip/stripoptions.h"
#include "render/strip/striptestkit.h"
#include "render/surface.h"

namespace {

using render::TStripScale;

// Paper scale on any device: seconds and millivolts come out at the device's own density.
TEST(StripScaleTest, PaperScaleFollowsTheDevice)
{
    striptest::Study study; // 12 bits: 400 units a millivolt, zero 2047
    const render::TSignalFrames signal(&study.Source);
    struct Case
    {
        double dpi;
        int speed, amplitude;
    };
    const Case cases[] = { { 96, 250, 10 }, { 600, 250, 10 }, { 600, 500, 20 }, { 300, 125, 5 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi " << c.speed << " " << c.amplitude);
        const double perMm = paintcheck::PixelsPerMm(c.dpi);
        const QSize size = paintcheck::PaperSize(c.dpi, 200, 90);
        render::TStripOptions options;
        options.Shown = { true, true, true, false };
        const TStripScale s
            = TStripScale::Of(render::TSurface::OfDpi(c.dpi), size, 5000, c.speed, c.amplitude, options, signal);
        EXPECT_EQ(s.SampleToX(5000), size.width() / 2);
        const double second = c.speed / 10.0 * perMm; // pixels a second
        EXPECT_NEAR(s.SampleToX(5000 + kSamplesPerSecond) - s.SampleToX(5000), second, 1.0);
        EXPECT_NEAR(s.SampleToX(5000 - 10 * kSamplesPerSecond) - size.width() / 2, -10 * second, 1.0);
        EXPECT_NEAR(s.XToSample(size.width() / 2 + static_cast<int>(std::lround(second))), 5000 + kSamplesPerSecond, 1);
        // A larger stored value lies lower: one millivolt is Amplitude millimetres.
        EXPECT_NEAR(s.ValueToY(2047 + 400, 100) - 100, c.amplitude * perMm, 1.0);
        EXPECT_EQ(s.YToValue(100, 100), 2047);
        EXPECT_NEAR(s.CellHeight, 5 * perMm, 1e-9);
        // Three leads a whole number of cells apart, inside the height.
        const int pitch = s.Baselines[1] - s.Baselines[0];
        EXPECT_EQ(s.Baselines[2] - s.Baselines[1], pitch);
        EXPECT_GE(pitch, static_cast<int>(s.CellHeight));
        EXPECT_EQ(pitch % static_cast<int>(s.CellHeight), 0);
        EXPECT_GT(s.Baselines[0], 0);
        EXPECT_LT(s.Baselines[2], size.height());
        EXPECT_EQ(s.Baselines[3], 0);
    }
}

} // namespace
