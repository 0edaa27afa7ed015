#pragma once

#include <QRectF>

class QPainter;
class QPainterPath;

namespace gui {

// A page read from a file is drawn with its geometry kept near the page. The painter's own work
// grows with geometry it never shows: a curve reaching a kilometre off a page zoomed to 800 % is
// flattened along all of its length, and every row an edge spans is walked, for seconds. Cut to a
// rectangle of the device around the page, no drawing costs more than what lies near the page.

// The rectangle of the device that keeps what shows of `page` (a rectangle of the device) drawn
// with the painter's pen: the page grown by the pen's reach.
QRectF NearPage(const QPainter& painter, const QRectF& page);

// Whether `bounds`, in the painter's coordinates, lies inside `keep` on the device.
bool InsideNearPage(const QPainter& painter, const QRectF& bounds, const QRectF& keep);

// Draws `path` with the painter's pen and brush (`filled`: the brush fills it; a polyline is only
// stroked), its geometry cut to `keep` on the device: the parts of curves whose control points lie
// beyond `keep` become their chords and the rest are flattened to a tenth of a pixel; the fill is
// cut to `keep` as closed outlines (every point inside `keep` stays as covered as before), the
// stroke into the runs of lines inside it, a dashed stroke keeping its dashes where they were. A
// transform that cannot be inverted draws nothing.
void DrawPathNearPage(QPainter& painter, const QPainterPath& path, bool filled, const QRectF& keep);

} // namespace gui
