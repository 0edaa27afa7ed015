#pragma once

#include <QColor>

#include "foundation/colortable.h"

// Colour arithmetic shared by the painters, the pages, the report pictures and the components.
//
// Colours are TColor values (colortable.h: red in the low byte, then green, then blue). A system
// colour (top bit set) is first turned into its RGB value by ColorToRGB, so every result below is
// a plain RGB colour with the top byte 0.
//
// HLS values are on the scale 0..240 of the classic Windows conversion: hue, luminance and
// saturation each 0..240, a grey has hue 160 and saturation 0. The conversions are integer
// arithmetic with the rounding of that conversion, so a round trip may move a channel by one.

inline constexpr int kHlsMax = 240;
inline constexpr int kHlsUndefinedHue = kHlsMax * 2 / 3; // 160: the hue given to greys

struct HlsColor
{
    int hue = 0; // 0..240
    int luminance = 0; // 0..240
    int saturation = 0; // 0..240

    bool operator==(const HlsColor&) const = default;
};

// The RGB value of a colour: an RGB colour stays as it is (its top byte cleared); a system colour
// gives the Windows default of that system colour (the colours of a classic Windows desktop, the
// same on screen and on paper); an unknown system index gives black.
TColor ColorToRGB(TColor color);

HlsColor ColorRGBToHLS(TColor color);
// Components outside 0..240 are held at the nearest end.
TColor ColorHLSToRGB(const HlsColor& hls);

// The colour with its luminance L replaced by L - L x percent / 100 (integer division towards
// zero), held in 0..240: positive percents darken (100 gives black), negative ones lighten.
// By 0 the colour comes back up to the rounding of the conversion.
TColor AdjustLuminance(TColor color, int percent);

// Per channel (first x percent + second x (100 - percent)) / 100, integer division, each channel
// held in 0..255 (a percent outside 0..100 extrapolates). (red, blue, 50) gives 127, 0, 127.
TColor BlendColors(TColor first, TColor second, int percent);

// Hue = (percent x first hue + (100 - percent) x second hue) / 100, held in 0..240; luminance
// and saturation those of the first colour.
TColor MixHue(TColor first, TColor second, int percent);

// Between TColor and Qt. ToQColor resolves a system colour with ColorToRGB; the alpha is opaque.
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color); // the colour's RGB value; alpha is dropped

// The same arithmetic on Qt colours (alpha of the first colour kept).
QColor AdjustLuminance(const QColor& color, int percent);
QColor BlendColors(const QColor& first, const QColor& second, int percent);
QColor MixHue(const QColor& first, const QColor& second, int percent);

// Windows' not-xor-pen of two colours: what a pen drawn with that raster operation leaves over a
// pixel, ~(pen ^ pixel) per channel.
QColor NotXorColor(const QColor& pen, const QColor& pixel);
