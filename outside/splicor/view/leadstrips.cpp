#include "outside/splicor/view/leadstrips.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QPainter>
#include <QPolygonF>

#include "outside/splicor/ecgviewmodel.h"

namespace splicor {

namespace {

const QColor kPaper(255, 253, 250);
const QColor kMinorLine(250, 215, 215);
const QColor kMajorLine(235, 160, 160);
const QColor kTrace(20, 20, 20);
const QColor kCentre(40, 90, 200);
constexpr double kMinorMm = 1;
constexpr double kMajorMm = 5;
constexpr double kCalibrationSeconds = 0.2;

// Grid lines every `stepMm` from `origin` (a pixel that lies on a line) across [from, to).
template <typename Draw> void gridLines(double origin, double from, double to, double stepPixels, Draw draw)
{
    for (double at = origin + std::ceil((from - origin) / stepPixels) * stepPixels; at < to; at += stepPixels)
        draw(at);
}

void paintGrid(QPainter& painter, const QRectF& area, double timeOrigin, const TStripScale& scale)
{
    for (const auto& [mm, colour] : { std::pair { kMinorMm, kMinorLine }, std::pair { kMajorMm, kMajorLine } }) {
        const double step = mm * scale.PixelsPerMm;
        if (step < 3)
            continue; // finer than the screen can show
        painter.setPen(QPen(colour, 0));
        gridLines(timeOrigin, area.left(), area.right(), step,
            [&](double x) { painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom())); });
        gridLines(area.top(), area.top(), area.bottom(), step,
            [&](double y) { painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y)); });
    }
}

} // namespace

std::int64_t TStripScale::VisibleFrames(double width, std::int32_t rate) const
{
    const double traces = width - MarginMm * PixelsPerMm;
    return traces > 0 ? static_cast<std::int64_t>(traces / PixelsPerFrame(rate)) : 0;
}

void PaintLeadStrips(QPainter& painter, const QRectF& area, const TEcgViewModel& model, const TStripScale& scale)
{
    painter.save();
    painter.setClipRect(area);
    painter.fillRect(area, kPaper);
    if (model.LeadCount() == 0 || model.Frames() == 0) {
        painter.restore();
        return;
    }

    const std::int32_t rate = model.Rate();
    const double perFrame = scale.PixelsPerFrame(rate);
    const double tracesLeft = area.left() + TStripScale::MarginMm * scale.PixelsPerMm;
    const double centreX = std::round((tracesLeft + area.right()) / 2);
    auto xOf = [&](std::int64_t frame) { return centreX + static_cast<double>(frame - model.Centre()) * perFrame; };

    // The grid keeps its place on the recording: a millimetre line falls on every 40 ms.
    const double millimetre = scale.PixelsPerMm;
    const double centreMm = model.CentreSeconds() * TStripScale::MmPerSecond;
    const double fiveMmOrigin = centreX - std::fmod(centreMm, kMajorMm) * millimetre;
    paintGrid(painter, area, fiveMmOrigin, scale);

    const double row = scale.RowPixels();
    const double mv = TStripScale::MmPerMv * millimetre;
    auto zeroOf = [&](std::int32_t lead) { return area.top() + (lead + 0.5) * row; };

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(kTrace, 1.2));
    const double pulseLeft = area.left() + 2 * millimetre;
    const double pulseWidth = kCalibrationSeconds * TStripScale::MmPerSecond * millimetre;
    for (std::int32_t lead = 0; lead < model.LeadCount(); ++lead) {
        const double zero = zeroOf(lead);
        const QPointF pulse[] = { { pulseLeft - millimetre, zero }, { pulseLeft, zero }, { pulseLeft, zero - mv },
            { pulseLeft + pulseWidth, zero - mv }, { pulseLeft + pulseWidth, zero },
            { pulseLeft + pulseWidth + millimetre, zero } };
        painter.drawPolyline(pulse, 6);
    }

    // The frames that reach the traces, one point each, or the lowest and highest value of each
    // pixel column when frames are denser than pixels.
    const std::int64_t half = static_cast<std::int64_t>(std::ceil((centreX - tracesLeft) / perFrame)) + 1;
    const std::int64_t first = std::max<std::int64_t>(0, model.Centre() - half);
    const std::int64_t last = std::min<std::int64_t>(model.Frames() - 1, model.Centre() + half);
    const auto leads = static_cast<std::size_t>(model.LeadCount());
    std::vector<QPolygonF> traces(leads);
    std::vector<double> values(leads), low(leads), high(leads);
    const bool columns = perFrame < 1;
    std::int64_t column = INT64_MIN;
    auto flush = [&] {
        if (column == INT64_MIN)
            return;
        for (std::size_t k = 0; k < leads; ++k) {
            const double zero = zeroOf(static_cast<std::int32_t>(k));
            traces[k] << QPointF(column + 0.5, zero - high[k] * mv) << QPointF(column + 0.5, zero - low[k] * mv);
        }
    };
    for (std::int64_t f = first; f <= last; ++f) {
        model.Values(f, values.data());
        const double x = xOf(f);
        if (!columns) {
            for (std::size_t k = 0; k < leads; ++k)
                traces[k] << QPointF(x, zeroOf(static_cast<std::int32_t>(k)) - values[k] * mv);
            continue;
        }
        const auto at = static_cast<std::int64_t>(std::floor(x));
        if (at != column) {
            flush();
            column = at;
            low = values;
            high = values;
        }
        for (std::size_t k = 0; k < leads; ++k) {
            low[k] = std::min(low[k], values[k]);
            high[k] = std::max(high[k], values[k]);
        }
    }
    if (columns)
        flush();
    painter.setClipRect(QRectF(tracesLeft, area.top(), area.right() - tracesLeft, area.height()));
    for (const QPolygonF& trace : traces)
        painter.drawPolyline(trace);

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(kCentre, 1, Qt::DashLine));
    painter.drawLine(QPointF(centreX, area.top()), QPointF(centreX, area.bottom()));
    painter.restore();
}

} // namespace splicor
