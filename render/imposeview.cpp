/*
 * Draws many complexes of a signal over each other in one image, aligned on their positions and
 * each levelled on its own isoelectric line. The setters only store their input and set Dirty;
 * Paint does the work. It draws the paper, trims the list, lays out the leads and then draws the
 * listed complexes, with the current one last. The list holds pointers to the caller's complexes,
 * while the current one is a copy. The scale derived from the signal's bit depth is kept until the
 * study changes or the view is cleared.
 */
#include "render/imposeview.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "foundation/appsettings.h"
#include "foundation/ui/colormath.h"
#include "render/ecgviewmath.h"
#include "render/isolevel.h"
#include "render/smallgrid.h"

namespace render {

using detail::RoundHalfUp;
using detail::TruncInt;

// A null table or null settings selects the global ones. Both are kept by pointer and must outlive
// the view.
TImposeView::TImposeView(const TColorTable* colors, const TAppSettings* settings)
    : m_colors(colors != nullptr ? colors : &ColorTable())
    , m_settings(settings != nullptr ? settings : &AppSettings())
{
    m_font.setPixelSize(11);
    Clear();
    SetSize(0, 0);
}

TImposeView::~TImposeView() = default;

// The new signal may have another bit depth, so the scale is computed again at the next layout.
// The listed complexes and the current one stay as they are.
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

// Only the pointer is kept, so the complex must stay alive and in place while it is listed. One
// added twice is drawn twice.
void TImposeView::AddComplex(const TComplex* complex)
{
    Complexes.push_back(complex);
    Dirty = true;
}

// The complex is copied, then every entry for it leaves the list, or it would also be drawn faded
// among the others. The previous current complex is not put back. Adding the same complex again
// afterwards would list it once more.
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
    width = std::max(width, 0);
    height = std::max(height, 0);
    Bounds.setCoords(0, 0, width, height);
    Buffer = QImage(width, height, QImage::Format_RGB32);
    // A grid step is a fifth of the height: 203 gives 40.6, so 41. Heights of 0 to 2 give 0, at
    // which Paint stops after the background.
    GridStep = RoundHalfUp(height * 0.2);
    CenterX = width / 2;
    ShiftX = GridStep;
    Dirty = true;
}

// The origin lies ShiftX left of the middle. With Speed 500 and GridStep 50 a sample is 500 x 50 x
// 4e-5 = 1 pixel wide, so at width 400 the origin is at x = 150 and the tenth sample after it at
// 160.
int TImposeView::SampleToX(std::int64_t sample, std::int64_t origin) const
{
    const double d = static_cast<double>(sample - origin);
    return TruncInt(Speed * d * GridStep * 4e-5 + Buffer.width() / 2 - ShiftX);
}

// The inverse of SampleToX, 25000 being 1 / 4e-5: in the same example x = 160 gives origin + 10.
// With a zero speed or grid step there is no scale to divide by, and the origin is returned.
std::int32_t TImposeView::XToSample(int x, std::int64_t origin) const
{
    const std::int64_t scale = std::int64_t(Speed) * GridStep;
    if (scale == 0)
        return detail::ClampToInt32(origin);
    const double v = (x + ShiftX - Buffer.width() / 2) * (25000.0 / static_cast<double>(scale));
    return detail::ClampToInt32(origin + RoundHalfUp(v));
}

// A value equal to the level falls on the baseline. AdcScale must have been set by PrepareScale;
// the product is formed in 64 bits before the division.
int TImposeView::ValueToY(std::int32_t value, int baseline, std::int32_t level) const
{
    const std::int64_t product = (std::int64_t(value) - level) * Amplitude * GridStep;
    return TruncInt(baseline + static_cast<double>(product) / AdcScale);
}

void TImposeView::PrepareScale(const TSignalFrames& signal)
{
    if (ScaleReady)
        return;
    AdcScale = AdcScaleOf(signal.AdcBits);
    LevelStep = LevelStepOf(signal.AdcBits);
    ScaleReady = true;
}

// Must run before DrawComplex, which reads the drawn leads, the baselines and the scale set here.
// Cascade mode takes its one lead even if that lead is hidden or not used for analysis.
void TImposeView::LayoutLeads(const TSignalFrames& signal)
{
    const bool show[3] = { ShowLead1, ShowLead2, ShowLead3 };
    for (int k = 0; k < 3; ++k) {
        bool drawn;
        if (Cascade)
            drawn = k == CascadeLead;
        else if (AllLeads)
            drawn = show[k];
        else
            drawn = m_study.LeadsUsed[static_cast<std::size_t>(k)] && show[k];
        Drawn[static_cast<std::size_t>(k)] = drawn && signal.HasLead(k);
    }
    Baselines = render::small::LeadBaselines(Drawn, Buffer.height(), GridStep / 2);
    PrepareScale(signal);
}

std::array<std::int32_t, 3> TImposeView::EstimateLevels(const TComplex& complex) const
{
    std::array<std::int32_t, 3> levels {};
    const TSignalFrames signal(m_study.Signal);
    // An empty signal has no last sample to clamp to, so all levels stay 0.
    if (signal.Empty())
        return levels;
    // The step is worked out on the spot if no layout has prepared the scale yet.
    const std::int32_t step = ScaleReady ? LevelStep : LevelStepOf(signal.AdcBits);
    for (int lead = 0; lead < std::min(signal.Leads, 3); ++lead) {
        // The 30 samples before the position, held inside the signal near its ends.
        std::array<std::int32_t, 30> window {};
        for (int k = 0; k < 30; ++k) {
            // For a complex at sample 10 the window would start at -20, so sample 0 is taken 21
            // times, followed by samples 1 to 9.
            const std::int64_t s
                = std::clamp<std::int64_t>(std::int64_t(complex.Position) - 30 + k, 0, signal.Count - 1);
            window[static_cast<std::size_t>(k)] = signal.Value(s, lead);
        }
        levels[static_cast<std::size_t>(lead)] = EstimateIsoLevel(window, step);
    }
    return levels;
}

// Cuts the list itself, so a larger depth set later does not bring complexes back. A list within
// the depth keeps the order of adding; a longer one is left in sorted order, which is then the
// drawing order.
void TImposeView::TrimList()
{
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
        // llround needs a value that fits 64 bits, and a NaN key would break the sort's ordering.
        const long long key = std::isfinite(d) && d < 9e18 ? std::llround(d) : 9000000000000000000LL;
        keyed.push_back({ key, c->Position, c });
    }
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

void TImposeView::DrawLabels(QPainter& p, bool front)
{
    // Works on a copy, so the default caption follows CascadeLead and is never stored as the
    // caller's label.
    std::array<QString, 4> labels = Labels;
    if (Cascade && labels[3].isEmpty())
        labels[3] = QStringLiteral("Отв %1").arg(CascadeLead + 1);
    small::DrawLabels(p, labels, front || LabelFront, Buffer.width(), Buffer.height(), *m_colors);
}

void TImposeView::DrawGrid()
{
    if (Buffer.isNull())
        return;
    if (GridStep <= 0) {
        Buffer.fill(ToQColor(m_colors->Color(0)));
        return;
    }
    // This painter ends with the method, before Paint opens its own on the same image.
    QPainter p(&Buffer);
    small::DrawPaper(p, Bounds, CenterX, GridStep, *m_colors);
}

void TImposeView::DrawComplex(QPainter& p, const TSignalFrames& signal, const TComplex& c, bool current, int dy, int dx)
{
    const std::array<std::int32_t, 3> levels = EstimateLevels(c);
    QColor color = ToQColor(m_colors->ClassColor(c.Class));
    if (!current)
        color = BlendColors(color, ToQColor(m_colors->Color(0)), 25);
    p.setPen(QPen(color, 1));

    const std::int64_t position = c.Position;
    // The ends are offsets from the position: the T end if set, else the QRS end, else the trace
    // stops at the position itself.
    std::int64_t last = position + (c.TEnd != 0 ? c.TEnd : (c.QrsEnd != 0 ? c.QrsEnd : 0));
    int px = SampleToX(position - 30, position);
    std::int64_t first;
    // A trace that would begin left of the image starts at column 0 with the first sample after
    // it. With Speed 1000, GridStep 50 and width 100 a sample is 2 pixels wide and the position is
    // at x = 0, so drawing starts at position + 1.
    if (px < 0) {
        px = 0;
        first = std::int64_t(XToSample(0, position)) + 1;
    } else
        first = position - 29;
    first = std::max<std::int64_t>(first, 0);
    last = std::min<std::int64_t>(last, signal.Count - 1);
    if (first > last)
        return;
    const int w = Buffer.width();
    int py[3] = {};
    for (int k = 0; k < 3; ++k)
        if (Drawn[static_cast<std::size_t>(k)])
            py[k] = ValueToY(
                signal.Value(first, k), Baselines[static_cast<std::size_t>(k)], levels[static_cast<std::size_t>(k)]);
    QVector<QLine> lines;
    for (std::int64_t s = first; s <= last; ++s) {
        const int x = SampleToX(s, position);
        if (x >= w)
            break;
        for (int k = 0; k < 3; ++k) {
            if (!Drawn[static_cast<std::size_t>(k)])
                continue;
            const int y = ValueToY(
                signal.Value(s, k), Baselines[static_cast<std::size_t>(k)], levels[static_cast<std::size_t>(k)]);
            // Samples that fall on the same pixel add no line; those sharing only a column give a
            // vertical stroke.
            if (x != px || y != py[k])
                lines.append(QLine(dx + px, dy + py[k], dx + x, dy + y));
            py[k] = y;
        }
        // Moved on only after all leads, which share the previous column.
        px = x;
    }
    p.drawLines(lines);
}

void TImposeView::Paint()
{
    Dirty = false;
    if (Buffer.isNull())
        return;
    DrawGrid();
    if (GridStep <= 0)
        return;
    QPainter p(&Buffer);
    p.setFont(m_font);
    if (!Overlay.isNull())
        p.drawImage(4, 4, Overlay);
    DrawLabels(p, true);
    TrimList();
    const TSignalFrames signal(m_study.Signal);
    if (!signal.Empty()) {
        LayoutLeads(signal);
        // With GridStep 40 the cascade starts at (-80, +40), and the next complexes follow at
        // (-74, +36) and (-68, +32).
        const int firstDx = Cascade ? -2 * GridStep : 0;
        const int firstDy = Cascade ? GridStep : 0;
        int dx = firstDx, dy = firstDy;
        for (const TComplex* c : Complexes) {
            if (c == nullptr)
                continue;
            DrawComplex(p, signal, *c, false, dy, dx);
            if (Cascade) {
                dx += 6;
                dy -= 4;
            }
        }
        const std::int32_t start = formats::ComplexStart(Current);
        const std::int32_t end
            = Current.Position + (Current.TEnd != 0 ? Current.TEnd : (Current.QrsEnd != 0 ? Current.QrsEnd : 0));
        // Drawn last to lie on top, at the place of the first complex of the cascade. Equal start
        // and end mean it has no extent to draw.
        if (start != end)
            DrawComplex(p, signal, Current, true, firstDy, firstDx);
    }
    DrawLabels(p, false);
    Dirty = false;
}

} // namespace render
