#pragma once

// The QT and P-wave analyses measured: synthetic recordings with a QT relation and a scripted QT
// prolongation run through the program's own path (a study opened on the written signal file,
// the automatic analysis with the linked libraries, then AnalyzeQt and AnalyzePWaveAll with the
// P-wave analysis switched on) and are scored against the model's waves; annotated WFDB records
// are scored by their reference rhythm.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/ecgsynth/scenario.h"

namespace waveeval {

// One synthetic recording of the set.
struct SyntheticCase
{
    std::string Name;
    ecgsynth::SynthOptions Options;
};

// The fixed set: 40 minutes each, 1 to 3 leads, 10 and 12 bits, heart rates 50 to 110 and one
// recording at FastHeartRate, the three QT relations, three noise levels (0.5, 1 the standard, 2)
// with baseline wander, ectopic beats, runs and pauses, effort, an ST episode and 3 minutes of
// atrial fibrillation, and one QT prolongation of 60 to 120 ms (at most 80 ms at 95 a minute and
// faster, 60 ms at FastHeartRate, where a longer one would reach the next beat) with a 5-minute
// plateau from minute 3. `seed` varies the patients.
std::vector<SyntheticCase> SyntheticSet(std::uint64_t seed);

// The heart rate at rest of the set's fast recording; with effort it rises to 140 and more.
inline constexpr double FastHeartRate = 130;
// Recordings at this heart rate at rest and faster are summed up apart as the fast rates.
inline constexpr double FastFrom = 100;

// The profile's QT formula that corrects a recording's QT relation exactly.
std::int32_t FormulaOf(ecgsynth::QtRelation relation);

// Beats of one kind and how many of them carry a P wave of confidence 2 or 3.
struct PShare
{
    std::int64_t Beats = 0;
    std::int64_t WithP = 0;

    void Add(const PShare& other)
    {
        Beats += other.Beats;
        WithP += other.WithP;
    }
    double Percent() const { return Beats > 0 ? 100.0 * static_cast<double>(WithP) / static_cast<double>(Beats) : 0; }
};

// What one synthetic recording gave. Errors are measured - truth in ms.
struct CaseResult
{
    std::string Name;
    double NoiseScale = 1;
    double HeartRate = 0; // at rest
    int Quanta = 0; // QT quanta
    int Measured = 0; // of them, measured and scored
    std::vector<double> Qt; // per measured quantum: against the mean truth of its averaged beats
    std::vector<double> QOnset;
    std::vector<double> TEnd;
    std::vector<double> POnset; // per sinus beat with a P wave of confidence 2 or 3
    PShare Sinus; // beats of the model's sinus rhythm (with a P wave)
    PShare Fibrillation; // N beats of the model's atrial fibrillation (no P wave)
    int Stretches = 0; // scripted QT prolongations
    int StretchesFound = 0; // of them, overlapped by a prolongation episode of the program's scan
    int Episodes = 0; // QT episodes of the scan
    int EpisodesTrue = 0; // of them, prolongations overlapping a scripted one
    std::vector<std::string> EpisodeTexts; // "long|short start-end min QTc", for people
};

// Runs one recording, written into `folder`. With `truthBeats` the analyses get the model's beats
// (position, class, QRS onset, J and T end) instead of the recognition's. With `pictures` not
// empty the QT page's and report's pictures of a quantum on the plateau of the prolongation go
// there as PNG files (WriteQtPictures). False with a message when a file cannot be written or
// opened.
bool RunSynthetic(const SyntheticCase& c, const std::string& folder, bool truthBeats, const std::string& pictures,
    CaseResult& result, std::string& error);

// What an annotated record gave: its reference N beats inside "(N" rhythm and inside "(AFIB"
// rhythm, matched by a beat of the analysis within 150 ms, and how many of them got a P wave of
// confidence 2 or 3 (an unmatched reference beat counts as one without).
struct RecordResult
{
    std::string Name;
    PShare Sinus;
    PShare Fibrillation;
};

// Imports a WFDB record (header path; its ".atr" beside it) at 250 per second, analyses it as
// above and scores it by its reference rhythm. False with a message.
bool RunRecord(const std::string& headerPath, const std::string& folder, RecordResult& result, std::string& error);

} // namespace waveeval
