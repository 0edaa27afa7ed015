#pragma once

// The ST analysis measured: synthetic recordings with scripted ST episodes run through the
// program's own path (a study opened on the written signal file, the automatic analysis with the
// linked libraries, then AnalyzeSt), scored against the noise-free model; and annotated WFDB
// records, whose ST episodes are only counted.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/ecgsynth/scenario.h"

namespace steval {

// One synthetic recording of the set.
struct SyntheticCase
{
    std::string Name;
    ecgsynth::SynthOptions Options;
};

// The fixed set: 1 to 3 leads, 10 and 12 bits, heart rates 50 to 140, three noise levels (0.5,
// 1 the standard, 2) with baseline wander, ectopic beats, runs and pauses but no atrial
// fibrillation, and episodes of every shape, direction and depth
// (0.05 to 0.4 mV) of 1 to 5 minutes. The first is a 0.2 mV horizontal depression of lead 2
// lasting 5 minutes. `seed` varies the patients.
std::vector<SyntheticCase> SyntheticSet(std::uint64_t seed);

// An episode that counts towards the sensitivity target: 0.1 mV or more, with at least a minute
// between its ramps.
bool TargetEpisode(const ecgsynth::StEpisodeScript& e);

// What one recording gave.
struct CaseResult
{
    std::string Name;
    double NoiseScale = 1;
    std::vector<double> Errors; // |displacement - truth| per quantum and lead, mV
    int TrueEpisodes = 0; // all scripted episodes
    int TargetEpisodes = 0; // of them, the target ones
    int TargetFound = 0; // target episodes overlapped by a found one of the same lead and direction
    int Found = 0; // episodes the analysis reported
    int FoundTrue = 0; // of them, overlapping a scripted one of the same lead and direction
    int Characters = 0; // quanta on an episode's plateau whose character was compared
    int CharactersAgreed = 0;
    std::vector<std::string> Episodes; // "lead type start-end" of the episodes found, for people
    std::vector<std::string> Missed; // the target episodes not found, for people
    std::vector<std::string> Extra; // the episodes found that overlap none scripted
};

// Runs one recording, written into `folder`. With `truthBeats` the ST analysis gets the model's
// beats (position, class, QRS onset, J and T end) instead of the recognition's. With `pictures`
// not empty the ST page's pictures of the recording go there as PNG files (WriteStPictures). False
// with a message when a file cannot be written or opened.
bool RunSynthetic(const SyntheticCase& c, const std::string& folder, bool truthBeats, const std::string& pictures,
    CaseResult& result, std::string& error);

// Runs the analysis on an annotated record (WFDB header path) imported at 250 per second; the
// episodes found and the hours analysed.
bool RunRecord(const std::string& headerPath, const std::string& folder, std::vector<std::string>& episodes,
    double& hours, std::string& error);

} // namespace steval
