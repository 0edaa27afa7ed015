#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/ecg-eval/analysis.h"
#include "tools/ecgsynth/truth.h"
#include "tools/hrv-eval/annotated.h"
#include "tools/hrv-eval/series.h"

class TRecognize;

namespace hrveval {

// The analysis's beats, rhythm events and base rhythm as the program hands them to the variability
// library: every beat as recognised (artefact marks too), the single events as the study keeps
// them, pauses re-spanned to lie between their two beats, and the base-rhythm segments.
Series AnalysisSeries(const std::string& name, const ecgeval::Analysis& analysis);

// The beats, single events and base rhythm of a study the program analysed, as the HRV page hands
// them to the library.
Series StudySeries(const std::string& name, const TRecognize& results);

// The truth's beats from sample `from` on (the first sample the analysis looks at), held as the
// program would hold such beats: supraventricular ectopic beats as 'N' beats inside an
// extrasystole event, ventricular and paced beats by their class, the generator's pauses as events
// between their two beats, ventricular flutter as a pause over the stretch without beats, and
// atrial fibrillation and flutter as the base rhythm. Noise is none of the truth's timing and
// leaves it whole. For people to look at what the library makes of the true beats; the program is
// graded against TruthNnSeries.
Series TruthSeries(const std::string& name, const ecgsynth::Truth& truth, std::int64_t from);

// The truth's own NN series from sample `from` on, from the generator's labels and rhythm alone
// (nothing of the program's rules or the variability library): an interval between two beats next
// to each other is an NN interval when both are sinus beats (class N) outside atrial fibrillation,
// flutter and junctional rhythm, and no pause, 2:1 block, ventricular flutter, P wave not conducted
// or dropped beat meets it; an interval across a sinus arrest is one unless it is a pause by the
// annotators' definition (PauseByDefinition), whatever else is marked on it.
// TruthNnBeats tells it per beat from `from` on (the beats of TruthSeries), for the interval that
// ends at the beat.
std::vector<bool> TruthNnBeats(const ecgsynth::Truth& truth, std::int64_t from);
AnnotatedSeries TruthNnSeries(const ecgsynth::Truth& truth, std::int64_t from);

// RMSSD (samples, unrounded) of both series over the same successive differences only: those whose
// two NN intervals are NN intervals in both series, their three beats paired within `tolerance`
// samples (`nnTruth`: TruthNnBeats). What is left of a difference between the series is the beats'
// timing, not which intervals count.
struct PairedRmssd
{
    std::int64_t Differences = 0;
    double Program = 0;
    double Truth = 0;
};
PairedRmssd RmssdOverPairedIntervals(
    const Series& program, const Series& truth, const std::vector<bool>& nnTruth, std::int32_t tolerance);

// The truth's NN intervals whose two beats the program found as two beats in a row (paired within
// `tolerance` samples; `nnTruth`: TruthNnBeats), and how many of them the program's NN series lacks:
// the sinus intervals its rule left out, its missed and extra beats aside (`Unmatched`).
struct MissingNn
{
    std::int64_t Matched = 0;
    std::int64_t Missing = 0;
    std::int64_t Unmatched = 0;
};
MissingNn TruthNnMissing(
    const Series& program, const Series& truth, const std::vector<bool>& nnTruth, std::int32_t tolerance);

// The program's NN intervals over true atrial fibrillation and flutter (`episodes`, first to last
// beat, in start order, each widened by `tolerance` samples for the beats' timing): those
// with both beats there, those with one, and the most of both on one episode. The interval into an
// episode's first beat and the one out of its last are the fibrillation's, not the sinus node's.
struct NnInEpisodes
{
    std::int64_t Intervals = 0; // the program's intervals inside or at an edge, NN or not
    std::int64_t Inside = 0;
    std::int64_t Touching = 0;
    std::int64_t MostOnOne = 0;
};
NnInEpisodes NnIntervalsInEpisodes(const Series& program, std::span<const TViolate> episodes, std::int32_t tolerance);

// Spans of samples (either end inclusive), asked whether one of them meets a stretch: sorted once,
// each question a binary search over the latest end reached by the spans started so far.
class SpanCover
{
public:
    explicit SpanCover(std::vector<std::pair<std::int64_t, std::int64_t>> spans);
    bool meets(std::int64_t from, std::int64_t to) const;

private:
    std::vector<std::pair<std::int64_t, std::int64_t>> m_spans; // in start order
    std::vector<std::int64_t> m_reach; // the latest end of the spans up to each one
};

// Where the truth's episodes of one kind start, in order.
std::vector<std::int64_t> EpisodeStarts(const ecgsynth::Truth& truth, std::string_view kind);
// The apexes of the truth's P waves that were not conducted (BLOCKEDP), in order.
std::vector<std::int64_t> BlockedPWaves(const ecgsynth::Truth& truth);

// The program's intervals across a P wave that was not conducted (`waves`: BlockedPWaves), and how
// many of them are NN intervals: no sinus cycle, whatever their length.
struct AcrossBlockedP
{
    std::int64_t Intervals = 0;
    std::int64_t Nn = 0;
};
AcrossBlockedP NnAcrossBlockedP(const Series& program, std::span<const std::int64_t> waves);

// The truth's sinus arrests (ARREST) that the program found as one interval of its own (both beats
// paired within `tolerance` samples), how many of them the truth's NN series holds (`nnTruth`:
// TruthNnBeats, the definition's pauses left out), and how many of each the program's NN series
// keeps.
struct ArrestsKept
{
    std::int64_t Found = 0;
    std::int64_t Kept = 0;
    std::int64_t Nn = 0; // of those found, the truth's NN intervals
    std::int64_t NnKept = 0;
};
ArrestsKept ArrestsInNn(const Series& program, const ecgsynth::Truth& truth, const std::vector<bool>& nnTruth,
    std::int64_t from, std::int32_t tolerance);

// What the rhythm analysis put on the stretches of a pattern (`spans`, samples, either end
// inclusive): its base-rhythm segments that are no sinus rhythm (fibrillation, flutter and the
// others the NN rule leaves out) and its rhythm events that meet one. With none, the pattern's
// intervals reach the NN rule as sinus rhythm, and the rule alone decides on them.
struct AnalysisOnPattern
{
    std::int64_t Rhythms = 0;
    std::int64_t Events = 0;
    std::map<std::int16_t, std::int64_t> EventKinds; // how many of each type
};
AnalysisOnPattern AnalysisOn(const Series& program, std::vector<std::pair<std::int64_t, std::int64_t>> spans);

} // namespace hrveval
