/*
 * Pins down the colour arithmetic: conversion between RGB and a hue, luminance and saturation
 * scale, the adjusting and blending built on colours, and the resolving of system colours. Exact
 * results are compared directly, while colours that went through the HLS scale and back are
 * compared by their worst channel, because integer rounding may shift them slightly.
 */
#include "gui/paint/colormath.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

constexpr TColor kPureRed = RgbColor(255, 0, 0);
constexpr TColor kPureBlue = RgbColor(0, 0, 255);

// Gives the largest difference among the three 8-bit channels, not their sum: (200, 100, 50)
// against (198, 101, 50) gives 2. Channels become int before the subtraction so that abs gets a
// signed difference.
int channelDistance(TColor a, TColor b)
{
    int worst = 0;
    for (int shift : { 0, 8, 16 })
        worst
            = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return worst;
}

} // namespace

TEST(ColorMath, HlsScaleOfKnownColours)
{
    struct Case
    {
        TColor color;
        HlsColor hls;
    };
    const Case cases[] = {
        { RgbColor(255, 0, 0), { 0, 120, 240 } },
        { RgbColor(0, 255, 0), { 80, 120, 240 } },
        { RgbColor(0, 0, 255), { 160, 120, 240 } },
        { RgbColor(128, 128, 128), { 160, 120, 0 } }, // a grey: hue 160, saturation 0
        { RgbColor(0, 0, 0), { 160, 0, 0 } },
        { RgbColor(255, 255, 255), { 160, 240, 0 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorRGBToHLS(c.color), c.hls) << std::hex << c.color;
}

TEST(ColorMath, RoundTripStaysWithinTheConversionsRounding)
{
    // 15, 17 and 51 all divide 255, so each channel reaches both 0 and 255: 18 * 16 * 6 = 1728
    // colours.
    for (int r = 0; r < 256; r += 15) {
        for (int g = 0; g < 256; g += 17) {
            for (int b = 0; b < 256; b += 51) {
                const TColor c = RgbColor(r, g, b);
                EXPECT_LE(channelDistance(ColorHLSToRGB(ColorRGBToHLS(c)), c), 3) << r << "," << g << "," << b;
            }
        }
    }
}

TEST(ColorMath, AdjustLuminance)
{
    EXPECT_EQ(AdjustLuminance(RgbColor(200, 100, 50), 100), RgbColor(0, 0, 0));
    EXPECT_LE(channelDistance(AdjustLuminance(RgbColor(200, 100, 50), 0), RgbColor(200, 100, 50)), 3);
    // Darkening keeps the hue; lightening beyond white stays white instead of wrapping.
    EXPECT_EQ(ColorRGBToHLS(AdjustLuminance(kPureRed, 50)).hue, 0);
    EXPECT_LT(ColorRGBToHLS(AdjustLuminance(kPureRed, 50)).luminance, 120);
    EXPECT_EQ(AdjustLuminance(RgbColor(250, 250, 250), -300), RgbColor(255, 255, 255));
}

TEST(ColorMath, BlendColors)
{
    EXPECT_EQ(BlendColors(kPureRed, kPureBlue, 100), kPureRed);
    EXPECT_EQ(BlendColors(kPureRed, kPureBlue, 0), kPureBlue);
    // The percentage is the first colour's weight: 255 * 50 / 100 = 127.5, cut down to 127.
    EXPECT_EQ(BlendColors(kPureRed, kPureBlue, 50), RgbColor(127, 0, 127));
    // Extrapolation is held to the channel range.
    EXPECT_EQ(BlendColors(kPureRed, kPureBlue, 200), RgbColor(255, 0, 0));
}

TEST(ColorMath, MixHueTakesLuminanceAndSaturationOfTheFirst)
{
    const TColor mixed = MixHue(kPureRed, kPureBlue, 50);
    const HlsColor hls = ColorRGBToHLS(mixed);
    // Halfway between red's hue 0 and blue's 160; the tolerance covers rounding through RGB.
    EXPECT_NEAR(hls.hue, 80, 1);
    EXPECT_EQ(hls.luminance, 120);
    EXPECT_EQ(hls.saturation, 240);
}

TEST(ColorMath, SystemColoursResolveToTheClassicDefaults)
{
    EXPECT_EQ(ColorToRGB(clInfoBk), RgbColor(255, 255, 225));
    EXPECT_EQ(ColorToRGB(clWindow), RgbColor(255, 255, 255));
    // A system colour index outside the known ones resolves to black.
    EXPECT_EQ(ColorToRGB(kSystemColorFlag | 200), 0u);
    EXPECT_EQ(ToQColor(clInfoBk), QColor(255, 255, 225));
    EXPECT_EQ(FromQColor(QColor(1, 2, 3)), RgbColor(1, 2, 3));
    // Alpha is kept from the first colour; blending it too would give about 191.
    EXPECT_EQ(BlendColors(QColor(255, 0, 0, 128), QColor(0, 0, 255), 50), QColor(127, 0, 127, 128));
}
