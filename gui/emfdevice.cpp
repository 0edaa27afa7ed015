#include "gui/emfdevice.h"

#include <climits>
#include <cmath>

#include <QPainter>

#include "gui/emfengine.h"
#include "gui/report/pagestore.h"
#include "gui/report/reportunits.h"

namespace gui {

EmfDevice::EmfDevice(std::string fileName, QSizeF pageMillimetres, double dpi)
    : m_fileName(std::move(fileName))
    , m_millimetres(pageMillimetres)
    , m_dpi(dpi > 0 ? dpi : kNoPrinterDpi)
    , m_pixels(static_cast<int>(std::lround(pageMillimetres.width() * m_dpi / 25.4)),
          static_cast<int>(std::lround(pageMillimetres.height() * m_dpi / 25.4)))
    , m_engine(std::make_unique<EmfEngine>())
{
}

EmfDevice::~EmfDevice() = default;

QPaintEngine* EmfDevice::paintEngine() const
{
    return m_engine.get();
}

int EmfDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_pixels.width();
    case PdmHeight:
        return m_pixels.height();
    case PdmWidthMM:
        return static_cast<int>(std::lround(m_millimetres.width()));
    case PdmHeightMM:
        return static_cast<int>(std::lround(m_millimetres.height()));
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return static_cast<int>(std::lround(m_dpi));
    case PdmDepth:
        return 32;
    case PdmNumColors:
        return INT_MAX;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
    default:
        return 0;
    }
}

bool WriteEmfPage(const StoredPage& page, const std::string& fileName)
{
    const double dpi = page.Dpi > 0 ? page.Dpi : kNoPrinterDpi;
    EmfDevice device(fileName, page.Size / 10.0, dpi);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    DrawStoredPage(painter, page, dpi);
    return painter.end();
}

} // namespace gui
