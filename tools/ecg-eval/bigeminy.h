#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis.h"
#include "scoring.h"
#include "tools/ecgsynth/scenario.h"
#include "tools/ecgsynth/truth.h"

namespace ecgeval {

// How the analysis reads a synthetic atrial bigeminy (ecgsynth's atrial-bigeminy): over the
// truth's BIGEMINY episode (its first beat to its last), the seconds of fibrillation and of
// flutter segments and the beats scored; over the sinus rhythm after it, to the end of the
// recording, the seconds of ectopic rhythm events and the beats scored.
struct BigeminyScore
{
    double Seconds = 0; // the bigeminy's
    double FibrillationSeconds = 0; // of it in fibrillation or flutter segments
    double FlutterSeconds = 0; // of it in flutter segments
    Confusion Inside;
    double AfterSeconds = 0;
    double EctopicRhythmSeconds = 0; // of the sinus rhythm after it within ectopic rhythm events
    Confusion After;
    Confusion Scored; // the whole recording after its first 5 minutes
};
// All zero when the truth holds no bigeminy.
BigeminyScore ScoreBigeminy(const ecgsynth::Truth& truth, const Analysis& analysis);

// The grid of figures a change to the analysis is judged over: rates 60, 75 and 90 per minute;
// couplings 0.55, 0.65 and 0.75 of the cycle; return cycles 1.3, 1.5, 1.65, 1.8, 2.0 and 2.1
// times the coupling; the coupling and the return spreading alike by 4, 10, 15, 20 and 30 ms, and
// a tight coupling (5 and 10 ms) with a loose return (20 and 60 ms); the premature P wave full
// and at 0.3.
std::vector<ecgsynth::BigeminyFigures> BigeminyGrid();

// The figures as one line's words: "60/min 0.55 x1.30 sd 4/4 ms P 1.0".
std::string DescribeBigeminy(const ecgsynth::BigeminyFigures& figures);

} // namespace ecgeval
