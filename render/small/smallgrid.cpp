/*
 * Draws the parts shared by small signal pictures: the paper with its dotted grid, corner labels,
 * an overlay image and the baselines of up to three leads. TScale converts between samples or
 * values and pixels, with the grid step, a fifth of the picture's height, as its unit. DrawPaper
 * lays the background and must come before whatever is to stay visible on it. The dot helpers take
 * their colour from the painter's pen, so the pen has to be set before they are called.
 */
#include "render/small/smallgrid.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

#include "formats/signalview.h"
#include "foundation/colortable.h"
#include "gui/paint/colormath.h"
#include "gui/paint/drawutils.h"
#include "render/strip/ecgviewmath.h"
#include "render/strip/stripstudy.h"
#include "render/strip/striptext.h"
#include "render/surface.h"

namespace render::small {

using detail::RoundHalfUp;
using detail::TruncInt;

// Heights of 1 and 2 round to 0, which the grid functions and XToSample handle separately; a
// height of 102 gives 20.
int TScale::GridStepOf(int height)
{
    return RoundHalfUp(height * 0.2);
}

TScale TScale::Of(const QSize& size, const TOptions& options, int adcBits)
{
    return TScale { size.width(), GridStepOf(size.height()), options.Speed, options.Amplitude, AdcScaleOf(adcBits), 0 };
}

// The origin falls at half the width, less ShiftX. At speed 100, kSamplesPerSecond samples span
// one grid step. The product is formed in 64 bits because long recordings would overflow 32.
int TScale::SampleToX(std::int64_t sample, std::int64_t origin) const
{
    const std::int64_t product = (sample - origin) * std::int64_t(Speed) * GridStep;
    return TruncInt(static_cast<double>(product) * (1.0 / (100.0 * kSamplesPerSecond)) + Width / 2 - ShiftX);
}

std::int32_t TScale::XToSample(int x, std::int64_t origin) const
{
    const std::int64_t scale = std::int64_t(Speed) * GridStep;
    // A zero speed or grid step maps each x to the origin instead of dividing by zero.
    if (scale == 0)
        return detail::ClampToInt32(origin);
    const double v = (x + ShiftX - Width / 2) * (100.0 * kSamplesPerSecond / static_cast<double>(scale));
    return detail::ClampToInt32(origin + RoundHalfUp(v));
}

// A value equal to level falls on the baseline. The difference is widened first, since two 32-bit
// values can lie further apart than 32 bits hold.
int TScale::ValueToY(std::int32_t value, int baseline, std::int32_t level) const
{
    const std::int64_t product = (std::int64_t(value) - level) * Amplitude * GridStep;
    return TruncInt(baseline + static_cast<double>(product) * Gain / AdcScale);
}

void DrawHorzDots(QPainter& p, int x1, int x2, int y)
{
    DrawDottedLine(p, x1, y, x2, y, 2, p.pen().color(), 1);
}

void DrawVertDots(QPainter& p, int x, int y1, int y2)
{
    DrawDottedLine(p, x, y1, x, y2, 2, p.pen().color(), 1);
}

// Draws the collected lines in one call with the painter's current pen, then empties the list so
// the next flush does not repeat them.
void TLeadLines::Flush(QPainter& p)
{
    p.drawLines(m_lines);
    m_lines.clear();
}

void DrawPaperFrame(QPainter& p, const QSize& size, const TSurface& surface)
{
    p.setPen(surface.Color(color::Divider));
    p.setBrush(surface.Color(color::Background));
    strip::frameRect(p, 0, 0, size.width(), size.height());
}

void DrawPaperGrid(QPainter& p, const QSize& size, int centerX, int step, const TSurface& surface)
{
    // A grid step of 0 (a picture 1 or 2 pixels high) would never advance: no grid then.
    if (step <= 0)
        return;
    const int right = size.width(), bottom = size.height();
    p.setBrush(Qt::NoBrush);
    p.setPen(surface.Color(color::Divider));
    for (int y = step; y < bottom; y += step)
        DrawHorzDots(p, 1, right, y);
    // x and m walk away from the centre together, giving a symmetric grid: width 200, centre 100
    // and step 30 put lines at 100, 130 and 70, 160 and 40, 190 and 10. The m != x test avoids
    // drawing the centre twice.
    for (int x = centerX, m = centerX; x < right; x += step, m -= step) {
        DrawVertDots(p, x, 0, bottom);
        if (m != x)
            DrawVertDots(p, m, 0, bottom);
    }
}

void DrawPaper(QPainter& p, const QSize& size, int centerX, int step, const TSurface& surface)
{
    // A picture too low for a grid still gets its background, but no frame.
    if (step <= 0) {
        p.fillRect(QRect(QPoint(0, 0), size), surface.Color(color::Background));
        return;
    }
    DrawPaperFrame(p, size, surface);
    DrawPaperGrid(p, size, centerX, step, surface);
}

void DrawOverlay(QPainter& p, const QImage& overlay)
{
    if (!overlay.isNull())
        p.drawImage(4, 4, overlay);
}

// The index picks the corner: 1 is bottom left, 2 top right, 3 bottom right, and other values top
// left. The box is the text plus 6 by 4 pixels, set 4 from the edges: a 30 by 14 text at index 1
// in a picture 100 high covers x 4 to 40 and y 78 to 96.
void DrawLabel(QPainter& p, int index, const QString& text, bool boxed, const QSize& size, const TSurface& surface)
{
    const int w = size.width(), h = size.height();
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
    p.save();
    if (boxed) {
        p.setPen(surface.Color(color::Divider));
        p.setBrush(Qt::NoBrush);
        strip::frameRect(p, left, top, right, bottom);
        ++left;
        ++top;
        --right;
        --bottom;
        if (right > left && bottom > top)
            p.fillRect(QRect(left, top, right - left, bottom - top), ToQColor(clInfoBk));
    } else {
        // The same shrink as for the boxed label, so the text stands in the same place with or
        // without a box.
        ++left;
        ++top;
        --right;
        --bottom;
    }
    if (right > left && bottom > top) {
        // The clip is intersected, so a clip set by the caller still holds, and the restore below
        // brings it back.
        p.setClipRect(QRect(left, top, right - left, bottom - top), Qt::IntersectClip);
        p.setPen(surface.Color(color::Marks));
        p.drawText(left + 2, top + 1 + metrics.ascent(), text);
    }
    p.restore();
}

void DrawLabels(
    QPainter& p, const std::array<QString, 4>& labels, bool boxed, const QSize& size, const TSurface& surface)
{
    for (int i = 0; i < 4; ++i)
        if (!labels[static_cast<std::size_t>(i)].isEmpty())
            DrawLabel(p, i, labels[static_cast<std::size_t>(i)], boxed, size, surface);
}

QImage TransparentOverlay(const QImage& picture)
{
    // A picture with its own alpha channel is returned as it is, without looking for a key colour.
    if (picture.isNull() || picture.hasAlphaChannel())
        return picture;
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    // The bottom left pixel gives the key. Each pixel of exactly that colour turns transparent,
    // inside the drawing as well as around it.
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        // Reading a row as QRgb relies on the conversion to a 32-bit format above.
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == key)
                line[x] = 0;
    }
    return image;
}

// Spreads the drawn leads evenly. A height of 120 gives 60 for one lead, 40 and 80 for two, and
// 30, 60 and 90 for three.
std::array<int, 3> LeadBaselines(const std::array<bool, 3>& drawn, int height, int offset)
{
    const int n = static_cast<int>(std::count(drawn.begin(), drawn.end(), true));
    const int h = height;
    int places[3] = { 0, 0, 0 };
    if (n == 1)
        places[0] = h / 2;
    else if (n == 2) {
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
    // Places go to drawn leads only, in order: with the first and third drawn, height 120 and
    // offset 0, the result is 40, 0, 80. The 0 of an undrawn lead carries no offset and is no
    // position, so check drawn before using it.
    for (std::size_t k = 0; k < 3; ++k)
        baselines[k] = drawn[k] ? places[slot++] + offset : 0;
    return baselines;
}

} // namespace render::small
