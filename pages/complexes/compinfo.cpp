/*
 * Works out what the information panel shows and allows, without touching a widget. For one
 * complex it turns sample counts into the parameter texts; for a cluster or family it fills the
 * superimposition view from the model and derives the menu state from that view. A lead choice
 * goes back through the menu state into the view's flags, which are marked Dirty for the next
 * paint. Opening a family runs the other way, turning the view's list into marked grid items in
 * the model.
 */
#include "pages/complexes/compinfo.h"

#include <cstdlib>
#include <unordered_set>

#include "formats/complex.h"
#include "formats/qtquant.h"
#include "pages/complexes/compmodel.h"
#include "render/complex/imposeview.h"
#include "study/recognize/beats/clusters.h"

namespace {

const QString kNone = QStringLiteral("—");

// Samples at 4 ms as " мс" text; "—" for 0.
QString milliseconds(std::int64_t samples)
{
    // Example: 200 samples give "800 мс". The 64-bit argument keeps the multiplication from
    // overflowing for 32-bit counts.
    return samples != 0 ? QString::number(samples * 4) + QStringLiteral(" мс") : kNone;
}

} // namespace

QString CompInfoCaption(int row)
{
    // The order must match the indexes CompInfoTexts fills, since the two are joined by row number
    // alone.
    static const char* const captions[kCompInfoRows] = { "Интервал RR", "Мгновенная ЧСС", "Интервал PQ",
        "Длительность QRS", "Интервал QT", "Интервал RT", "Интервал QTm", "Интервал RTm" };
    return row >= 0 && row < kCompInfoRows ? QString::fromUtf8(captions[row]) : QString();
}

std::array<QString, kCompInfoRows> CompInfoTexts(const TComplex* complex, const QTQuant* quant)
{
    std::array<QString, kCompInfoRows> texts;
    if (complex == nullptr)
        return texts;
    const std::int32_t rr = complex->Rr;
    texts[0] = milliseconds(rr);
    // 15000 samples of 4 ms make one minute: an RR of 200 gives 75 beats. An RR above 15000
    // divides to 0 and shows the dash, as does an RR of 0.
    const std::int32_t rate = rr != 0 ? 15000 / rr : 0;
    texts[1] = rate != 0 ? QString::number(rate) + QStringLiteral(" уд/мин") : kNone;
    // An offset of 0 counts as not measured. With offsets -60 and -20 the distance is 40 samples,
    // shown as "160 мс".
    const bool pq = complex->POffset != 0 && complex->QrsOnset != 0;
    texts[2] = pq ? milliseconds(std::abs(complex->QrsOnset - complex->POffset)) : kNone;
    // Without a QT measurement the rows from QRS on get the dash, while RR, rate and PQ stay, as
    // they come from the complex itself.
    if (quant == nullptr || quant->Status() == 0) {
        for (std::size_t row = 3; row < texts.size(); ++row)
            texts[row] = kNone;
        return texts;
    }
    const std::int64_t a = quant->Qt; // QT
    const std::int64_t b = quant->Jt; // QT without the QRS
    const std::int64_t c = quant->QtM;
    const std::int64_t d = quant->RtM;
    texts[3] = milliseconds(a - b);
    texts[4] = milliseconds(a);
    // QTm minus RTm is the stretch from the QRS onset to R, and RT is QT without it. With QT 100,
    // QTm 80 and RTm 70 that stretch is 10, so RT is 90 samples or "360 мс".
    texts[5] = milliseconds(a + d - c);
    texts[6] = milliseconds(c);
    texts[7] = milliseconds(d);
    return texts;
}

void FillImposition(const TCompModel& model, render::TImposeView& view)
{
    // Cleared before the checks, so that each early return leaves an empty view and no pointers
    // from the previous group.
    view.Clear();
    const int level = model.Level();
    const int item = model.Grid.Current();
    if (!model.ClassShown() || level == 2 || item < 0)
        return;
    const TComplex* representative = model.Clusters().GetItem(item);
    if (representative == nullptr)
        return;
    view.Complexes = model.ItemComplexes(item);
    view.SetLabel(2, level == 0 ? QStringLiteral("Кластер") : QStringLiteral("Семейство"));
    view.SetCurrent(representative);
    view.SetLabel(0, QString(QLatin1Char(model.CurrentClassLetter())));
}

bool HasExtent(const TComplex& complex)
{
    // A start equal to the end counts as no extent.
    return formats::ComplexStart(complex) < formats::ComplexEnd(complex);
}

bool ZoomEnabled(const render::TImposeView& view)
{
    return !view.Complexes.empty() && HasExtent(view.Current);
}

TImpoMenuState ImpoMenuState(const render::TImposeView& view, bool classShown, int level, bool allLeads,
    int signalLeads, const std::array<bool, 3>& analysedLeads)
{
    TImpoMenuState state;
    const bool filled = !view.Complexes.empty();
    state.Show = filled;
    state.Cascade = filled;
    state.CascadeChecked = view.Cascade;
    state.Open = filled && level == 1;
    state.Radio = view.Cascade;
    const std::array<bool, 3> shown { view.ShowLead1, view.ShowLead2, view.ShowLead3 };
    for (std::size_t k = 0; k < 3; ++k) {
        // The condition groups as (allLeads or Cascade). With two signal leads, items 0 and 1 are
        // then enabled and item 2 is not; otherwise the analysed flag of the lead decides.
        state.LeadEnabled[k]
            = classShown && (allLeads || view.Cascade ? signalLeads > static_cast<int>(k) : analysedLeads[k]);
        state.LeadChecked[k]
            = state.LeadEnabled[k] && (view.Cascade ? view.CascadeLead == static_cast<int>(k) : shown[k]);
    }
    return state;
}

bool ChooseImpoLead(render::TImposeView& view, const TImpoMenuState& state, int lead)
{
    if (lead < 0 || lead > 2)
        return false;
    if (view.Cascade) {
        view.CascadeLead = lead;
        view.Dirty = true;
        return true;
    }
    const std::array<bool, 3> shown { view.ShowLead1, view.ShowLead2, view.ShowLead3 };
    std::array<bool, 3> flags {};
    // Disabled leads are masked out first, so that a hidden one does not count as still shown.
    // With leads 1 and 3 on and 3 disabled, choosing lead 1 would leave none and is refused;
    // choosing lead 2 gives 1 and 2 and also clears the flag of 3.
    for (std::size_t k = 0; k < 3; ++k)
        flags[k] = state.LeadEnabled[k] && shown[k];
    flags[static_cast<std::size_t>(lead)] = !flags[static_cast<std::size_t>(lead)];
    if (!flags[0] && !flags[1] && !flags[2])
        return false; // the last lead shown stays
    view.ShowLead1 = flags[0];
    view.ShowLead2 = flags[1];
    view.ShowLead3 = flags[2];
    view.Dirty = true;
    return true;
}

QString DissimilarCaption(int level)
{
    return QStringLiteral("Наиболее различающиеся по форме комплексы в ")
        + (level == 0 ? QStringLiteral("кластере") : QStringLiteral("семействе"));
}

QString ViewerTitle(int level)
{
    return QStringLiteral("Суперимпозиция комплексов в ")
        + (level == 0 ? QStringLiteral("кластере") : QStringLiteral("семействе"));
}

void OpenImposed(TCompModel& model, const render::TImposeView& view)
{
    if (!model.ClassShown() || model.Level() != 1)
        return;
    // The level changes first, so that the grid count and GetItem below refer to single complexes.
    // At level 2 the model's refresh does not call FillImposition, so the view's list is still
    // there to compare.
    model.ChangeTab(2, true);
    const std::unordered_set<const TComplex*> imposed(view.Complexes.begin(), view.Complexes.end());
    std::vector<int> items;
    // Matches by pointer identity, so both sides must come from the same beat list. Indexes are
    // collected in rising order, as MarkItems needs to make the first one current.
    for (int i = 0; i < model.Grid.Count(); ++i)
        if (imposed.contains(model.Clusters().GetItem(i)))
            items.push_back(i);
    model.MarkItems(items);
}
