/*
 * Lets the user draw, resize and move a measuring rectangle over one lead and turns it into
 * millivolts and milliseconds. A press picks a handle or starts a new rectangle, moves change its
 * points according to that handle, and the release finishes it. The points are kept as sample
 * offsets and ADC values, so each hit test converts them to pixels anew. The mouse methods paint
 * nothing and only set NeedsRedraw.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "formats/signalview.h"
#include "render/complex/avgcomplexview.h"
#include "render/strip/caliperhit.h"
#include "render/strip/ecgviewmath.h"

using render::detail::RoundHalfUp;

namespace {

std::int32_t Saturate(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

QRect TQuantView::CaliperLabelBox(int x1, int x2, int y2) const
{
    return Geometry().CaliperLabelBox(*this, x1, x2, y2);
}

int TQuantView::CaliperHitTest(int x, int y) const
{
    // A caliper still being drawn cannot be grabbed, so a press during that state starts a new
    // one.
    if (!CaliperShown || !CaliperDone)
        return 0;
    const render::TQuantGeometry g = Geometry();
    const int baseline = Baselines[static_cast<size_t>(std::clamp(CaliperLead, 0, 2))];
    const int x1 = g.SampleToX(CaliperFirst.Offset, 0);
    const int y1 = g.ValueToY(CaliperFirst.Value, baseline);
    const int x2 = g.SampleToX(CaliperSecond.Offset, 0);
    const int y2 = g.ValueToY(CaliperSecond.Value, baseline);
    // Edges are tested before the label box and win where both lie under the pointer.
    if (const int edge = render::CaliperEdgeAt(x, y, x1, y1, x2, y2); edge != 0)
        return edge;
    return g.CaliperLabelBox(*this, x1, x2, y2).contains(x, y) ? 5 : 0;
}

int TQuantView::CursorAt(int x, int y) const
{
    return render::CaliperCursor(CaliperHitTest(x, y));
}

void TQuantView::SetCaliperMode(int mode)
{
    const bool wasCaliper = ToolMode == 3;
    ToolMode = mode == 3 ? 3 : 0;
    // Leaving the mode in mid-drag skips MouseUp's work, so the caliper is put back above the
    // curves here.
    if (wasCaliper && ToolMode != 3) {
        CaliperUnder = false;
        NeedsRedraw = true;
    }
}

void TQuantView::ResetCaliper()
{
    CaliperShown = false;
    ToolMode = 0;
    Rebuild();
}

void TQuantView::MouseDown(int x, int y)
{
    if (ToolMode != 3)
        return;
    CaliperHandle = CaliperHitTest(x, y);
    if (CaliperHandle == 0) {
        const render::TQuantGeometry g = Geometry();
        CaliperFirst.Offset = g.XToSample(x, 0);
        int lead = 0;
        for (int i = 1; i < g.UsedLeads(); ++i) {
            // The later lead wins a tie.
            if (std::llabs(static_cast<long long>(Baselines[static_cast<size_t>(i)]) - y)
                <= std::llabs(static_cast<long long>(Baselines[static_cast<size_t>(lead)]) - y))
                lead = i;
        }
        CaliperLead = lead;
        CaliperFirst.Value = g.YToValue(y, Baselines[static_cast<size_t>(lead)]);
        // The anchor is the fixed start from which a drag of the label box is measured.
        CaliperAnchor = CaliperFirst;
        CaliperShown = false;
        CaliperDone = false;
        NeedsRedraw = true;
    }
    DragStartX = x;
    DragStartY = y;
}

void TQuantView::MouseMove(int x, int y)
{
    if (ToolMode != 3)
        return;
    const render::TQuantGeometry g = Geometry();
    const int baseline = Baselines[static_cast<size_t>(std::clamp(CaliperLead, 0, 2))];
    switch (CaliperHandle) {
    case 0:
        CaliperSecond = { g.XToSample(x, 0), g.YToValue(y, baseline) };
        CaliperShown = true;
        CaliperUnder = true;
        break;
    case 1:
        CaliperFirst.Offset = g.XToSample(x, 0);
        CaliperAnchor = CaliperFirst;
        break;
    case 2:
        CaliperFirst.Value = g.YToValue(y, baseline);
        CaliperAnchor = CaliperFirst;
        break;
    case 3:
        CaliperSecond.Offset = g.XToSample(x, 0);
        break;
    case 4:
        CaliperSecond.Value = g.YToValue(y, baseline);
        break;
    case 5: {
        // The whole path since the press is applied to the anchor, not the last step to the
        // current point, so rounding does not pile up. At speed 500 and 40 pixels per cm, 8 pixels
        // give 8 x 25000 / 20000 = 10 samples.
        const double across = static_cast<double>(Speed) * PixelsPerCmX;
        const double down = static_cast<double>(Amplitude) * PixelsPerCmY;
        const double dx = static_cast<double>(x) - DragStartX;
        const double dy = static_cast<double>(y) - DragStartY;
        const std::int64_t offsetMove = across == 0 ? 0 : RoundHalfUp(dx * render::TQuantGeometry::kSpeedUnit / across);
        const std::int64_t valueMove = down == 0 ? 0 : RoundHalfUp(dy * AdcScale / down);
        const TQuantPoint first { Saturate(CaliperAnchor.Offset + offsetMove),
            Saturate(CaliperAnchor.Value + valueMove) };
        // The second point moves by the same amount as the first, which keeps the measured size.
        // This must run before CaliperFirst is overwritten.
        CaliperSecond.Offset
            = Saturate(static_cast<std::int64_t>(CaliperSecond.Offset) + first.Offset - CaliperFirst.Offset);
        CaliperSecond.Value
            = Saturate(static_cast<std::int64_t>(CaliperSecond.Value) + first.Value - CaliperFirst.Value);
        CaliperFirst = first;
        CaliperUnder = true;
        break;
    }
    default:
        break;
    }
    // AdcScale counts units per 10 mV, hence the factor 10: a difference of 150 at scale 1000 is
    // 1.5 mV.
    CaliperAmplitude
        = AdcScale == 0 ? 0 : std::abs(static_cast<double>(CaliperSecond.Value) - CaliperFirst.Value) * 10 / AdcScale;
    CaliperDuration
        = std::abs(static_cast<double>(CaliperSecond.Offset) - CaliperFirst.Offset) * 1000.0 / kSamplesPerSecond;
    NeedsRedraw = true;
}

void TQuantView::MouseUp()
{
    if (ToolMode != 3)
        return;
    CaliperUnder = false;
    CaliperDone = true;
    // The next drag of the label box starts from where this one ended.
    CaliperAnchor = CaliperFirst;
    NeedsRedraw = true;
}
