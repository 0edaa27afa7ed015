/*
 * Gathers the evidence of the sinus P wave that the program's beats carry, sorted by what the true
 * beats under them are, and prints it. The true beats come from a synthetic recording's truth or
 * from an annotated record; both builders give the same pair of parallel lists. GatherEvidence
 * walks that list and the program's beats together, so both must be in time order, and
 * PrintEvidence reduces the collected values to quantiles and shares. A kind's number is also its
 * index into the per-kind arrays, so None, which is -1, has to be sorted out before indexing.
 */
#include "tools/hrv-eval/evidence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "outside/hevra/nnintervals.h"
#include "tools/hrv-eval/annotated.h"
#include "tools/hrv-eval/synthetic.h"

namespace hrveval {

const char* TrueBeatKindName(TrueBeatKind kind)
{
    switch (kind) {
    case TrueBeatKind::Sinus:
        return "sinus";
    case TrueBeatKind::AfterPause:
        return "after a pause";
    case TrueBeatKind::Flutter:
        return "flutter";
    case TrueBeatKind::Fibrillation:
        return "fibrillation";
    default:
        return "none";
    }
}

KindedBeats TruthBeatKinds(const ecgsynth::Truth& truth, std::int64_t from)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> flutter, fibrillation, pauses;
    for (const ecgsynth::TruthEpisode& e : truth.Episodes) {
        if (e.Kind == "FLUTTER")
            flutter.emplace_back(e.Start, e.End);
        else if (e.Kind == "AF")
            fibrillation.emplace_back(e.Start, e.End);
        else if (e.Kind == "DROPPED" || e.Kind == "BLOCKEDP" || e.Kind == "ARREST" || e.Kind == "PAUSE")
            pauses.emplace_back(e.Start, e.End);
    }
    const SpanCover inFlutter(std::move(flutter)), inFibrillation(std::move(fibrillation)), paused(std::move(pauses));
    // One flag per beat from `from` on is expected here, since the flags are read by the number of
    // beats kept so far.
    const std::vector<bool> nn = TruthNnBeats(truth, from);
    KindedBeats out;
    const ecgsynth::TruthBeat* previous = nullptr;
    for (const ecgsynth::TruthBeat& b : truth.Beats) {
        // Skipped beats do not become the previous one, so the first beat kept has no interval
        // before it and cannot end a pause.
        if (b.Position < from)
            continue;
        const std::size_t k = out.Positions.size();
        TrueBeatKind kind = TrueBeatKind::None;
        // The first match wins: a beat in an episode keeps the episode's kind even after a pause,
        // and a pause outranks an NN interval. The pause is looked for strictly between the two
        // beats, so for beats at 1000 and 1400 in samples 1001 to 1399.
        if (inFlutter.meets(b.Position, b.Position))
            kind = TrueBeatKind::Flutter;
        else if (inFibrillation.meets(b.Position, b.Position))
            kind = TrueBeatKind::Fibrillation;
        else if (b.Class == 'N' && previous != nullptr && paused.meets(previous->Position + 1, b.Position - 1))
            kind = TrueBeatKind::AfterPause;
        else if (k < nn.size() && nn[k])
            kind = TrueBeatKind::Sinus;
        out.Positions.push_back(b.Position);
        out.Kinds.push_back(kind);
        previous = &b;
    }
    return out;
}

KindedBeats ReferenceBeatKinds(std::span<const wfdb::Annotation> annotations, double rate)
{
    KindedBeats out;
    // Written this way round so that a rate that is NaN is turned away too; the rate is a divisor
    // below.
    if (!(rate > 0))
        return out;
    TrueBeatKind episode = TrueBeatKind::None;
    bool marked = false; // a P wave not conducted since the last beat
    const wfdb::Annotation* previous = nullptr;
    PauseByDefinition pauses;
    for (const wfdb::Annotation& a : annotations) {
        if (a.Type == wfdb::Rhythm) {
            const std::string_view aux = a.Aux;
            // A rhythm holds until the next rhythm mark, and a mark of any other rhythm ends the
            // episode.
            episode = aux.starts_with("(AFIB") ? TrueBeatKind::Fibrillation
                : aux.starts_with("(AFL")      ? TrueBeatKind::Flutter
                                               : TrueBeatKind::None;
        }
        // Remembered until the next beat clears it, so the mark counts only for the interval it
        // lies in.
        marked = marked || a.Type == wfdb::Napc;
        if (!wfdb::IsQrs(a.Type))
            continue;
        // Asked for each interval between beats, those inside episodes too and before the kind is
        // chosen, so that the pause rule gets the intervals in order.
        const bool pause = previous != nullptr && pauses.next(a.Time - previous->Time, rate);
        TrueBeatKind kind = episode;
        // Outside episodes both beats must be normal; a normal beat after an ectopic one, or the
        // first beat of the record, stays None.
        if (kind == TrueBeatKind::None && previous != nullptr && IsNormalBeat(previous->Type) && IsNormalBeat(a.Type))
            kind = pause || marked ? TrueBeatKind::AfterPause : TrueBeatKind::Sinus;
        // Brought to the program's rate: at 360 samples per second a beat at sample 720 lands on
        // 500.
        out.Positions.push_back(std::llround(static_cast<double>(a.Time) * Rate / rate));
        out.Kinds.push_back(kind);
        marked = false;
        previous = &a;
    }
    return out;
}

Evidence GatherEvidence(const Series& program, const KindedBeats& truth, std::int32_t tolerance)
{
    Evidence out;
    std::size_t j = 0;
    bool known = false; // the beat before had a known likeness
    for (const TComplex& c : program.Beats) {
        const hevra::BeatMarks marks = hevra::MarksOf(c);
        // The nearest true beat within the window.
        while (j < truth.Positions.size() && truth.Positions[j] < c.Position - tolerance)
            ++j;
        // The list's size stands for no match. The search leaves its start where it is, so two
        // program beats may pair with the same true beat, and of two equally near ones the earlier
        // is kept. With a tolerance of 38, a beat at 1000 between true ones at 970 and 1020 takes
        // 1020.
        std::size_t best = truth.Positions.size();
        for (std::size_t k = j; k < truth.Positions.size() && truth.Positions[k] <= c.Position + tolerance; ++k)
            if (best == truth.Positions.size()
                || std::abs(truth.Positions[k] - c.Position) < std::abs(truth.Positions[best] - c.Position))
                best = k;
        const TrueBeatKind kind = best < truth.Kinds.size() ? truth.Kinds[best] : TrueBeatKind::None;
        // Done before unmatched beats are skipped, so the total also holds fresh starts on no
        // known true beat and can exceed the sum over the kinds.
        if (known && marks.Atrial == 0) {
            ++out.Relearnt;
            if (kind != TrueBeatKind::None)
                ++out.RelearntOn[static_cast<std::size_t>(kind)];
        }
        // Updated for unmatched beats as well, since the comparison is with the program's beat
        // directly before.
        known = marks.Atrial != 0;
        if (kind == TrueBeatKind::None)
            continue;
        EvidenceOfKind& e = out.Kinds[static_cast<std::size_t>(kind)];
        ++e.Beats;
        e.InNoise += marks.Noise ? 1 : 0;
        // The mark is the correlation shifted by 101 to keep 0 free for unknown: 171 is stored as
        // 70, a correlation of 0.70.
        if (marks.Atrial == 0)
            ++e.AtrialUnknown;
        else
            e.Atrial.push_back(static_cast<int>(marks.Atrial) - 101);
        // Added even where the likeness is unknown, so this list can be longer than the likeness
        // list.
        e.Probability.push_back(c.PProbability);
    }
    return out;
}

// Takes its own copy of the list, because finding the ranked value reorders it.
int Quantile(std::vector<int> values, double share)
{
    if (values.empty())
        return 0;
    // The rank counts from 1: for ten values a share of 0.25 gives 2.5, rounded up to the third
    // smallest. The clamp keeps a share of 0 on the smallest value.
    const auto rank = static_cast<std::size_t>(std::clamp<double>(
        std::ceil(share * static_cast<double>(values.size())), 1, static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(rank - 1), values.end());
    return values[rank - 1];
}

namespace {

double shareAtOrAbove(const std::vector<int>& values, int level)
{
    if (values.empty())
        return 0;
    const auto n = std::count_if(values.begin(), values.end(), [&](int v) { return v >= level; });
    return 100.0 * static_cast<double>(n) / static_cast<double>(values.size());
}

void printQuantiles(const std::vector<int>& values, double scale, int decimals)
{
    // The comparison with 0.1 is exact because both are the same literal; it leaves the slash out
    // before the first value.
    for (const double q : { 0.1, 0.25, 0.5, 0.75, 0.9 })
        std::printf("%s%.*f", q == 0.1 ? "" : "/", decimals, Quantile(values, q) * scale);
}

} // namespace

void PrintEvidence(const std::string& label, const Evidence& evidence)
{
    // Counting from 0 leaves None out. A kind without beats still gets its line, with zeros for
    // quantiles and shares.
    for (int k = 0; k < TrueBeatKinds; ++k) {
        const EvidenceOfKind& e = evidence.Kinds[static_cast<std::size_t>(k)];
        std::printf("%s evidence %s: %lld beats, likeness unknown %lld, in noise %lld; likeness p10-p90 ",
            label.c_str(), TrueBeatKindName(static_cast<TrueBeatKind>(k)), static_cast<long long>(e.Beats),
            static_cast<long long>(e.AtrialUnknown), static_cast<long long>(e.InNoise));
        // The likeness is held times 100, so it is scaled back for print while the threshold of
        // 0.70 is passed as 70.
        printQuantiles(e.Atrial, 0.01, 2);
        std::printf(" (at or above 0.70: %.1f%%); P probability p10-p90 ", shareAtOrAbove(e.Atrial, 70));
        printQuantiles(e.Probability, 1, 0);
        std::printf(" (at or above 50: %.1f%%, at or above 70: %.1f%%)\n", shareAtOrAbove(e.Probability, 50),
            shareAtOrAbove(e.Probability, 70));
    }
    std::printf("%s evidence: the likeness template learnt afresh %lld times", label.c_str(),
        static_cast<long long>(evidence.Relearnt));
    for (int k = 0; k < TrueBeatKinds; ++k)
        std::printf(", on %s %lld", TrueBeatKindName(static_cast<TrueBeatKind>(k)),
            static_cast<long long>(evidence.RelearntOn[static_cast<std::size_t>(k)]));
    std::printf("\n");
}

} // namespace hrveval
