#include "study/recognize/measures/stresults.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <cstdlib>

#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "foundation/progress.h"
#include "outside/recog/recog.h"
#include "study/signal/ecgsource.h"

using formats::ComplexEnd;
using formats::ComplexStart;
using formats::QuantComplexes;

namespace {

// Episodes of one lead and type whose start and length each lie less than this apart are taken
// for the same episode across a rescan (60 s).
constexpr std::int32_t SameStEpisodeSamples = 15000;

// Profile correlation bits in the order of TStParams::Correlation.
constexpr int CorrelationBits[StCorrCount] = { 0, 1, 2, 4, 6, 5, 8 };

bool closeTo(std::int64_t a, std::int64_t b)
{
    return std::llabs(a - b) < SameStEpisodeSamples;
}

} // namespace

std::int64_t StEpisodeDuration(const std::vector<std::unique_ptr<TIshemia>>& episodes, std::int32_t type)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    for (const auto& episode : episodes)
        if (episode != nullptr && episode->Included != 0 && episode->Type == type && episode->Length > 0)
            spans.emplace_back(episode->Start, std::int64_t { episode->Start } + episode->Length);
    std::sort(spans.begin(), spans.end());
    std::int64_t total = 0;
    std::int64_t coveredTo = INT64_MIN;
    for (const auto& [start, end] : spans) {
        if (end <= coveredTo)
            continue;
        total += end - std::max(start, coveredTo);
        coveredTo = end;
    }
    return total;
}

TStResults::TStResults(TComplexList& complexes, TEcgSource* const& signal, IProgress* const& progress,
    const TDefaults& defaults, const TAppSettings& settings)
    : m_complexes(complexes)
    , m_signal(signal)
    , m_stProgress(progress)
    , m_stDefaults(defaults)
    , m_stSettings(settings)
{
    ClearSt();
}

TStResults::~TStResults() = default;

void TStResults::ClearSt()
{
    StQuants.Clear();
    ClearStEpisodes();
    StEtalonMode = 1;
    StEtalonPosition = -1;
    StMarking = 0;
    StBorders = TStBorders {};
    StElevationThreshold = std::abs(m_stDefaults.CurrentProfile.StElevation);
    StDepressionThreshold = -std::abs(m_stDefaults.CurrentProfile.StDepression);
    StQuantsDirty = 1;
    StEpisodesDirty = 1;
}

void TStResults::InitStLibrary()
{
    if (StLibrary == nullptr || StLibrary->StInitAnalysis == nullptr)
        return;
    TStParams params;
    params.RecogVersion = RecogModuleVersion();
    params.Signal = SignalViewOf(m_signal);
    params.ElevationThreshold = ScaleToAdc(StElevationThreshold, params.Signal.AdcBits);
    params.DepressionThreshold = ScaleToAdc(StDepressionThreshold, params.Signal.AdcBits);
    const std::int32_t depth = m_stDefaults.CurrentProfile.StDepth;
    params.BrowseDepth = depth >= 1 && depth <= 64 ? depth : 16;
    const std::int32_t mask = m_stDefaults.CurrentProfile.StLeadMask;
    for (int i = 0; i < StCorrCount; ++i)
        params.Correlation[i] = (mask >> CorrelationBits[i] & 1) != 0;
    params.AllowMarking = (StMarking & (StMarkingManual | StMarkingJunction)) != 0 && m_stSettings.AllowSetST;
    params.Borders = StBorders;
    StLibrary->StInitAnalysis(&params, &TStResults::onStEventThunk, this);
}

void TStResults::onStEventThunk(void* object, const TStEvent* event)
{
    if (object != nullptr && event != nullptr)
        static_cast<TStResults*>(object)->OnStEvent(*event);
}

void TStResults::AnalyzeSt()
{
    if (StLibrary == nullptr)
        return;
    InitStLibrary();
    if (StQuantsDirty && StLibrary->StDefineQuant != nullptr) {
        StQuants.Clear();
        const std::int32_t n = m_complexes.Count() / QuantComplexes;
        StQuants.Reserve(n);
        WalkQuanta(m_complexes, n, m_stProgress, AnalysisStepSt, [&](std::int32_t, TComplex** beats) {
            auto quant = std::make_unique<TStQuant>();
            StLibrary->StDefineQuant(beats, quant.get());
            StQuants.Append(std::move(quant));
        });
        refreshStEtalon();
        StQuantsDirty = 0;
        StEpisodesDirty = 1;
    }
    if (StEpisodesDirty && StLibrary->StScanIshemia != nullptr) {
        std::vector<std::unique_ptr<TIshemia>> previous = std::move(StEpisodes);
        StEpisodes.clear();
        m_previousSt = &previous;
        StLibrary->StScanIshemia(&StEtalon, StQuants.Items(), StQuants.Count());
        m_previousSt = nullptr;
        previous.clear();
        MergeStEpisodes();
        StEpisodesDirty = 0;
    }
}

void TStResults::UpdateStQuants()
{
    if (StLibrary == nullptr || StLibrary->StUpdateQuant == nullptr)
        return;
    InitStLibrary();
    const std::int32_t n = StQuants.Count();
    WalkQuanta(m_complexes, n, m_stProgress, AnalysisStepSt,
        [&](std::int32_t i, TComplex** beats) { StLibrary->StUpdateQuant(beats, StQuants[i]); });
    // The etalon copy is taken again from the re-measured quanta, so that the scan compares quanta
    // and etalon measured at the same borders.
    refreshStEtalon();
    StEpisodesDirty = 1;
}

void TStResults::refreshStEtalon()
{
    if (StEtalonMode == 1)
        FindAutoStEtalon();
    else if (StEtalonMode == 2)
        SetStEtalonAt(StEtalonPosition);
}

void TStResults::InvalidateSt()
{
    StQuantsDirty = 1;
    StEpisodesDirty = 1;
}

void TStResults::OnStEvent(const TStEvent& event)
{
    if (event.Kind != 0)
        return;
    auto episode = std::make_unique<TIshemia>();
    episode->Lead = event.Lead;
    episode->Start = event.Start;
    episode->Type = event.Type;
    episode->MaxPosition = event.MaxPosition;
    episode->MaxDeviation = event.MaxDeviation;
    episode->Length = event.Duration;
    // The episode reaches to the end of the last quantum it touches.
    const std::int64_t last = static_cast<std::int64_t>(event.Start) + event.Duration - 1;
    if (last >= INT32_MIN && last <= INT32_MAX) {
        const std::int32_t index = m_complexes.FindComplexIndex(static_cast<std::int32_t>(last));
        if (index >= 0 && index + 7 < m_complexes.Count()) {
            const std::int64_t length = static_cast<std::int64_t>(m_complexes[index + 7]->Position) - event.Start + 1;
            episode->Length = static_cast<std::int32_t>(std::clamp<std::int64_t>(length, INT32_MIN, INT32_MAX));
        }
    }
    if (m_previousSt != nullptr) {
        for (const auto& old : *m_previousSt) {
            if (old->CounterpartOf(*episode) && closeTo(old->Start, episode->Start)
                && closeTo(old->Length, episode->Length)) {
                episode->Comment = old->Comment;
                episode->Included = old->Included;
                break;
            }
        }
    }
    StEpisodes.push_back(std::move(episode));
}

void TStResults::MergeStEpisodes()
{
    // Each episode in turn absorbs every later counterpart that overlaps it; an absorbed span can
    // only widen it, so the later ones are looked at again until none overlaps. Episodes merged
    // later never reach back to an earlier one (their spans lie wholly beside it).
    auto endOf = [](const TIshemia& e) { return static_cast<std::int64_t>(e.Start) + e.Length - 1; };
    for (std::size_t a = 0; a < StEpisodes.size(); ++a) {
        TIshemia& first = *StEpisodes[a];
        bool merged = true;
        while (merged) {
            merged = false;
            for (std::size_t b = a + 1; b < StEpisodes.size(); ++b) {
                const TIshemia& second = *StEpisodes[b];
                if (!first.CounterpartOf(second))
                    continue;
                if (std::max<std::int64_t>(first.Start, second.Start) > std::min(endOf(first), endOf(second)))
                    continue;
                const std::int64_t end = std::max(endOf(first), endOf(second));
                first.Start = std::min(first.Start, second.Start);
                first.Length
                    = static_cast<std::int32_t>(std::clamp<std::int64_t>(end - first.Start + 1, INT32_MIN, INT32_MAX));
                if (std::llabs(second.MaxDeviation) > std::llabs(first.MaxDeviation)) {
                    first.MaxPosition = second.MaxPosition;
                    first.MaxDeviation = second.MaxDeviation;
                }
                StEpisodes.erase(StEpisodes.begin() + static_cast<std::ptrdiff_t>(b));
                merged = true;
                break;
            }
        }
    }
    std::stable_sort(StEpisodes.begin(), StEpisodes.end(),
        [](const std::unique_ptr<TIshemia>& x, const std::unique_ptr<TIshemia>& y) { return x->Start < y->Start; });
}

void TStResults::ClearStEpisodes()
{
    StEpisodes.clear();
}

void TStResults::FindAutoStEtalon()
{
    if (StLibrary == nullptr || StLibrary->StFindAutoEtalon == nullptr)
        return;
    const std::int32_t index = StLibrary->StFindAutoEtalon(StQuants.Items(), StQuants.Count());
    if (index < 0 || index >= StQuants.Count()) {
        ClearStEtalon();
        return;
    }
    StEtalon = *StQuants[index];
    StEtalonMode = 1;
    StEpisodesDirty = 1;
}

void TStResults::ClearStEtalon()
{
    StEtalonMode = 0;
    StEtalon = TStQuant {};
    StEtalon.Position = -1;
    StEpisodesDirty = 1;
}

void TStResults::SetStEtalonAt(std::int32_t sample)
{
    const std::int32_t index = StQuantIndexAt(sample);
    if (index < 0)
        return;
    StEtalon = *StQuants[index];
    StEtalonMode = 2;
    StEtalonPosition = StEtalon.Position;
    StEpisodesDirty = 1;
}

std::int32_t QuantIndexAt(
    const TComplexList& complexes, const TEcgSource* signal, std::int32_t sample, std::int32_t quantCount)
{
    if (complexes.Empty())
        return -1;
    std::int32_t index = complexes.FindComplexIndex(sample);
    const std::int64_t samples = signal != nullptr && signal->Data != nullptr ? signal->SampleCount : 0;
    for (std::int64_t s = static_cast<std::int64_t>(sample) + 20; index < 0 && s < samples; s += 20)
        index = complexes.FindComplexIndex(static_cast<std::int32_t>(s));
    for (std::int64_t s = static_cast<std::int64_t>(sample) - 20; index < 0 && s > 0; s -= 20)
        index = complexes.FindComplexIndex(static_cast<std::int32_t>(s));
    if (index < 0)
        return -1;
    const std::int32_t quant = index / QuantComplexes;
    return quant < quantCount ? quant : -1;
}

std::int32_t TStResults::StQuantIndexAt(std::int32_t sample) const
{
    return QuantIndexAt(m_complexes, m_signal, sample, StQuants.Count());
}

TStQuant* TStResults::StQuantAt(std::int32_t sample) const
{
    return StQuants.At(StQuantIndexAt(sample));
}

void TStResults::CalcStBorders()
{
    // With no fixed etalon the etalon lies on no quantum: a search from sample -1 would only find
    // whatever quantum starts the recording.
    std::int32_t index = StEtalonPosition >= 0 ? StQuantIndexAt(StEtalonPosition) : -1;
    if (index < 0) {
        for (std::int32_t i = 0; i < StQuants.Count(); ++i) {
            if (StQuants[i]->LongestRun >= formats::StEtalonMinRun && (i + 1) * QuantComplexes <= m_complexes.Count()) {
                index = i;
                break;
            }
        }
    }
    if (index < 0 || StLibrary == nullptr || StLibrary->StCalcBorders == nullptr) {
        StBorders = DefaultStBorders;
        return;
    }
    const TSignalView view = SignalViewOf(m_signal);
    StLibrary->StCalcBorders(
        m_complexes.Items() + static_cast<std::ptrdiff_t>(index) * QuantComplexes, StQuants[index], &StBorders, &view);
}

void TStResults::SetStManualMarking(bool on)
{
    setStMarkingMode(StMarkingManual, StMarkingJunction, on);
}

void TStResults::SetStJunctionMarking(bool on)
{
    setStMarkingMode(StMarkingJunction, StMarkingManual, on);
}

// The manual and the J-point marking exclude each other: switching one on switches the other off.
void TStResults::setStMarkingMode(std::uint32_t mode, std::uint32_t other, bool on)
{
    if (!on) {
        StMarking &= ~mode;
        return;
    }
    StMarking = (StMarking | mode) & ~other;
    if (!StBorders.Valid() || (StMarking >> 16) == 0)
        CalcStBorders();
}

double TStResults::StEpisodeArea(const TIshemia& episode) const
{
    const std::int32_t first = StQuantIndexAt(episode.Start);
    const std::int64_t endSample = static_cast<std::int64_t>(episode.Start) + episode.Length;
    const std::int32_t last
        = StQuantIndexAt(static_cast<std::int32_t>(std::clamp<std::int64_t>(endSample, INT32_MIN, INT32_MAX)));
    if (first < 0 || last < 0 || episode.Lead < 0 || episode.Lead > 2)
        return 0.0;
    const std::int32_t adcBits = m_signal != nullptr ? m_signal->AdcBits : 10;
    const double scale = ScaleToAdc(100, adcBits);
    double sum = 0.0;
    for (std::int32_t q = first; q <= last; ++q) {
        if ((q + 1) * QuantComplexes > m_complexes.Count())
            break;
        const TStQuant& quant = *StQuants[q];
        if (quant.Status() == 0)
            continue;
        const double span = static_cast<double>(ComplexEnd(*m_complexes[q * QuantComplexes + 7]))
            - ComplexStart(*m_complexes[q * QuantComplexes]);
        const double shift = static_cast<double>(quant.Level1[episode.Lead]) - quant.Level2[episode.Lead];
        sum += std::abs(shift / scale) * span;
    }
    return sum / 15000.0;
}

void TStResults::StQuantsLoaded()
{
    StQuantsDirty = StQuants.Count() == m_complexes.Count() / QuantComplexes ? 0 : 1;
    StEpisodesDirty = 1;
}
