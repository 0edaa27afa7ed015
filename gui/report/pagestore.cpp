#include "gui/report/pagestore.h"

#include <QPainter>

#include "gui/report/pagecommands.h"
#include "gui/report/reportunits.h"

namespace gui {

bool DrawStoredPage(QPainter& painter, const StoredPage& page, double dpi)
{
    return DrawStoredPage(painter, page, dpi, PaintDeadline {});
}

bool DrawStoredPage(QPainter& painter, const StoredPage& page, double dpi, const PaintDeadline& deadline)
{
    painter.save();
    if (page.Commands != nullptr) {
        // The commands are in device pixels at page.Dpi, whatever the painter's device.
        const double scale = page.Dpi > 0 ? dpi / page.Dpi : 1.0;
        painter.scale(scale, scale);
        const QRectF sheet(0, 0, ToDevice(page.Size.width(), page.Dpi), ToDevice(page.Size.height(), page.Dpi));
        const bool whole = page.Commands->Paint(painter, deadline, sheet);
        painter.restore();
        return whole;
    }
    // Playing a picture scales it by the device's logical resolution over the picture's own;
    // the page was drawn in device pixels at page.Dpi, so that scale is taken back out.
    double scale = page.Dpi > 0 ? dpi / page.Dpi : 1.0;
    if (const QPaintDevice* device = painter.device(); device != nullptr && device->logicalDpiX() > 0)
        scale *= static_cast<double>(page.Picture.logicalDpiX()) / device->logicalDpiX();
    if (scale != 1.0)
        painter.scale(scale, scale);
    painter.drawPicture(0, 0, page.Picture);
    painter.restore();
    return true;
}

} // namespace gui
