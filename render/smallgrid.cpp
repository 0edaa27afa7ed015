/*
 * Draws the paper and corner labels of small ECG pictures, and prepares their overlay picture and
 * lead baselines. DrawPaper fills the whole area, so it has to run before anything else is
 * painted. It also sets the pen from which the dotted-line helpers take their colour, and leaves
 * pen and brush changed, whereas DrawLabel restores the painter's state.
 */
#include "render/smallgrid.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

#include "foundation/colortable.h"
#include "foundation/ui/colormath.h"
#include "foundation/ui/drawutils.h"

namespace render::small {

void DrawHorzDots(QPainter& p, int x1, int x2, int y)
{
    DrawDottedLine(p, x1, y, x2, y, 2, p.pen().color(), 1);
}

void DrawVertDots(QPainter& p, int x, int y1, int y2)
{
    DrawDottedLine(p, x, y1, x, y2, 2, p.pen().color(), 1);
}

void DrawPaper(QPainter& p, const QRect& bounds, int centerX, int step, const TColorTable& colors)
{
    // Right and bottom are used as exclusive edges, as in bounds set by setCoords(0, 0, width,
    // height). A QRect(0, 0, width, height) would lose its last column and row.
    const int left = bounds.left(), top = bounds.top(), right = bounds.right(), bottom = bounds.bottom();
    p.setPen(ToQColor(colors.Color(1)));
    p.setBrush(ToQColor(colors.Color(0)));
    // A one-pixel outline covers one column and row more than the size given to drawRect, hence
    // the extra - 1.
    if (right - left >= 1 && bottom - top >= 1)
        p.drawRect(left, top, right - left - 1, bottom - top - 1);
    // A grid step of 0 (an image 1 or 2 pixels high) would never advance: no grid then.
    if (step <= 0)
        return;
    for (int y = step; y < bottom; y += step)
        DrawHorzDots(p, left + 1, right, y);
    // Walks outward from the centre both ways: width 100, centre 50 and step 20 give x 50, 70, 90
    // and m 50, 30, 10. The test m != x keeps the centre line from being drawn twice.
    for (int x = centerX, m = centerX; x < right; x += step, m -= step) {
        DrawVertDots(p, x, top, bottom);
        if (m != x)
            DrawVertDots(p, m, top, bottom);
    }
}

void DrawLabel(QPainter& p, int index, const QString& text, bool boxed, int w, int h, const TColorTable& colors)
{
    // Sizes come from the painter's current font, so the caller must set it first.
    const QFontMetrics metrics(p.font());
    const int tw = metrics.horizontalAdvance(text);
    const int th = metrics.height();
    int left, top, right, bottom;
    switch (index) {
    case 1:
        left = 4;
        right = 4 + tw + 6;
        bottom = h - 4;
        top = bottom - th - 4;
        break;
    case 2:
        right = w - 4;
        left = right - tw - 6;
        top = 4;
        bottom = 4 + th + 4;
        break;
    // With w 200, h 100 and a text 30 wide and 14 high, the box spans x 160 to 196 and y 78 to 96.
    case 3:
        right = w - 4;
        left = right - tw - 6;
        bottom = h - 4;
        top = bottom - th - 4;
        break;
    default:
        left = 4;
        right = 4 + tw + 6;
        top = 4;
        bottom = 4 + th + 4;
        break;
    }
    // setClipRect below replaces the caller's clip; without save and restore it would cut off
    // whatever is painted next.
    p.save();
    if (boxed) {
        if (right - left >= 1 && bottom - top >= 1) {
            p.setPen(ToQColor(colors.Color(1)));
            p.setBrush(Qt::NoBrush);
            p.drawRect(left, top, right - left - 1, bottom - top - 1);
        }
        ++left;
        ++top;
        --right;
        --bottom;
        if (right > left && bottom > top)
            p.fillRect(QRect(left, top, right - left, bottom - top), ToQColor(clInfoBk));
    } else {
        // The same inset as in the boxed case, so the text keeps its place in both styles.
        ++left;
        ++top;
        --right;
        --bottom;
    }
    if (right > left && bottom > top) {
        p.setClipRect(QRect(left, top, right - left, bottom - top));
        p.setPen(ToQColor(colors.Color(2)));
        // drawText takes the y of the text's baseline, so the ascent is added to the top.
        p.drawText(left + 2, top + 1 + metrics.ascent(), text);
    }
    p.restore();
}

void DrawLabels(QPainter& p, const std::array<QString, 4>& labels, bool boxed, int w, int h, const TColorTable& colors)
{
    for (int i = 0; i < 4; ++i)
        if (!labels[static_cast<std::size_t>(i)].isEmpty())
            DrawLabel(p, i, labels[static_cast<std::size_t>(i)], boxed, w, h, colors);
}

QImage TransparentOverlay(const QImage& picture)
{
    if (picture.isNull() || picture.hasAlphaChannel())
        return picture;
    // Four-byte pixels let the loop read each scan line as QRgb.
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    // Copied before the loop, which clears this pixel as well. Matching pixels inside the picture
    // are cleared too, not only those around its edge.
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == key)
                line[x] = 0;
    }
    return image;
}

std::array<int, 3> LeadBaselines(const std::array<bool, 3>& drawn, int height, int offset)
{
    const int n = static_cast<int>(std::count(drawn.begin(), drawn.end(), true));
    const int h = height;
    int places[3] = { 0, 0, 0 };
    if (n == 1)
        places[0] = h / 2;
    else if (n == 2) {
        // Height 100 gives t 33 and places 33 and 66; three leads would get 25, 50 and 75.
        const int t = h / 3;
        places[0] = (h - t) / 2;
        places[1] = places[0] + t;
    } else if (n == 3) {
        const int q = h / 4;
        places[0] = h / 2 - q;
        places[1] = h / 2;
        places[2] = h / 2 + q;
    }
    std::array<int, 3> baselines {};
    int slot = 0;
    // The slot advances only for a drawn lead: leads 1 and 3 at height 100 and offset 0 give 33,
    // 0, 66.
    for (std::size_t k = 0; k < 3; ++k)
        baselines[k] = drawn[k] ? places[slot++] + offset : 0;
    return baselines;
}

} // namespace render::small
