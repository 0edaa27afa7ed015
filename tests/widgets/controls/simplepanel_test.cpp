/*
 * Checks a panel whose bevel colours are derived from its own colour by a luminance percentage.
 * The free function SimplePanelShades is tested on plain colours first; the widget is then painted
 * into an image and its edge pixels are compared with the same function's result.
 */
#include "widgets/controls/simplepanel.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "componenttestkit.h"

using namespace componenttest;

namespace {

// Returns the largest difference over the three low bytes of two colours, so a limit of 1 allows
// each channel to be off by one. For (212, 208, 200) and (211, 208, 202) it gives 2.
int channelDistance(TColor a, TColor b)
{
    int worst = 0;
    for (int shift : { 0, 8, 16 })
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

constexpr TColor kButtonFace = RgbColor(212, 208, 200);

} // namespace

TEST(SimplePanel, ShadesFromThePanelsOwnColour)
{
    // 0: the bevel in the panel's own colour (up to the conversion's rounding).
    const PanelShades none = SimplePanelShades(kButtonFace, 0);
    EXPECT_LE(channelDistance(none.light, kButtonFace), 1);
    EXPECT_LE(channelDistance(none.dark, kButtonFace), 1);

    // 100: twice the luminance (beyond 240, so every channel is limited to 255) and black.
    const PanelShades full = SimplePanelShades(kButtonFace, 100);
    EXPECT_EQ(full.light, RgbColor(255, 255, 255));
    EXPECT_EQ(full.dark, RgbColor(0, 0, 0));

    // In between: luminance L +- L x p / 100 with hue and saturation kept.
    const TColor base = RgbColor(100, 50, 50);
    const HlsColor hls = ColorRGBToHLS(base);
    const PanelShades twenty = SimplePanelShades(base, 20);
    // Integer division drops the fraction, and the expected shades must round the same way: a
    // luminance of 71 at 20 percent moves by 14.
    const int d = hls.luminance * 20 / 100;
    EXPECT_EQ(twenty.light, ColorHLSToRGB({ hls.hue, hls.luminance + d, hls.saturation }));
    EXPECT_EQ(twenty.dark, ColorHLSToRGB({ hls.hue, hls.luminance - d, hls.saturation }));
    // The trip through RGB and back may lose one unit, hence the tolerance.
    EXPECT_NEAR(ColorRGBToHLS(twenty.light).luminance, hls.luminance + d, 1);

    // A dark saturated colour doubled stays coloured: only channels past 255 are limited.
    const TColor navy = RgbColor(0, 0, 128);
    const PanelShades doubled = SimplePanelShades(navy, 100);
    EXPECT_EQ(doubled.light, RgbColor(0, 0, 255));
}

TEST(SimplePanel, Luminance3DIsHeldInPercent)
{
    TSimplePanel panel;
    EXPECT_EQ(panel.Luminance3D(), 10);
    struct Case
    {
        int in, stored;
    } cases[] = { { 150, 100 }, { -5, 0 }, { 20, 20 }, { 100, 100 }, { 0, 0 } };
    // One panel serves all rows, so each stored value has to replace the one before it.
    for (const Case& c : cases) {
        panel.SetLuminance3D(c.in);
        EXPECT_EQ(panel.Luminance3D(), c.stored) << c.in;
    }
}

TEST(SimplePanel, PaintsALoweredBevelInShadesOfItsColour)
{
    TSimplePanel panel;
    panel.SetColor(QColor(212, 208, 200));
    panel.SetLuminance3D(20);
    panel.SetBevels(TBevelCut::bvLowered, TBevelCut::bvNone, 1, 0);
    panel.SetCaption(QStringLiteral("Комплексы"));
    panel.resize(160, 40);
    const QImage image = panel.grab().toImage();
    const PanelShades shades = SimplePanelShades(kButtonFace, 20);
    // A lowered bevel is dark along the top and left and light along the bottom and right; the
    // four samples take one pixel from each edge.
    EXPECT_EQ(FromQColor(image.pixelColor(50, 0)), shades.dark);
    EXPECT_EQ(FromQColor(image.pixelColor(0, 20)), shades.dark);
    EXPECT_EQ(FromQColor(image.pixelColor(50, 39)), shades.light);
    EXPECT_EQ(FromQColor(image.pixelColor(159, 20)), shades.light);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(212, 208, 200));
    // The bevel of width 1 takes a pixel from every side: 160 x 40 leaves 158 x 38.
    EXPECT_EQ(panel.InnerRect(), QRect(1, 1, 158, 38));
    SaveScreenshot(panel, QStringLiteral("simplepanel"));

    // At 0 percent the edge blends into the face, up to one unit of rounding.
    panel.SetLuminance3D(0);
    const QImage flat = panel.grab().toImage();
    EXPECT_LE(channelDistance(FromQColor(flat.pixelColor(50, 0)), kButtonFace), 1);
}
