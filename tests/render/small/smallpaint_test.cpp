#include "render/small/smallpaint.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "formats/signalview.h"
#include "render/paintchecks.h"
#include "render/strip/stripstudy.h"
#include "render/strip/striptestkit.h"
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

// Each drawn lead keeps to its own band of the picture: a third of the height for three leads, the
// whole height for one. Where the traces at the chosen amplitude would leave their bands (tall
// ventricular complexes), one gain for all leads brings the widest to its band; where they fit, the
// chosen amplitude stays. Nothing of a trace lies on the rows where two bands meet or on the frame.
TEST(SmallStripPaintTest, EachLeadKeepsToItsBandAndTheAmplitudeFitsIt)
{
    struct Case
    {
        double scale; // of the synthetic waves
        int amplitude; // mm/mV
        std::array<bool, 3> shown;
        bool lowered; // the gain falls below 1
    };
    const Case cases[] = {
        { 2.5, 20, { true, true, true }, true },
        { 1.0, 10, { true, true, true }, true },
        { 0.3, 5, { true, true, true }, false },
        { 2.5, 10, { true, false, false }, true },
        { 1.0, 10, { false, true, true }, false },
    };
    const QSize size(180, 110); // a thumbnail of the complexes page
    const render::TSurface surface = render::TSurface::OfDpi(96);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", " << c.amplitude << " mm/mV, leads " << c.shown[0]
                                        << c.shown[1] << c.shown[2]);
        testsupport::SyntheticOptions synthetic;
        synthetic.PvcEvery = 2;
        synthetic.Scale = c.scale;
        striptest::Study study(synthetic);
        const render::TSignalFrames signal(&study.Source);
        const TComplexList& beats = study.Results->Complexes;
        std::int32_t ventricular = -1;
        for (std::int32_t i = 4; i < beats.Count() && ventricular < 0; ++i)
            if (beats[i]->Class == 'V')
                ventricular = beats[i]->Position;
        ASSERT_GE(ventricular, 0);
        render::TSmallStripOptions options;
        options.Position = ventricular;
        options.AllLeads = true;
        options.Shown = c.shown;
        options.Amplitude = c.amplitude;
        options.MarkComplex = false;
        const render::small::TLayout layout = render::SmallStripLayout(size, options, study.View(), signal);
        const render::small::TScale& scale = layout.Scale;
        const int drawn = static_cast<int>(std::count(c.shown.begin(), c.shown.end(), true));
        EXPECT_EQ(c.lowered, scale.Gain < 1) << scale.Gain;

        // Every sample shown of a lead lies inside its band, two rows clear of each edge.
        const std::int64_t first = std::max(scale.XToSample(0, ventricular), 0);
        const std::int64_t last = std::min<std::int64_t>(scale.XToSample(size.width(), ventricular), signal.Count - 1);
        const std::int32_t zero = render::AdcZeroOf(signal.AdcBits);
        int slot = 0, widest = 0, room = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            if (!c.shown[k]) {
                EXPECT_EQ(layout.Baselines[k], 0);
                continue;
            }
            const render::small::TBand band = layout.Bands[k];
            EXPECT_EQ(band.Top, slot * size.height() / drawn) << k;
            EXPECT_EQ(band.Bottom, (slot + 1) * size.height() / drawn) << k;
            ++slot;
            int top = INT_MAX, bottom = INT_MIN;
            for (std::int64_t i = first; i <= last; ++i) {
                const int y = scale.ValueToY(signal.Value(i, static_cast<int>(k)), layout.Baselines[k], zero);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
            EXPECT_GE(top, band.Top + 2) << "lead " << k + 1;
            EXPECT_LE(bottom, band.Bottom - 3) << "lead " << k + 1;
            widest = std::max(widest, bottom - top);
            room = band.Bottom - band.Top - 5;
        }
        if (c.lowered) {
            EXPECT_GE(widest, room - 2) << "the widest trace fills its band";
        }

        // On the picture: no trace where bands meet, nor on the frame rows.
        const QImage image = paintcheck::Painted(size, [&](QPainter& p) {
            EXPECT_TRUE(render::PaintSmallStrip(p, QRect(QPoint(0, 0), size), surface, study.View(), options));
        });
        const QColor background = surface.Color(color::Background);
        const QColor grid = surface.Color(color::Divider);
        std::vector<int> clearRows { 0, size.height() - 1 };
        for (int s = 1; s < drawn; ++s) {
            clearRows.push_back(s * size.height() / drawn - 1);
            clearRows.push_back(s * size.height() / drawn);
        }
        for (int y : clearRows)
            for (int x = 1; x < size.width() - 1; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                EXPECT_TRUE(pixel == background || pixel == grid) << "trace at " << x << ", " << y;
            }
    }
}

} // namespace
