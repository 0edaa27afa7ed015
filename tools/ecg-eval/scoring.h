#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "outside/wfdb/wfdb.h"

namespace ecgeval {

// AAMI beat labels; 'O' no beat, '*' a test beat inside reference ventricular fibrillation.
struct ScoredBeat
{
    std::int64_t Time = 0; // samples at the record's rate
    char Label = 'N'; // N, S, V, F or Q
};

// The beat-by-beat confusion counts of the standard comparison: rows reference N S V F Q O,
// columns test N S V F Q O.
struct Confusion
{
    std::array<std::array<std::int64_t, 6>, 6> Count {};

    void Add(const Confusion& other);
    std::int64_t QrsTruePositives() const;
    std::int64_t QrsFalseNegatives() const;
    std::int64_t QrsFalsePositives() const;
    std::int64_t VebTruePositives() const;
    std::int64_t VebFalseNegatives() const;
    std::int64_t VebFalsePositives() const;
    std::int64_t SvebTruePositives() const;
    std::int64_t SvebFalseNegatives() const;
    std::int64_t SvebFalsePositives() const;
};

// AAMI label of an MIT annotation code (with supraventricular classes), 'O' for non-beats.
char AamiLabel(int code);

// Reference beats and ventricular fibrillation spans from a reference annotation list.
struct Reference
{
    std::vector<ScoredBeat> Beats;
    std::vector<std::pair<std::int64_t, std::int64_t>> Fibrillation; // [on, off]
    bool Paced = false;
};
Reference MakeReference(std::span<const wfdb::Annotation> annotations);

// Compares test beats with the reference over [start, end] with the given match window, in
// the manner of the ANSI/AAMI beat-by-beat comparison.
// `mismatches`, when given, receives every pair whose labels differ (reference, test, time).
struct Mismatch
{
    char Reference = 'O';
    char Test = 'O';
    std::int64_t Time = 0;
};
Confusion Compare(const Reference& reference, std::span<const ScoredBeat> test, std::int64_t start, std::int64_t end,
    std::int64_t window, std::vector<Mismatch>* mismatches = nullptr);

// How steadily the test beats of one family sit on their reference beats: for every family
// (`test` gives each beat's time and family) with at least `minimum` beats matched to a
// reference beat within `window` after `start`, the standard deviation of the offsets; the
// largest of them with its family, its matched beats and their mean offset (samples).
struct TimingSpread
{
    double Deviation = 0;
    double MeanOffset = 0;
    int Family = -1;
    std::int64_t Beats = 0;
};
struct TimedBeat
{
    std::int64_t Time = 0;
    int Family = 0;
};
TimingSpread LargestTimingSpread(std::span<const ScoredBeat> reference, std::span<const TimedBeat> test,
    std::int64_t start, std::int64_t window, std::int64_t minimum);

// Runs: two or more ectopic beats of one class in a row (a couplet: two; a short run: 3 to 5; a
// long run: 6 or more), from the first beat's time to the last one's.
enum RunLength
{
    Couplet,
    ShortRun,
    LongRun
};
struct Run
{
    std::int64_t First = 0;
    std::int64_t Last = 0;
    int Beats = 0;
    RunLength Length() const;
};
// Every stretch of two or more beats labelled `label` in a row; the beats in time order.
std::vector<Run> FindRuns(std::span<const ScoredBeat> beats, char label);

// Run detection in the manner of the standard comparison, per length class: a reference run is
// detected when a test run overlaps it (first to last beat, give or take the match window), and a
// test run is true when it overlaps a reference run. The overlap decides, not the lengths: a
// reference run of four beats that the test calls a couplet and a single beat is a detected short
// run, and that couplet a true couplet. Whether the lengths agree is counted beside it, since a
// report's run counts depend on it: `AsSuch` holds the reference runs met by a test run of their
// own length class (a run reported as a run, a couplet as a couplet).
struct RunCounts
{
    std::array<std::int64_t, 3> Reference {}; // reference runs per length class
    std::array<std::int64_t, 3> Detected {}; // of them, overlapped by a test run
    std::array<std::int64_t, 3> AsSuch {}; // of them, overlapped by a test run of their class
    std::array<std::int64_t, 3> Test {}; // test runs per length class
    std::array<std::int64_t, 3> True {}; // of them, overlapping a reference run

    void Add(const RunCounts& other);
};
// Compares runs (each list in time order, none overlapping another of its list) whose first beat
// lies within [start, end].
RunCounts CompareRuns(std::span<const Run> reference, std::span<const Run> test, std::int64_t start, std::int64_t end,
    std::int64_t window);

// Spans of time [on, off) in order, none overlapping.
using Spans = std::vector<std::pair<std::int64_t, std::int64_t>>;

// The spans of a rhythm in the reference's rhythm-change annotations (aux text "(AFIB", "(N" ...):
// each rhythm lasts from its annotation to the next rhythm change or to `end`.
Spans RhythmSpans(std::span<const wfdb::Annotation> annotations, const std::string& rhythm, std::int64_t end);

// The time either of two span lists covers, as one span list.
Spans UnionOf(const Spans& a, const Spans& b);

// Duration agreement of two span lists within [start, end): the reference's duration, the
// test's, and the time both cover (duration sensitivity: overlap / reference; positive
// predictivity: overlap / test).
struct DurationCounts
{
    std::int64_t Reference = 0;
    std::int64_t Test = 0;
    std::int64_t Overlap = 0;

    void Add(const DurationCounts& other);
};
DurationCounts CompareDurations(const Spans& reference, const Spans& test, std::int64_t start, std::int64_t end);

} // namespace ecgeval
