#pragma once

#include <initializer_list>

#include <QColor>
#include <QPoint>
#include <QRect>

class QPainter;
class QPalette;

// Painting in the classic desktop look that the components share: one-pixel lines that stop
// before their end point, 3-D frames and edges. Rectangles here are Qt rectangles; "shrinking"
// moves every side inwards, as the classic InflateRect(-1, -1) does.
//
// The classic system colours are taken from a widget's palette, so the components follow the
// desktop theme as the originals followed the system colours.
struct SystemColors
{
    QColor face; // button face
    QColor highlight; // button highlight (the light edge)
    QColor shadow; // button shadow
    QColor darkShadow; // 3-D dark shadow
    QColor light; // 3-D light
    QColor windowFrame;
    QColor window; // window (edit) background
    QColor inactiveBorder;

    static SystemColors From(const QPalette& palette);
};

// Cut of a bevel, as panels and bevelled controls name it.
enum class TBevelCut
{
    bvNone,
    bvLowered,
    bvRaised,
    bvSpace
};

// How a control's own bevel is drawn.
enum class TBevelKind
{
    bkNone,
    bkTile,
    bkSoft,
    bkFlat
};

// Sides of a bevel (combine with |).
enum TBevelEdge : unsigned
{
    beLeft = 1,
    beTop = 2,
    beRight = 4,
    beBottom = 8,
    beAll = 15
};

// A line from `from` towards `to`, the end point itself not drawn.
void DrawClassicLine(QPainter& painter, QPoint from, QPoint to, const QColor& color);
// Connected lines through the points; only the last point is not drawn.
void DrawClassicPolyline(QPainter& painter, std::initializer_list<QPoint> points, const QColor& color);
// The outermost pixels of the rectangle in the colour.
void FrameRectClassic(QPainter& painter, const QRect& rect, const QColor& color);

// `width` nested frames: top and left in `topColor`, bottom and right in `bottomColor`; the
// rectangle is shrunk by `width` on every side.
void Frame3D(QPainter& painter, QRect& rect, const QColor& topColor, const QColor& bottomColor, int width);

// A panel's frame: the outer bevel (lowered: shadow at the top and left, highlight at the
// bottom and right; raised and space the reverse), a frame of `borderWidth` in the panel's
// colour, the inner bevel; the rectangle is left shrunk to the inside. `light` and `dark` are the
// highlight and shadow colours to use.
void PaintPanelBevels(QPainter& painter, QRect& rect, TBevelCut outer, TBevelCut inner, int bevelWidth, int borderWidth,
    const QColor& face, const QColor& light, const QColor& dark);

// The classic two-part edge (outer ring, inner ring; bvNone leaves a ring out) on the chosen
// sides; soft, flat and monochrome variants as the classic edge drawing has them. The rectangle
// is shrunk to the inside of the edge on those sides.
void DrawClassicEdge(QPainter& painter, QRect& rect, TBevelCut outer, TBevelCut inner, unsigned edges, TBevelKind kind,
    bool mono, const SystemColors& colors);
