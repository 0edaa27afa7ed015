/*
 * Draws a set of heart complexes over each other on the painter it is given. PaintSuperimposition
 * asks ImposeLayout for the scale, leads and baselines, then hands the complexes one by one to
 * drawComplex, which takes its levels from ImposeLevels and turns samples into points through the
 * layout's scale. No state is kept between calls, so a caller that needs the same geometry can
 * call ImposeLayout with the same arguments and get the layout the picture was drawn with.
 */
#include "render/complex/imposepaint.h"

#include <algorithm>

#include <QPainter>

#include "formats/complex.h"
#include "gui/paint/colormath.h"
#include "render/complex/isolevel.h"
#include "render/strip/stripstudy.h"
#include "render/surface.h"
#include "render/targetscope.h"

namespace render {

namespace {

// Each complex is drawn from this many samples before its position, where its level is taken.
constexpr int kLeadIn = 30;

// The end of a complex: the end of T, else of QRS, else its position.
std::int64_t complexEnd(const TComplex& c)
{
    // The ends are offsets from Position, and 0 means not set: Position 1000 with TEnd 0 and
    // QrsEnd 40 gives 1040. The position is widened first, so the sum is made in 64 bits.
    return std::int64_t(c.Position) + (c.TEnd != 0 ? c.TEnd : (c.QrsEnd != 0 ? c.QrsEnd : 0));
}

void drawComplex(QPainter& p, const small::TLayout& layout, const TSignalFrames& signal, const TComplex& c,
    const QColor& color, int dy, int dx)
{
    const small::TScale& scale = layout.Scale;
    const std::array<std::int32_t, 3> levels = ImposeLevels(signal, c);
    p.setPen(QPen(color, 1));

    const std::int64_t position = c.Position;
    const std::int64_t last = std::min<std::int64_t>(complexEnd(c), signal.Count - 1);
    // If the lead-in would begin left of the picture, the curve starts at x 0 with the sample
    // after the one found there. Otherwise x belongs to the sample 30 before the position and the
    // first value to the one 29 before: 970 and 971 for position 1000.
    int px = scale.SampleToX(position - kLeadIn, position);
    std::int64_t first;
    if (px < 0) {
        px = 0;
        first = std::int64_t(scale.XToSample(0, position)) + 1;
    } else
        first = position - (kLeadIn - 1);
    first = std::max<std::int64_t>(first, 0);
    if (first > last)
        return;
    // Gives, for one sample, a function from lead to y. The inner lambda copies the sample because
    // the outer parameter is gone once it returns.
    const auto at = [&](std::int64_t sample) {
        return [&, sample](std::size_t k) {
            return scale.ValueToY(signal.Value(sample, static_cast<int>(k)), layout.Baselines[k], levels[k]);
        };
    };
    small::TLeadLines lines(layout, QPoint(dx, dy));
    lines.Start(px, at(first));
    for (std::int64_t s = first; s <= last; ++s) {
        const int x = scale.SampleToX(s, position);
        if (x >= scale.Width)
            break;
        lines.LineTo(x, at(s));
    }
    // The painter is handed over only here, so the pen set above must still be in place.
    lines.Flush(p);
}

} // namespace

small::TLayout ImposeLayout(
    const QSize& size, const TImposeOptions& options, const TStripStudy& study, const TSignalFrames& signal)
{
    small::TLayout layout;
    layout.Scale = small::TScale::Of(size, options, signal.AdcBits);
    // Taken from the step that Of has just derived from the size, so it has to follow that call.
    layout.Scale.ShiftX = layout.Scale.GridStep;
    for (std::size_t k = 0; k < 3; ++k) {
        // With LeadsUsed on for leads 0 and 2 and Shown on for 0 and 1, the normal mode draws lead
        // 0, AllLeads draws 0 and 1, and a cascade of lead 2 draws 2 alone, whatever the switches
        // say.
        bool drawn;
        if (options.Cascade)
            drawn = static_cast<int>(k) == options.CascadeLead;
        else if (options.AllLeads)
            drawn = options.Shown[k];
        else
            drawn = study.LeadsUsed[k] && options.Shown[k];
        layout.Drawn[k] = drawn && signal.HasLead(static_cast<int>(k));
    }
    layout.Baselines = small::LeadBaselines(layout.Drawn, size.height(), layout.Scale.GridStep / 2);
    return layout;
}

std::array<std::int32_t, 3> ImposeLevels(const TSignalFrames& signal, const TComplex& complex)
{
    std::array<std::int32_t, 3> levels {};
    if (signal.Empty())
        return levels;
    const std::int32_t step = LevelStepOf(signal.AdcBits);
    for (int lead = 0; lead < std::min(signal.Leads, 3); ++lead) {
        std::array<std::int32_t, kLeadIn> window {};
        for (int k = 0; k < kLeadIn; ++k) {
            // Near the start the first sample is repeated to fill the window: at position 10, k
            // from 0 to 20 reads sample 0 and k 29 reads sample 9.
            const std::int64_t s
                = std::clamp<std::int64_t>(std::int64_t(complex.Position) - kLeadIn + k, 0, signal.Count - 1);
            window[static_cast<std::size_t>(k)] = signal.Value(s, lead);
        }
        levels[static_cast<std::size_t>(lead)] = EstimateIsoLevel(window, step);
    }
    return levels;
}

void PaintSuperimposition(QPainter& p, const QRect& target, const TSurface& surface, const TStripStudy& study,
    const TImposeOptions& options, const std::vector<const TComplex*>& complexes, const TComplex& current)
{
    if (target.isEmpty())
        return;
    const TTargetScope scope(p, target);
    const QSize size = target.size();
    const TSignalFrames signal(study.Signal);
    const small::TLayout layout = ImposeLayout(size, options, study, signal);
    const int step = layout.Scale.GridStep;
    small::DrawPaper(p, size, size.width() / 2, step, surface);
    if (step <= 0)
        return;
    p.setFont(options.Font);
    small::DrawOverlay(p, options.Overlay);
    std::array<QString, 4> labels = options.Labels;
    // CascadeLead counts from 0, so lead 0 reads "Отв 1". The text goes into a local copy and the
    // caller's options stay unchanged.
    if (options.Cascade && labels[3].isEmpty())
        labels[3] = QStringLiteral("Отв %1").arg(options.CascadeLead + 1);
    small::DrawLabels(p, labels, true, size, surface);

    if (!signal.Empty()) {
        const QColor paper = surface.Color(color::Background);
        // With a step of 20 the cascade begins at (-40, 20) and goes on to (-34, 16) and (-28,
        // 12). A null entry is skipped before the offsets move, so it leaves no gap.
        const int firstDx = options.Cascade ? -2 * step : 0;
        const int firstDy = options.Cascade ? step : 0;
        int dx = firstDx, dy = firstDy;
        for (const TComplex* c : complexes) {
            if (c == nullptr)
                continue;
            const QColor faded = BlendColors(ToQColor(surface.Table().ClassColor(c->Class)), paper, 25);
            drawComplex(p, layout, signal, *c, faded, dy, dx);
            if (options.Cascade) {
                dx += 6;
                dy -= 4;
            }
        }
        // The current complex goes back to the first offset and does not take the next place in
        // the cascade.
        if (formats::ComplexStart(current) != complexEnd(current))
            drawComplex(
                p, layout, signal, current, ToQColor(surface.Table().ClassColor(current.Class)), firstDy, firstDx);
    }
    small::DrawLabels(p, labels, options.LabelFront, size, surface);
}

} // namespace render
