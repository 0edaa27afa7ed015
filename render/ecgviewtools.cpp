// The tools of the ECG strip painter: selection drag, pan, caliper and zoom rectangle.
#include "render/ecgview.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "render/caliperhit.h"
#include "render/ecgviewmath.h"
#include "study/recognize/beats/selector.h"

namespace render {

using detail::RoundHalfUp;

// In the disclosure view the strip is folded into rows, so the sample depends on both coordinates;
// on the plain strip x alone decides and y is ignored.
std::int32_t TEcgView::SampleUnder(int x, int y) const
{
    return Disclosure ? PointToSampleFolded(x, y) : XToSample(x);
}

// Measures against the row or lead stored by the caliper's press, not the one nearest to y. A drag
// that strays over a neighbouring row or lead thus keeps one reference for both ends.
std::int32_t TEcgView::ValueUnder(int y) const
{
    return Disclosure ? YToValue(y, CaliperRowBase) : LeadYToValue(y, CaliperLead);
}

// A shown lead is taken when its baseline is the nearest of all three; if none qualifies, the
// current CaliperLead stays. The later test wins a tie: with baselines 100, 200 and 300 and y =
// 150, lead 0 is set first and lead 1 then replaces it.
int TEcgView::LeadForY(int y) const
{
    const int d1 = std::abs(y - Baselines[0]);
    const int d2 = std::abs(y - Baselines[1]);
    const int d3 = std::abs(y - Baselines[2]);
    int lead = CaliperLead;
    if (ShowLead1 && d1 <= d2 && d1 <= d3)
        lead = 0;
    if (ShowLead2 && d2 <= d1 && d2 <= d3)
        lead = 1;
    if (ShowLead3 && d3 <= d1 && d3 <= d2)
        lead = 2;
    return lead;
}

// ZoomRect keeps the press point as left/top and the pointer as right/bottom, so a drag up or to
// the left stores them reversed. Callers take sizes as right() - left(), not width(), which would
// be one more.
QRect TEcgView::OrderedZoomRect() const
{
    QRect r;
    r.setCoords(std::min(ZoomRect.left(), ZoomRect.right()), std::min(ZoomRect.top(), ZoomRect.bottom()),
        std::max(ZoomRect.left(), ZoomRect.right()), std::max(ZoomRect.top(), ZoomRect.bottom()));
    return r;
}

// Inverting twice restores the pixels, so a frame is erased by calling this again with the same
// rectangle. The buffer must hold 32-bit pixels; the mask leaves the top byte alone.
void TEcgView::XorFocusRect(const QRect& ordered)
{
    // Corners as edges: left .. right - 1 and top .. bottom - 1 hold the dotted frame.
    const int left = ordered.left(), top = ordered.top(), right = ordered.right(), bottom = ordered.bottom();
    if (right - left < 1 || bottom - top < 1 || Buffer.isNull())
        return;
    auto flip = [&](int x, int y) {
        if ((x + y) % 2 != 0 || x < 0 || y < 0 || x >= Buffer.width() || y >= Buffer.height())
            return;
        QRgb* line = reinterpret_cast<QRgb*>(Buffer.scanLine(y));
        line[x] ^= 0x00FFFFFFu;
    };
    for (int x = left; x < right; ++x) {
        flip(x, top);
        if (bottom - 1 > top)
            flip(x, bottom - 1);
    }
    // The rows above already hold the corners; starting one lower and ending one higher keeps a
    // corner from being flipped twice, which would erase it.
    for (int y = top + 1; y < bottom - 1; ++y) {
        flip(left, y);
        if (right - 1 > left)
            flip(right - 1, y);
    }
}

// Ends an unfinished zoom or caliper drag before switching to the given mode. The zoom frame is
// erased under the same size condition that MouseMove draws it with, and ZoomRect then shrinks to
// its press point so that no frame counts as drawn.
void TEcgView::CancelTracking(std::uint8_t mode)
{
    if (ToolMode == 4) {
        const QRect band = OrderedZoomRect();
        if (band.right() - band.left() > 1 && band.bottom() - band.top() > 1 && !Zoomed)
            XorFocusRect(band);
        ZoomRect.setCoords(ZoomRect.left(), ZoomRect.top(), ZoomRect.left(), ZoomRect.top());
    }
    if (ToolMode == 3) {
        CaliperDragging = false;
        Redraw();
    }
    ToolMode = mode;
}

// A press records the starting point from which MouseMove measures: 0 starts a selection (mode 1),
// 2 pans, 3 works the caliper and 4 opens the zoom rectangle.
void TEcgView::MouseDown(int x, int y)
{
    switch (ToolMode) {
    case 0:
        ToolMode = 1;
        SelectAnchor = SampleUnder(x, y);
        if (m_study.Selector != nullptr)
            m_study.Selector->Clear();
        Redraw();
        break;
    case 2:
        PanSample = SampleUnder(x, y);
        PanY = y;
        break;
    case 3:
        // A hit on the fixed caliper keeps its ends for MouseMove to adjust; 0 starts a new one.
        CaliperHit = CaliperHitTest(x, y);
        if (CaliperHit == 0) {
            const std::int32_t s = SampleUnder(x, y);
            CaliperStart.Sample = s;
            if (Disclosure) {
                CaliperLead = ActiveLead;
                int px = 0;
                // Called for the row base alone, px is discarded. It must run before YToValue,
                // which measures from that base.
                SampleToPointFolded(s, px, CaliperRowBase);
                CaliperStart.Value = YToValue(y, CaliperRowBase);
            } else {
                CaliperLead = LeadForY(y);
                CaliperStart.Value = LeadYToValue(y, CaliperLead);
            }
            CaliperAnchor = CaliperStart;
            // Hidden until the first move sets CaliperEnd, so a click without a drag leaves no
            // caliper to show or hit.
            CaliperShown = CaliperFixed = false;
        }
        PressX = x;
        PressY = y;
        Redraw();
        break;
    case 4:
        ZoomRect.setCoords(x, y, x, y);
        break;
    default:
        break;
    }
}

void TEcgView::MouseMove(int x, int y)
{
    switch (ToolMode) {
    case 1: {
        const std::int32_t s = SampleUnder(x, y);
        if (!Disclosure && (x < 3 || x > Width - 3)) {
            // Past an edge the strip scrolls so that the sample under the pointer comes to the edge.
            const int edge = x > 2 ? Width - 3 : 3;
            // s was read before the scroll and is still the end of the selection below. If the
            // pointer is over sample 5100 and the edge over 5000, the position grows by 100. The
            // sum is taken in 64 bits and clamped afterwards.
            SetPosition(detail::ClampToInt32(std::int64_t(s) + Position - XToSample(edge)));
        }
        if (m_study.Selector != nullptr)
            m_study.Selector->SelectInterval(SelectAnchor, s);
        Redraw();
        break;
    }
    case 2: {
        const std::int32_t s = SampleUnder(x, y);
        // Brings the pressed sample back under the pointer: pressed at 5000 and now over 4800, the
        // position grows by 200. PanSample therefore stays fixed during the drag, while PanY must
        // follow each move because the baselines are shifted by increments.
        SetPosition(detail::ClampToInt32(std::int64_t(PanSample) + Position - s));
        if (Zoomed) {
            for (int& base : Baselines)
                base += y - PanY;
            PanY = y;
        }
        Redraw();
        break;
    }
    case 3: {
        // The folded lookup uses the row of the press instead of the pointer's y, so the time
        // stays in that row.
        const std::int32_t sample = Disclosure ? PointToSampleFolded(x, CaliperRowBase) : XToSample(x);
        // 0 draws a new caliper, 1 and 2 drag the sample and value of its start, 3 and 4 those of
        // its end, and 5 moves it whole.
        switch (CaliperHit) {
        case 0:
            CaliperEnd.Sample = sample;
            CaliperEnd.Value = ValueUnder(y);
            CaliperShown = CaliperDragging = true;
            break;
        case 1:
            CaliperStart.Sample = sample;
            CaliperAnchor = CaliperStart;
            break;
        case 2:
            CaliperStart.Value = ValueUnder(y);
            CaliperAnchor = CaliperStart;
            break;
        case 3:
            CaliperEnd.Sample = sample;
            break;
        case 4:
            CaliperEnd.Value = ValueUnder(y);
            break;
        case 5:
            MoveCaliper(x, y);
            CaliperDragging = true;
            break;
        default:
            break;
        }
        CaliperAmplitude = std::fabs((double(CaliperEnd.Value) - CaliperStart.Value) * 10 / AdcScale);
        // A sample lasts 4 ms: 250 samples give 1000. Converting to double before subtracting
        // avoids integer overflow, and the magnitude makes the order of the ends irrelevant.
        CaliperDuration = std::fabs((double(CaliperEnd.Sample) - CaliperStart.Sample) * 1000 * 0.004);
        Redraw();
        break;
    }
    case 4: {
        if (Zoomed)
            break;
        // The old frame is erased before ZoomRect changes, then the new one is drawn. Both tests
        // mean at least 2 pixels each way and must agree, or a stray frame would remain.
        QRect band = OrderedZoomRect();
        if (band.right() - band.left() > 1 && band.bottom() - band.top() > 1)
            XorFocusRect(band);
        ZoomRect.setCoords(ZoomRect.left(), ZoomRect.top(), x, y);
        band = OrderedZoomRect();
        if (band.right() - band.left() >= 2 && band.bottom() - band.top() >= 2)
            XorFocusRect(band);
        break;
    }
    default:
        break;
    }
}

void TEcgView::MouseUp()
{
    switch (ToolMode) {
    case 1:
        ToolMode = 0;
        break;
    case 3:
        CaliperDragging = false;
        CaliperFixed = true;
        CaliperAnchor = CaliperStart;
        Redraw();
        break;
    case 4: {
        const QRect band = OrderedZoomRect();
        const int w = band.right() - band.left();
        const int h = band.bottom() - band.top();
        // A click, a tiny band or a release while already zoomed fails here and returns the view
        // to scale 1 below.
        bool zoomIn = w >= 2 && h >= 2 && !Zoomed;
        if (zoomIn) {
            XorFocusRect(band);
            // The smaller ratio lets the whole band fit: 200 x 50 in a view of 800 x 400 gives
            // min(4, 8) = 4. A band larger than the view gives less than 1 and is refused.
            Zoom = std::min(double(Width) / w, double(Height) / h);
            zoomIn = Zoom >= 1;
            if (zoomIn) {
                // Distance of the band's centre from the view's centre: 100 .. 300 in a width of
                // 800 gives (400 - 800) / 2 = -200.
                ZoomOffsetX = (band.right() + band.left() - Width) / 2;
                ZoomOffsetY = (band.bottom() + band.top() - Height) / 2;
                Zoomed = true;
            }
        }
        if (!zoomIn) {
            Zoom = 1.0;
            ZoomOffsetX = ZoomOffsetY = 0;
            Zoomed = false;
        }
        SetGridStep(GridStep);
        break;
    }
    default:
        break;
    }
}

int TEcgView::CaliperHitTest(int x, int y) const
{
    if (!CaliperShown || !CaliperFixed)
        return 0;
    int x1, y1, x2, y2;
    GetCaliperPoints(x1, y1, x2, y2);
    // Edges are tested before the label, so an edge wins where the two overlap.
    if (const int edge = render::CaliperEdgeAt(x, y, x1, y1, x2, y2); edge != 0)
        return edge;
    return CaliperLabelRect().contains(x, y) ? 5 : 0;
}

int TEcgView::CursorAt(int x, int y) const
{
    return render::CaliperCursor(CaliperHitTest(x, y));
}

// The offset is counted from the press point and added to CaliperAnchor, which must stay unchanged
// during the drag; rounding then does not build up from move to move.
void TEcgView::MoveCaliper(int x, int y)
{
    const double perSample = double(Speed) * PixelsPerCmX;
    const double perValue = Amplitude * Zoom * PixelsPerCmY;
    // With perSample 10000 and Zoom 2, 40 pixels give 40 * 25000 / 10000 / 2 = 50 samples. A zero
    // scale gives no movement instead of a division by zero.
    const int ds = perSample != 0 && Zoom != 0 ? RoundHalfUp((x - PressX) * 25000.0 / perSample / Zoom) : 0;
    const int dv = perValue != 0 ? RoundHalfUp((y - PressY) * AdcScale / perValue) : 0;
    const TCaliperPoint before = CaliperStart;
    CaliperStart.Sample = detail::ClampToInt32(std::int64_t(CaliperAnchor.Sample) + ds);
    CaliperStart.Value = detail::ClampToInt32(std::int64_t(CaliperAnchor.Value) + dv);
    // The end follows the start's actual change, after clamping, so the caliper keeps its size
    // unless the end itself is clamped.
    CaliperEnd.Sample
        = detail::ClampToInt32(std::int64_t(CaliperEnd.Sample) + (std::int64_t(CaliperStart.Sample) - before.Sample));
    CaliperEnd.Value
        = detail::ClampToInt32(std::int64_t(CaliperEnd.Value) + (std::int64_t(CaliperStart.Value) - before.Value));
}

// Besides the zoom this drops the caliper and the selection and returns to the idle tool.
void TEcgView::ResetZoom()
{
    CaliperShown = CaliperFixed = false;
    Zoom = 1.0;
    ZoomOffsetX = ZoomOffsetY = 0;
    Zoomed = false;
    if (m_study.Selector != nullptr)
        m_study.Selector->Clear();
    ToolMode = 0;
    SetGridStep(GridStep);
}

} // namespace render
