#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/complex.h"
#include "formats/violate.h"

namespace hrveval {

// Samples per second of every list built here, as in a study.
inline constexpr double Rate = 250.0;

// What a series is made of. Intervals in samples of 4 ms.
struct SeriesPlan
{
    std::string Name;
    double Seconds = 300;
    double MeanRr = 200; // 75 beats per minute
    double SlowAmplitude = 0; // sinusoidal RR modulation at SlowFrequency, samples
    double SlowFrequency = 0.1;
    double FastAmplitude = 0; // at FastFrequency
    double FastFrequency = 0.25;
    double Step = 0; // added to the mean RR from half the series on
    double DayNight = 0; // half the swing of a 24-hour rhythm, longest intervals at 03:00
    double EctopicShare = 0; // share of ventricular premature beats
    double ArtefactShare = 0; // share of intervals split by an artefact mark
    std::uint32_t Seed = 1;
};

// A beat list as a study holds it (position-sorted, Rr from the positions) with its rhythm
// events, and the pointer arrays the libraries read.
struct Series
{
    std::string Name;
    std::vector<TComplex> Beats;
    std::vector<TViolate> Events;
    std::vector<TViolate> Rhythms; // base-rhythm segments in start order
    std::vector<const TComplex*> BeatPointers;
    std::vector<const TViolate*> EventPointers;

    void link(); // fills the pointer arrays
};

// The beats of `series` from sample `from` up to `to`, with every event and the whole base rhythm,
// as the program hands a period of a study to the library.
Series Window(const Series& series, std::int64_t from, std::int64_t to);

// Beat times follow the instantaneous interval: t(n + 1) = t(n) + RR(t(n)).
Series BuildSeries(const SeriesPlan& plan);

// The series the evaluation and the benchmarks use: constant rhythm, modulation at 0.1 Hz, at
// 0.25 Hz and both, over 5 minutes and 24 hours, the same with ectopic beats and artefacts, a
// step change halfway, and a day with a day-night rhythm.
std::vector<SeriesPlan> StandardPlans();

} // namespace hrveval
