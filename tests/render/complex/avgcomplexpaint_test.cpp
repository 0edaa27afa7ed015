#include "render/complex/avgcomplexpaint.h"

#include <cmath>

#include <gtest/gtest.h>

#include "avgcomplextestkit.h"
#include "tests/render/graph/graphtestkit.h"

namespace {

// An averaged complex of one lead drawn into a 300 x 300 screen-pixel target, 20 screen pixels in
// from the image's corner.
class QuantPictureTest : public avgtest::PictureTest
{
protected:
    QuantPictureTest()
    {
        options.Quantum = &beat;
        options.QuantumColor = RgbColor(0, 0, 255);
        options.LeadCount = 1;
        options.GridType = 0;
    }

    void PaintEverywhere(const CheckFn& check)
    {
        PictureTest::PaintEverywhere(
            QSize(340, 340), QRect(20, 20, 300, 300), false,
            [&](QPainter& painter, const QRect& target, const render::TSurface& surface) {
                render::PaintQuant(painter, target, surface, options);
            },
            check);
    }

    TQuantPicture beat = avgtest::Beat(1.0);
    const QColor black { 0, 0, 0 };
    const QColor blue { 0, 0, 255 };
};

TEST_F(QuantPictureTest, PaperScaleFollowsTheDevice)
{
    PaintEverywhere([&](const QImage& image, const QRect& target, const render::TQuantGeometry& g) {
        // A centimetre of paper is the device's own: 37 pixels at 96 dpi, 236 at 600.
        EXPECT_EQ(g.CmY(), static_cast<int>(g.PixelScale * 96 / 2.54));
        EXPECT_EQ(g.OriginX, target.width() / 2);
        // The 1 mV calibration pulse stands Amplitude mm above the baseline.
        const int b = g.Baselines[0];
        const int top = b - g.CmY() * options.Amplitude / 10;
        const int middle = (g.CmX() / 3 + g.Px(3) + g.CmX() - (g.CmX() / 3 - g.Px(3))) / 2;
        EXPECT_EQ(image.pixelColor(target.left() + middle, target.top() + top), black);
        EXPECT_NE(image.pixelColor(target.left() + middle, target.top() + top - g.Px(3)), black);
        // The R wave's peak, sample 40 at the origin, lies where the geometry puts it.
        const QPoint peak(target.left() + g.OriginX, target.top() + g.ValueToY(beat.Samples[0][40], b));
        EXPECT_GT(graphtest::CountColor(image, blue, QRect(peak - QPoint(1, 1), QSize(3, 3))), 0);
        // The time text is drawn at the font of the device.
        EXPECT_EQ(render::QuantFont(g.PixelScale).pixelSize(), std::lround(11 * g.PixelScale));
    });
}

TEST_F(QuantPictureTest, EveryPartStaysInsideTheTarget)
{
    options.GridType = 2;
    options.LeadCount = 3;
    options.CaliperShown = true;
    options.CaliperFirst = { 48, 0 };
    options.CaliperSecond = { 2000, -3000 }; // far beyond the right and top edges
    options.CaliperAmplitude = 3;
    options.CaliperDuration = 7808;
    options.Marks = { { 0, "Q", -1 }, { 40, "R", 0 }, { 149, "T", 1 } };
    options.ShowImages = true;
    const TColor purple = RgbColor(128, 0, 128);
    options.Images = { { avgtest::Beat(1.2), 2, purple }, { avgtest::Beat(0.8), -60, purple } }; // far left, down
    // Nothing outside the target is checked for every device; the caliper's box and the nearer
    // image, blended with the background, are on the picture.
    PaintEverywhere([&](const QImage& image, const QRect& target, const render::TQuantGeometry&) {
        EXPECT_GT(graphtest::CountColor(image, ToQColor(clInfoBk), target), 0);
        EXPECT_GT(graphtest::CountColor(image, ToQColor(BlendColors(purple, RgbColor(255, 255, 255), 30)), target), 0);
    });
}

TEST(QuantGeometry, LeadsSitOnTheGridOfTheDevice)
{
    render::TQuantOptions options;
    for (double dpi : { 96.0, 300.0, 600.0 }) {
        const render::TSurface surface = render::TSurface::OfDpi(dpi);
        const double s = dpi / 96;
        const render::TQuantGeometry g = render::TQuantGeometry::Of(QSize(400 * s, 400 * s), surface, options);
        SCOPED_TRACE(dpi);
        EXPECT_DOUBLE_EQ(g.GridStepY, surface.PixelsPerCmY);
        // Three leads a whole number of grid steps apart, half a step below a grid line.
        EXPECT_EQ(g.LeadSpacing % static_cast<int>(g.GridStepY), 0);
        EXPECT_EQ(g.Baselines[1] - g.Baselines[0], g.LeadSpacing);
        EXPECT_EQ(g.Baselines[2] - g.Baselines[1], g.LeadSpacing);
        // Sample and value conversions: 50 mm/s, 10 mm/mV.
        EXPECT_NEAR(g.SampleToX(250 + 40, 40) - g.OriginX, 5 * surface.PixelsPerCmX, 1);
        EXPECT_NEAR(g.ValueToY(100, 0), surface.PixelsPerCmY, 1); // 1 mV of a 10-bit signal
    }
}

} // namespace
