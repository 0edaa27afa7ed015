#pragma once

#include <algorithm>
#include <cmath>
#include <functional>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QRect>

#include <gtest/gtest.h>

#include "foundation/colortable.h"
#include "render/surface.h"

// Helpers of the painter tests that paint one picture on several devices: straight into an
// image, or recorded into a QPicture (as the report pages keep them) and played back into an
// image, at a screen's 96 dpi and a printer's 600 dpi.
namespace devicetest {

struct TDevice
{
    const char* Name;
    double Dpi;
    bool Recorded; // through a QPicture
    double Scale() const { return Dpi / 96.0; } // device pixels per screen pixel
};

inline constexpr TDevice kDevices[] = {
    { "image at 96 dpi", 96, false },
    { "picture at 96 dpi", 96, true },
    { "image at 600 dpi", 600, false },
    { "picture at 600 dpi", 600, true },
};

// The colour around the target: no painter draws it.
inline const QColor kOutside(1, 2, 3);

using PaintFn = std::function<void(QPainter& painter, const QRect& target, const render::TSurface& surface)>;

// An image of `size` filled with kOutside, painted by `paint` into `target` on the device.
inline QImage Paint(
    const TDevice& device, const QSize& size, const QRect& target, const TColorTable& colors, const PaintFn& paint)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kOutside);
    const render::TSurface surface = render::TSurface::OfDpi(device.Dpi, &colors);
    QPainter painter(&image);
    if (!device.Recorded) {
        paint(painter, target, surface);
        return image;
    }
    QPicture picture;
    {
        QPainter recorder(&picture);
        paint(recorder, target, surface);
    }
    picture.play(&painter);
    return image;
}

// The pixels outside `target` that are not kOutside.
inline int PaintedOutside(const QImage& image, const QRect& target)
{
    const QRgb outside = kOutside.rgb();
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] != outside && !target.contains(x, y))
                ++n;
    }
    return n;
}

// A rectangle of screen pixels on a device of `scale` device pixels per screen pixel.
inline QRect Scaled(const QRect& r, double scale)
{
    return QRect(std::lround(r.x() * scale), std::lround(r.y() * scale), std::lround(r.width() * scale),
        std::lround(r.height() * scale));
}

using CheckFn = std::function<void(const TDevice& device, const QImage& image, const QRect& target)>;

// Paints the picture on every device into an image of `screenSize` screen pixels, at
// `screenTarget` scaled to the device; checks that nothing lands outside the target, then hands
// the picture to `check`.
inline void PaintEverywhere(const QSize& screenSize, const QRect& screenTarget, const TColorTable& colors,
    const PaintFn& paint, const CheckFn& check)
{
    for (const TDevice& device : kDevices) {
        SCOPED_TRACE(device.Name);
        const QRect target = Scaled(screenTarget, device.Scale());
        const QImage image
            = Paint(device, Scaled(QRect(QPoint(0, 0), screenSize), device.Scale()).size(), target, colors, paint);
        EXPECT_EQ(PaintedOutside(image, target), 0);
        check(device, image, target);
    }
}

// Pixels of a colour in a row of the image, from x0 to x1 (inclusive).
inline int CountInRow(const QImage& image, int y, int x0, int x1, const QColor& color)
{
    int n = 0;
    for (int x = std::max(x0, 0); x <= std::min(x1, image.width() - 1); ++x)
        if (image.pixelColor(x, y) == color)
            ++n;
    return n;
}

} // namespace devicetest
