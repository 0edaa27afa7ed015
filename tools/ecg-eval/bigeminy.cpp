/*
 * Measures how the analysis reads a synthetic atrial bigeminy and supplies the set of recordings
 * to measure it on. ScoreBigeminy splits the recording at the end of the bigeminy episode, adds up
 * the seconds of fibrillation, flutter and ectopic rhythm that fall in each part, and compares the
 * beats with the truth. BigeminyGrid builds the combinations of figures, and DescribeBigeminy
 * words one of them for a report line.
 */
#include "bigeminy.h"

#include <algorithm>
#include <cstdio>

#include "synthetic.h"

namespace ecgeval {
namespace {

// Samples of [from, to) that the spans cover.
std::int64_t covered(const Spans& spans, std::int64_t from, std::int64_t to)
{
    std::int64_t total = 0;
    for (const auto& [on, off] : spans)
        total += std::max<std::int64_t>(0, std::min(off, to) - std::max(on, from));
    return total;
}

} // namespace

BigeminyScore ScoreBigeminy(const ecgsynth::Truth& truth, const Analysis& analysis)
{
    BigeminyScore score;
    // Only the first such episode is scored.
    const auto episode = std::find_if(truth.Episodes.begin(), truth.Episodes.end(),
        [](const ecgsynth::TruthEpisode& e) { return e.Kind == "BIGEMINY"; });
    if (episode == truth.Episodes.end())
        return score;
    const double rate = ecgsynth::SampleRate;
    // The episode's End is inclusive, so to is the first sample after it; the rhythm afterwards is
    // [to, end).
    const std::int64_t from = episode->Start, to = episode->End + 1, end = truth.Frames;
    score.Seconds = static_cast<double>(to - from) / rate;
    score.FibrillationSeconds = static_cast<double>(covered(FibrillationSpans(analysis, rate, true), from, to)) / rate;
    score.FlutterSeconds = static_cast<double>(covered(FlutterSpans(analysis, rate), from, to)) / rate;

    Spans ectopic;
    for (const TViolate& v : analysis.Events)
        if (v.Type == formats::ViolateEctopicRhythm)
            ectopic.emplace_back(v.Start, static_cast<std::int64_t>(v.End) + 1);
    score.AfterSeconds = static_cast<double>(end - to) / rate;
    score.EctopicRhythmSeconds = static_cast<double>(covered(ectopic, to, end)) / rate;

    // The beats against the truth's classes, matched within 150 ms, over the bigeminy (its first
    // beat to its last) and after it.
    const Reference reference = ReferenceOfTruth(truth);
    const std::vector<ScoredBeat> test = ScoredBeats(analysis, BeatLabels(analysis), rate);
    // Multiplying before dividing matters in integers, since 15 / 100 alone would be 0. The result
    // is rounded down: a rate of 250 would give 37 samples.
    const std::int64_t window = ecgsynth::SampleRate * 15 / 100;
    score.Inside = Compare(reference, test, from, to - 1, window);
    score.After = Compare(reference, test, to, end, window);
    score.Scored = Compare(reference, test, 300 * ecgsynth::SampleRate, end, window);
    return score;
}

std::vector<ecgsynth::BigeminyFigures> BigeminyGrid()
{
    struct Spread
    {
        double Coupling, Return;
    };
    const double rates[] = { 60, 75, 90 };
    const double couplings[] = { 0.55, 0.65, 0.75 };
    const double returns[] = { 1.3, 1.5, 1.65, 1.8, 2.0, 2.1 };
    const Spread spreads[] = { { 4, 4 }, { 10, 10 }, { 15, 15 }, { 20, 20 }, { 30, 30 }, { 5, 20 }, { 10, 60 } };
    const double sizes[] = { 1.0, 0.3 };
    // The grid holds 3 x 3 x 6 x 7 x 2 = 756 entries. Their order matters: the grid run seeds each
    // recording with its index plus one, so a value inserted in the middle changes the seeds of
    // the entries after it.
    std::vector<ecgsynth::BigeminyFigures> grid;
    for (double bpm : rates)
        for (double coupling : couplings)
            for (double back : returns)
                for (const Spread& spread : spreads)
                    for (double size : sizes)
                        grid.push_back({ bpm, coupling, back, spread.Coupling, spread.Return, size });
    return grid;
}

std::string DescribeBigeminy(const ecgsynth::BigeminyFigures& f)
{
    char text[96];
    // A longer text would be cut to the 95 characters that fit, never written past the buffer.
    std::snprintf(text, sizeof text, "%2.0f/min %.2f x%.2f sd %2.0f/%2.0f ms P %.1f", f.Bpm, f.Coupling, f.Return,
        f.CouplingSdMs, f.ReturnSdMs, f.PScale);
    return text;
}

} // namespace ecgeval
