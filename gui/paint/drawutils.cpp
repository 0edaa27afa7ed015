#include "gui/paint/drawutils.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace {

struct SavedCanvasState
{
    bool filled = false;
    QColor penColor;
    QColor brushColor;
    Qt::BrushStyle brushStyle = Qt::SolidPattern;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

SavedCanvasState g_savedCanvas;

// Removes the last character, a surrogate pair as one.
void chopLastChar(QString& text)
{
    if (text.size() >= 2 && text.back().isLowSurrogate() && text.at(text.size() - 2).isHighSurrogate())
        text.chop(2);
    else
        text.chop(1);
}

int firstCharLength(const QString& text)
{
    return text.size() >= 2 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate() ? 2 : 1;
}

// Walks the points of Bresenham's line from (x1, y1) to (x2, y2), the end point excluded.
template <typename Visit> void stepLine(int x1, int y1, int x2, int y2, Visit visit)
{
    long long x = x1, y = y1;
    const long long dx = std::llabs(static_cast<long long>(x2) - x1);
    const long long dy = -std::llabs(static_cast<long long>(y2) - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    long long err = dx + dy;
    while (x != x2 || y != y2) {
        visit(static_cast<int>(x), static_cast<int>(y));
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

} // namespace

void SaveCanvasState(const QPainter& painter)
{
    const QFont font = painter.font();
    g_savedCanvas.penColor = painter.pen().color();
    g_savedCanvas.brushColor = painter.brush().color();
    g_savedCanvas.brushStyle = painter.brush().style();
    g_savedCanvas.bold = font.bold();
    g_savedCanvas.italic = font.italic();
    g_savedCanvas.underline = font.underline();
    g_savedCanvas.strikeOut = font.strikeOut();
    g_savedCanvas.filled = true;
}

void RestoreCanvasState(QPainter& painter)
{
    if (!g_savedCanvas.filled)
        return;
    if (painter.pen().color() != g_savedCanvas.penColor) {
        QPen pen = painter.pen();
        pen.setColor(g_savedCanvas.penColor);
        painter.setPen(pen);
    }
    if (painter.brush().color() != g_savedCanvas.brushColor || painter.brush().style() != g_savedCanvas.brushStyle) {
        QBrush brush = painter.brush();
        brush.setColor(g_savedCanvas.brushColor);
        brush.setStyle(g_savedCanvas.brushStyle);
        painter.setBrush(brush);
    }
    QFont font = painter.font();
    if (font.bold() != g_savedCanvas.bold || font.italic() != g_savedCanvas.italic
        || font.underline() != g_savedCanvas.underline || font.strikeOut() != g_savedCanvas.strikeOut) {
        font.setBold(g_savedCanvas.bold);
        font.setItalic(g_savedCanvas.italic);
        font.setUnderline(g_savedCanvas.underline);
        font.setStrikeOut(g_savedCanvas.strikeOut);
        painter.setFont(font);
    }
    g_savedCanvas.filled = false;
}

QString EllipsizeText(const QFontMetrics& metrics, const QRect& rect, const QString& text)
{
    if (text.isEmpty())
        return text;
    int available = rect.width();
    const int firstWidth = metrics.horizontalAdvance(text.left(firstCharLength(text)));
    if (firstWidth > available)
        available = firstWidth;
    if (metrics.horizontalAdvance(text) < available)
        return text;

    // A prefix that is already as wide as the room cannot fit with an ellipsis after it, so the
    // shortening starts from the shortest such prefix (one character longer, to be safe with
    // kerning): long texts need not be shortened one character at a time from their end.
    QString result = text;
    int low = 1, high = static_cast<int>(text.size());
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (metrics.horizontalAdvance(text.left(mid)) >= available)
            high = mid;
        else
            low = mid + 1;
    }
    if (high + 1 < text.size()) {
        result = text.left(high + 1);
        if (result.back().isHighSurrogate())
            result = text.left(high + 2);
        result += kEllipsisChar;
    }

    while (metrics.horizontalAdvance(result) >= available) {
        if (result.endsWith(kEllipsisChar))
            result.chop(1);
        if (result.size() < 2 || (result.size() == 2 && firstCharLength(result) == 2))
            break;
        chopLastChar(result);
        result += kEllipsisChar;
    }
    return result;
}

QString EllipsizeText(const QPainter& painter, const QRect& rect, const QString& text)
{
    return EllipsizeText(QFontMetrics(painter.font(), painter.device()), rect, text);
}

void DrawTextInRect(QPainter& painter, const QRect& rect, const QString& text, int alignment)
{
    const QFontMetrics metrics(painter.font(), painter.device());
    const QString shown = EllipsizeText(metrics, rect, text);
    const int textWidth = metrics.horizontalAdvance(shown);
    const int left = rect.x();
    const int right = rect.x() + rect.width();
    int x = left + 1;
    if (alignment == kAlignRight)
        x = right - textWidth - 1;
    else if (alignment == kAlignCenter)
        x = left + (rect.width() - textWidth) / 2;
    const int y = rect.y() + (rect.height() - metrics.height()) / 2;
    painter.save();
    painter.setClipRect(rect, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter.drawText(QPoint(x, y + metrics.ascent()), shown);
    painter.restore();
}

void DrawLineColored(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& color)
{
    const QPen previous = painter.pen();
    QPen pen = previous;
    pen.setColor(color);
    painter.setPen(pen);
    painter.drawLine(x1, y1, x2, y2);
    painter.setPen(previous);
}

void FillRectColored(QPainter& painter, const QRect& rect, const QColor& color)
{
    painter.fillRect(rect, color); // leaves the painter's brush alone
}

namespace {

// Replaces the 4-connected area of `from` reaching (x, y) by `to`.
void floodFill(QImage& image, int x, int y, QRgb from, QRgb to)
{
    if (from == to || !image.valid(x, y) || image.pixel(x, y) != from)
        return;
    std::vector<QPoint> stack { QPoint(x, y) };
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        if (!image.valid(p) || image.pixel(p) != from)
            continue;
        image.setPixel(p, to);
        stack.push_back(QPoint(p.x() + 1, p.y()));
        stack.push_back(QPoint(p.x() - 1, p.y()));
        stack.push_back(QPoint(p.x(), p.y() + 1));
        stack.push_back(QPoint(p.x(), p.y() - 1));
    }
}

} // namespace

void DrawImageListGlyph(
    QPainter& painter, const QRect& rect, int alignment, const QVector<QImage>& images, int index, int* outWidth)
{
    if (outWidth)
        *outWidth = 0;
    if (index < 0 || index >= images.size() || images[index].isNull())
        return;
    QImage glyph = images[index].convertToFormat(QImage::Format_ARGB32);
    const QRgb background = glyph.pixel(0, 0);
    const QRgb fill = painter.brush().color().rgba();
    floodFill(glyph, 0, 0, background, fill);
    floodFill(glyph, glyph.width() - 1, 0, background, fill);

    int x = 0;
    if (alignment == kAlignLeft)
        x = rect.x() + 1;
    else if (alignment == kAlignRight)
        x = rect.x() + rect.width() - glyph.width() - 1;
    else if (alignment == kAlignCenter)
        x = rect.x() + (rect.width() - glyph.width()) / 2;
    if (glyph.height() > rect.height())
        glyph = glyph.copy(0, 0, glyph.width(), std::max(rect.height(), 0));
    if (!glyph.isNull())
        painter.drawImage(QPoint(x, rect.y()), glyph);
    if (outWidth)
        *outWidth = images[index].width();
}

void DrawMiniHistogram(QPainter& painter, const QRect& rect, std::span<const int> counts, const QColor& color)
{
    painter.fillRect(rect, painter.brush());
    if (counts.empty())
        return;
    const long long number = static_cast<long long>(counts.size());
    long long step = (static_cast<long long>(rect.width()) - 16) / number;
    if (step < 2)
        return;
    step = std::min<long long>(step, 5);
    const QFontMetrics metrics(painter.font(), painter.device());
    const long long scale = metrics.height() - 3;
    const long long largest = *std::max_element(counts.begin(), counts.end());
    const long long left = rect.x();
    const long long right = rect.x() + static_cast<long long>(rect.width());
    long long x = (left + right - step * number) / 2;
    const long long bottom = (rect.y() + (rect.y() + static_cast<long long>(rect.height())) + scale) / 2 + 1;
    for (const int count : counts) {
        const long long height = largest > 0 ? scale * std::max(count, 0) / largest : 0;
        const long long top = bottom - height - 1;
        painter.fillRect(QRect(static_cast<int>(x), static_cast<int>(top), static_cast<int>(step - 1),
                             static_cast<int>(bottom - top)),
            color);
        x += step;
    }
}

void DrawSplitterGrip(QPainter& painter, const QRect& rect, bool threeD, const QPalette& palette)
{
    const bool vertical = rect.height() > rect.width();
    const int left = rect.x();
    const int top = rect.y();
    const int right = rect.x() + rect.width() - 1;
    const int bottom = rect.y() + rect.height() - 1;
    const QColor light = palette.color(QPalette::Light);
    const QColor shadow = palette.color(QPalette::Dark);
    if (threeD) {
        if (vertical) {
            DrawLineColored(painter, left, top, left, bottom, light);
            DrawLineColored(painter, right, top, right, bottom, shadow);
        } else {
            DrawLineColored(painter, left, top, right, top, light);
            DrawLineColored(painter, left, bottom, right, bottom, shadow);
        }
    }
    const int cx = left + (right - left) / 2;
    const int cy = top + (bottom - top) / 2;
    painter.fillRect(QRect(cx, cy, 2, 2), shadow);
    for (int i = 1; i <= 9; ++i) {
        const int d = 4 * i;
        if (vertical) {
            painter.fillRect(QRect(cx, cy - d, 2, 2), shadow);
            painter.fillRect(QRect(cx, cy + d, 2, 2), shadow);
        } else {
            painter.fillRect(QRect(cx - d, cy, 2, 2), shadow);
            painter.fillRect(QRect(cx + d, cy, 2, 2), shadow);
        }
    }
}

void DrawSplitterGrip(QPainter& painter, const QRect& rect, bool threeD)
{
    DrawSplitterGrip(painter, rect, threeD, QApplication::palette());
}

QVector<QPoint> LineStepPoints(int x1, int y1, int x2, int y2)
{
    QVector<QPoint> points;
    stepLine(x1, y1, x2, y2, [&points](int x, int y) { points.append(QPoint(x, y)); });
    return points;
}

QRect SolidLineRect(int x1, int y1, int x2, int y2, int width)
{
    width = std::max(1, width);
    // The pen is centred on the line; the end point is not part of it.
    if (y1 == y2 && x1 != x2)
        return QRect(std::min(x1, x2 + (x2 < x1 ? 1 : 0)), y1 - width / 2, std::abs(x2 - x1), width);
    if (x1 == x2 && y1 != y2)
        return QRect(x1 - width / 2, std::min(y1, y2 + (y2 < y1 ? 1 : 0)), width, std::abs(y2 - y1));
    return {};
}

namespace {

// Rectangles standing side by side on one base line (bars, the dots of a line) as one polygon
// that covers the same pixels: along each rectangle's three free edges, then along the base line
// to the next one. A vector device stores 16 bytes a point, against about 120 a rectangle.
// Where the base line is horizontal its stretches are edges that fill nothing; where it is
// vertical the stretches down the gaps cancel against the closing edge up the whole line, which
// leaves exactly the rectangles' own edges there. Empty when the rectangles are not such a row:
// each must start at or after the previous one's end along the line.
QPolygon rowPolygon(const QVector<QRect>& rects)
{
    const QRect& first = rects.front();
    const bool onBottom
        = std::all_of(rects.begin(), rects.end(), [&](const QRect& r) { return r.bottom() == first.bottom(); });
    const bool onLeft = !onBottom
        && std::all_of(rects.begin(), rects.end(), [&](const QRect& r) { return r.left() == first.left(); });
    if (!onBottom && !onLeft)
        return {};
    QPolygon outline;
    outline.reserve(rects.size() * 4 + 1);
    const auto add = [&outline](int x, int y) {
        if (outline.isEmpty() || outline.back() != QPoint(x, y))
            outline.append(QPoint(x, y));
    };
    // Exclusive right and bottom edges throughout: the rectangles' pixels end there.
    const int base = onBottom ? first.y() + first.height() : first.x();
    std::int64_t end = std::numeric_limits<std::int64_t>::min();
    for (const QRect& r : rects) {
        const int left = r.x(), top = r.y(), right = r.x() + r.width(), bottom = r.y() + r.height();
        const int start = onBottom ? left : top;
        if (r.isEmpty() || start < end)
            return {};
        if (onBottom) {
            if (start != end) {
                if (!outline.isEmpty())
                    add(static_cast<int>(end), base);
                add(left, base);
            }
            add(left, top);
            add(right, top);
            end = right;
        } else {
            if (start != end) {
                if (!outline.isEmpty())
                    add(base, static_cast<int>(end));
                add(base, top);
            }
            add(right, top);
            add(right, bottom);
            end = bottom;
        }
    }
    if (onBottom)
        add(static_cast<int>(end), base);
    else
        add(base, static_cast<int>(end));
    return outline;
}

} // namespace

void FillRects(QPainter& painter, const QVector<QRect>& rects, const QColor& color)
{
    if (rects.isEmpty())
        return;
    // What fillRect does for one rectangle, for all of them at once.
    const QPen pen = painter.pen();
    const QBrush brush = painter.brush();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    if (const QPolygon outline = rects.size() > 1 ? rowPolygon(rects) : QPolygon(); !outline.isEmpty())
        painter.drawPolygon(outline, Qt::WindingFill);
    else
        painter.drawRects(rects.constData(), static_cast<int>(rects.size()));
    painter.setBrush(brush);
    painter.setPen(pen);
}

void DrawSolidLine(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& color, int width)
{
    width = std::max(1, width);
    if (y1 == y2 || x1 == x2) {
        if (const QRect r = SolidLineRect(x1, y1, x2, y2, width); !r.isEmpty())
            painter.fillRect(r, color);
        return;
    }
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawLine(x1, y1, x2, y2);
}

void DrawSolidFrame(QPainter& painter, int left, int top, int right, int bottom, const QColor& color, int width)
{
    DrawSolidLine(painter, left, top, right, top, color, width);
    DrawSolidLine(painter, right - 1, top, right - 1, bottom, color, width);
    DrawSolidLine(painter, left, bottom - 1, right, bottom - 1, color, width);
    DrawSolidLine(painter, left, top, left, bottom, color, width);
}

void DrawDottedLine(QPainter& painter, int x1, int y1, int x2, int y2, int step, const QColor& color, int penWidth,
    const std::function<bool(const QRect& dot)>& hidden)
{
    const long long reach = (static_cast<long long>(step) - 1) * (static_cast<long long>(step) - 1);
    QPolygon dots;
    bool first = true;
    bool drawNext = false;
    long long lastX = 0, lastY = 0;
    stepLine(x1, y1, x2, y2, [&](int x, int y) {
        if (first || drawNext) {
            dots.append(QPoint(x, y));
            first = false;
            drawNext = false;
            lastX = x;
            lastY = y;
            return;
        }
        const long long dx = x - lastX, dy = y - lastY;
        if (dx * dx + dy * dy >= reach)
            drawNext = true;
    });
    if (hidden) {
        const int width = std::clamp(penWidth, 1, 256);
        const int offset = (width - 1) / 2;
        dots.removeIf([&](const QPoint& p) { return hidden(QRect(p.x() - offset, p.y() - offset, width, width)); });
    }
    if (dots.isEmpty())
        return;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (penWidth < 2) {
        painter.setPen(QPen(color, 0));
        painter.drawPoints(dots);
    } else {
        // Every dot a segment of one path, stroked with a round-ended pen of the width: one
        // drawing whose size on a vector device is that of its dots, whatever the device's
        // resolution (a dot built of pixel rows grew with it, and a PDF filled each row apart).
        // The segment is a thousandth of a pixel long: the raster engine draws no end on a
        // segment of no length. The round end covers the pen's width of pixels about the point,
        // as the pixel-row dot did.
        penWidth = std::min(penWidth, 256); // a dot wider than any page is a caller's slip
        const double shift = penWidth / 2.0 - (penWidth - 1) / 2;
        QPainterPath path;
        for (const QPoint& p : dots) {
            path.moveTo(p.x() + shift, p.y() + shift);
            path.lineTo(p.x() + shift + 1e-3, p.y() + shift);
        }
        painter.setPen(QPen(color, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    painter.restore();
}

namespace {

// The pixels of the dotted focus frame (x + y even) along the edges, each once, in the order the
// old canvas visits them; nothing for a frame narrower or lower than 1 pixel.
template <typename Visit> void visitFocusRect(const QRect& edges, Visit visit)
{
    const int left = edges.left(), top = edges.top(), right = edges.right(), bottom = edges.bottom();
    if (right - left < 1 || bottom - top < 1)
        return;
    const auto flip = [&](int x, int y) {
        if ((x + y) % 2 == 0 && x >= 0 && y >= 0)
            visit(x, y);
    };
    for (int x = left; x < right; ++x) {
        flip(x, top);
        if (bottom - 1 > top)
            flip(x, bottom - 1);
    }
    for (int y = top + 1; y < bottom - 1; ++y) {
        flip(left, y);
        if (right - 1 > left)
            flip(right - 1, y);
    }
}

} // namespace

void XorFocusRect(QImage& image, const QRect& edges)
{
    if (image.isNull())
        return;
    visitFocusRect(edges, [&](int x, int y) {
        if (x >= image.width() || y >= image.height())
            return;
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        line[x] ^= 0x00FFFFFFu;
    });
}

void NotXorVerticalLine(QImage& image, int x, const QColor& color)
{
    if (image.isNull() || x < 0 || x >= image.width())
        return;
    const QRgb pen = color.rgb() & 0x00FFFFFFu;
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        line[x] = (line[x] & 0xFF000000u) | (~(line[x] ^ pen) & 0x00FFFFFFu);
    }
}

void XorFocusRect(QPainter& painter, const QRect& edges)
{
    QPolygon dots;
    visitFocusRect(edges, [&](int x, int y) { dots.append(QPoint(x, y)); });
    if (dots.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(QColor(Qt::white), 0));
    painter.drawPoints(dots);
    painter.restore();
}

void NotXorVerticalLine(QPainter& painter, int x, int y1, int y2, const QColor& color)
{
    if (y2 > y1)
        NotXorFillRect(painter, QRect(x, y1, 1, y2 - y1), color);
}

void NotXorFillRect(QPainter& painter, const QRect& rect, const QColor& color)
{
    if (rect.isEmpty())
        return;
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    painter.fillRect(rect, color);
    painter.restore();
}
