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

// The time-domain figures of NN intervals, unrounded: SDNN (sample deviation), RMSSD over the
// differences of adjacent NN intervals, pNN50 as the differences of more than 50 ms per NN
// interval but one, in percent.
struct NnFigures
{
    std::int64_t Nn = 0;
    double Sdnn = 0; // ms
    double Rmssd = 0; // ms
    double Pnn50 = 0; // percent
};
NnFigures FiguresOf(std::span<const NnInterval> nn);

} // namespace hrveval
