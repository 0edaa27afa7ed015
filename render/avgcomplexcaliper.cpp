/*
 * Lets the user stretch a measuring rectangle over the traces, move its edges or the whole of it,
 * and read amplitude and duration from a label. The mouse methods store the two corners as sample
 * offsets and ADC values, and DrawCaliper() and CaliperHitTest() convert them back to pixels, so
 * the caliper stays on the signal when the scale changes. MouseDown() chooses the handle that
 * MouseMove() then applies, and MouseUp() ends the drag; all three do nothing outside tool mode 3.
 * They paint nothing themselves and only raise NeedsRedraw.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <QFontMetrics>
#include <QPainter>

#include "foundation/ui/colormath.h"
#include "platform/core/format.h"
#include "render/avgcomplexview.h"
#include "render/caliperhit.h"
#include "render/ecgviewmath.h"

using render::detail::RoundHalfUp;

namespace {

const QString kAmplitudeLabel = QStringLiteral("Амплитуда: ");
const QString kDurationLabel = QStringLiteral("Длительность: ");

// Callers add in 64 bits and narrow here, so a far drag stops at the int32 limits and does not
// wrap to the other sign.
std::int32_t Saturate(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

// Repeats the number formats and label texts of DrawCaliper(); a change to them must be made in
// both, or the text no longer fits the box.
QRect TQuantView::CaliperLabelBox(int x1, int x2, int y2) const
{
    const QFontMetrics metrics(Font());
    const QString amplitude = QString::fromStdString(core::Format("%1.2f мВ", CaliperAmplitude));
    const QString duration = QString::fromStdString(core::Format("%1.0f мс", CaliperDuration));
    const int w = std::max(
        metrics.horizontalAdvance(kAmplitudeLabel + amplitude), metrics.horizontalAdvance(kDurationLabel + duration));
    const int h = metrics.height();
    // The box lies beyond the second corner, away from the first. With w = 100 and x2 = 200 it
    // starts at 204 when the drag went right, and spans 89 to 197 when it went left.
    const int left = x2 >= x1 ? x2 + 4 : x2 - w - 11;
    const int top = y2 - h - 2;
    const int right = left + w + 8;
    const int bottom = y2 + h + 2;
    return QRect(left, top, right - left, bottom - top);
}

void TQuantView::DrawCaliper(QPainter& painter) const
{
    const int baseline = Baselines[static_cast<size_t>(std::clamp(CaliperLead, 0, 2))];
    const int x1 = SampleToX(CaliperFirst.Offset, 0);
    const int y1 = ValueToY(CaliperFirst.Value, baseline);
    const int x2 = SampleToX(CaliperSecond.Offset, 0);
    const int y2 = ValueToY(CaliperSecond.Value, baseline);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Entry(2), 0));
    const QPoint corners[] = { { x1, y2 }, { x2, y2 }, { x2, y1 }, { x1, y1 } };
    painter.drawPolygon(corners, 4);

    const QRect box = CaliperLabelBox(x1, x2, y2);
    painter.fillRect(box, ToQColor(clInfoBk));
    painter.setPen(QPen(Entry(1), 0));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    const QFontMetrics metrics(painter.font());
    const int h = metrics.height();
    const QString amplitude = QString::fromStdString(core::Format("%1.2f мВ", CaliperAmplitude));
    const QString duration = QString::fromStdString(core::Format("%1.0f мс", CaliperDuration));
    painter.setPen(Entry(2));
    const int right = box.left() + box.width() - 4;
    painter.drawText(box.left() + 4, box.top() + 2 + metrics.ascent(), kAmplitudeLabel);
    painter.drawText(right - metrics.horizontalAdvance(amplitude), box.top() + 2 + metrics.ascent(), amplitude);
    painter.drawText(box.left() + 4, box.top() + 2 + h + metrics.ascent(), kDurationLabel);
    painter.drawText(right - metrics.horizontalAdvance(duration), box.top() + 2 + h + metrics.ascent(), duration);
    painter.restore();
}

int TQuantView::CaliperHitTest(int x, int y) const
{
    if (!CaliperShown || !CaliperDone)
        return 0;
    const int baseline = Baselines[static_cast<size_t>(std::clamp(CaliperLead, 0, 2))];
    const int x1 = SampleToX(CaliperFirst.Offset, 0);
    const int y1 = ValueToY(CaliperFirst.Value, baseline);
    const int x2 = SampleToX(CaliperSecond.Offset, 0);
    const int y2 = ValueToY(CaliperSecond.Value, baseline);
    // An edge wins over the label where both cover the point.
    if (const int edge = render::CaliperEdgeAt(x, y, x1, y1, x2, y2); edge != 0)
        return edge;
    return CaliperLabelBox(x1, x2, y2).contains(x, y) ? 5 : 0;
}

int TQuantView::CursorAt(int x, int y) const
{
    return render::CaliperCursor(CaliperHitTest(x, y));
}

void TQuantView::SetCaliperMode(int mode)
{
    const bool wasCaliper = ToolMode == 3;
    ToolMode = mode == 3 ? 3 : 0;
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
        CaliperFirst.Offset = XToSample(x, 0);
        int lead = 0;
        for (int i = 1; i < UsedLeads(); ++i) {
            // The later lead wins a tie.
            if (std::llabs(static_cast<long long>(Baselines[static_cast<size_t>(i)]) - y)
                <= std::llabs(static_cast<long long>(Baselines[static_cast<size_t>(lead)]) - y))
                lead = i;
        }
        // The lead is kept for the whole drag, since both corners' values are measured from its
        // baseline.
        CaliperLead = lead;
        CaliperFirst.Value = YToValue(y, Baselines[static_cast<size_t>(lead)]);
        CaliperAnchor = CaliperFirst;
        // Stays hidden until the first move, so a click without a drag removes the old caliper and
        // shows no new one.
        CaliperShown = false;
        CaliperDone = false;
        NeedsRedraw = true;
    }
    DragStartX = x;
    DragStartY = y;
}

// Does not know whether a button is down: in tool mode 3 a call edits the caliper, so it must get
// only the moves of a drag.
void TQuantView::MouseMove(int x, int y)
{
    if (ToolMode != 3)
        return;
    const int baseline = Baselines[static_cast<size_t>(std::clamp(CaliperLead, 0, 2))];
    switch (CaliperHandle) {
    case 0:
        CaliperSecond = { XToSample(x, 0), YToValue(y, baseline) };
        CaliperShown = true;
        CaliperUnder = true;
        break;
    case 1:
        CaliperFirst.Offset = XToSample(x, 0);
        CaliperAnchor = CaliperFirst;
        break;
    case 2:
        CaliperFirst.Value = YToValue(y, baseline);
        CaliperAnchor = CaliperFirst;
        break;
    case 3:
        CaliperSecond.Offset = XToSample(x, 0);
        break;
    case 4:
        CaliperSecond.Value = YToValue(y, baseline);
        break;
    case 5: {
        const double across = static_cast<double>(Speed) * PixelsPerCmX;
        const double down = static_cast<double>(Amplitude) * PixelsPerCmY;
        const double dx = static_cast<double>(x) - DragStartX;
        const double dy = static_cast<double>(y) - DragStartY;
        // Works from the point where the drag began, so rounding does not add up over many moves.
        // With Speed 250 and 40 pixels per centimetre, 20 pixels give 20 * 25000 / 10000 = 50
        // samples.
        const std::int64_t offsetMove = across == 0 ? 0 : RoundHalfUp(dx * 25000.0 / across);
        const std::int64_t valueMove = down == 0 ? 0 : RoundHalfUp(dy * AdcScale / down);
        const TQuantPoint first { Saturate(CaliperAnchor.Offset + offsetMove),
            Saturate(CaliperAnchor.Value + valueMove) };
        // Follows the first corner's real shift, after saturation, and so must be computed before
        // CaliperFirst is replaced.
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
    // AdcScale counts make 10 mV: at 1000, a difference of 150 is 1.5 mV.
    CaliperAmplitude
        = AdcScale == 0 ? 0 : std::abs(static_cast<double>(CaliperSecond.Value) - CaliperFirst.Value) * 10 / AdcScale;
    // One sample is 4 ms, so 50 samples give 200 ms.
    CaliperDuration = std::abs(static_cast<double>(CaliperSecond.Offset) - CaliperFirst.Offset) * 4;
    NeedsRedraw = true;
}

void TQuantView::MouseUp()
{
    if (ToolMode != 3)
        return;
    CaliperUnder = false;
    CaliperDone = true;
    CaliperAnchor = CaliperFirst;
    NeedsRedraw = true;
}
