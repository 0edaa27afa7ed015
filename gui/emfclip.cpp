/*
 * Cuts lines and polygons to a rectangle by plain geometry. ClipPolyline sends its segments one by
 * one through ClipSegment and joins the pieces that still touch; ClipPolygon cuts the whole shape
 * against one edge of the rectangle after another with Inside and Crossing. Points on an edge
 * count as inside.
 */
#include "gui/emfclip.h"

#include <algorithm>

namespace gui {

namespace {

enum class Edge
{
    Left,
    Right,
    Top,
    Bottom,
};

bool Inside(const QPointF& p, Edge edge, const QRectF& clip)
{
    switch (edge) {
    case Edge::Left:
        return p.x() >= clip.left();
    case Edge::Right:
        return p.x() <= clip.right();
    case Edge::Top:
        return p.y() >= clip.top();
    case Edge::Bottom:
        return p.y() <= clip.bottom();
    }
    return true;
}

QPointF Crossing(const QPointF& a, const QPointF& b, Edge edge, const QRectF& clip)
{
    const bool vertical = edge == Edge::Left || edge == Edge::Right;
    const double at = edge == Edge::Left ? clip.left()
        : edge == Edge::Right            ? clip.right()
        : edge == Edge::Top              ? clip.top()
                                         : clip.bottom();
    // Called only for points on opposite sides of the edge, so the divisor is not zero. From x = 2
    // to x = 10 with the left edge at 4, t is 2 / 8 = 0.25.
    const double t = vertical ? (at - a.x()) / (b.x() - a.x()) : (at - a.y()) / (b.y() - a.y());
    return a + (b - a) * t;
}

} // namespace

bool ClipSegment(QPointF& a, QPointF& b, const QRectF& clip)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double t0 = 0.0;
    double t1 = 1.0;
    const double p[4] = { -dx, dx, -dy, dy };
    const double q[4] = { a.x() - clip.left(), clip.right() - a.x(), a.y() - clip.top(), clip.bottom() - a.y() };
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge: it is either wholly outside it or not limited by
        // it.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        // Entering an edge raises t0 and leaving one lowers t1: from x = 0 to 10 with a clip of 2
        // to 6, t0 becomes 0.2 and t1 becomes 0.6.
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // An end that needs no cut is left untouched, because ClipPolyline compares the ends to tell
    // where a line was cut.
    const QPointF start = a;
    if (t1 < 1.0)
        b = start + QPointF(dx, dy) * t1;
    if (t0 > 0.0)
        a = start + QPointF(dx, dy) * t0;
    return true;
}

std::vector<QPolygonF> ClipPolyline(const QPolygonF& polyline, const QRectF& clip)
{
    std::vector<QPolygonF> parts;
    QPolygonF current;
    for (int i = 0; i + 1 < polyline.size(); ++i) {
        QPointF a = polyline[i];
        QPointF b = polyline[i + 1];
        if (!ClipSegment(a, b, clip)) {
            if (current.size() > 1)
                parts.push_back(current);
            current.clear();
            continue;
        }
        if (current.isEmpty() || current.back() != a) {
            if (current.size() > 1)
                parts.push_back(current);
            current.clear();
            current.append(a);
        }
        current.append(b);
        if (b != polyline[i + 1]) { // left the rectangle
            parts.push_back(current);
            current.clear();
        }
    }
    if (current.size() > 1)
        parts.push_back(current);
    return parts;
}

QPolygonF ClipPolygon(const QPolygonF& polygon, const QRectF& clip)
{
    QPolygonF out = polygon;
    if (out.size() > 1 && out.front() == out.back())
        out.removeLast();
    // A concave shape stays one polygon, its pieces possibly joined by edges along the clip.
    for (Edge edge : { Edge::Left, Edge::Right, Edge::Top, Edge::Bottom }) {
        if (out.isEmpty())
            break;
        const QPolygonF in = out;
        out.clear();
        // Starting from the last point brings in the closing edge from it to the first.
        QPointF previous = in.back();
        for (const QPointF& point : in) {
            const bool pointInside = Inside(point, edge, clip);
            if (pointInside != Inside(previous, edge, clip))
                out.append(Crossing(previous, point, edge, clip));
            if (pointInside)
                out.append(point);
            previous = point;
        }
    }
    return out.size() >= 3 ? out : QPolygonF();
}

} // namespace gui
