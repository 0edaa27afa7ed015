/*
 * Answers Qt's metric queries from a fixed page size and resolution, so that a paint device's
 * metric() can delegate here, as TextRecorder's does.
 */
#include "gui/paint/pagemetric.h"

#include <climits>
#include <cmath>

namespace gui {

int FixedPageMetric(QPaintDevice::PaintDeviceMetric metric, QSize pixels, QSizeF millimetres, double dpi)
{
    switch (metric) {
    case QPaintDevice::PdmWidth:
        return pixels.width();
    case QPaintDevice::PdmHeight:
        return pixels.height();
    case QPaintDevice::PdmWidthMM:
        // Rounded, not cut: 209.97 mm answers 210.
        return static_cast<int>(std::lround(millimetres.width()));
    case QPaintDevice::PdmHeightMM:
        return static_cast<int>(std::lround(millimetres.height()));
    case QPaintDevice::PdmDpiX:
    case QPaintDevice::PdmDpiY:
    case QPaintDevice::PdmPhysicalDpiX:
    case QPaintDevice::PdmPhysicalDpiY:
        return static_cast<int>(std::lround(dpi));
    case QPaintDevice::PdmDepth:
        return 32;
    case QPaintDevice::PdmNumColors:
        return INT_MAX;
    case QPaintDevice::PdmDevicePixelRatio:
        return 1;
    // Qt divides this metric by the same scale, so the bare scale reads as a ratio of 1.0.
    case QPaintDevice::PdmDevicePixelRatioScaled:
        return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
    default:
        return 0;
    }
}

} // namespace gui
