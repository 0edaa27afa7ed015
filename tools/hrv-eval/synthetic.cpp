#include "tools/hrv-eval/synthetic.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "study/recognize/beats/complexlist.h"
#include "study/recognize/events/violatelists.h"
#include "study/recognize/recognize.h"
#include "tools/hrv-eval/definitions.h"

namespace hrveval {
namespace {

void sortEvents(Series& series)
{
    std::stable_sort(series.Events.begin(), series.Events.end(),
        [](const TViolate& a, const TViolate& b) { return a.Start < b.Start; });
}

// For each beat of `a`, the index of the beat of `b` paired with it (the nearest within
// `tolerance`, each at most once), or -1.
std::vector<std::ptrdiff_t> pairBeats(const Series& a, const Series& b, std::int32_t tolerance)
{
    std::vector<std::ptrdiff_t> out(a.Beats.size(), -1);
    std::size_t j = 0;
    for (std::size_t i = 0; i < a.Beats.size(); ++i) {
        const std::int64_t at = a.Beats[i].Position;
        while (j < b.Beats.size() && b.Beats[j].Position < at - tolerance)
            ++j;
        std::size_t best = j;
        for (std::size_t k = j; k < b.Beats.size() && b.Beats[k].Position <= at + tolerance; ++k)
            if (std::abs(b.Beats[k].Position - at) < std::abs(b.Beats[best].Position - at))
                best = k;
        if (best < b.Beats.size() && std::abs(b.Beats[best].Position - at) <= tolerance) {
            out[i] = static_cast<std::ptrdiff_t>(best);
            j = best + 1;
        }
    }
    return out;
}

} // namespace

namespace {

// Beats and the rhythm events of a run of the analysis as the program hands them to the library:
// the study's own event lists do the conversion, so that a change to how the program keeps the
// library's events reaches this comparison too.
Series seriesOf(const std::string& name, const std::vector<TComplex>& beatList, const std::vector<TViolate>& events,
    const std::vector<TViolate>& rhythms)
{
    Series out;
    out.Name = name;
    out.Beats = beatList;
    TComplexList beats;
    beats.Reserve(static_cast<std::int32_t>(beatList.size()));
    for (const TComplex& b : beatList)
        beats.Append(std::make_unique<TComplex>(b));
    beats.EnsureSorted();
    TViolateLists lists(beats);
    for (const TViolate& e : events)
        lists.AddAnalysisViolate(e, true);
    for (const TViolate& r : rhythms)
        lists.AddBaseRhythm(r);
    lists.FinishRhythmAnalysis(false, {});
    out.Events = lists.Single;
    out.Rhythms = lists.BaseRhythms;
    return out;
}

} // namespace

Series AnalysisSeries(const std::string& name, const ecgeval::Analysis& analysis)
{
    Series out = seriesOf(name, analysis.Beats, analysis.Events, analysis.Segments);
    out.link();
    return out;
}

Series StudySeries(const std::string& name, const TRecognize& results)
{
    Series out;
    out.Name = name;
    const TComplexList& beats = results.Complexes;
    out.Beats.reserve(static_cast<std::size_t>(beats.Count()));
    for (std::int32_t i = 0; i < beats.Count(); ++i)
        out.Beats.push_back(*beats.Items()[i]);
    out.Events = results.Violates.Single;
    out.Rhythms = results.Violates.BaseRhythms;
    out.link();
    return out;
}

Series TruthSeries(const std::string& name, const ecgsynth::Truth& truth, std::int64_t from)
{
    std::vector<TComplex> beats;
    std::vector<TViolate> events;
    for (const ecgsynth::TruthBeat& b : truth.Beats) {
        if (b.Position < from)
            continue;
        TComplex c;
        c.Position = static_cast<std::int32_t>(b.Position);
        c.Class = b.Class == 'S' ? 'N' : b.Class;
        if (!beats.empty())
            c.Rr = static_cast<std::int16_t>(std::clamp(c.Position - beats.back().Position, 0, 32767));
        beats.push_back(c);
        if (b.Class == 'S')
            events.push_back({ c.Position, c.Position, formats::ViolateSupraventricularExtrasystole });
    }
    // The generator's own pauses, each between its two beats as the study keeps one.
    for (const ecgsynth::TruthEpisode& e : truth.Episodes)
        if (e.Kind == "PAUSE" && e.End >= from && e.End - e.Start > 1)
            events.push_back({ static_cast<std::int32_t>(e.Start + 1), static_cast<std::int32_t>(e.End - 1),
                formats::ViolatePause });
    // The true atrial fibrillation and flutter as the base rhythm, over their beats.
    std::vector<TViolate> rhythms;
    for (const ecgsynth::TruthEpisode& e : truth.Episodes) {
        const std::int16_t kind = e.Kind == "AF" ? formats::RhythmAtrialFibrillation
            : e.Kind == "FLUTTER"                ? formats::RhythmAtrialFlutter
                                                 : -1;
        if (kind >= 0 && e.End >= from)
            rhythms.push_back({ static_cast<std::int32_t>(e.Start), static_cast<std::int32_t>(e.End), kind });
    }
    Series out = seriesOf(name, beats, events, rhythms);
    for (const ecgsynth::TruthEpisode& e : truth.Episodes)
        if (e.End >= from && e.Kind == "VFL")
            out.Events.push_back(
                { static_cast<std::int32_t>(e.Start), static_cast<std::int32_t>(e.End), formats::ViolatePause });
    sortEvents(out);
    out.link();
    return out;
}

std::vector<bool> TruthNnBeats(const ecgsynth::Truth& truth, std::int64_t from)
{
    // What the generator made that is no sinus-to-sinus interval: the beats of an atrial
    // fibrillation, flutter or junctional rhythm, first to last, and the intervals that meet a
    // pause, a 2:1 block, ventricular flutter or a P wave that was not conducted.
    // A sinus arrest is the node's own cycle, long: an NN interval unless the definition's pause.
    std::vector<std::pair<std::int64_t, std::int64_t>> foreignBeats, foreignIntervals, arrests;
    for (const ecgsynth::TruthEpisode& e : truth.Episodes) {
        if (e.Kind == "AF" || e.Kind == "FLUTTER" || e.Kind == "JUNCTIONAL")
            foreignBeats.emplace_back(e.Start, e.End);
        else if (e.Kind == "PAUSE" || e.Kind == "AVBLOCK" || e.Kind == "VFL" || e.Kind == "BLOCKEDP"
            || e.Kind == "DROPPED")
            foreignIntervals.emplace_back(e.Start, e.End);
        else if (e.Kind == "ARREST")
            arrests.emplace_back(e.Start, e.End);
    }
    const SpanCover beats(std::move(foreignBeats)), intervals(std::move(foreignIntervals)), arrest(std::move(arrests));
    const double rate = truth.Rate > 0 ? truth.Rate : Rate;
    PauseByDefinition pauses;
    std::vector<bool> out;
    const ecgsynth::TruthBeat* previous = nullptr; // from `from` on
    const ecgsynth::TruthBeat* prior = nullptr; // from the first beat on, for the median before
    for (const ecgsynth::TruthBeat& b : truth.Beats) {
        const bool pause = prior != nullptr && pauses.next(b.Position - prior->Position, rate);
        prior = &b;
        if (b.Position < from)
            continue;
        const std::int64_t a = previous != nullptr ? previous->Position : 0;
        // A pause runs from the beat before to the beat after: it meets its interval only.
        const bool arrested = arrest.meets(a + 1, b.Position - 1);
        out.push_back(previous != nullptr && previous->Class == 'N' && b.Class == 'N' && !beats.meets(a, a)
            && !beats.meets(b.Position, b.Position) && (arrested ? !pause : !intervals.meets(a + 1, b.Position - 1)));
        previous = &b;
    }
    return out;
}

AnnotatedSeries TruthNnSeries(const ecgsynth::Truth& truth, std::int64_t from)
{
    const std::vector<bool> nn = TruthNnBeats(truth, from);
    const double rate = truth.Rate > 0 ? truth.Rate : Rate;
    AnnotatedSeries out;
    std::size_t k = 0;
    const ecgsynth::TruthBeat* previous = nullptr;
    for (const ecgsynth::TruthBeat& b : truth.Beats) {
        if (b.Position < from)
            continue;
        const double time = static_cast<double>(b.Position) / rate;
        out.Beats.push_back(time);
        if (nn[k])
            out.Nn.push_back(
                { time, static_cast<double>(b.Position - previous->Position) * 1000 / rate, k > 0 && nn[k - 1] });
        previous = &b;
        ++k;
    }
    return out;
}

PairedRmssd RmssdOverPairedIntervals(
    const Series& program, const Series& truth, const std::vector<bool>& nnTruth, std::int32_t tolerance)
{
    const std::vector<std::ptrdiff_t> pair = pairBeats(program, truth, tolerance);
    const std::vector<bool> nnProgram = NnBeats(program);
    PairedRmssd out;
    double squaresProgram = 0, squaresTruth = 0;
    for (std::size_t i = 2; i < program.Beats.size(); ++i) {
        const std::ptrdiff_t j = pair[i];
        // Three beats in a row in both, both intervals NN in both.
        if (j < 2 || pair[i - 1] != j - 1 || pair[i - 2] != j - 2)
            continue;
        const auto t = static_cast<std::size_t>(j);
        if (t >= nnTruth.size() || !nnProgram[i] || !nnProgram[i - 1] || !nnTruth[t] || !nnTruth[t - 1])
            continue;
        const double dp = program.Beats[i].Rr - program.Beats[i - 1].Rr;
        const double dt = truth.Beats[t].Rr - truth.Beats[t - 1].Rr;
        squaresProgram += dp * dp;
        squaresTruth += dt * dt;
        ++out.Differences;
    }
    if (out.Differences > 0) {
        out.Program = std::sqrt(squaresProgram / static_cast<double>(out.Differences));
        out.Truth = std::sqrt(squaresTruth / static_cast<double>(out.Differences));
    }
    return out;
}

MissingNn TruthNnMissing(
    const Series& program, const Series& truth, const std::vector<bool>& nnTruth, std::int32_t tolerance)
{
    const std::vector<std::ptrdiff_t> pair = pairBeats(truth, program, tolerance);
    const std::vector<bool> nnProgram = NnBeats(program);
    MissingNn out;
    for (std::size_t t = 1; t < truth.Beats.size() && t < nnTruth.size(); ++t) {
        if (!nnTruth[t])
            continue;
        const std::ptrdiff_t i = pair[t];
        if (i < 1 || pair[t - 1] != i - 1) {
            ++out.Unmatched;
            continue;
        }
        ++out.Matched;
        if (!nnProgram[static_cast<std::size_t>(i)])
            ++out.Missing;
    }
    return out;
}

NnInEpisodes NnIntervalsInEpisodes(const Series& program, std::span<const TViolate> episodes, std::int32_t tolerance)
{
    const std::vector<bool> nn = NnBeats(program);
    NnInEpisodes out;
    std::size_t first = 0; // the first episode that does not end before the interval
    std::vector<std::int64_t> perEpisode(episodes.size(), 0);
    for (std::size_t i = 1; i < program.Beats.size(); ++i) {
        const std::int64_t a = program.Beats[i - 1].Position, b = program.Beats[i].Position;
        while (first < episodes.size() && std::int64_t { episodes[first].End } + tolerance < a)
            ++first;
        for (std::size_t e = first; e < episodes.size(); ++e) {
            const std::int64_t start = std::int64_t { episodes[e].Start } - tolerance;
            const std::int64_t end = std::int64_t { episodes[e].End } + tolerance;
            if (start > b)
                break;
            if (end < a)
                continue;
            const bool inA = a >= start && a <= end, inB = b >= start && b <= end;
            if (!inA && !inB)
                continue; // an interval that spans a whole episode, counted as no beat in it
            ++out.Intervals;
            if (nn[i]) {
                ++(inA && inB ? out.Inside : out.Touching);
                ++perEpisode[e];
            }
            break;
        }
    }
    for (const std::int64_t k : perEpisode)
        out.MostOnOne = std::max(out.MostOnOne, k);
    return out;
}

std::vector<std::int64_t> EpisodeStarts(const ecgsynth::Truth& truth, std::string_view kind)
{
    std::vector<std::int64_t> out;
    for (const ecgsynth::TruthEpisode& e : truth.Episodes)
        if (e.Kind == kind)
            out.push_back(e.Start);
    std::ranges::sort(out);
    return out;
}

std::vector<std::int64_t> BlockedPWaves(const ecgsynth::Truth& truth)
{
    return EpisodeStarts(truth, "BLOCKEDP");
}

AcrossBlockedP NnAcrossBlockedP(const Series& program, std::span<const std::int64_t> waves)
{
    const std::vector<bool> nn = NnBeats(program);
    AcrossBlockedP out;
    std::size_t next = 0; // the first wave not before the interval's first beat
    for (std::size_t i = 1; i < program.Beats.size(); ++i) {
        const std::int64_t a = program.Beats[i - 1].Position, b = program.Beats[i].Position;
        while (next < waves.size() && waves[next] <= a)
            ++next;
        if (next < waves.size() && waves[next] < b) {
            ++out.Intervals;
            out.Nn += nn[i] ? 1 : 0;
        }
    }
    return out;
}

ArrestsKept ArrestsInNn(const Series& program, const ecgsynth::Truth& truth, const std::vector<bool>& nnTruth,
    std::int64_t from, std::int32_t tolerance)
{
    const std::vector<bool> nn = NnBeats(program);
    // The program's beat within `tolerance` of `at`, or the end.
    const auto beatAt = [&](std::int64_t at) {
        const auto k = std::ranges::lower_bound(program.Beats, at - tolerance, {}, &TComplex::Position);
        return k != program.Beats.end() && k->Position <= at + tolerance
            ? static_cast<std::size_t>(k - program.Beats.begin())
            : program.Beats.size();
    };
    std::vector<std::int64_t> counted; // the truth's beats from `from` on, as nnTruth counts them
    for (const ecgsynth::TruthBeat& b : truth.Beats)
        if (b.Position >= from)
            counted.push_back(b.Position);
    ArrestsKept out;
    for (const ecgsynth::TruthEpisode& e : truth.Episodes) {
        if (e.Kind != "ARREST" || e.Start < from)
            continue;
        const std::size_t a = beatAt(e.Start), b = beatAt(e.End);
        if (a >= program.Beats.size() || b != a + 1)
            continue;
        const auto t = static_cast<std::size_t>(std::ranges::lower_bound(counted, e.End) - counted.begin());
        const bool nnT = t < nnTruth.size() && nnTruth[t];
        ++out.Found;
        out.Kept += nn[b] ? 1 : 0;
        out.Nn += nnT ? 1 : 0;
        out.NnKept += nnT && nn[b] ? 1 : 0;
    }
    return out;
}

SpanCover::SpanCover(std::vector<std::pair<std::int64_t, std::int64_t>> spans)
    : m_spans(std::move(spans))
{
    std::ranges::sort(m_spans);
    m_reach.resize(m_spans.size());
    for (std::size_t k = 0; k < m_spans.size(); ++k)
        m_reach[k] = std::max(m_spans[k].second, k > 0 ? m_reach[k - 1] : INT64_MIN);
}

bool SpanCover::meets(std::int64_t from, std::int64_t to) const
{
    const auto started = std::upper_bound(m_spans.begin(), m_spans.end(), std::pair { to, INT64_MAX });
    return started != m_spans.begin() && m_reach[static_cast<std::size_t>(started - m_spans.begin()) - 1] >= from;
}

AnalysisOnPattern AnalysisOn(const Series& program, std::vector<std::pair<std::int64_t, std::int64_t>> spans)
{
    const SpanCover pattern(std::move(spans));
    const auto meets = [&](std::int64_t from, std::int64_t to) { return pattern.meets(from, to); };
    AnalysisOnPattern out;
    for (const TViolate& r : program.Rhythms)
        if ((VrsLeavesOut(r.Type) || VrsNotSinusRhythm(r.Type)) && meets(r.Start, r.End))
            ++out.Rhythms;
    for (const TViolate& e : program.Events)
        if (meets(e.Start, e.End)) {
            ++out.Events;
            ++out.EventKinds[e.Type];
        }
    return out;
}

} // namespace hrveval
