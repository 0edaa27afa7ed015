#include "render/surface.h"

#include <cmath>

#include <QPainter>

#include "foundation/textutils.h"
#include "foundation/ui/colormath.h"
#include "platform/gui/report/reporttext.h"
#include "render/ecgviewmath.h"

namespace render {

namespace {

const gui::TextMeasure& pictureMeasure()
{
    static const gui::TextMeasure measure(96.0);
    return measure;
}

} // namespace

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

int PictureTextWidth(const QFont& font, const QString& text)
{
    return static_cast<int>(std::ceil(pictureMeasure().Width(font, text)));
}

int PictureTextHeight(const QFont& font)
{
    return static_cast<int>(std::ceil(pictureMeasure().Metrics(font).height()));
}

void DrawPictureText(QPainter& painter, int x, int y, const QString& text, const QColor& color)
{
    painter.setPen(color);
    painter.drawText(QPointF(x, y + pictureMeasure().Metrics(painter.font()).ascent()), text);
}

} // namespace render
