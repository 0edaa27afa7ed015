/*
 * Does integer colour arithmetic on packed TColor values and offers the same on QColor. Public
 * functions taking a TColor first resolve system colours through ColorToRGB. Luminance and hue
 * changes convert to HLS, alter one component and convert back, while blending works directly on
 * the channels. The QColor overloads convert to TColor, call the matching function and put the
 * first colour's alpha back. No mutable state is shared, so calls may come in any order.
 */
#include "gui/paint/colormath.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kRgbMax = 255;

// The classic Windows desktop's system colours, by system colour index.
constexpr std::array<TColor, 31> kSystemColors = {
    RgbColor(212, 208, 200), // scroll bar
    RgbColor(58, 110, 165), // desktop
    RgbColor(10, 36, 106), // active caption
    RgbColor(128, 128, 128), // inactive caption
    RgbColor(212, 208, 200), // menu
    RgbColor(255, 255, 255), // window
    RgbColor(0, 0, 0), // window frame
    RgbColor(0, 0, 0), // menu text
    RgbColor(0, 0, 0), // window text
    RgbColor(255, 255, 255), // caption text
    RgbColor(212, 208, 200), // active border
    RgbColor(212, 208, 200), // inactive border
    RgbColor(128, 128, 128), // application workspace
    RgbColor(10, 36, 106), // highlight
    RgbColor(255, 255, 255), // highlight text
    RgbColor(212, 208, 200), // button face
    RgbColor(128, 128, 128), // button shadow
    RgbColor(128, 128, 128), // grey text
    RgbColor(0, 0, 0), // button text
    RgbColor(212, 208, 200), // inactive caption text
    RgbColor(255, 255, 255), // button highlight
    RgbColor(64, 64, 64), // 3-D dark shadow
    RgbColor(212, 208, 200), // 3-D light
    RgbColor(0, 0, 0), // tooltip text
    RgbColor(255, 255, 225), // tooltip background
    RgbColor(181, 181, 181), // (alternate button face)
    RgbColor(0, 0, 128), // hot-tracked item
    RgbColor(166, 202, 240), // active caption gradient
    RgbColor(192, 192, 192), // inactive caption gradient
    RgbColor(49, 106, 197), // menu highlight
    RgbColor(236, 233, 216), // menu bar
};

int red(TColor c)
{
    return static_cast<int>(c & 0xFF);
}
int green(TColor c)
{
    return static_cast<int>((c >> 8) & 0xFF);
}
int blue(TColor c)
{
    return static_cast<int>((c >> 16) & 0xFF);
}

// Clamps before narrowing to a byte, since 256 would otherwise wrap to 0. BlendColors relies on
// this when its percent extrapolates.
TColor rgb(int r, int g, int b)
{
    return RgbColor(static_cast<uint8_t>(std::clamp(r, 0, kRgbMax)), static_cast<uint8_t>(std::clamp(g, 0, kRgbMax)),
        static_cast<uint8_t>(std::clamp(b, 0, kRgbMax)));
}

// One channel's value on the 0..240 scale, from the low level n1 and the high level n2. Around the
// circle it rises over 0..40, stays at n2 up to 120, falls until 160 and then rests at n1.
int hueToRgb(int n1, int n2, int hue)
{
    // Callers pass a hue of 0..240 shifted by at most 80, so one wrap either way is enough.
    if (hue < 0)
        hue += kHlsMax;
    if (hue > kHlsMax)
        hue -= kHlsMax;
    if (hue < kHlsMax / 6)
        return n1 + (((n2 - n1) * hue + kHlsMax / 12) / (kHlsMax / 6));
    if (hue < kHlsMax / 2)
        return n2;
    if (hue < kHlsMax * 2 / 3)
        return n1 + (((n2 - n1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6));
    return n1;
}

// Integer percentages of large values must not overflow: long long throughout.
int scaledPercent(int value, int percent)
{
    return static_cast<int>(static_cast<long long>(value) * percent / 100);
}

} // namespace

TColor ColorToRGB(TColor color)
{
    if (!IsSystemColor(color))
        return color & 0x00FFFFFFu;
    // The low byte is the table index; the bound check keeps indexes above 30 from reading past
    // the table.
    const TColor index = color & 0xFFu;
    return index < kSystemColors.size() ? kSystemColors[index] : 0;
}

HlsColor ColorRGBToHLS(TColor color)
{
    color = ColorToRGB(color);
    const int r = red(color), g = green(color), b = blue(color);
    const int cMax = std::max({ r, g, b });
    const int cMin = std::min({ r, g, b });
    HlsColor hls;
    // Adding half the divisor rounds to nearest: pure red gives (255 * 240 + 255) / 510 = 120.
    hls.luminance = ((cMax + cMin) * kHlsMax + kRgbMax) / (2 * kRgbMax);
    // Greys must leave here, because delta is 0 and the hue steps below divide by it.
    if (cMax == cMin) {
        hls.saturation = 0;
        hls.hue = kHlsUndefinedHue;
        return hls;
    }
    const int sum = cMax + cMin;
    const int delta = cMax - cMin;
    // Saturation is the spread relative to the widest one possible at this lightness. Neither
    // divisor can be 0, as unequal channels keep sum within 1..509.
    if (hls.luminance <= kHlsMax / 2)
        hls.saturation = (delta * kHlsMax + sum / 2) / sum;
    else
        hls.saturation = (delta * kHlsMax + (2 * kRgbMax - sum) / 2) / (2 * kRgbMax - sum);
    // Each delta is the channel's distance below the maximum, scaled to 0..40, a sixth of the hue
    // circle.
    const int rDelta = ((cMax - r) * (kHlsMax / 6) + delta / 2) / delta;
    const int gDelta = ((cMax - g) * (kHlsMax / 6) + delta / 2) / delta;
    const int bDelta = ((cMax - b) * (kHlsMax / 6) + delta / 2) / delta;
    int hue;
    // On a tie red wins, then green. Magenta takes the red branch: 0 - 40 = -40, which wraps to
    // 200.
    if (r == cMax)
        hue = bDelta - gDelta;
    else if (g == cMax)
        hue = kHlsMax / 3 + rDelta - bDelta;
    else
        hue = kHlsMax * 2 / 3 + gDelta - rDelta;
    if (hue < 0)
        hue += kHlsMax;
    if (hue > kHlsMax)
        hue -= kHlsMax;
    hls.hue = hue;
    return hls;
}

TColor ColorHLSToRGB(const HlsColor& in)
{
    const int h = std::clamp(in.hue, 0, kHlsMax);
    const int l = std::clamp(in.luminance, 0, kHlsMax);
    const int s = std::clamp(in.saturation, 0, kHlsMax);
    if (s == 0) {
        // This division truncates, so grey 128 has luminance 120 and comes back as 127.
        const int grey = l * kRgbMax / kHlsMax;
        return rgb(grey, grey, grey);
    }
    // magic2 is the high channel level and magic1 the low one, lying evenly about the luminance.
    // Pure red (0, 120, 240) gives 240 and 0; red then reads hue 80, green 0 and blue 160 after
    // wrapping, which yields 255, 0, 0.
    const int magic2
        = l <= kHlsMax / 2 ? (l * (kHlsMax + s) + kHlsMax / 2) / kHlsMax : l + s - (l * s + kHlsMax / 2) / kHlsMax;
    const int magic1 = 2 * l - magic2;
    const int r = (hueToRgb(magic1, magic2, h + kHlsMax / 3) * kRgbMax + kHlsMax / 2) / kHlsMax;
    const int g = (hueToRgb(magic1, magic2, h) * kRgbMax + kHlsMax / 2) / kHlsMax;
    const int b = (hueToRgb(magic1, magic2, h - kHlsMax / 3) * kRgbMax + kHlsMax / 2) / kHlsMax;
    return rgb(r, g, b);
}

TColor AdjustLuminance(TColor color, int percent)
{
    HlsColor hls = ColorRGBToHLS(color);
    // The change is a share of the present luminance, so black stays black however negative the
    // percent. Pure red by 50 goes from 120 to 60 and becomes (128, 0, 0).
    hls.luminance = std::clamp(hls.luminance - scaledPercent(hls.luminance, percent), 0, kHlsMax);
    return ColorHLSToRGB(hls);
}

TColor BlendColors(TColor first, TColor second, int percent)
{
    // Resolve before reading channels: the low byte of a system colour is an index, not red.
    first = ColorToRGB(first);
    second = ColorToRGB(second);
    const auto channel = [percent](int a, int b) {
        return static_cast<int>(
            (static_cast<long long>(a) * percent + static_cast<long long>(b) * (100LL - percent)) / 100);
    };
    return rgb(
        channel(red(first), red(second)), channel(green(first), green(second)), channel(blue(first), blue(second)));
}

TColor MixHue(TColor first, TColor second, int percent)
{
    HlsColor a = ColorRGBToHLS(first);
    const HlsColor b = ColorRGBToHLS(second);
    // The mean is taken along the number scale, not the shorter way round the circle: hues 0 and
    // 200 at 50 give 100. A grey second colour pulls towards 160, and a grey first colour stays
    // grey.
    const long long hue = (static_cast<long long>(percent) * a.hue + (100LL - percent) * b.hue) / 100;
    a.hue = static_cast<int>(std::clamp<long long>(hue, 0, kHlsMax));
    return ColorHLSToRGB(a);
}

QColor ToQColor(TColor color)
{
    const TColor c = ColorToRGB(color);
    return QColor(red(c), green(c), blue(c));
}

TColor FromQColor(const QColor& color)
{
    const QColor c = color.toRgb();
    return rgb(c.red(), c.green(), c.blue());
}

namespace {

QColor withAlphaOf(TColor color, const QColor& alphaSource)
{
    QColor out = ToQColor(color);
    out.setAlpha(alphaSource.alpha());
    return out;
}

} // namespace

QColor AdjustLuminance(const QColor& color, int percent)
{
    // FromQColor's result selects the TColor overload, so this does not call itself.
    return withAlphaOf(AdjustLuminance(FromQColor(color), percent), color);
}

QColor BlendColors(const QColor& first, const QColor& second, int percent)
{
    return withAlphaOf(BlendColors(FromQColor(first), FromQColor(second), percent), first);
}

QColor MixHue(const QColor& first, const QColor& second, int percent)
{
    return withAlphaOf(MixHue(FromQColor(first), FromQColor(second), percent), first);
}

// Subtracting from 255 inverts within the byte, where ~ on an int would go negative. A black pen
// inverts the pixel, a white one leaves it, and applying the same pen twice restores it. The
// result is opaque.
QColor NotXorColor(const QColor& pen, const QColor& pixel)
{
    return QColor(
        255 - (pen.red() ^ pixel.red()), 255 - (pen.green() ^ pixel.green()), 255 - (pen.blue() ^ pixel.blue()));
}
