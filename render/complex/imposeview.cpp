/*
 * Holds the settings and complexes of a superimposition and repaints them into its own image. The
 * setters store values and raise Dirty; Paint cuts the list, packs the fields into options, calls
 * PaintSuperimposition and then publishes the baselines, drawn leads and signal scale that belong
 * to the picture. The coordinate methods build a scale from those same public fields, so they
 * match the picture once Paint has run after a change of study or size.
 */
#include "render/complex/imposeview.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "foundation/appsettings.h"
#include "render/complex/isolevel.h"
#include "render/small/smallgrid.h"

namespace render {

// A null argument selects the shared colour table or settings. Only pointers are kept, so objects
// passed in must outlive the view.
TImposeView::TImposeView(const TColorTable* colors, const TAppSettings* settings)
    : m_colors(colors != nullptr ? colors : &ColorTable())
    , m_settings(settings != nullptr ? settings : &AppSettings())
{
    m_font.setPixelSize(11);
    Clear();
    SetSize(0, 0);
}

TImposeView::~TImposeView() = default;

// The new signal may have another bit depth, so the scale is worked out again at the next paint.
// Complexes and Current are not touched here.
void TImposeView::SetStudy(const TStripStudy& study)
{
    m_study = study;
    ScaleReady = false;
    Dirty = true;
}

void TImposeView::SetColors(const TColorTable* colors)
{
    m_colors = colors != nullptr ? colors : &ColorTable();
    Dirty = true;
}

void TImposeView::SetOverlay(const QImage& picture)
{
    Overlay = small::TransparentOverlay(picture);
    Dirty = true;
}

void TImposeView::SetLabel(int index, const QString& text)
{
    if (index < 0 || index > 3)
        return;
    Labels[static_cast<std::size_t>(index)] = text;
    Dirty = true;
}

void TImposeView::AddComplex(const TComplex* complex)
{
    Complexes.push_back(complex);
    Dirty = true;
}

// Current becomes a copy, while the entry is removed from the list by pointer so that the beat is
// not drawn twice. Call it after AddComplex: adding the same pointer later would bring the faded
// copy back. Null keeps the former current complex.
void TImposeView::SetCurrent(const TComplex* complex)
{
    if (complex == nullptr)
        return;
    Current = *complex;
    std::erase(Complexes, complex);
    Dirty = true;
}

void TImposeView::Clear()
{
    Current = TComplex {};
    Complexes.clear();
    for (QString& label : Labels)
        label.clear();
    Dirty = true;
    ScaleReady = false;
}

void TImposeView::SetSize(int width, int height)
{
    small::ResizeView(*this, width, height);
    // Read after the resize; ImposeLayout applies the same rule, which keeps Scale in step with
    // the painted picture.
    ShiftX = GridStep;
    Dirty = true;
}

small::TScale TImposeView::Scale() const
{
    return small::TScale { Buffer.width(), GridStep, Speed, Amplitude, AdcScale, ShiftX };
}

int TImposeView::SampleToX(std::int64_t sample, std::int64_t origin) const
{
    return Scale().SampleToX(sample, origin);
}

std::int32_t TImposeView::XToSample(int x, std::int64_t origin) const
{
    return Scale().XToSample(x, origin);
}

int TImposeView::ValueToY(std::int32_t value, int baseline, std::int32_t level) const
{
    return Scale().ValueToY(value, baseline, level);
}

// Runs once per study: SetStudy and Clear reset ScaleReady, and later paints return at once.
void TImposeView::PrepareScale(const TSignalFrames& signal)
{
    if (ScaleReady)
        return;
    AdcScale = AdcScaleOf(signal.AdcBits);
    LevelStep = LevelStepOf(signal.AdcBits);
    ScaleReady = true;
}

std::array<std::int32_t, 3> TImposeView::EstimateLevels(const TComplex& complex) const
{
    return ImposeLevels(TSignalFrames(m_study.Signal), complex);
}

void TImposeView::TrimList()
{
    // The lower bound keeps at least one complex in a filled list, even with a setting of 0 or
    // less.
    const int depth = std::clamp(m_settings->ImposeDepth, 1, 1000);
    if (static_cast<int>(Complexes.size()) <= depth)
        return;
    // Squared descriptor distance from the current complex, rounded: the most unlike complexes
    // first, later positions first among equals. A damaged descriptor counts as the most unlike.
    struct Keyed
    {
        long long Distance;
        std::int32_t Position;
        const TComplex* Complex;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(Complexes.size());
    for (const TComplex* c : Complexes) {
        double d = 0;
        for (int i = 0; i < 12; ++i) {
            const double diff = double(Current.Descriptor[i]) - double(c->Descriptor[i]);
            d += diff * diff;
        }
        // The limit of 9e18 lies below the largest long long, about 9.22e18, so llround gets only
        // values it can return. NaN and infinity take the same top key.
        const long long key = std::isfinite(d) && d < 9e18 ? std::llround(d) : 9000000000000000000LL;
        keyed.push_back({ key, c->Position, c });
    }
    // Keys 25, 25 and 4 at positions 100, 300 and 200 with a depth of 2 keep 300, then 100. This
    // also becomes the drawing order, whereas a list within the depth keeps the order of adding.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.Distance != b.Distance)
            return a.Distance > b.Distance;
        return a.Position > b.Position;
    });
    keyed.resize(static_cast<std::size_t>(depth));
    Complexes.clear();
    for (const Keyed& k : keyed)
        Complexes.push_back(k.Complex);
}

TImposeOptions TImposeView::Options() const
{
    TImposeOptions o;
    static_cast<small::TOptions&>(o) = small::OptionsOf(*this, m_font);
    o.Cascade = Cascade;
    o.CascadeLead = CascadeLead;
    return o;
}

void TImposeView::DrawGrid()
{
    if (Buffer.isNull())
        return;
    QPainter p(&Buffer);
    small::DrawPaper(p, Buffer.size(), CenterX, GridStep, Surface());
}

void TImposeView::Paint()
{
    // Cleared before the test for a null buffer, so a view without a picture does not stay dirty.
    Dirty = false;
    if (Buffer.isNull())
        return;
    TrimList();
    const TImposeOptions options = Options();
    {
        // The inner block ends this painter before the rest of the method runs.
        QPainter p(&Buffer);
        PaintSuperimposition(p, Buffer.rect(), Surface(), m_study, options, Complexes, Current);
    }
    const TSignalFrames signal(m_study.Signal);
    if (GridStep <= 0 || signal.Empty())
        return;
    // Same arguments as the painter used, hence the same layout. With no grid step or no signal
    // the former Drawn and Baselines remain.
    const small::TLayout layout = ImposeLayout(Buffer.size(), options, m_study, signal);
    Drawn = layout.Drawn;
    Baselines = layout.Baselines;
    PrepareScale(signal);
}

} // namespace render
