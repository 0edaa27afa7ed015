#pragma once

#include <cstdint>
#include <string>

#include "study/recognize/beats/complexlist.h"

// RR summary of a run of consecutive beats (a stretch of the rhythmogram): duration, beat count,
// mean, extremes with the positions of their beats, standard deviation and the mode of a 50-bin
// histogram. Intervals are the beats' RR (samples at 250 per second) in ms; an interval counts
// when neither its beat nor the one before is an artefact ('A') and it is at most the limit.
struct TSegmentStatistics
{
    std::string Duration; // "%2d:%2.2d:%2.2d"
    std::int32_t Beats = 0;
    std::int32_t MeanRr = 0;
    std::int32_t MinRr = 0;
    std::int32_t MaxRr = 0;
    std::int32_t MinRrPosition = -1;
    std::int32_t MaxRrPosition = -1;
    std::int32_t Deviation = 0;
    std::int32_t Mode = 0;
    std::int32_t ModeShare = 0; // percent of Beats
    bool Valid = false;
};

// The indexes may come in either order. Valid is false when an index lies outside the list or no
// interval counts; Duration and Beats are filled whenever both indexes are in the list.
// `maxRr` is the profile's largest RR in samples, 0 standing for 2500.
void GetSegmentStatistics(
    const TComplexList& beats, std::int32_t first, std::int32_t last, std::int32_t maxRr, TSegmentStatistics& result);
