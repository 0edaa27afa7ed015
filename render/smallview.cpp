#include "render/smallview.h"

#include <algorithm>

#include <QPainter>

#include "foundation/ui/colormath.h"
#include "foundation/ui/drawutils.h"
#include "render/ecgviewmath.h"
#include "render/samplemark.h"
#include "render/smallgrid.h"

namespace render {

using detail::RoundHalfUp;
using detail::TruncInt;

TSmallView::TSmallView(const TColorTable* colors)
    : m_colors(colors != nullptr ? colors : &ColorTable())
{
    m_font.setFamily(QStringLiteral("Arial"));
    m_font.setPixelSize(11);
    SetSize(0, 0);
}

TSmallView::~TSmallView() = default;

void TSmallView::SetColors(const TColorTable* colors)
{
    m_colors = colors != nullptr ? colors : &ColorTable();
}

void TSmallView::Changed()
{
    if (UpdateLock <= 0)
        Paint();
}

void TSmallView::SetLabel(int index, const QString& text)
{
    if (index < 0 || index > 3)
        return;
    Labels[static_cast<std::size_t>(index)] = text;
    Changed();
}

#define SMALLVIEW_SETTER(name, field, type)                                                                            \
    void TSmallView::name(type value)                                                                                  \
    {                                                                                                                  \
        if (field == value)                                                                                            \
            return;                                                                                                    \
        field = value;                                                                                                 \
        Changed();                                                                                                     \
    }

SMALLVIEW_SETTER(SetLabelFront, LabelFront, bool)
SMALLVIEW_SETTER(SetHollowQRS, HollowQRS, bool)
SMALLVIEW_SETTER(SetMarkComplex, MarkComplex, bool)
SMALLVIEW_SETTER(SetCenterLine, CenterLine, bool)
SMALLVIEW_SETTER(SetAllLeads, AllLeads, bool)
SMALLVIEW_SETTER(SetShowLead1, ShowLead1, bool)
SMALLVIEW_SETTER(SetShowLead2, ShowLead2, bool)
SMALLVIEW_SETTER(SetShowLead3, ShowLead3, bool)
SMALLVIEW_SETTER(SetAmplitude, Amplitude, int)
SMALLVIEW_SETTER(SetSpeed, Speed, int)

#undef SMALLVIEW_SETTER

void TSmallView::SetOverlay(const QImage& picture)
{
    Overlay = small::TransparentOverlay(picture);
    Changed();
}

void TSmallView::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    Bounds.setCoords(0, 0, width, height);
    Buffer = QImage(width, height, QImage::Format_RGB32);
    GridStep = RoundHalfUp(height * 0.2);
    CenterX = width / 2;
    Changed();
}

void TSmallView::SetPosition(std::int32_t sample)
{
    Position = sample;
    Changed();
}

int TSmallView::SampleToX(std::int64_t sample) const
{
    const std::int64_t product = (sample - Position) * std::int64_t(Speed) * GridStep;
    return TruncInt(static_cast<double>(product) * 4e-5 + Buffer.width() / 2);
}

std::int32_t TSmallView::XToSample(int x) const
{
    const std::int64_t scale = std::int64_t(Speed) * GridStep;
    if (scale == 0)
        return Position;
    const double v = (x - Buffer.width() / 2) * (25000.0 / static_cast<double>(scale));
    return detail::ClampToInt32(std::int64_t(Position) + RoundHalfUp(v));
}

int TSmallView::ValueToY(std::int32_t value, int baseline) const
{
    const std::int64_t product = (std::int64_t(value) - AdcZero) * Amplitude * GridStep;
    return TruncInt(baseline + static_cast<double>(product) / AdcScale);
}

void TSmallView::LayoutLeads(const TSignalFrames& signal, std::array<bool, 3>& drawn)
{
    const bool show[3] = { ShowLead1, ShowLead2, ShowLead3 };
    for (int k = 0; k < 3; ++k) {
        const bool wanted = AllLeads ? true : m_study.LeadsUsed[static_cast<std::size_t>(k)];
        // A lead the signal lacks is never drawn: its values would be another channel's.
        drawn[static_cast<std::size_t>(k)] = wanted && show[k] && signal.HasLead(k);
    }
    Baselines = render::small::LeadBaselines(drawn, Buffer.height(), GridStep / 4);
    AdcScale = AdcScaleOf(signal.AdcBits);
    AdcZero = AdcZeroOf(signal.AdcBits);
}

void TSmallView::Paint()
{
    ++m_paints;
    if (Buffer.isNull())
        return;
    const TColorTable& colors = *m_colors;
    if (GridStep <= 0) {
        Buffer.fill(ToQColor(colors.Color(0)));
        return;
    }
    const int w = Buffer.width(), h = Buffer.height();
    QPainter p(&Buffer);
    p.setFont(m_font);
    const TSignalFrames signal(m_study.Signal);

    // Background and frame first, the shade of the centre beat under the grid.
    p.setPen(ToQColor(colors.Color(1)));
    p.setBrush(ToQColor(colors.Color(0)));
    p.drawRect(0, 0, w - 1, h - 1);
    if (MarkComplex && Position > 0) {
        const TSampleMark mark = GetSampleMark(m_study.Complexes, m_study.Violates, Position, false);
        if (mark.Complex != nullptr) {
            const int x1 = SampleToX(mark.SpanStart), x2 = SampleToX(mark.SpanEnd);
            if (x2 > x1)
                p.fillRect(QRect(x1, 1, x2 - x1, h - 2), AdjustLuminance(ToQColor(colors.Color(0)), 10));
        }
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(ToQColor(colors.Color(1)));
    for (int y = GridStep; y < h; y += GridStep)
        small::DrawHorzDots(p, 1, w, y);
    for (int x = CenterX, m = CenterX; x < w; x += GridStep, m -= GridStep) {
        small::DrawVertDots(p, x, 0, h);
        if (m != x)
            small::DrawVertDots(p, m, 0, h);
    }
    if (CenterLine) {
        p.setPen(ToQColor(colors.Color(2)));
        small::DrawVertDots(p, CenterX, 0, h);
        p.setPen(ToQColor(colors.Color(1)));
    }
    if (!Overlay.isNull())
        p.drawImage(4, 4, Overlay);
    small::DrawLabels(p, Labels, true, w, h, colors);

    if (Position >= 0 && !signal.Empty()) {
        std::array<bool, 3> drawn {};
        LayoutLeads(signal, drawn);
        std::int64_t first = std::max<std::int32_t>(XToSample(0), 0);
        std::int64_t last = XToSample(w);
        if (last >= signal.Count)
            last = signal.Count - 1;
        if (first <= last) {
            int x0 = SampleToX(first);
            int y0[3] = {};
            for (int k = 0; k < 3; ++k)
                if (drawn[static_cast<std::size_t>(k)])
                    y0[k] = ValueToY(signal.Value(first, k), Baselines[static_cast<std::size_t>(k)]);
            std::int64_t i = first + 1;
            bool stop = false;
            QVector<QLine> lines;
            while (!stop && i <= last && x0 < w) {
                const TSampleMark mark
                    = GetSampleMark(m_study.Complexes, m_study.Violates, static_cast<std::int32_t>(i), HollowQRS);
                p.setPen(ToQColor(colors.Color(mark.ColorEntry)));
                const std::int64_t spanEnd = std::min<std::int64_t>(mark.SpanEnd, last);
                for (; i <= spanEnd; ++i) {
                    const int x = SampleToX(i);
                    if (x >= w) {
                        stop = true;
                        break;
                    }
                    for (int k = 0; k < 3; ++k) {
                        if (!drawn[static_cast<std::size_t>(k)])
                            continue;
                        const int y = ValueToY(signal.Value(i, k), Baselines[static_cast<std::size_t>(k)]);
                        if (x != x0 || y != y0[k])
                            lines.append(QLine(x0, y0[k], x, y));
                        y0[k] = y;
                    }
                    x0 = x;
                }
                p.drawLines(lines);
                lines.clear();
            }
        }
    }
    small::DrawLabels(p, Labels, LabelFront, w, h, colors);
}

} // namespace render
