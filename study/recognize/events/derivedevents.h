#pragma once

#include <cstdint>

#include "study/recognize/beats/complexlist.h"
#include "study/recognize/events/violatelists.h"

struct TProfileV27;

// The rhythm events the program derives itself at the end of a rhythm analysis: tachycardia and
// bradycardia (512, 513) from the heart rate of a sliding window of eight beats, and bigeminy,
// trigeminy and quadrigeminy (259, 260, 271 ventricular; 264, 265, 272 supraventricular) from the
// pattern of extrasystoles and normal beats. Rates are 15000 / RR (samples at 250 per second).
// The beat list must be sorted, the single-event list sorted by start.

// The defaults are the built-in profile's.
struct TTachyBradySettings
{
    std::int32_t TachyHr = 120; // opens at this rate, closes at 2 below
    std::int32_t BradyHr = 50; // opens at this rate, closes at 2 above
    std::int32_t MaxRr = 2500; // samples; longer intervals are gaps
    std::int32_t MinPause = 350; // samples; see RrCounts for the intervals that count
    // When off, a window spreading over 10 ms SD neither opens nor holds. The built-in profile
    // ignores the regularity, so that a fast irregular rhythm (atrial fibrillation) is reported.
    bool IgnoreRegularity = true;
    std::int32_t TachyMinDuration = 2500; // samples; 0 = no minimum
    std::int32_t BradyMinDuration = 2500;

    // From the analysis profile: MaxPause 0 stands for 2500, MinPause 0 for 350; the regularity is
    // considered when RhythmRegularity is not 0.
    static TTachyBradySettings FromProfile(const TProfileV27& profile);
};

// Rebuilds the tachycardia/bradycardia list, then MergeTachyBrady.
void FindTachyBrady(TViolateLists& lists, const TComplexList& beats, const TTachyBradySettings& settings);
// Drops tachycardias inside ventricular or supraventricular runs, joins events of one type closer
// than 4 s, cuts overlapping events of different types, drops the ones shorter than the minimum
// and sorts the list.
void MergeTachyBrady(TViolateLists& lists, const TTachyBradySettings& settings);
// Rebuilds the group list from the ventricular (256) and supraventricular (261) extrasystoles.
void FindGroupPatterns(TViolateLists& lists, const TComplexList& beats);
