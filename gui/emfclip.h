#pragma once

#include <vector>

#include <QPolygonF>
#include <QRectF>

// Clipping of device geometry against a rectangle, for surfaces that cannot clip by themselves.
namespace gui {

// Liang-Barsky: the segment a-b cut to the rectangle (edges included); false when nothing of it
// is inside.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& clip);

// The parts of an open polyline that lie inside `clip` (edges included), in order; a polyline
// that leaves and re-enters gives several parts.
std::vector<QPolygonF> ClipPolyline(const QPolygonF& polyline, const QRectF& clip);

// A closed polygon cut to `clip` (Sutherland-Hodgman); empty when nothing of it is inside. The
// result is closed implicitly (its last point does not repeat the first).
QPolygonF ClipPolygon(const QPolygonF& polygon, const QRectF& clip);

} // namespace gui
