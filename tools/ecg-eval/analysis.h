#pragma once

#include <cstdint>
#include <vector>

#include "formats/complex.h"
#include "formats/signalview.h"
#include "formats/violate.h"
#include "record_import.h"
#include "scoring.h"

namespace ecgeval {

// The automatic analysis as the program runs it: the beat recognition over the program's default
// region (10 s skipped at the start), then the rhythm analysis with the built-in profile's values.
struct Analysis
{
    std::vector<TComplex> Beats; // in position order, at 250 per second
    std::vector<TViolate> Events; // rhythm events
    std::vector<TViolate> Segments; // base-rhythm segments
};
Analysis Analyse(const StoredSignal& signal);
// The rhythm analysis alone, as the program runs it, over beats in position order.
Analysis AnalyseRhythm(std::vector<TComplex> beats);

// A position at the analysis's rate (kSamplesPerSecond) as a position at `rate` samples a second.
std::int64_t AtRate(std::int64_t sample, double rate);

// The AAMI label of each beat as the program's report tells it: 'V' ventricular, 'S' a
// supraventricular beat of a supraventricular premature event (extrasystoles, couplets and runs,
// and the supraventricular beats of mixed couplets, mixed runs and ectopic rhythms), by the rule
// the program's EDF+ export labels beats by (formats::SupraventricularBeats), 'N' the other
// supraventricular beats, 'Q' paced and undetermined beats, 0 for artefacts (not beats).
std::vector<char> BeatLabels(const Analysis& analysis);

// The labelled beats (artefacts left out) at `rate` samples per second, to be scored.
std::vector<ScoredBeat> ScoredBeats(const Analysis& analysis, const std::vector<char>& labels, double rate);

// The atrial fibrillation segments as spans [on, off) at `rate` samples per second; with
// `flutter`, the atrial flutter segments too.
Spans FibrillationSpans(const Analysis& analysis, double rate, bool flutter = false);
// The atrial flutter segments alone.
Spans FlutterSpans(const Analysis& analysis, double rate);

} // namespace ecgeval
