/*
 * Translates the study's ST results into plain display values and carries etalon and threshold
 * choices back into those results. Update copies from the results to the members. Without beats it
 * uses fixed defaults and the profile instead. The commands write to the results and then set the
 * members from what the results accepted, so the results stay the authority. SetCurrentAsEtalon
 * ends in EtalonComboChange, so picking an item and taking the current quantum share one path.
 */
#include "pages/st/stmodel.h"

#include <cstdlib>

#include "core/format.h"
#include "dialogs/analysis/profiles/criteriavalues.h"
#include "foundation/profile.h"
#include "widgets/pagepieces/stvocab.h"
#include "render/trend/trendkinds.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"

TStPageState::TStPageState(TResearch& study, const TProfileV27& profile)
    : m_study(study)
    , m_profile(profile)
{
    fillEtalonItems();
}

void TStPageState::fillEtalonItems()
{
    EtalonItems = { { "Автоматический", -1 }, { "Нулевой", -1 } };
}

std::string TStPageState::SampleText(std::int32_t sample) const
{
    return core::FormatDateTime("dd.mm.yyyy hh:nn:ss", SampleToDateTime(m_study.TimeBase(), sample));
}

void TStPageState::Update()
{
    const TRecognize& results = *m_study.Results;
    HasBeats = results.Complexes.Count() > 0;
    // Starting from the two standing items drops the fixed item of an earlier call, so a time from
    // a previous study or etalon can't linger.
    fillEtalonItems();
    if (!HasBeats) {
        AdcShift = 0;
        UnitsPerMv = 100.0;
        EtalonIndex = eiZero;
        // Both thresholds are shown as positive numbers, so the sign of the profile's value is
        // dropped here.
        ElevatHundredths = std::abs(m_profile.StElevation);
        DepressHundredths = std::abs(m_profile.StDepression);
        AxisIds.clear();
        return;
    }
    AdcShift = SignalAdcShift(m_study.Signal->AdcBits);
    UnitsPerMv = TrendValueScale(m_study.Signal->AdcBits);
    // The fixed item exists only while the etalon has a position. The switch below relies on this
    // when it picks the third item.
    if (results.StEtalonPosition >= 0)
        EtalonItems.push_back({ SampleText(results.StEtalonPosition), results.StEtalonPosition });
    switch (results.StEtalonMode) {
    case 0:
        EtalonIndex = eiZero;
        break;
    case 1:
        EtalonIndex = eiAutomatic;
        break;
    default:
        // Any mode other than 0 and 1 counts as fixed, but index 2 is valid only if the item was
        // added above. With two items the choice falls back to the zero etalon.
        EtalonIndex = EtalonItems.size() > eiFixed ? static_cast<int>(eiFixed) : static_cast<int>(eiZero);
        break;
    }
    ElevatHundredths = results.StElevationThreshold;
    // The results keep the depression as a negative number: -100 there is shown as 100.
    DepressHundredths = -results.StDepressionThreshold;
    AxisIds = AxisIdsFor(m_study.EcgLeadCount());
}

std::vector<int> TStPageState::AxisIdsFor(int leads)
{
    std::vector<int> ids;
    for (int id = 0; id < StCorrParamCount; ++id)
        if (StCorrParams()[static_cast<std::size_t>(id)].Lead <= leads)
            ids.push_back(id);
    return ids;
}

int TStPageState::AxisItemFor(const std::vector<int>& ids, int id)
{
    // Walks the id downwards until one is present. With ids {0, 1, 2} and a remembered 5, it tries
    // 5, 4 and 3, then returns item 2. A negative id skips the loop.
    for (; id >= 0; --id)
        for (std::size_t item = 0; item < ids.size(); ++item)
            if (ids[item] == id)
                return static_cast<int>(item);
    return -1;
}

TStPanels TStPageState::PanelsOf(int tab)
{
    TStPanels panels;
    switch (tab) {
    case 1:
        break;
    case 2:
        panels.Report = true;
        break;
    case 3:
        panels.Regress = true;
        panels.AxisControls = true;
        panels.TargetHeight = 221;
        break;
    default:
        panels.Trends = true;
        break;
    }
    return panels;
}

bool TStPageState::SetCurrentAsEtalon(std::int32_t sample)
{
    TRecognize& results = *m_study.Results;
    const TStQuant* quant = results.StQuantAt(sample);
    // This test comes before any change, so a refusal leaves both the items and the study's etalon
    // as they were.
    if (quant == nullptr || quant->LongestRun < formats::StEtalonMinRun)
        return false;
    const int remembered = EtalonIndex;
    // Removes the old fixed item first, so the new one lands at index 2 and the list never holds
    // two.
    if (EtalonItems.size() > eiFixed)
        EtalonItems.resize(eiFixed);
    results.SetStEtalonAt(sample);
    if (results.StEtalonPosition < 0) {
        // If the fixed item was chosen before, its index 2 no longer exists in the shortened list,
        // and the choice becomes item 0, the automatic etalon.
        EtalonIndex = remembered < static_cast<int>(EtalonItems.size()) ? remembered : 0;
    } else {
        // The text shows the position the results settled on, while the object keeps the sample
        // asked for, so applying the item repeats the same request.
        EtalonItems.push_back({ SampleText(results.StEtalonPosition), sample });
        EtalonIndex = eiFixed;
    }
    EtalonComboChange(EtalonIndex);
    return true;
}

void TStPageState::EtalonComboChange(int item)
{
    if (item < 0 || item >= static_cast<int>(EtalonItems.size()))
        return;
    TRecognize& results = *m_study.Results;
    EtalonIndex = item;
    switch (item) {
    case eiAutomatic:
        results.FindAutoStEtalon();
        // The search can end without an etalon. The mode then reads 0 and the shown item has to
        // follow it.
        if (results.StEtalonMode == 0)
            EtalonIndex = eiZero;
        break;
    case eiZero:
        results.ClearStEtalon();
        break;
    default:
        results.SetStEtalonAt(EtalonItems[static_cast<std::size_t>(item)].Object);
        break;
    }
}

bool TStPageState::LevelsEditChange(double elevation, double depression)
{
    TRecognize& results = *m_study.Results;
    const std::int32_t elevat = TruncatedHundredths(elevation);
    // The sign is turned before comparing, because the results hold depression as negative: 0.50
    // in the edit becomes -50.
    const std::int32_t depress = -TruncatedHundredths(depression);
    bool changed = false;
    if (elevat != results.StElevationThreshold) {
        results.StElevationThreshold = elevat;
        changed = true;
    }
    if (depress != results.StDepressionThreshold) {
        results.StDepressionThreshold = depress;
        changed = true;
    }
    // The episodes are only marked stale here. Nothing in this method rebuilds them.
    if (changed)
        results.StEpisodesDirty = 1;
    ElevatHundredths = results.StElevationThreshold;
    DepressHundredths = -results.StDepressionThreshold;
    return changed;
}

std::optional<TQuantSpan> TStPageState::EtalonSpan() const
{
    const TRecognize& results = *m_study.Results;
    if (results.StEtalon.Position < 0)
        return std::nullopt;
    return QuantShowSpan(results.Complexes, results.StEtalon.Position);
}

std::optional<TQuantSpan> TStPageState::CurrentQuantSpan(std::int32_t position) const
{
    const TRecognize& results = *m_study.Results;
    const TStQuant* quant = results.StQuantAt(position);
    if (quant == nullptr)
        return std::nullopt;
    return QuantShowSpan(results.Complexes, quant->Position);
}

std::int32_t TStPageState::QuantToShowAt(std::int32_t position) const
{
    const TRecognize& results = *m_study.Results;
    return QuantToShow(results.StQuantIndexAt(position), results.StQuants, position);
}
