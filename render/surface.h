#pragma once

#include <QColor>

#include "foundation/colortable.h"

namespace render {

// The screen a view measures paper scale on: its resolution in pixels and whether the pixel
// densities are kept as measured ("StrictAspect") or rounded to multiples of 10.
struct TScreenInfo
{
    int Width = 1920;
    int Height = 1080;
    bool StrictAspect = false;
};

// Screen pixels per centimetre from the diagonal in centimetres and the resolution: the exact
// densities truncated, then rounded to the nearest multiple of 10 (halves up) unless strict.
// A 42 cm 1920 x 1080 screen gives 50 x 50 (52 x 52 strict); 1280 x 1024 gives 40 x 40.
// A diagonal or resolution of 0 or less gives 0 x 0.
void ScreenPixelsPerCm(int diagonal, const TScreenInfo& screen, int& perCmX, int& perCmY);

// The device a painter paints on, as the painter needs it: its scale and the colours. A screen
// view passes its screen's densities; a printed page, a PDF or an EMF passes the device's own
// (dpi / 2.54), so that one painter gives the same picture at true paper scale on every surface.
struct TSurface
{
    double PixelsPerCmX = 0;
    double PixelsPerCmY = 0;
    const TColorTable* Colors = nullptr; // null: the program's table
    // Device pixels that one pixel of a screen layout covers: fonts, frames, paddings and pen
    // widths that a painter gives in screen pixels are drawn this many times larger, so that
    // text keeps its size on paper. 1 on a screen; OfDpi gives dpi / 96.
    double PixelScale = 1;

    const TColorTable& Table() const { return Colors != nullptr ? *Colors : ColorTable(); }
    QColor Color(color::Entry entry) const;

    // The scale of a device of `dpi` dots per inch, in both directions; a screen pixel is taken
    // as 1/96 inch.
    static TSurface OfDpi(double dpi, const TColorTable* colors = nullptr);
};

} // namespace render
