#include "gui/report/pagestore.h"

#include <QPainter>

namespace gui {

void DrawStoredPage(QPainter& painter, const StoredPage& page, double dpi)
{
    painter.save();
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
