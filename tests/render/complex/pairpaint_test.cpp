/*
 * Checks the painting of a reference beat and the current quantum as a pair, on several devices.
 * The fixture fills the options once; a test may change them and then calls PaintEverywhere, which
 * hands image, target and geometry to the test's check. Expected positions are computed from that
 * geometry, so one check serves every resolution. The last test covers the slot arithmetic alone,
 * without painting.
 */
#include "render/complex/pairpaint.h"

#include <gtest/gtest.h>

#include "avgcomplextestkit.h"
#include "tests/render/graph/graphtestkit.h"

namespace {

// The pair of the ST page drawn into a 640 x 320 screen-pixel target, 16 screen pixels in from
// the image's corner.
class PairPictureTest : public avgtest::PictureTest
{
protected:
    PairPictureTest()
    {
        options.Quantum = &current;
        options.GridType = 0;
        pair.Reference = &reference;
        pair.Points = { -12, 8, 20, 30 };
        pair.BrowseDepth = 12;
        pair.SignificantElevation = { 3, 0, 1 };
        pair.Caption = QStringLiteral("Канал 1-3");
        pair.Letter = 'J';
        pair.LetterOffset = 8;
    }

    // Hides the base method of the same name and fixes the sizes: 672 x 352 is the target plus 16
    // on each side. The painter lambda reads pair when it runs, so a test must change pair before
    // this call.
    void PaintEverywhere(const CheckFn& check)
    {
        PictureTest::PaintEverywhere(
            QSize(672, 352), QRect(16, 16, 640, 320), true,
            [&](QPainter& painter, const QRect& target, const render::TSurface& surface) {
                render::PaintPair(painter, target, surface, options, pair);
            },
            check);
    }

    TQuantPicture reference = avgtest::Beat(1.0);
    TQuantPicture current = avgtest::Beat(1.3);
    render::TPairOptions pair;
};

TEST_F(PairPictureTest, MarkingLinesLandOnTheReferenceAtEveryResolution)
{
    PaintEverywhere([&](const QImage& image, const QRect& target, const render::TQuantGeometry& g) {
        const int shift = render::PairReferenceShift(g, false);
        const int y = target.top() + render::PairMarkingTop(g) + g.Px(2);
        for (std::int32_t p : pair.Points) {
            const int x = target.left() + g.SampleToX(reference.Origin + p, reference.Origin) + shift;
            EXPECT_EQ(image.pixelColor(x, y), QColor(0, 0, 0)) << p;
            // Three screen pixels to the right the line must have ended, so a filled black area
            // does not pass for a line.
            EXPECT_NE(image.pixelColor(x + g.Px(3), y), QColor(0, 0, 0)) << p;
        }
    });
}

TEST_F(PairPictureTest, ZeroReferenceIsAsLongAsTheCurrentQuantum)
{
    pair.Reference = nullptr;
    const QColor green(0, 200, 0); // entry 43
    PaintEverywhere([&](const QImage& image, const QRect& target, const render::TQuantGeometry& g) {
        // 150 samples at 50 mm/s: 3 cm of paper, in the left half.
        const int length = static_cast<int>(150 * 500 * g.PixelsPerCmX / render::TQuantGeometry::kSpeedUnit);
        for (std::int32_t baseline : g.Baselines) {
            const int y = target.top() + baseline;
            const int n = devicetest::CountInRow(image, y, target.left(), target.center().x(), green);
            EXPECT_GE(n, length);
            EXPECT_LE(n, length + g.Px(1));
            EXPECT_EQ(devicetest::CountInRow(image, y, target.center().x(), target.right(), green), 0);
        }
    });
}

TEST(PairLayout, SlotsScaleTheirScreenPixelOffsets)
{
    render::TQuantGeometry g;
    g.Width = 1000;
    g.Speed = 1000;
    int left = 0;
    int width = 0;
    // At speed 1000 the slot starts at 15 % of the width plus 10 screen pixels, 150 + 10, and
    // takes 34 % of the width.
    render::PairSlots(g, left, width);
    EXPECT_EQ(left, 160);
    EXPECT_EQ(width, 340);
    g.PixelScale = 6.25;
    render::PairSlots(g, left, width);
    EXPECT_EQ(left, 150 + 63); // 10 screen pixels are 62.5 device pixels, rounded
    g.Speed = 625;
    render::PairSlots(g, left, width);
    EXPECT_EQ(left, 200 - 63);
    // Only the offset follows the pixel scale; the slot width stays a plain share, here 30 % of
    // 1000.
    EXPECT_EQ(width, 300);
}

} // namespace
