#include "render/smallpaint.h"

#include <cmath>

#include <gtest/gtest.h>

#include "formats/signalview.h"
#include "render/paintchecks.h"
#include "render/stripstudy.h"
#include "render/striptestkit.h"
#include "render/surface.h"

namespace {

// A thumbnail 60 x 22.5 mm at two resolutions: the grid and the seconds grow with the picture, the
// beat at the centre stands on the centre column and its neighbour a second's width further on,
// and nothing is painted outside the target, on an image or through a picture.
TEST(SmallStripPaintTest, ScalesWithThePictureAndStaysInsideTheTarget)
{
    striptest::Study study;
    const TComplexList& beats = study.Results->Complexes;
    const TComplex& centre = *beats[20];
    const TComplex& next = *beats[21];
    for (const paintcheck::Device& device : paintcheck::TwoResolutions()) {
        SCOPED_TRACE(testing::Message() << device.Dpi << " dpi");
        const double dpi = device.Dpi;
        const render::TSurface& surface = device.Surface;
        const QSize size = device.Paper(60, 22.5);
        render::TSmallStripOptions options;
        options.Font = device.Font();
        options.Position = centre.Position;
        options.AllLeads = true;
        options.CenterLine = true;
        options.MarkComplex = false;
        options.Labels[1] = QStringLiteral("N 123");
        options.Labels[3] = QStringLiteral("09:31:05");
        const QRect target = paintcheck::TargetIn(size);
        const auto paint
            = [&](QPainter& p) { EXPECT_TRUE(render::PaintSmallStrip(p, target, surface, study.View(), options)); };
        const QImage image = paintcheck::Painted(paintcheck::ImageFor(target), paint);
        EXPECT_EQ(paintcheck::ChangedOutside(image, target), 0);
        EXPECT_EQ(paintcheck::PaintedRect(image), target);
        const QImage replayed = paintcheck::Replayed(paintcheck::Recorded(paint), image.size());
        EXPECT_EQ(paintcheck::ChangedOutside(replayed, target), 0);

        // A grid step (10 mm of paper) of a fifth of the height; 50 mm a second.
        const int step = static_cast<int>(std::lround(size.height() * 0.2));
        const render::small::TLayout layout
            = render::SmallStripLayout(size, options, study.View(), render::TSignalFrames(&study.Source));
        EXPECT_EQ(layout.Scale.GridStep, step);
        // Dotted grid columns a step apart from the centre, none between them.
        const auto dotsIn = [&](int x) {
            int dots = 0;
            for (int y = 1; y < size.height() - 1; ++y)
                dots += image.pixelColor(target.left() + x, target.top() + y) == surface.Color(color::Divider);
            return dots;
        };
        EXPECT_GE(dotsIn(size.width() / 2 + step), size.height() / 3);
        EXPECT_GE(dotsIn(size.width() / 2 - 2 * step), size.height() / 3);
        EXPECT_LE(dotsIn(size.width() / 2 + step + step / 2), size.height() / step + 1);
        // The R peaks: the highest points of lead 1 in their beats' colour.
        const QColor normal = surface.Color(color::ClassNormal);
        const double second = 500 * step / 100.0;
        for (const TComplex* beat : { &centre, &next }) {
            const int x = target.left() + size.width() / 2
                + static_cast<int>((beat->Position - centre.Position) / double(kSamplesPerSecond) * second);
            const QRect around(
                x - static_cast<int>(second / 10), target.top(), static_cast<int>(second / 5), layout.Baselines[0]);
            const QPoint peak = paintcheck::Topmost(image, around, normal);
            EXPECT_NEAR(peak.x(), x, 2 + dpi / 200) << beat->Position;
        }
    }
}

} // namespace
