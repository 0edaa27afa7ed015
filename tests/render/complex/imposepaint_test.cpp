#include "render/complex/imposepaint.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "gui/paint/colormath.h"

#include "render/paintchecks.h"
#include "render/strip/stripstudy.h"
#include "render/strip/striptestkit.h"
#include "render/surface.h"

namespace {

// The superimposition of the normal beats at two resolutions: every complex aligned a grid step left
// of the centre, the current one in full colour over the faded group, nothing outside the target.
TEST(ImposePaintTest, AlignsTheComplexesAtAnyResolutionInsideTheTarget)
{
    striptest::Study study;
    const TComplexList& beats = study.Results->Complexes;
    std::vector<const TComplex*> group;
    for (std::int32_t i = 3; i < 15; ++i)
        group.push_back(beats[i]);
    const TComplex& current = *beats[20];
    for (const paintcheck::Device& device : paintcheck::TwoResolutions()) {
        const double dpi = device.Dpi;
        SCOPED_TRACE(testing::Message() << dpi << " dpi");
        render::TImposeOptions options;
        options.Font = device.Font();
        options.AllLeads = true;
        options.Labels[2] = QStringLiteral("Кластер 1");
        const render::TSurface& surface = device.Surface;
        const QSize size = device.Paper(60, 45);
        QImage overlay(12, 8, QImage::Format_RGB32);
        overlay.fill(Qt::red);
        overlay.setPixel(0, 7, qRgb(255, 255, 255));
        options.Overlay = render::small::TransparentOverlay(overlay);
        const QRect target = paintcheck::TargetIn(size);
        const auto paint = [&](QPainter& p) {
            render::PaintSuperimposition(p, target, surface, study.View(), options, group, current);
        };
        const QImage image = paintcheck::Painted(paintcheck::ImageFor(target), paint);
        EXPECT_EQ(paintcheck::ChangedOutside(image, target), 0);
        EXPECT_EQ(paintcheck::PaintedRect(image), target);
        const QImage replayed = paintcheck::Replayed(paintcheck::Recorded(paint), image.size());
        EXPECT_EQ(paintcheck::ChangedOutside(replayed, target), 0);

        EXPECT_EQ(image.pixelColor(target.topLeft() + QPoint(4 + 11, 4 + 7)), QColor(Qt::red)); // the overlay
        EXPECT_EQ(image.pixelColor(target.topLeft() + QPoint(4, 4 + 7)), surface.Color(color::Background));

        const render::small::TLayout layout
            = render::ImposeLayout(size, options, study.View(), render::TSignalFrames(&study.Source));
        const int step = layout.Scale.GridStep;
        EXPECT_EQ(step, static_cast<int>(std::lround(size.height() * 0.2)));
        EXPECT_EQ(layout.Scale.ShiftX, step);
        // The R peak of the current complex is the highest full-colour point of lead 1.
        const int x = target.left() + size.width() / 2 - step;
        const QRect lead1(target.left(), target.top(), size.width(), layout.Baselines[0]);
        const QPoint peak = paintcheck::Topmost(image, lead1, surface.Color(color::ClassNormal));
        EXPECT_NEAR(peak.x(), x, 2 + dpi / 200);
        // The group lies under it in the faded colour, its peaks on the same column.
        const QColor faded = BlendColors(surface.Color(color::ClassNormal), surface.Color(color::Background), 25);
        EXPECT_NEAR(paintcheck::Topmost(image, lead1, faded).x(), x, 2 + dpi / 200);
    }
}

} // namespace
