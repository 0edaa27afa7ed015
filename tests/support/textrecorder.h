#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPicture>
#include <QPainter>
#include <QStringList>
#include <QWidget>

#include "gui/paint/textrecorder.h"

namespace gui::testing {

// The metrics of a recording device of `size` x `size` pixels at 300 dpi: the test devices that
// only watch what a painter sends share them.
inline int RecordingMetric(const QPaintDevice& device, QPaintDevice::PaintDeviceMetric m, int size)
{
    switch (m) {
    case QPaintDevice::PdmWidth:
    case QPaintDevice::PdmHeight:
        return size;
    case QPaintDevice::PdmDpiX:
    case QPaintDevice::PdmDpiY:
    case QPaintDevice::PdmPhysicalDpiX:
    case QPaintDevice::PdmPhysicalDpiY:
        return 300;
    case QPaintDevice::PdmDepth:
        return 32;
    case QPaintDevice::PdmNumColors:
        return 0x7fffffff;
    case QPaintDevice::PdmDevicePixelRatio:
        return 1;
    case QPaintDevice::PdmDevicePixelRatioScaled:
        return static_cast<int>(device.devicePixelRatioFScale());
    default:
        return 0;
    }
}

// The recording device of the tests: a page of 10,000 pixels square at 300 dpi, large enough for
// every report page the tests paint.
class TextRecorder : public gui::TextRecorder
{
public:
    TextRecorder()
        : gui::TextRecorder(QSize(10000, 10000), 300)
    {
    }

    static std::vector<Text> Read(const QPicture& picture)
    {
        return gui::TextRecorder::Read(picture, QSize(10000, 10000), 300);
    }

    static QStringList Strings(const QPicture& picture)
    {
        QStringList out;
        for (const Text& t : Read(picture))
            out.append(t.text);
        return out;
    }
};

// The texts `widget` and its children paint at the screen's 96 dpi, read back from a recording of
// their painting: as the reader sees them, shortened ones with their ellipsis.
inline QStringList WidgetTexts(QWidget& widget)
{
    QPicture picture;
    widget.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    QStringList out;
    for (const gui::TextRecorder::Text& text : gui::TextRecorder::Read(picture, widget.size(), 96))
        out.append(text.text);
    return out;
}

} // namespace gui::testing
