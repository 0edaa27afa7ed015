#include "study/recognize/measures/qtresults.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/profile.h"
#include "foundation/profilerecord.h"
#include "foundation/progress.h"
#include "study/recognize/measures/stresults.h"
#include "study/signal/ecgsource.h"

using formats::QuantComplexes;

namespace {

constexpr std::int32_t SameQtEpisodeSamples = 15000; // 60 s
constexpr std::uint16_t MinMeasured = 4; // fewest measured beats of a quantum the scan looks at

std::int32_t toInt32(double value)
{
    if (!(value == value))
        return 0;
    return static_cast<std::int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

std::int32_t qtcMs(const QTQuant& q)
{
    return static_cast<std::int32_t>(static_cast<std::int64_t>(q.Qtc) * 4 / 10);
}

// A QT episode being built: open from a start quantum with the extreme seen so far.
struct Builder
{
    bool Open = false;
    std::int32_t StartIndex = 0;
    std::int32_t ExtremeIndex = 0;
    std::int32_t ExtremeQtc = 0;
    std::int32_t ExtremeQt = 0;
};

} // namespace

std::int32_t QtStudyMeanMs(std::int64_t sum, std::int64_t count, bool corrected)
{
    if (count <= 0)
        return 0;
    return static_cast<std::int32_t>(4 * sum / (corrected ? 10 * count : count));
}

void CorrectQtQuant(QTQuant& q, std::int32_t formula)
{
    if (q.Rr == 0)
        return;
    const double rrMs = 4.0 * q.Rr;
    const std::int32_t raw[4] = { q.Qt, q.Jt, q.QtM, q.RtM };
    std::int32_t* corrected[4] = { &q.Qtc, &q.Jtc, &q.QtMc, &q.RtMc };
    if (formula == QtFormulaFridericia) {
        const double f = std::cbrt(rrMs * 0.001);
        if (!(f > 0.0))
            return;
        for (int k = 0; k < 4; ++k)
            *corrected[k] = toInt32(10.0 * raw[k] / f);
    } else if (formula == QtFormulaFramingham) {
        for (int k = 0; k < 4; ++k)
            *corrected[k] = toInt32(10.0 * raw[k] + 0.385 * (1000.0 - rrMs));
    }
}

TQtResults::TQtResults(const TComplexList& complexes, TEcgSource* const& signal, IProgress* const& progress,
    const TDefaults& defaults, const TQuantList<TStQuant>& stQuants)
    : m_qtComplexes(complexes)
    , m_qtSignal(signal)
    , m_qtProgress(progress)
    , m_qtDefaults(defaults)
    , m_stQuants(stQuants)
{
    ClearQt();
}

TQtResults::~TQtResults() = default;

void TQtResults::ClearQt()
{
    QtQuants.Clear();
    ClearQtEpisodes();
    QtDirty = 1;
    QtLeads[0] = QtLeads[1] = QtLeads[2] = 1;
    QtShortThreshold = m_qtDefaults.CurrentProfile.QtShortLevel;
    QtLongThreshold = m_qtDefaults.CurrentProfile.QtLongLevel;
    QtEpisodeMask = 0;
}

void TQtResults::AnalyzeQt()
{
    if (QtLibrary == nullptr || QtLibrary->QTInitialize == nullptr || QtLibrary->SetEcgMap == nullptr
        || QtLibrary->FillQuant == nullptr)
        return;
    const TProfileV27& profile = m_qtDefaults.CurrentProfile;
    const TSignalView view = SignalViewOf(m_qtSignal);
    TQtInitialize init;
    init.Correlation = static_cast<std::uint16_t>(profile.QtCorrelation);
    for (int lead = 0; lead < 3; ++lead)
        init.LeadUsed[lead] = QtLeads[lead] != 0 && view.Leads >= lead + 1;
    init.LeadCount = static_cast<std::uint8_t>(std::clamp(view.Leads, 0, 255));
    init.MinComplexes = static_cast<std::uint16_t>(profile.QtMinComplexes);
    init.MinRr = static_cast<std::uint16_t>(profile.QtMinRr);
    QtLibrary->QTInitialize(&init);
    QtLibrary->SetEcgMap(&view);
    if (!QtDirty)
        return;

    QtQuants.Clear();
    const std::int32_t n = m_qtComplexes.Count() > 0 ? (m_qtComplexes.Count() - 1) / QuantComplexes : 0;
    QtQuants.Reserve(n);
    WalkQuanta(m_qtComplexes, n, m_qtProgress, AnalysisStepQt, [&](std::int32_t, TComplex* const* beats) {
        auto quant = std::make_unique<QTQuant>();
        QtLibrary->FillQuant(quant.get(), beats, QuantComplexes, 0);
        quant->Position = beats[0]->Position;
        CorrectQtQuant(*quant, profile.QtFormula);
        QtQuants.Append(std::move(quant));
    });
    ScanQtEpisodes();
    QtDirty = 0;
}

void TQtResults::ClearQtEpisodes()
{
    QtEpisodes.clear();
}

void TQtResults::ScanQtEpisodes()
{
    const std::int32_t count = QtQuants.Count();
    if (count == 0) {
        ClearQtEpisodes();
        return;
    }
    std::vector<std::unique_ptr<TQtEpisode>> previous = std::move(QtEpisodes);
    QtEpisodes.clear();

    std::int32_t depth = m_qtDefaults.CurrentProfile.QtDepth;
    if (depth <= 0)
        depth = BuiltInProfile().QtDepth;
    const std::int32_t window = std::clamp(depth, 1, 64);
    const std::int32_t high = std::max(window * 85 / 100, 1);
    const std::int32_t low = std::max(high - 2, 0);

    Builder builders[2];
    auto close = [&](int k, std::int32_t lastIndex) {
        Builder& b = builders[k];
        auto episode = std::make_unique<TQtEpisode>();
        episode->Start = QtQuants[b.StartIndex]->Position;
        episode->Duration
            = static_cast<std::int32_t>(static_cast<std::int64_t>(QtQuants[lastIndex]->Position) - episode->Start + 1);
        episode->Kind = k == 0 ? 1 : 0;
        episode->ExtremumPos = QtQuants[b.ExtremeIndex]->Position;
        episode->QT = b.ExtremeQt;
        episode->QTc = b.ExtremeQtc;
        episode->Included = 1;
        for (const auto& old : previous) {
            if (old->Kind == episode->Kind
                && std::llabs(static_cast<std::int64_t>(old->Start) - episode->Start) < SameQtEpisodeSamples
                && std::llabs(static_cast<std::int64_t>(old->Duration) - episode->Duration) < SameQtEpisodeSamples) {
                episode->Included = old->Included;
                break;
            }
        }
        QtEpisodes.push_back(std::move(episode));
        b.Open = false;
    };

    std::int32_t lastCounted[2] = { -1, -1 };
    std::int32_t windowStart = 0;
    // Every window, the last one included (start count - window).
    for (std::int32_t i = 0; i + window <= count; ++i) {
        windowStart = i;
        std::int32_t counted[2] = { 0, 0 };
        lastCounted[0] = lastCounted[1] = -1;
        for (std::int32_t j = i; j < i + window; ++j) {
            const QTQuant& q = *QtQuants[j];
            if (q.ComplexCount < MinMeasured)
                continue;
            const std::int32_t qtc = qtcMs(q);
            int k = -1;
            if (QtLongThreshold > 0 && QtLongThreshold < qtc)
                k = 0;
            else if (QtShortThreshold > 0 && QtShortThreshold > qtc)
                k = 1;
            if (k >= 0) {
                ++counted[k];
                lastCounted[k] = j;
            }
        }
        const QTQuant& qi = *QtQuants[i];
        const std::int32_t qtcI = qtcMs(qi);
        const std::int32_t qtI = static_cast<std::int32_t>(static_cast<std::int64_t>(qi.Qt) * 4);
        for (int k = 0; k < 2; ++k) {
            Builder& b = builders[k];
            if (b.Open) {
                if (qi.ComplexCount >= MinMeasured && (k == 0 ? qtcI >= b.ExtremeQtc : qtcI <= b.ExtremeQtc)) {
                    b.ExtremeQtc = qtcI;
                    b.ExtremeQt = qtI;
                    b.ExtremeIndex = i;
                }
                // With no counted quantum in the window the episode ends at the window's start.
                if (counted[k] <= low)
                    close(k, lastCounted[k] >= 0 ? lastCounted[k] : i);
            } else if (counted[k] >= high) {
                b = Builder { true, i, i, qtcI, qtI };
            }
        }
    }
    for (int k = 0; k < 2; ++k)
        if (builders[k].Open)
            close(k, lastCounted[k] >= 0 ? lastCounted[k] : windowStart);

    if (previous.empty()) {
        for (std::size_t k = 0; k < QtEpisodes.size() && k < 32; ++k)
            QtEpisodes[k]->Included = (QtEpisodeMask >> k & 1) != 0 ? 0 : 1;
    }
}

void TQtResults::SetQtEpisodeChecked(TQtEpisode& episode, bool include)
{
    episode.Included = include ? 1 : 0;
    QtEpisodeMask = 0;
    for (std::size_t k = 0; k < QtEpisodes.size() && k < 32; ++k)
        if (QtEpisodes[k]->Included == 0)
            QtEpisodeMask |= 1u << k;
}

std::int32_t TQtResults::MeanQtc() const
{
    std::int64_t sum = 0;
    std::int64_t count = 0;
    for (std::int32_t i = 0; i < QtQuants.Count(); ++i)
        if (QtQuants[i]->ComplexCount != 0) {
            sum += QtQuants[i]->Qtc;
            ++count;
        }
    return QtStudyMeanMs(sum, count, true);
}

std::int32_t TQtResults::QtQuantIndexAt(std::int32_t sample) const
{
    return QuantIndexAt(m_qtComplexes, m_qtSignal, sample, QtQuants.Count());
}

QTQuant* TQtResults::QtQuantAt(std::int32_t sample) const
{
    return QtQuants.At(QtQuantIndexAt(sample));
}

std::int32_t TQtResults::QuantTAmplitude(std::int32_t lead, std::int32_t index) const
{
    const TStQuant* st = m_stQuants.At(index);
    const QTQuant* qt = QtQuants.At(index);
    if (st == nullptr || qt == nullptr || st->ComplexCount == 0 || qt->ComplexCount == 0 || lead < 0 || lead > 2)
        return 0;
    const TSignalView view = SignalViewOf(m_qtSignal);
    if (view.Data == nullptr || lead >= view.Leads)
        return 0;
    std::int64_t sum = 0;
    std::int64_t taken = 0;
    for (std::int32_t j = 0; j < QuantComplexes; ++j) {
        const std::int32_t c = index * QuantComplexes + j;
        if ((st->ComplexMask >> j & 1) == 0 || c >= m_qtComplexes.Count())
            continue;
        const std::int64_t point = static_cast<std::int64_t>(m_qtComplexes[c]->Position) + qt->RtM;
        // A measuring point at the signal's edge has no neighbours to average: left out.
        if (point - 1 < 0 || point + 1 >= view.Samples)
            continue;
        std::int64_t three = 0;
        for (std::int64_t s = point - 1; s <= point + 1; ++s)
            three += view.Data[s * view.Channels + lead];
        sum += three / 3;
        ++taken;
    }
    if (taken == 0)
        return 0;
    return static_cast<std::int32_t>(st->Level1[lead] - sum / taken);
}

void TQtResults::QtQuantsLoaded()
{
    const std::int32_t expected = m_qtComplexes.Count() > 0 ? (m_qtComplexes.Count() - 1) / QuantComplexes : 0;
    if (QtQuants.Count() == expected) {
        QtDirty = 0;
        ScanQtEpisodes();
    } else {
        QtDirty = 1;
    }
}
