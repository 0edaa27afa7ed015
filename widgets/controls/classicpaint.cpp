/*
 * Paints lines, frames and bevels in the classic look from filled one-pixel rectangles, so that
 * each edge lands on exact pixels. The bevel functions take their rectangle by reference and
 * shrink it past what they have drawn. Rings are therefore nested by calling in order from the
 * outside in, and the caller is left with the free inner area. Colours come either from the caller
 * or from a SystemColors set read from a palette.
 */
#include "widgets/controls/classicpaint.h"

#include <QPainter>
#include <QPalette>

#include "gui/paint/drawutils.h"

// The colours are those of the palette's current colour group, so a disabled palette gives
// disabled colours.
SystemColors SystemColors::From(const QPalette& palette)
{
    SystemColors c;
    c.face = palette.color(QPalette::Button);
    c.highlight = palette.color(QPalette::Light);
    c.shadow = palette.color(QPalette::Dark);
    c.darkShadow = palette.color(QPalette::Shadow);
    c.light = palette.color(QPalette::Midlight);
    c.windowFrame = palette.color(QPalette::WindowText);
    c.window = palette.color(QPalette::Base);
    // The classic inactive border is the button face.
    c.inactiveBorder = palette.color(QPalette::Button);
    return c;
}

void DrawClassicLine(QPainter& painter, QPoint from, QPoint to, const QColor& color)
{
    const QVector<QPoint> points = LineStepPoints(from.x(), from.y(), to.x(), to.y());
    if (points.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::NoBrush);
    // Filling single pixels keeps the line independent of the width, caps and joins of the
    // painter's pen.
    for (const QPoint& p : points)
        painter.fillRect(QRect(p, QSize(1, 1)), color);
    painter.restore();
}

// The line is left open: the last point is not joined to the first, and a single point draws
// nothing.
void DrawClassicPolyline(QPainter& painter, std::initializer_list<QPoint> points, const QColor& color)
{
    const QPoint* prev = nullptr;
    for (const QPoint& p : points) {
        if (prev)
            DrawClassicLine(painter, *prev, p, color);
        prev = &p;
    }
}

void FrameRectClassic(QPainter& painter, const QRect& rect, const QColor& color)
{
    // Needed because an empty QRect has right() = left() - 1, so the last fill would paint a
    // column outside it.
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), color);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), color);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), color);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), color);
}

// Draws up to `width` rings, fewer when space runs out: a rectangle 5 wide and tall enough with
// width 4 gets rings at 5, 3 and 1, then stops with `rect` empty.
void Frame3D(QPainter& painter, QRect& rect, const QColor& topColor, const QColor& bottomColor, int width)
{
    for (int i = 0; i < width && rect.width() > 0 && rect.height() > 0; ++i) {
        const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
        // Top and left, then right and bottom; the classic order makes the bottom-left corner
        // pixel the bottom colour and the top-right one the bottom colour too.
        DrawClassicPolyline(painter, { QPoint(l, b), QPoint(l, t), QPoint(r, t) }, topColor);
        // Aiming one pixel past the left edge makes the bottom run cover the corner at l, over the
        // colour the first polyline may have left there.
        DrawClassicPolyline(painter, { QPoint(r, t), QPoint(r, b), QPoint(l - 1, b) }, bottomColor);
        rect.adjust(1, 1, -1, -1);
    }
}

namespace {

// Any cut other than bvLowered gets the raised colours, so callers have to sort out bvNone
// beforehand.
void bevelColors(TBevelCut cut, const QColor& light, const QColor& dark, QColor& top, QColor& bottom)
{
    top = cut == TBevelCut::bvLowered ? dark : light;
    bottom = cut == TBevelCut::bvLowered ? light : dark;
}

// One ring of an edge on the chosen sides.
void edgeRing(QPainter& painter, const QRect& rect, unsigned edges, const QColor& topLeft, const QColor& bottomRight)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    if (edges & beTop)
        painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), topLeft);
    if (edges & beLeft)
        painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), topLeft);
    // Bottom and right come after top and left and so own the corners they share with them.
    if (edges & beBottom)
        painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), bottomRight);
    if (edges & beRight)
        painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), bottomRight);
}

// Only sides that were drawn move inwards; a side left out of `edges` stays put, and the next ring
// runs right up to it.
void shrinkSides(QRect& rect, unsigned edges)
{
    rect.adjust(edges & beLeft ? 1 : 0, edges & beTop ? 1 : 0, edges & beRight ? -1 : 0, edges & beBottom ? -1 : 0);
}

} // namespace

void PaintPanelBevels(QPainter& painter, QRect& rect, TBevelCut outer, TBevelCut inner, int bevelWidth, int borderWidth,
    const QColor& face, const QColor& light, const QColor& dark)
{
    QColor top, bottom;
    if (outer != TBevelCut::bvNone) {
        bevelColors(outer, light, dark, top, bottom);
        Frame3D(painter, rect, top, bottom, bevelWidth);
    }
    // The border is drawn in the face colour between the bevels and takes space even without them.
    // With bevel width 1, border width 2 and both cuts set, each side loses 1 + 2 + 1 = 4, so 100
    // x 50 leaves 92 x 42.
    Frame3D(painter, rect, face, face, borderWidth);
    if (inner != TBevelCut::bvNone) {
        bevelColors(inner, light, dark, top, bottom);
        Frame3D(painter, rect, top, bottom, bevelWidth);
    }
}

void DrawClassicEdge(QPainter& painter, QRect& rect, TBevelCut outer, TBevelCut inner, unsigned edges, TBevelKind kind,
    bool mono, const SystemColors& c)
{
    const bool soft = kind == TBevelKind::bkSoft;
    const bool flat = kind == TBevelKind::bkFlat;
    // Works on `rect` by reference, so the second call draws directly inside the first. A cut of
    // bvNone neither draws nor shrinks, and the inner ring then takes the outer place with its own
    // colours.
    const auto ring = [&](TBevelCut cut, bool isOuter) {
        if (cut == TBevelCut::bvNone)
            return;
        QColor tl, br;
        // Mono overrides the kind, and flat ignores whether the cut is raised or lowered.
        if (mono) {
            tl = br = isOuter ? c.windowFrame : c.window;
        } else if (flat) {
            tl = br = isOuter ? c.shadow : c.face;
        } else if (cut == TBevelCut::bvLowered) {
            // Soft swaps the top-left colours of the two rings, here and in the raised case;
            // bottom and right are the same for soft and normal edges.
            tl = isOuter ? (soft ? c.darkShadow : c.shadow) : (soft ? c.shadow : c.darkShadow);
            br = isOuter ? c.highlight : c.light;
        } else {
            tl = isOuter ? (soft ? c.highlight : c.light) : (soft ? c.light : c.highlight);
            br = isOuter ? c.darkShadow : c.shadow;
        }
        edgeRing(painter, rect, edges, tl, br);
        shrinkSides(rect, edges);
    };
    ring(outer, true);
    ring(inner, false);
}
