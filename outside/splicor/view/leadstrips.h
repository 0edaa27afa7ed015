#pragma once

#include <cstdint>

#include <QRectF>

class QPainter;

namespace splicor {

class TEcgViewModel;

// The paper of the 12-lead view: 25 mm/s, 10 mm/mV, one row per lead.
struct TStripScale
{
    static constexpr double MmPerSecond = 25;
    static constexpr double MmPerMv = 10;
    static constexpr double RowMm = 20; // a row: 1 mV either side of the lead's zero line
    static constexpr double MarginMm = 10; // before the traces: the 1 mV calibration pulse

    double PixelsPerMm = 96 / 25.4;

    double RowPixels() const { return RowMm * PixelsPerMm; }
    double PixelsPerFrame(std::int32_t rate) const { return MmPerSecond * PixelsPerMm / rate; }
    // Frames the traces of an area `width` pixels wide show.
    std::int64_t VisibleFrames(double width, std::int32_t rate) const;
};

// Paints the leads of the model around its centre into `area` (rows from the top, lead 0 first):
// the millimetre grid moving with the recording, a calibration pulse of 1 mV for 0.2 s in each
// row's margin, the traces, and a line at the centre. Reads the model only.
void PaintLeadStrips(QPainter& painter, const QRectF& area, const TEcgViewModel& model, const TStripScale& scale);

} // namespace splicor
