/*
 * Keeps a small strip's settings and its painted picture in step. Setters store a value and go
 * through Changed, which repaints unless UpdateLock is above 0. Paint passes a copy of the
 * settings to PaintSmallStrip and then stores the resulting baselines, gain and ADC values, which
 * Scale and the coordinate conversions read back. Those conversions therefore fit the picture only
 * after a paint that drew traces.
 */
#include "render/small/smallview.h"

#include <algorithm>

#include <QPainter>

namespace render {

TSmallView::TSmallView(const TColorTable* colors)
    : m_colors(colors != nullptr ? colors : &ColorTable())
{
    m_font.setFamily(QStringLiteral("Arial"));
    m_font.setPixelSize(11);
    // This already runs Paint once: the 0 x 0 Buffer is null, so nothing is drawn, but PaintCount
    // starts at 1.
    SetSize(0, 0);
}

TSmallView::~TSmallView() = default;

void TSmallView::SetColors(const TColorTable* colors)
{
    // The table is kept by pointer, so it must outlive its use here. Nothing is repainted: Buffer
    // keeps the old colours until the next paint.
    m_colors = colors != nullptr ? colors : &ColorTable();
}

void TSmallView::Changed()
{
    // A change made under the lock leaves no pending mark, so whoever lowers UpdateLock must call
    // Paint to bring Buffer up to date.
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

// An equal value returns before Changed and costs no repaint. Writing the public field directly
// skips the repaint too.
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
    // The new Buffer starts with uninitialised pixels, so under UpdateLock its content is
    // undefined until a paint.
    small::ResizeView(*this, width, height);
    Changed();
}

void TSmallView::SetPosition(std::int32_t sample)
{
    Position = sample;
    Changed();
}

small::TScale TSmallView::Scale() const
{
    // Filled by position, so the order must follow the fields of TScale. The 0 is ShiftX, which
    // puts Position on the centre column.
    return small::TScale { Buffer.width(), GridStep, Speed, Amplitude, AdcScale, 0, Gain };
}

int TSmallView::SampleToX(std::int64_t sample) const
{
    return Scale().SampleToX(sample, Position);
}

std::int32_t TSmallView::XToSample(int x) const
{
    return Scale().XToSample(x, Position);
}

int TSmallView::ValueToY(std::int32_t value, int baseline) const
{
    return Scale().ValueToY(value, baseline, AdcZero);
}

TSmallStripOptions TSmallView::Options() const
{
    TSmallStripOptions o;
    // Assigns only the base part; the fields that TSmallStripOptions adds are copied one by one
    // below.
    static_cast<small::TOptions&>(o) = small::OptionsOf(*this, m_font);
    o.Position = Position;
    o.HollowQRS = HollowQRS;
    o.MarkComplex = MarkComplex;
    o.CenterLine = CenterLine;
    return o;
}

void TSmallView::Paint()
{
    ++m_paints;
    if (Buffer.isNull())
        return;
    const TSmallStripOptions options = Options();
    bool traces = false;
    {
        QPainter p(&Buffer);
        traces = PaintSmallStrip(p, Buffer.rect(), Surface(), m_study, options);
    }
    // Without traces the values of the last traced paint stay in force for ValueToY.
    if (!traces)
        return;
    const TSignalFrames signal(m_study.Signal);
    // Worked out again from the same size, options and study, so it equals the layout just
    // painted.
    const small::TLayout layout = SmallStripLayout(Buffer.size(), options, m_study, signal);
    Baselines = layout.Baselines;
    Gain = layout.Scale.Gain;
    AdcScale = layout.Scale.AdcScale;
    AdcZero = AdcZeroOf(signal.AdcBits);
}

} // namespace render
