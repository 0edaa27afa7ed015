#include "render/surface.h"

#include <cmath>

#include "foundation/textutils.h"
#include "gui/paint/colormath.h"
#include "render/strip/ecgviewmath.h"

namespace render {

void ScreenPixelsPerCm(int diagonal, const TScreenInfo& screen, int& perCmX, int& perCmY)
{
    perCmX = perCmY = 0;
    if (diagonal <= 0 || screen.Width <= 0 || screen.Height <= 0)
        return;
    const double h = static_cast<double>(screen.Width);
    const double v = static_cast<double>(screen.Height);
    const double aspect = h / v;
    const double heightCm = diagonal / std::sqrt(aspect * aspect + 1.0);
    perCmX = detail::TruncInt(h / (aspect * heightCm));
    perCmY = detail::TruncInt(v / heightCm);
    if (!screen.StrictAspect) {
        perCmX = RoundToMultiple(perCmX, 10);
        perCmY = RoundToMultiple(perCmY, 10);
    }
}

QColor TSurface::Color(color::Entry entry) const
{
    return ToQColor(Table().Color(entry));
}

TSurface TSurface::OfDpi(double dpi, const TColorTable* colors)
{
    TSurface s;
    s.PixelsPerCmX = s.PixelsPerCmY = dpi / 2.54;
    s.Colors = colors;
    s.PixelScale = dpi / 96.0;
    return s;
}

} // namespace render
