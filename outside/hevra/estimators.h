#pragma once

#include <span>
#include <vector>

namespace hevra {

// Removes the mean and the least-squares line.
void Detrend(std::vector<double>& values);

// One-sided densities (units² / Hz) of a series sampled at `rate`, at the frequencies
// 0, rate / window, 2 x rate / window ... rate / 2 (window / 2 + 1 of them).
//
// An autoregressive model x[n] + a1 x[n - 1] + ... = e[n] with the variance of e.
struct ArModel
{
    std::vector<double> Coefficients { 1.0 }; // a0 = 1, a1 ...
    double Variance = 0;
    double Rate = 1; // Hz
    double SeriesVariance = 0; // mean square of the series the model was fitted to

    // One-sided density at `frequency` (Hz).
    double density(double frequency) const;
    // The density's integral from `lower` to `upper` Hz, adaptively, to a part in 10^5 of the
    // series' variance: an autoregressive peak can be far narrower than any grid.
    double power(double lower, double upper) const;
};

// Burg's autoregressive model of `order`.
ArModel BurgModel(std::span<const double> values, int order, double rate);
std::vector<double> ArDensity(const ArModel& model, int window);
// Welch's averaged periodogram: Hann windows of `window` points (a power of two), overlapping by
// half; a shorter series is windowed whole and zero-padded.
std::vector<double> WelchDensity(std::span<const double> values, double rate, int window);

} // namespace hevra
