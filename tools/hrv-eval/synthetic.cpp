#include "tools/hrv-eval/synthetic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "study/recognize/beats/complexlist.h"
#include "study/recognize/events/violatelists.h"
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
    // Which intervals are pauses is the program's rule applied to the true beats (the analysis
    // run over them), so that what is left of a difference is the beats, not the rule.
    for (const TViolate& e : ecgeval::AnalyseRhythm(beats).Events)
        if (e.Type == formats::ViolatePause)
            events.push_back(e);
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
            out.Events.push_back({ static_cast<std::int32_t>(e.Start), static_cast<std::int32_t>(e.End),
                formats::ViolatePause });
    sortEvents(out);
    out.link();
    return out;
}

PairedRmssd RmssdOverPairedIntervals(const Series& program, const Series& truth, std::int32_t tolerance)
{
    const std::vector<std::ptrdiff_t> pair = pairBeats(program, truth, tolerance);
    const std::vector<bool> nnProgram = NnBeats(program), nnTruth = NnBeats(truth);
    PairedRmssd out;
    double squaresProgram = 0, squaresTruth = 0;
    for (std::size_t i = 2; i < program.Beats.size(); ++i) {
        const std::ptrdiff_t j = pair[i];
        // Three beats in a row in both, both intervals NN in both.
        if (j < 2 || pair[i - 1] != j - 1 || pair[i - 2] != j - 2)
            continue;
        const auto t = static_cast<std::size_t>(j);
        if (!nnProgram[i] || !nnProgram[i - 1] || !nnTruth[t] || !nnTruth[t - 1])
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

NnInEpisodes NnIntervalsInEpisodes(const Series& program, const Series& truth, std::int32_t tolerance)
{
    const std::vector<bool> nn = NnBeats(program);
    NnInEpisodes out;
    std::size_t first = 0; // the first episode that does not end before the interval
    std::vector<std::int64_t> perEpisode(truth.Rhythms.size(), 0);
    for (std::size_t i = 1; i < program.Beats.size(); ++i) {
        if (!nn[i])
            continue;
        const std::int64_t a = program.Beats[i - 1].Position, b = program.Beats[i].Position;
        while (first < truth.Rhythms.size() && std::int64_t { truth.Rhythms[first].End } + tolerance < a)
            ++first;
        for (std::size_t e = first; e < truth.Rhythms.size(); ++e) {
            const std::int64_t start = std::int64_t { truth.Rhythms[e].Start } - tolerance;
            const std::int64_t end = std::int64_t { truth.Rhythms[e].End } + tolerance;
            if (start > b)
                break;
            if (end < a)
                continue;
            const bool inA = a >= start && a <= end, inB = b >= start && b <= end;
            if (inA && inB)
                ++out.Inside;
            else if (inA || inB)
                ++out.Touching;
            else
                continue; // an interval that spans a whole episode, counted as no beat in it
            ++perEpisode[e];
            break;
        }
    }
    for (const std::int64_t k : perEpisode)
        out.MostOnOne = std::max(out.MostOnOne, k);
    return out;
}

} // namespace hrveval
