#include "render/small/smallpaint.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <QPainter>

#include "gui/paint/colormath.h"
#include "render/strip/samplemark.h"
#include "render/strip/stripstudy.h"
#include "render/surface.h"
#include "render/targetscope.h"

namespace render {

namespace {

// Rows a trace leaves free at each edge of its band, so that neighbouring leads never touch.
constexpr int kBandMargin = 2;

// Each drawn lead gets an equal band of the height, in lead order, its baseline at the band's
// middle.
void layOutBands(small::TLayout& layout, int height)
{
    const int n = static_cast<int>(std::count(layout.Drawn.begin(), layout.Drawn.end(), true));
    int slot = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        if (!layout.Drawn[k])
            continue;
        small::TBand& band = layout.Bands[k];
        band.Top = slot * height / n;
        band.Bottom = (slot + 1) * height / n;
        layout.Baselines[k] = (band.Top + band.Bottom) / 2;
        ++slot;
    }
}

// Fits the traces of the samples shown around the position to their bands: one gain for every lead
// (so their sizes compare), lowered from the chosen amplitude only where the widest trace would not
// fit its band, and each baseline moved the least that keeps its trace inside its band.
void fitToBands(small::TLayout& layout, const TSignalFrames& signal, std::int32_t position, int width)
{
    small::TScale& scale = layout.Scale;
    if (position < 0 || signal.Empty() || scale.GridStep <= 0)
        return;
    const std::int64_t first = std::max<std::int32_t>(scale.XToSample(0, position), 0);
    const std::int64_t last = std::min<std::int64_t>(scale.XToSample(width, position), signal.Count - 1);
    if (first > last)
        return;
    std::array<std::int32_t, 3> low {}, high {};
    std::int64_t widest = 0;
    int room = INT_MAX;
    for (std::size_t k = 0; k < 3; ++k) {
        if (!layout.Drawn[k])
            continue;
        const int lead = static_cast<int>(k);
        low[k] = high[k] = signal.Value(first, lead);
        for (std::int64_t i = first + 1; i <= last; ++i) {
            const std::int32_t v = signal.Value(i, lead);
            low[k] = std::min(low[k], v);
            high[k] = std::max(high[k], v);
        }
        widest = std::max<std::int64_t>(widest, std::int64_t(high[k]) - low[k]);
        room = std::min(room, layout.Bands[k].Bottom - layout.Bands[k].Top - 2 * kBandMargin - 1);
    }
    const double span = static_cast<double>(widest) * std::abs(scale.Amplitude) * scale.GridStep / scale.AdcScale;
    if (room <= 0)
        scale.Gain = 0;
    else if (span > room)
        scale.Gain = room / span;
    const std::int32_t zero = AdcZeroOf(signal.AdcBits);
    for (std::size_t k = 0; k < 3; ++k) {
        if (!layout.Drawn[k])
            continue;
        const small::TBand& band = layout.Bands[k];
        // Twice: the y of a point rounds toward zero, so a shift may be one pixel short.
        for (int pass = 0; pass < 2; ++pass) {
            const int y1 = scale.ValueToY(low[k], layout.Baselines[k], zero);
            const int y2 = scale.ValueToY(high[k], layout.Baselines[k], zero);
            const int top = std::min(y1, y2), bottom = std::max(y1, y2);
            if (top < band.Top + kBandMargin)
                layout.Baselines[k] += band.Top + kBandMargin - top;
            else if (bottom > band.Bottom - 1 - kBandMargin)
                layout.Baselines[k] -= bottom - (band.Bottom - 1 - kBandMargin);
        }
    }
}

} // namespace

small::TLayout SmallStripLayout(
    const QSize& size, const TSmallStripOptions& options, const TStripStudy& study, const TSignalFrames& signal)
{
    small::TLayout layout;
    layout.Scale = small::TScale::Of(size, options, signal.AdcBits);
    for (std::size_t k = 0; k < 3; ++k) {
        const bool wanted = options.AllLeads ? true : study.LeadsUsed[k];
        // A lead the signal lacks is never drawn: its values would be another channel's.
        layout.Drawn[k] = wanted && options.Shown[k] && signal.HasLead(static_cast<int>(k));
    }
    layOutBands(layout, size.height());
    fitToBands(layout, signal, options.Position, size.width());
    return layout;
}

bool PaintSmallStrip(QPainter& p, const QRect& target, const TSurface& surface, const TStripStudy& study,
    const TSmallStripOptions& options)
{
    if (target.isEmpty())
        return false;
    const TTargetScope scope(p, target);
    const QSize size = target.size();
    const int w = size.width(), h = size.height(), centerX = w / 2;
    const TSignalFrames signal(study.Signal);
    const small::TLayout layout = SmallStripLayout(size, options, study, signal);
    const std::int32_t zero = AdcZeroOf(signal.AdcBits);
    const small::TScale& scale = layout.Scale;
    const std::int32_t position = options.Position;
    if (scale.GridStep <= 0) {
        p.fillRect(QRect(QPoint(0, 0), size), surface.Color(color::Background));
        return false;
    }
    p.setFont(options.Font);

    // Background and frame first, the shade of the centre beat under the grid.
    small::DrawPaperFrame(p, size, surface);
    if (options.MarkComplex && position > 0) {
        const TSampleMark mark = GetSampleMark(study.Complexes, study.Violates, position, false);
        if (mark.Complex != nullptr) {
            const int x1 = scale.SampleToX(mark.SpanStart, position), x2 = scale.SampleToX(mark.SpanEnd, position);
            if (x2 > x1)
                p.fillRect(QRect(x1, 1, x2 - x1, h - 2), AdjustLuminance(surface.Color(color::Background), 10));
        }
    }
    small::DrawPaperGrid(p, size, centerX, scale.GridStep, surface);
    if (options.CenterLine) {
        p.setPen(surface.Color(color::Marks));
        small::DrawVertDots(p, centerX, 0, h);
        p.setPen(surface.Color(color::Divider));
    }
    small::DrawOverlay(p, options.Overlay);
    small::DrawLabels(p, options.Labels, true, size, surface);

    const bool traces = position >= 0 && !signal.Empty();
    if (traces) {
        const auto at = [&](std::int64_t sample) {
            return [&, sample](std::size_t k) {
                return scale.ValueToY(signal.Value(sample, static_cast<int>(k)), layout.Baselines[k], zero);
            };
        };
        const std::int64_t first = std::max<std::int32_t>(scale.XToSample(0, position), 0);
        const std::int64_t last = std::min<std::int64_t>(scale.XToSample(w, position), signal.Count - 1);
        small::TLeadLines lines(layout);
        if (first <= last)
            lines.Start(scale.SampleToX(first, position), at(first));
        std::int64_t i = first + 1;
        bool stop = false;
        while (!stop && i <= last && lines.X() < w) {
            const TSampleMark mark
                = GetSampleMark(study.Complexes, study.Violates, static_cast<std::int32_t>(i), options.HollowQRS);
            p.setPen(surface.Color(mark.ColorEntry));
            const std::int64_t spanEnd = std::min<std::int64_t>(mark.SpanEnd, last);
            for (; i <= spanEnd; ++i) {
                const int x = scale.SampleToX(i, position);
                if (x >= w) {
                    stop = true;
                    break;
                }
                lines.LineTo(x, at(i));
            }
            lines.Flush(p);
        }
    }
    small::DrawLabels(p, options.Labels, options.LabelFront, size, surface);
    return traces;
}

} // namespace render
