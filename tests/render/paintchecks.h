#pragma once

// Checks for painting functions on any surface: an image with a sentinel colour round the target,
// a recorded QPicture replayed onto such an image, and the pixels a picture changed.

#include <functional>
#include <vector>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QRect>

#include "render/surface.h"

namespace paintcheck {

inline constexpr QRgb kSentinel = 0xFF123456u;

// The target placed away from the image's corner, with a margin all round.
inline QRect TargetIn(const QSize& size, int margin = 17)
{
    return QRect(QPoint(margin + 3, margin), size);
}

inline QSize ImageFor(const QRect& target, int margin = 17)
{
    return QSize(target.right() + 1 + margin, target.bottom() + 1 + margin);
}

// The painting done into an image filled with the sentinel.
inline QImage Painted(const QSize& size, const std::function<void(QPainter&)>& paint)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kSentinel);
    QPainter p(&image);
    paint(p);
    return image;
}

// The painting recorded into a picture.
inline QPicture Recorded(const std::function<void(QPainter&)>& paint)
{
    QPicture picture;
    QPainter p(&picture);
    paint(p);
    p.end();
    return picture;
}

// The picture replayed onto an image filled with the sentinel.
inline QImage Replayed(const QPicture& picture, const QSize& size)
{
    return Painted(size, [&](QPainter& p) { p.drawPicture(0, 0, picture); });
}

// Pixels outside `inside` that are not the sentinel.
inline int ChangedOutside(const QImage& image, const QRect& inside)
{
    int changed = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!inside.contains(x, y) && image.pixel(x, y) != kSentinel)
                ++changed;
    return changed;
}

// The smallest rectangle holding every pixel that is not the sentinel (null when none).
inline QRect PaintedRect(const QImage& image)
{
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != kSentinel)
                r |= QRect(x, y, 1, 1);
    return r;
}

// The highest pixel of the colour inside `area` (the leftmost of a row); (-1, -1) when none.
inline QPoint Topmost(const QImage& image, const QRect& area, const QColor& color)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == color)
                return QPoint(x, y);
    return QPoint(-1, -1);
}

// Device pixels a millimetre at `dpi`.
inline double PixelsPerMm(double dpi)
{
    return dpi / 25.4;
}

// A piece of paper in device pixels at `dpi`, rounded.
inline QSize PaperSize(double dpi, double widthMm, double heightMm)
{
    const double perMm = PixelsPerMm(dpi);
    return QSize(qRound(widthMm * perMm), qRound(heightMm * perMm));
}

// A device to paint on: its resolution and its surface.
struct Device
{
    double Dpi = 96;
    render::TSurface Surface;

    QSize Paper(double widthMm, double heightMm) const { return PaperSize(Dpi, widthMm, heightMm); }
    // The screen's 11-pixel font grown with the resolution.
    QFont Font() const
    {
        QFont font;
        font.setPixelSize(static_cast<int>(11 * Dpi / 96));
        return font;
    }
};

// A screen and a printer.
inline std::vector<Device> TwoResolutions()
{
    return { { 96, render::TSurface::OfDpi(96) }, { 600, render::TSurface::OfDpi(600) } };
}

} // namespace paintcheck
