#include "gui/report/pagestore.h"

#include <QPainter>

#include "gui/report/pagecommands.h"

namespace gui {

void DrawStoredPage(QPainter& painter, const StoredPage& page, double dpi)
{
    painter.save();
    if (page.Commands != nullptr) {
        // The commands are in device pixels at page.Dpi, whatever the painter's device.
        const double scale = page.Dpi > 0 ? dpi / page.Dpi : 1.0;
        painter.scale(scale, scale);
        page.Commands->Paint(painter);
        painter.restore();
        return;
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
}

} // namespace gui
