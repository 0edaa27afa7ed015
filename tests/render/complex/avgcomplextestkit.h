#pragma once

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "tests/render/devicetestkit.h"
#include "formats/quantpicture.h"
#include "tests/render/graph/graphtestkit.h"
#include "render/complex/avgcomplexpaint.h"

// A synthetic averaged beat for the complex painters: P, Q, R, S and T waves of three leads,
// the reference point (R) at sample 40 as the ST and QT libraries put it, 150 samples (600 ms).
// ADC units of 100 per mV, stored negated as the signal is, so the beat draws upright.
namespace avgtest {

inline TQuantPicture Beat(double scale, int count = 150)
{
    struct Wave
    {
        double at, width, mv;
    };
    const Wave waves[] = { { 15, 4, 0.15 }, { 35, 1.5, -0.12 }, { 40, 2.0, 1.2 }, { 45, 1.8, -0.3 }, { 95, 9, 0.3 } };
    const double leadGain[3] = { 1.0, 0.6, -0.4 };
    TQuantPicture p {};
    p.Origin = TQuantPicture::ReferenceSample;
    p.Count = count;
    for (int lead = 0; lead < 3; ++lead) {
        for (int i = 0; i < TQuantPicture::Slots; ++i) {
            double mv = 0;
            for (const Wave& w : waves)
                mv += w.mv * std::exp(-0.5 * (i - w.at) * (i - w.at) / (w.width * w.width));
            if (i > 47 && i < 80)
                mv += 0.05 * scale * (lead == 2 ? -1 : 1); // a small ST shift
            p.Samples[lead][i] = static_cast<int16_t>(std::lround(-100.0 * mv * scale * leadGain[lead]));
        }
    }
    return p;
}

// Averaged-complex pictures painted on every device (devicetest::PaintEverywhere) with the
// distinct colours; the check gets the picture and the geometry the painter used.
class PictureTest : public ::testing::Test
{
protected:
    using CheckFn = std::function<void(const QImage&, const QRect& target, const render::TQuantGeometry&)>;

    // The picture in `target` of an image of `size` (screen pixels); the origin sample in the
    // middle (`centred`) or where QuantOriginX puts it.
    void PaintEverywhere(
        const QSize& size, const QRect& target, bool centred, const devicetest::PaintFn& paint, const CheckFn& check)
    {
        devicetest::PaintEverywhere(size, target, colors, paint,
            [&](const devicetest::TDevice& device, const QImage& image, const QRect& deviceTarget) {
                render::TQuantGeometry g = render::TQuantGeometry::Of(
                    deviceTarget.size(), render::TSurface::OfDpi(device.Dpi, &colors), options);
                if (centred)
                    g.OriginX = g.Width / 2;
                check(image, deviceTarget, g);
            });
    }

    TColorTable colors = graphtest::DistinctColors();
    render::TQuantOptions options;
};

// A screen view of the averaged complexes (the quantum view, the pair view) on a 1920 x 1080
// screen of rounded density, 50 pixels a cm, drawing with the distinct colours.
template <class View> class ScreenViewTest : public ::testing::Test
{
protected:
    ScreenViewTest(int width, int height) { view.SetSize(width, height); }

    TColorTable colors = graphtest::DistinctColors();
    View view { render::TScreenInfo { 1920, 1080, false }, &colors };
};

} // namespace avgtest
