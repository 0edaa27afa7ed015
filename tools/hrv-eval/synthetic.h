#pragma once

#include <cstdint>
#include <string>

#include "tools/ecg-eval/analysis.h"
#include "tools/ecgsynth/truth.h"
#include "tools/hrv-eval/series.h"

namespace hrveval {

// The analysis's beats, rhythm events and base rhythm as the program hands them to the variability
// library: every beat as recognised (artefact marks too), the single events as the study keeps
// them, pauses re-spanned to lie between their two beats, and the base-rhythm segments.
Series AnalysisSeries(const std::string& name, const ecgeval::Analysis& analysis);

// The truth's beats from sample `from` on (the first sample the analysis looks at), held as the
// program would hold such beats: supraventricular ectopic beats as 'N' beats inside an
// extrasystole event, ventricular and paced beats by their class, the pauses that the rhythm
// analysis finds among these beats as events between their two beats, ventricular flutter as a
// pause over the stretch without beats, and atrial fibrillation and flutter as the base rhythm.
// Noise is none of the truth's timing and leaves it whole.
Series TruthSeries(const std::string& name, const ecgsynth::Truth& truth, std::int64_t from);

// RMSSD (samples, unrounded) of both series over the same successive differences only: those whose
// two NN intervals are NN intervals in both series, their three beats paired within `tolerance`
// samples. What is left of a difference between the series is the beats' timing, not which
// intervals count.
struct PairedRmssd
{
    std::int64_t Differences = 0;
    double Program = 0;
    double Truth = 0;
};
PairedRmssd RmssdOverPairedIntervals(const Series& program, const Series& truth, std::int32_t tolerance);

// The program's NN intervals over the truth's atrial fibrillation and flutter (its base-rhythm
// segments, first to last beat, each widened by `tolerance` samples for the beats' timing): those
// with both beats there, those with one, and the most of both on one episode. The interval into an
// episode's first beat and the one out of its last are the fibrillation's, not the sinus node's.
struct NnInEpisodes
{
    std::int64_t Inside = 0;
    std::int64_t Touching = 0;
    std::int64_t MostOnOne = 0;
};
NnInEpisodes NnIntervalsInEpisodes(const Series& program, const Series& truth, std::int32_t tolerance);

} // namespace hrveval
