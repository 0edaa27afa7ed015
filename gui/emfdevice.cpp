/*
 * Gives a painter a page-sized device whose drawing goes to an EMF file through EmfEngine, and
 * uses it to write out a stored page.
 */
#include "gui/emfdevice.h"

#include <climits>
#include <cmath>

#include <QPainter>

#include "gui/emfengine.h"
#include "gui/paint/pagemetric.h"
#include "gui/report/pagestore.h"
#include "gui/report/reportunits.h"

namespace gui {

// m_pixels is worked out from m_dpi, so m_dpi must stay declared before it. 210 mm at 600 dpi
// gives 4961 pixels.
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
    return FixedPageMetric(metric, m_pixels, m_millimetres, m_dpi);
}

bool WriteEmfPage(const StoredPage& page, const std::string& fileName)
{
    const double dpi = page.Dpi > 0 ? page.Dpi : kNoPrinterDpi;
    // Size counts tenths of a millimetre: 2100 becomes 210 mm.
    EmfDevice device(fileName, page.Size / 10.0, dpi);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    DrawStoredPage(painter, page, dpi);
    // Ending the painter is what completes the file, so its result decides the answer.
    return painter.end();
}

} // namespace gui
