#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ecgsynth {

// What a synthetic recording holds, written beside it as a text file so that tests, benchmarks
// and people can compare an analysis with it.
//
// The file is UTF-8 text, one record a line, fields separated by single spaces; lines starting
// with '#' are comments. Sample numbers count frames from 0 at 250 per second; intervals are
// inclusive at both ends.
//   rate 250                         samples per second
//   frames <n>                       frames in the recording
//   leads <1..3>                     leads (the pacemaker channel, when present, follows them)
//   pacemaker <0|1>                  whether the frames carry a pacemaker channel
//   adcbits <8..16>                  resolution: 100 x 2^(bits - 10) units per mV
//   seed <n>                         the seed that made the recording
//   start <hh:mm:ss>                 clock time of frame 0
//   episode <kind> <start> <end> <value>
//   beat <position> <class> [<spike>]
//   run <kind> <first> <last> <beats>
//   stepisode <lead> <start> <end> <depth> <shape>
//   wave <position> <ponset> <papex> <qrsonset> <j> <tapex> <tend> <st> [<st> <st>]
// Episodes come in order of start, beats in order of position (the R peak, or the middle of a
// wide complex). Classes as AAMI groups them: N sinus or conducted (also in atrial fibrillation
// and flutter, with bundle-branch block, and junctional escape rhythm), S supraventricular
// ectopic (atrial or junctional premature), V ventricular ectopic (also escape), P paced; a paced
// beat gives the sample of its pacing spike.
// Episode kinds and their value:
//   CALIBRATION  a rectangular 1 mV pulse on every lead          value: mV
//   AF           atrial fibrillation, first to last beat          value: 0
//   ST           ST offset in effect (it ramps in and out over up to a minute each, a quarter
//                of the episode at most); value: the full offset in mV on the first lead
//                (negative: depression)
//   VCOUPLET     two ventricular ectopics in a row, first to second beat
//   VRUN         three or more ventricular ectopics in a row
//   SVRUN        three or more supraventricular ectopics in a row
//   PAUSE        from the beat before to the beat after; value: seconds
//   AVBLOCK      2:1 atrioventricular block, every second P wave not conducted, first to last
//                conducted beat; value: 2
//   JUNCTIONAL   junctional rhythm (its beats N), first to last beat; value: beats per minute
//   FLUTTER      atrial flutter, first to last conducted beat; value: flutter waves per minute
//   BLOCKEDP     a P wave that was not conducted (an atrial premature one, or a sinus one in
//                second-degree AV block), at its apex (start and end alike); value: its coupling
//                as a share of the sinus cycle
//   DROPPED      a sinus beat dropped whole, P wave and QRS (sinoatrial exit block), where it
//                would have come (start and end alike); value: the sinus cycle in seconds
//   ARREST       a sinus arrest, from the beat before to the beat after; value: the pause as
//                a share of the sinus cycle
//   BIGEMINY     atrial bigeminy, from the sinus beat before its first premature beat to the sinus
//                beat after its last; value: the coupling as a share of the sinus cycle
//   VFL          ventricular flutter, from its first wave to its last; it holds no beats (its
//                waves are none); value: waves per minute
//   MUSCLE       muscle noise;  value: its RMS in mV on the lead it is strongest
//   MOTION       electrode-motion artefact; value: its peak scale in mV
// Scripted ST episodes (stepisode): the lead (1-3), the frames where the onset ramp starts and the
// offset ramp ends, the depth in mV at the ST point (80 ms after J) against the isoelectric level
// (negative: depression), and the shape: H horizontal, D descending, A ascending, T trough,
// C convex. They come in order of start.
// Waves (wave), one per beat in order of position, from the model without noise: the P onset
// and apex, QRS onset, J point (the end of the QRS), T apex and T end (by the tangent method:
// where the T wave's steepest falling tangent meets the baseline), as frames relative to the
// beat's position (P fields 0 when the beat has no P wave; a junctional beat's retrograde P may
// lie after the position); then per lead the level at the ST point (J + 80 ms) against the
// isoelectric level, in mV.
// Runs are every stretch of two or more ectopic beats of one kind in a row, as the beats hold
// them (an ectopic beat next to a planned run joins it): kind V ventricular or S supraventricular,
// the positions of the first and last beat, and the number of beats (2 a couplet). They come in
// order of their first beat.
struct TruthBeat
{
    std::int64_t Position = 0;
    char Class = 'N';
    std::int64_t Spike = -1; // paced beats: the pacing spike; -1 otherwise

    bool operator==(const TruthBeat&) const = default;
};

struct TruthRun
{
    char Kind = 'V'; // V or S
    std::int64_t First = 0; // position of the first beat
    std::int64_t Last = 0; // position of the last beat
    int Beats = 0; // 2 or more

    bool operator==(const TruthRun&) const = default;
};

struct TruthEpisode
{
    std::string Kind;
    std::int64_t Start = 0;
    std::int64_t End = 0;
    double Value = 0;
};

struct TruthStEpisode
{
    int Lead = 0; // 0-based in memory, 1-based in the file
    std::int64_t Start = 0;
    std::int64_t End = 0;
    double DepthMv = 0;
    char Shape = 'H';
};

struct TruthWave
{
    std::int64_t Position = 0;
    int POnset = 0, PApex = 0; // 0: no P wave
    int QrsOnset = 0, J = 0, TApex = 0, TEnd = 0;
    double StMv[3] = {}; // per lead; leads the recording lacks 0
};

struct Truth
{
    int Rate = 250;
    std::int64_t Frames = 0;
    int Leads = 0;
    bool Pacemaker = false;
    int AdcBits = 0;
    std::uint64_t Seed = 0;
    int StartSecondOfDay = 0;
    std::vector<TruthEpisode> Episodes;
    std::vector<TruthBeat> Beats;
    std::vector<TruthRun> Runs;
    std::vector<TruthStEpisode> StEpisodes;
    std::vector<TruthWave> Waves;
};

// The runs the beats hold: every stretch of two or more V, or of two or more S, in a row.
std::vector<TruthRun> RunsOf(const std::vector<TruthBeat>& beats);

// The text of a truth file.
std::string FormatTruth(const Truth& truth);

// Writes the truth file (under a temporary name, renamed when complete). False when it cannot.
bool WriteTruthFile(const std::string& path, const Truth& truth);

// Reads a truth file. False, with the line at fault in `error`, when a line does not parse;
// unknown record names are skipped so that later versions can add records.
bool ParseTruth(const std::string& text, Truth& truth, std::string& error);
bool ReadTruthFile(const std::string& path, Truth& truth, std::string& error);

} // namespace ecgsynth
