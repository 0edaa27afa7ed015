#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "outside/wfdb/wfdb.h"
#include "tools/hrv-eval/nnfigures.h"

namespace hrveval {

// The annotators' own NN series of a record, taken from the annotation list by the definition
// alone, with nothing of the program's analysis or of the variability library's rule: an interval
// between two beats next to each other in the list is an NN interval when
//   - both beats are normal ("N", "L", "R", "B");
//   - no mark of a non-conducted P wave, noise, an artefact, ventricular flutter or a comment
//     ("x", "~", "|", "[", "]", "!", '"') lies between them (their own samples included);
//   - it is no pause: shorter than 1.4 s or than 1.5 x the median of the 8 intervals before it;
//   - neither beat lies in an atrial fibrillation or flutter episode of the rhythm marks (from an
//     "(AFIB" or "(AFL" mark up to the next rhythm mark, or to the end).
// Times in seconds, intervals in milliseconds, unrounded.
struct AnnotatedSeries
{
    std::vector<NnInterval> Nn;
    std::vector<double> Beats; // the times of every beat from the first counted one, seconds
};

// A normal beat by the definition ("N", "L", "R", "B").
bool IsNormalBeat(int type);

// The definition's pause, asked of every interval between two beats in order: 1.4 s or longer and
// 1.5 x the median of the 8 intervals before it or longer (of as many as there are at the start).
class PauseByDefinition
{
public:
    // Whether the next interval, `rr` at `rate` per second, is a pause.
    bool next(std::int64_t rr, double rate);

private:
    std::vector<std::int64_t> m_recent; // oldest first
    std::vector<std::int64_t> m_sorted;
};

// The NN intervals whose first beat lies at `fromSeconds` or later (where the program's beats
// begin); `rate` is the list's samples per second.
AnnotatedSeries AnnotatedNnSeries(std::span<const wfdb::Annotation> annotations, double rate, double fromSeconds = 0);

// The stationarity s of a tachogram by its definition: 100 x the larger of the sample deviations of
// its four quarters' means and of their sample deviations, over the whole one's, rounded and held
// to 0 .. 100 (the last quarter takes the samples left over); 0 for fewer than 8 samples or a
// tachogram that does not vary.
int TachogramStationarity(std::span<const double> values);

// The power (in the values' unit squared) of a series sampled at `rate` per second between
// `lower` and below `upper` Hz, by the Welch periodogram's definition: the least-squares line taken
// off, pieces of `window` samples overlapping by half (a shorter series one piece padded with zeros
// to `window` points), each with a Hann window over its samples, the one-sided density
// 2 |X(f)|² / (rate x the sum of the squared window) averaged over the pieces at the grid of
// rate / window and summed times the step.
double BandPower(std::span<const double> values, double rate, int window, double lower, double upper);

// HF of the annotators' NN series in ms² per stretch of `stretchSeconds` from time 0 up to
// `endSeconds`, NaN where it has no spectrum, taken as the library defines the figure: the beats
// from the first at or after the stretch's start to the first at or after its end; a spectrum
// when they span 60 s or more, hold 50 NN intervals or more and NN intervals make up 80 % of
// their intervals; a natural cubic spline through the NN intervals at their beats' times,
// resampled at 4 Hz, stationary (TachogramStationarity below 80), and its BandPower with the
// callers' step of 1/1024 Hz from 0.15 Hz up to below 0.4 Hz. All of it is this tool's own.
std::vector<double> AnnotatedStretchHf(const AnnotatedSeries& series, double stretchSeconds, double endSeconds);
// The NN intervals a stretch holds at the least for a figure of it: a spectrum (above) or, in the
// five-minute comparison, its SDNN and RMSSD.
inline constexpr std::size_t MinStretchNn = 50;
// The same over the stretch from `fromSeconds` up to `toSeconds` alone.
double AnnotatedHf(const AnnotatedSeries& series, double fromSeconds, double toSeconds);

} // namespace hrveval
