#pragma once

#include <QPaintDevice>
#include <QSize>
#include <QSizeF>

namespace gui {

// A paint device's metric for a page of `pixels` at a fixed `dpi` that stands for `millimetres`
// on paper: 32-bit colour, no scaling of device pixels, the same resolution both ways.
int FixedPageMetric(QPaintDevice::PaintDeviceMetric metric, QSize pixels, QSizeF millimetres, double dpi);

} // namespace gui
