#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/violate.h"
#include "outside/hevra/nnintervals.h"

namespace hevra {

// What the spectra keep of a beat.
struct BeatCopy
{
    std::int32_t Position = 0;
    std::int16_t Rr = 0;
    char Class = 0; // 0 for a null entry of the caller's list
    BeatMarks Marks; // what the NN rule reads of the recognition's marks
};

// The NN tachogram of a fragment resampled at 4 Hz, in seconds (the library's header tells how).
struct Tachogram
{
    std::vector<double> Values;
    bool Analysable = false;
};

// The tachogram of beats first .. last (clamped to the list) with the events and the base-rhythm
// segments that hold no NN interval (fibrillation and flutter, rhythms not of the sinus node), each
// in start order.
Tachogram BuildTachogram(std::span<const BeatCopy> beats, std::span<const TViolate> events,
    std::span<const TViolate> episodes, int first, int last);

// The stationarity s of a tachogram (0 .. 100), before detrending.
int Stationarity(std::span<const double> values);

} // namespace hevra
