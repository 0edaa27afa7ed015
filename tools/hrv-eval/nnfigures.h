#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace hrveval {

// One NN interval, unrounded.
struct NnInterval
{
    double Time = 0; // of the beat that ends it, seconds
    double Rr = 0; // ms
    bool FollowsNn = false; // the interval ending at the beat before is an NN interval too
};

// The time-domain figures of NN intervals, unrounded: SDNN (sample deviation), RMSSD and SDSD over
// the differences of adjacent NN intervals, pNN50 as the differences of more than 50 ms per NN
// interval but one, in percent.
struct NnFigures
{
    std::int64_t Nn = 0;
    double Sdnn = 0; // ms
    double Rmssd = 0; // ms
    double Sdsd = 0; // ms
    double Pnn50 = 0; // percent
};
NnFigures FiguresOf(std::span<const NnInterval> nn);

// SDNN index, unrounded (ms): the mean of the sample deviations of the segments of
// `segmentSeconds` cut from `originSeconds`, an interval belonging to the segment of the beat that
// ends it, a segment counting when its intervals add up to half its length or more.
double SdnnIndexOf(std::span<const NnInterval> nn, double originSeconds, double segmentSeconds);

} // namespace hrveval
