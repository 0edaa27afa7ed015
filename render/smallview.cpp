/*
 * Keeps an off-screen picture of a small ECG strip in step with its settings. A setter stores its
 * value and calls Changed, which repaints Buffer unless UpdateLock is positive. Paint gathers the
 * settings with Options, lets PaintSmallStrip draw them, and then stores the baselines, ADC scale
 * and ADC zero of the layout. ValueToY reads those ADC figures, so it follows the last picture
 * that had traces.
 */
#include "render/smallview.h"

#include <algorithm>

#include <QPainter>

namespace render {

TSmallView::TSmallView(const TColorTable* colors)
    : m_colors(colors != nullptr ? colors : &ColorTable())
{
    m_font.setFamily(QStringLiteral("Arial"));
    m_font.setPixelSize(11);
    // A size of 0 by 0 gives a null Buffer, so the Paint this may trigger draws nothing.
    SetSize(0, 0);
}

TSmallView::~TSmallView() = default;

void TSmallView::SetColors(const TColorTable* colors)
{
    // Nothing is repainted here; Buffer keeps its old colours until the next Paint.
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

// Setting the value already held costs no repaint.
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
    // Converted once here, since each paint uses the stored picture as it is.
    Overlay = small::TransparentOverlay(picture);
    Changed();
}

void TSmallView::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    Bounds.setCoords(0, 0, width, height);
    // A new QImage holds undefined pixels until Paint fills it.
    Buffer = QImage(width, height, QImage::Format_RGB32);
    GridStep = small::TScale::GridStepOf(height);
    CenterX = width / 2;
    Changed();
}

void TSmallView::SetPosition(std::int32_t sample)
{
    // Stored unclamped, and repainted even when the sample is unchanged.
    Position = sample;
    Changed();
}

small::TScale TSmallView::Scale() const
{
    small::TScale s;
    s.Width = Buffer.width();
    s.GridStep = GridStep;
    s.Speed = Speed;
    s.Amplitude = Amplitude;
    s.AdcScale = AdcScale;
    return s;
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
    o.Position = Position;
    o.Speed = Speed;
    o.Amplitude = Amplitude;
    o.Shown = { ShowLead1, ShowLead2, ShowLead3 };
    o.AllLeads = AllLeads;
    o.HollowQRS = HollowQRS;
    o.MarkComplex = MarkComplex;
    o.CenterLine = CenterLine;
    o.LabelFront = LabelFront;
    o.Labels = Labels;
    o.Overlay = Overlay;
    o.Font = m_font;
    return o;
}

void TSmallView::Paint()
{
    // Counted before the null test, so calls that draw nothing count too.
    ++m_paints;
    if (Buffer.isNull())
        return;
    const TSmallStripOptions options = Options();
    bool traces = false;
    {
        // The inner block ends the painter before Buffer is used again.
        QPainter p(&Buffer);
        traces = PaintSmallStrip(p, Buffer.rect(), Surface(), m_study, options);
    }
    if (!traces)
        return;
    // The same size and options as the painted strip had, so the stored figures match the pixels
    // in Buffer.
    const TSmallStripLayout layout
        = TSmallStripLayout::Of(Buffer.size(), options, m_study, TSignalFrames(m_study.Signal));
    Baselines = layout.Baselines;
    AdcScale = layout.Scale.AdcScale;
    AdcZero = layout.AdcZero;
}

} // namespace render
