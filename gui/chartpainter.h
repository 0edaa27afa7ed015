#pragma once

class QPainter;
class QRect;

// The one paint function of the chart layer: the widget, the report bands, QPicture, PDF, EMF and
// PNG all draw a chart through it.
namespace gui {

class TChart;

// Lays the chart out and draws it into `target` on the painter's device.
//
//   target  the rectangle to fill, in the painter's device units (pixels of the device; the
//           painter's own transform, if any, applies to it as to any other drawing);
//   dpi     the device's resolution in dots per inch: 96 for a screen widget, 600 for a
//           600-dpi page. The chart is laid out in chart pixels (1/96 inch) on a rectangle of
//           target size x 96 / dpi (rounded) and drawn through a scale of dpi / 96, so it looks
//           the same on every surface and its layout is the same for one physical size.
//
// Nothing is drawn outside the target. The painter's state is as before on return. The chart
// keeps the layout (plot rectangle, axis ranges, labels) for the pages' value-to-pixel mapping,
// always in chart pixels; the hooks draw on the scaled painter in chart pixels too.
void PaintChart(QPainter& painter, const QRect& target, double dpi, TChart& chart);

} // namespace gui
