#pragma once

#include <memory>
#include <string>

#include <QPaintDevice>
#include <QSize>
#include <QSizeF>

namespace gui {

class EmfEngine;
struct StoredPage;

// A page that a painter draws into one enhanced metafile (".emf") file. The painter works in
// device pixels at `dpi`; the file's frame is the page's size on paper and its reference device
// is the page at `dpi`, so the drawing keeps its geometry and its size on paper.
//
// The file is written under a temporary name beside the target when the painter begins and
// renamed into place when it ends; QPainter::begin() answers false when the file cannot be
// created, QPainter::end() false when it could not be completed, and a failure leaves no file
// (an older file of the name is kept). One painter at a time.
class EmfDevice : public QPaintDevice
{
public:
    EmfDevice(std::string fileName, QSizeF pageMillimetres, double dpi);
    ~EmfDevice() override;
    EmfDevice(const EmfDevice&) = delete;
    EmfDevice& operator=(const EmfDevice&) = delete;

    QPaintEngine* paintEngine() const override;

    const std::string& FileName() const { return m_fileName; }
    QSizeF PageMillimetres() const { return m_millimetres; }
    QSize PixelSize() const { return m_pixels; }
    double Dpi() const { return m_dpi; }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::string m_fileName;
    QSizeF m_millimetres;
    double m_dpi;
    QSize m_pixels;
    std::unique_ptr<EmfEngine> m_engine;
};

// Writes a prepared page as one EMF file of the page's size at the resolution it was prepared
// at. False, and no file, when it cannot be written whole.
bool WriteEmfPage(const StoredPage& page, const std::string& fileName);

} // namespace gui
