/*
 * Turns mouse presses, moves and releases on the ECG view into selecting, panning, measuring with
 * a caliper and zooming. ToolMode chooses the action: 0 waits for a selection, 1 is selecting, 2
 * pans, 3 is the caliper and 4 draws the zoom band. MouseDown stores the starting point, MouseMove
 * works from it, and MouseUp ends the action. The caliper is kept as samples and ADC values, and
 * GetCaliperPoints turns them into pixels whenever it is drawn or hit-tested, so it follows
 * scrolling and zooming.
 */
#include "render/strip/striptools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QFontMetrics>

#include "formats/signalview.h"
#include "gui/paint/drawutils.h"
#include "core/format.h"
#include "render/strip/caliperhit.h"
#include "render/strip/ecgview.h"
#include "render/strip/ecgviewmath.h"
#include "render/strip/striptext.h"
#include "study/recognize/beats/selector.h"

namespace render {

using detail::RoundHalfUp;
using detail::TruncInt;

namespace {

int sign(std::int64_t v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

} // namespace

TStripTools::TStripTools(TEcgView& view)
    : m_view(view)
{
}

std::int32_t TStripTools::sampleUnder(int x, int y) const
{
    return m_view.Disclosure ? m_view.PointToSampleFolded(x, y) : m_view.XToSample(x);
}

std::int32_t TStripTools::valueUnder(int y) const
{
    // In the disclosure view the zero line is the one stored when the caliper was started, so a
    // pointer that strays into another row is still measured from the first row.
    return m_view.Disclosure ? m_view.YToValue(y, CaliperRowBase) : m_view.LeadYToValue(y, CaliperLead);
}

int TStripTools::leadForY(int y) const
{
    const std::array<int, 4>& base = m_view.Baselines;
    const int d1 = std::abs(y - base[0]);
    const int d2 = std::abs(y - base[1]);
    const int d3 = std::abs(y - base[2]);
    // Picks the shown lead with the nearest zero line. The comparisons accept equality, so at a
    // tie the later lead wins: halfway between leads 1 and 2 the answer is lead 2. If no test
    // passes, the present caliper lead stays.
    int lead = CaliperLead;
    if (m_view.ShowLead1 && d1 <= d2 && d1 <= d3)
        lead = 0;
    if (m_view.ShowLead2 && d2 <= d1 && d2 <= d3)
        lead = 1;
    if (m_view.ShowLead3 && d3 <= d1 && d3 <= d2)
        lead = 2;
    return lead;
}

QRect TStripTools::orderedZoomRect() const
{
    // ZoomRect runs from the press point to the pointer, so a drag up or to the left leaves its
    // edges reversed; callers measure and draw this sorted copy.
    QRect r;
    r.setCoords(std::min(ZoomRect.left(), ZoomRect.right()), std::min(ZoomRect.top(), ZoomRect.bottom()),
        std::max(ZoomRect.left(), ZoomRect.right()), std::max(ZoomRect.top(), ZoomRect.bottom()));
    return r;
}

void TStripTools::xorFocusRect(const QRect& ordered)
{
    // Drawing is by XOR, so a second call with the same rectangle removes the first. Callers must
    // therefore pair the calls with an unchanged rectangle.
    XorFocusRect(m_view.Buffer, ordered);
}

void TStripTools::PositionMoved(std::int32_t shift)
{
    if (!FixMetter)
        return;
    // The caliper keeps its place on the screen: its samples move with the position.
    CaliperStart.Sample = detail::ClampToInt32(std::int64_t(CaliperStart.Sample) + shift);
    CaliperEnd.Sample = detail::ClampToInt32(std::int64_t(CaliperEnd.Sample) + shift);
    // MoveCaliper computes the new start from the anchor, so the anchor has to move along with it.
    CaliperAnchor = CaliperStart;
}

void TStripTools::CancelTracking(std::uint8_t mode)
{
    if (ToolMode == 4) {
        // The band is on screen if it spans at least 2 pixels both ways, the same limit MouseMove
        // draws by; a different limit here would leave a stray frame or draw a new one. Collapsing
        // ZoomRect afterwards marks it as no longer drawn.
        const QRect band = orderedZoomRect();
        if (band.right() - band.left() > 1 && band.bottom() - band.top() > 1 && !m_view.Zoomed)
            xorFocusRect(band);
        ZoomRect.setCoords(ZoomRect.left(), ZoomRect.top(), ZoomRect.left(), ZoomRect.top());
    }
    if (ToolMode == 3) {
        CaliperDragging = false;
        m_view.Refresh();
    }
    ToolMode = mode;
}

void TStripTools::MouseDown(int x, int y)
{
    TSelector* selector = m_view.Study().Selector;
    switch (ToolMode) {
    case 0:
        ToolMode = 1;
        SelectAnchor = sampleUnder(x, y);
        if (selector != nullptr)
            selector->Clear();
        m_view.Refresh();
        break;
    case 2:
        PanSample = sampleUnder(x, y);
        PanY = y;
        break;
    case 3:
        CaliperHit = CaliperHitTest(x, y);
        // A press away from a finished caliper starts a new one, which stays hidden until the
        // first move. A press on one keeps it, and MouseMove then changes the part that was hit.
        if (CaliperHit == 0) {
            const std::int32_t s = sampleUnder(x, y);
            CaliperStart.Sample = s;
            if (m_view.Disclosure) {
                CaliperLead = m_view.ActiveLead;
                int px = 0;
                // The x result is not needed; the call is made for the row's zero line, which
                // valueUnder and MouseMove use for the rest of the drag.
                m_view.SampleToPointFolded(s, px, CaliperRowBase);
                CaliperStart.Value = m_view.YToValue(y, CaliperRowBase);
            } else {
                CaliperLead = leadForY(y);
                CaliperStart.Value = m_view.LeadYToValue(y, CaliperLead);
            }
            CaliperAnchor = CaliperStart;
            CaliperShown = CaliperFixed = false;
        }
        PressX = x;
        PressY = y;
        m_view.Refresh();
        break;
    case 4:
        ZoomRect.setCoords(x, y, x, y);
        break;
    default:
        break;
    }
}

void TStripTools::MouseMove(int x, int y)
{
    TEcgView& view = m_view;
    switch (ToolMode) {
    case 1: {
        const std::int32_t s = sampleUnder(x, y);
        if (!view.Disclosure && (x < 3 || x > view.Width - 3)) {
            // Past an edge the strip scrolls so that the sample under the pointer comes to the edge.
            const int edge = x > 2 ? view.Width - 3 : 3;
            // The sample s was read before scrolling, so the shift is its distance from the edge
            // sample. At 0.4 pixels a sample, a pointer 10 pixels beyond the edge column scrolls
            // by 25 samples.
            view.SetPosition(detail::ClampToInt32(std::int64_t(s) + view.Position - view.XToSample(edge)));
        }
        if (view.Study().Selector != nullptr)
            view.Study().Selector->SelectInterval(SelectAnchor, s);
        view.Refresh();
        break;
    }
    case 2: {
        const std::int32_t s = sampleUnder(x, y);
        // Moves the position by the difference between the grabbed sample and the one now under
        // the pointer, which brings the grabbed sample back under it. PanSample therefore stays as
        // it was at the press.
        view.SetPosition(detail::ClampToInt32(std::int64_t(PanSample) + view.Position - s));
        if (view.Zoomed) {
            // The vertical shift is added to the baselines step by step, so PanY has to advance
            // with each move or earlier distance would be added again.
            for (int& base : view.Baselines)
                base += y - PanY;
            PanY = y;
        }
        view.Refresh();
        break;
    }
    case 3: {
        // The disclosure view passes the stored row's zero line instead of y, so the time stays on
        // that row however far the pointer moves up or down.
        const std::int32_t sample = view.Disclosure ? view.PointToSampleFolded(x, CaliperRowBase) : view.XToSample(x);
        // Codes 1 and 2 change the start's sample or value, 3 and 4 the end's, and 5 moves the
        // whole caliper. Changes to the start also update the anchor.
        switch (CaliperHit) {
        case 0:
            CaliperEnd.Sample = sample;
            CaliperEnd.Value = valueUnder(y);
            CaliperShown = CaliperDragging = true;
            break;
        case 1:
            CaliperStart.Sample = sample;
            CaliperAnchor = CaliperStart;
            break;
        case 2:
            CaliperStart.Value = valueUnder(y);
            CaliperAnchor = CaliperStart;
            break;
        case 3:
            CaliperEnd.Sample = sample;
            break;
        case 4:
            CaliperEnd.Value = valueUnder(y);
            break;
        case 5:
            MoveCaliper(x, y);
            CaliperDragging = true;
            break;
        default:
            break;
        }
        // AdcScale counts units per 10 mV, so a difference of 150 at 1000 is 1.5 mV. Converting to
        // double first keeps the subtraction from overflowing.
        CaliperAmplitude = std::fabs((double(CaliperEnd.Value) - CaliperStart.Value) * 10 / view.AdcScale);
        CaliperDuration
            = std::fabs((double(CaliperEnd.Sample) - CaliperStart.Sample) * 1000 * (1.0 / kSamplesPerSecond));
        view.Refresh();
        break;
    }
    case 4: {
        // ZoomRect stays a single point while zoomed, so releasing the button takes the branch of
        // MouseUp that returns to zoom 1.
        if (view.Zoomed)
            break;
        QRect band = orderedZoomRect();
        // The old band must be erased before ZoomRect changes, since the XOR needs the exact
        // rectangle that was drawn.
        if (band.right() - band.left() > 1 && band.bottom() - band.top() > 1)
            xorFocusRect(band);
        ZoomRect.setCoords(ZoomRect.left(), ZoomRect.top(), x, y);
        band = orderedZoomRect();
        if (band.right() - band.left() >= 2 && band.bottom() - band.top() >= 2)
            xorFocusRect(band);
        break;
    }
    default:
        break;
    }
}

void TStripTools::MouseUp()
{
    TEcgView& view = m_view;
    switch (ToolMode) {
    case 1:
        ToolMode = 0;
        break;
    case 3:
        CaliperDragging = false;
        CaliperFixed = true;
        CaliperAnchor = CaliperStart;
        view.Refresh();
        break;
    case 4: {
        const QRect band = orderedZoomRect();
        const int w = band.right() - band.left();
        const int h = band.bottom() - band.top();
        bool zoomIn = w >= 2 && h >= 2 && !view.Zoomed;
        if (zoomIn) {
            xorFocusRect(band);
            // The smaller ratio keeps the whole band visible: a 200 x 50 band in an 800 x 400 view
            // gives min(4, 8) = 4. A band larger than the view gives less than 1 and ends at zoom
            // 1 instead.
            view.Zoom = std::min(double(view.Width) / w, double(view.Height) / h);
            zoomIn = view.Zoom >= 1;
            if (zoomIn) {
                // The offset is the band's centre less the view's centre: a band from 100 to 300
                // in a width of 800 gives -200, and SampleToX then puts its middle at column 400.
                view.ZoomOffsetX = (band.right() + band.left() - view.Width) / 2;
                view.ZoomOffsetY = (band.bottom() + band.top() - view.Height) / 2;
                view.Zoomed = true;
            }
        }
        if (!zoomIn) {
            view.Zoom = 1.0;
            view.ZoomOffsetX = view.ZoomOffsetY = 0;
            view.Zoomed = false;
        }
        view.SetGridStep(view.GridStep);
        break;
    }
    default:
        break;
    }
}

int TStripTools::CaliperHitTest(int x, int y) const
{
    // While a caliper is still being drawn nothing can be grabbed. Once it is fixed, its edges
    // take precedence over the label where they overlap.
    if (!CaliperShown || !CaliperFixed)
        return 0;
    int x1, y1, x2, y2;
    GetCaliperPoints(x1, y1, x2, y2);
    if (const int edge = CaliperEdgeAt(x, y, x1, y1, x2, y2); edge != 0)
        return edge;
    return CaliperLabelRect().contains(x, y) ? 5 : 0;
}

int TStripTools::CursorAt(int x, int y) const
{
    return CaliperCursor(CaliperHitTest(x, y));
}

void TStripTools::MoveCaliper(int x, int y)
{
    const TEcgView& view = m_view;
    const double perSample = double(view.Speed) * view.PixelsPerCmX;
    const double perValue = view.Amplitude * view.Zoom * view.PixelsPerCmY;
    // The shift is the whole distance since the press and is applied to the anchor, so rounding
    // does not add up over many small moves. At 0.4 pixels a sample and zoom 1, 40 pixels make 100
    // samples.
    const int ds = perSample != 0 && view.Zoom != 0
        ? RoundHalfUp((x - PressX) * (100.0 * kSamplesPerSecond) / perSample / view.Zoom)
        : 0;
    const int dv = perValue != 0 ? RoundHalfUp((y - PressY) * view.AdcScale / perValue) : 0;
    const TCaliperPoint before = CaliperStart;
    CaliperStart.Sample = detail::ClampToInt32(std::int64_t(CaliperAnchor.Sample) + ds);
    CaliperStart.Value = detail::ClampToInt32(std::int64_t(CaliperAnchor.Value) + dv);
    // The end follows by the amount the start really moved in this call, measured against its
    // earlier place, so a start held at the integer limit does not stretch the caliper by itself.
    CaliperEnd.Sample
        = detail::ClampToInt32(std::int64_t(CaliperEnd.Sample) + (std::int64_t(CaliperStart.Sample) - before.Sample));
    CaliperEnd.Value
        = detail::ClampToInt32(std::int64_t(CaliperEnd.Value) + (std::int64_t(CaliperStart.Value) - before.Value));
}

void TStripTools::ResetZoom()
{
    TEcgView& view = m_view;
    CaliperShown = CaliperFixed = false;
    view.Zoom = 1.0;
    view.ZoomOffsetX = view.ZoomOffsetY = 0;
    view.Zoomed = false;
    if (view.Study().Selector != nullptr)
        view.Study().Selector->Clear();
    ToolMode = 0;
    view.SetGridStep(view.GridStep);
}

void TStripTools::GetCaliperPoints(int& x1, int& y1, int& x2, int& y2) const
{
    const TEcgView& view = m_view;
    const TStripScale& scale = view.Scale();
    if (view.Disclosure) {
        int row1 = 0, row2 = 0;
        scale.SampleToPointFolded(CaliperStart.Sample, x1, row1);
        y1 = scale.ValueToY(CaliperStart.Value, row1);
        scale.SampleToPointFolded(CaliperEnd.Sample, x2, row2);
        y2 = scale.ValueToY(CaliperEnd.Value, row2);
        const int order = sign(std::int64_t(CaliperEnd.Sample) - CaliperStart.Sample);
        // When folding puts a later end at or left of the start, the end is brought back by one
        // row. With a span of 800 and the start at x 700, an end at x 100 one row down becomes x
        // 900 on the start's row, so the caliper remains one connected figure.
        if (order != 0 && sign(std::int64_t(x2) - x1) != order) {
            x2 = TruncInt(x2 + order * view.Width * view.Zoom);
            y2 -= order * view.RowPitch;
        }
        return;
    }
    // A hidden lead's caliper shows on a lead still shown.
    int lead = CaliperLead;
    // A hidden lead has its baseline at 0, so its values would land at the top of the view. The
    // substitute is local: CaliperLead is unchanged, and the caliper returns to its own lead when
    // that is shown again.
    if (!view.LeadShown(lead)) {
        static const int replacement[3][2] = { { 1, 2 }, { 2, 0 }, { 1, 0 } };
        if (lead >= 0 && lead < 3) {
            const int first = replacement[lead][0], second = replacement[lead][1];
            if (view.LeadShown(first))
                lead = first;
            else if (view.LeadShown(second))
                lead = second;
        }
    }
    x1 = scale.SampleToX(CaliperStart.Sample);
    y1 = scale.LeadValueToY(CaliperStart.Value, lead);
    x2 = scale.SampleToX(CaliperEnd.Sample);
    y2 = scale.LeadValueToY(CaliperEnd.Value, lead);
}

TStripCaliperShape TStripTools::CaliperShape() const
{
    TStripCaliperShape shape;
    int x1, y1, x2, y2;
    GetCaliperPoints(x1, y1, x2, y2);
    shape.First = QPoint(x1, y1);
    shape.Second = QPoint(x2, y2);
    shape.AmplitudeLabel = QStringLiteral("Амплитуда: ");
    shape.AmplitudeValue = strip::qs(core::Format("%1.2f мВ", CaliperAmplitude));
    shape.DurationLabel = QStringLiteral("Длительность: ");
    shape.DurationValue = strip::qs(core::Format("%1.0f мс", CaliperDuration));
    shape.LineHeight = m_view.LetterHeight;
    // The box takes the wider of the two lines.
    const QFontMetrics metrics(m_view.Font());
    const int al = metrics.horizontalAdvance(shape.AmplitudeLabel);
    const int av = metrics.horizontalAdvance(shape.AmplitudeValue);
    const int dl = metrics.horizontalAdvance(shape.DurationLabel);
    const int dv = metrics.horizontalAdvance(shape.DurationValue);
    const int width = dl + dv < al + av ? al + av : dl + dv;
    // The box lies on the side of the end point away from the start. On the left, a text width of
    // 150 gives left = x2 - 161 and an exclusive right edge of x2 - 3; on the right it begins at
    // x2 + 4.
    const int left = x2 < x1 ? x2 - (width + 11) : x2 + 4;
    const int right = left + width + 8;
    const int top = y2 - shape.LineHeight - 2;
    const int bottom = y2 + shape.LineHeight + 2;
    shape.Label = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    return shape;
}

QRect TStripTools::CaliperLabelRect() const
{
    // The hit test uses the same rectangle as the shape, so the area that can be grabbed follows
    // the label's text and font.
    return CaliperShape().Label;
}

} // namespace render
