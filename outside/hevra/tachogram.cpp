/*
 * Turns a fragment of the beat list into an evenly sampled series of its NN intervals and rates
 * how steady that series is. BuildTachogram() first classes the intervals against events, episodes
 * and the beats' marks, then places the kept ones at their beats' times and draws a cubic spline
 * through them, so that gaps are bridged rather than closed up. It also judges whether enough of
 * the fragment was usable; the flag must be checked, since values may be present without it.
 * Stationarity() compares the quarters of such a series with the whole.
 */
#include "outside/hevra/tachogram.h"

#include <algorithm>
#include <cmath>

#include "outside/hevra/hevra.h"
#include "outside/hevra/nnintervals.h"

namespace hevra {
namespace {

// Beat positions and RR values are counted in these samples: an RR of 200 is 0.8 s.
constexpr double SamplesPerSecond = 250.0;

double sampleDeviation(std::span<const double> v)
{
    // The divisor is n - 1, so a single value has no deviation and counts as 0.
    if (v.size() < 2)
        return 0;
    double sum = 0;
    for (double x : v)
        sum += x;
    const double mean = sum / static_cast<double>(v.size());
    double squares = 0;
    for (double x : v)
        squares += (x - mean) * (x - mean);
    return std::sqrt(squares / static_cast<double>(v.size() - 1));
}

double mean(std::span<const double> v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

// A natural cubic spline through (t[i], y[i]), t ascending, sampled every 1 / rate from t[0].
std::vector<double> resample(const std::vector<double>& t, const std::vector<double>& y, double rate)
{
    const std::size_t n = t.size();
    // The end entries stay 0, which makes the spline natural; with two points all are 0 and it is
    // a straight line.
    std::vector<double> second(n, 0.0);
    if (n >= 3) {
        // The tridiagonal system of the second derivatives (Thomas algorithm).
        std::vector<double> c(n, 0.0), d(n, 0.0);
        for (std::size_t i = 1; i + 1 < n; ++i) {
            // Both widths are divisors, so the times must ascend strictly; BuildTachogram() drops
            // points that would not.
            const double h0 = t[i] - t[i - 1], h1 = t[i + 1] - t[i];
            const double a = h0, b = 2 * (h0 + h1), cc = h1;
            const double r = 6 * ((y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0);
            const double m = b - a * c[i - 1];
            c[i] = cc / m;
            d[i] = (r - a * d[i - 1]) / m;
        }
        // Back substitution from the last inner point. The index is unsigned, so the loop must end
        // at 1; n >= 3 ensures that it starts no lower.
        for (std::size_t i = n - 2; i >= 1; --i)
            second[i] = d[i] - c[i] * second[i + 1];
    }
    std::vector<double> out;
    if (n < 2)
        return out;
    // No sample lies past the last point: from 10 s to 12.6 s at 4 Hz, floor(10.4) + 1 = 11
    // samples, the last at 12.5 s.
    const auto count = static_cast<std::size_t>(std::floor((t[n - 1] - t[0]) * rate)) + 1;
    out.reserve(count);
    std::size_t k = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const double x = t[0] + static_cast<double>(j) / rate;
        // x only grows, so k moves forward through the pieces once; the bound keeps k + 1 a valid
        // point.
        while (k + 2 < n && t[k + 1] < x)
            ++k;
        const double h = t[k + 1] - t[k];
        const double a = (t[k + 1] - x) / h, b = (x - t[k]) / h;
        out.push_back(
            a * y[k] + b * y[k + 1] + ((a * a * a - a) * second[k] + (b * b * b - b) * second[k + 1]) * h * h / 6);
    }
    return out;
}

} // namespace

Tachogram BuildTachogram(std::span<const BeatCopy> beats, std::span<const TViolate> events,
    std::span<const TViolate> episodes, int first, int last)
{
    Tachogram out;
    first = std::max(first, 0);
    // An empty list gives last = -1 and so leaves by the test below with an unanalysable result.
    last = std::min(last, static_cast<int>(beats.size()) - 1);
    if (first >= last)
        return out;

    // The NN intervals at their beats' times; the spline through them bridges the others.
    std::vector<const TViolate*> eventPointers;
    eventPointers.reserve(events.size());
    for (const TViolate& e : events)
        eventPointers.push_back(&e);
    NnCover cover(eventPointers.data(), static_cast<std::int32_t>(events.size()), episodes.data(),
        static_cast<std::int32_t>(episodes.size()));
    std::vector<double> times, values;
    times.reserve(static_cast<std::size_t>(last - first));
    values.reserve(static_cast<std::size_t>(last - first));
    // Entry i belongs to the interval ending at beat first + i. Entry 0 would begin before the
    // fragment, so it stays -1 and is never read from the result.
    std::vector<std::int32_t> intervals(static_cast<std::size_t>(last - first + 1), -1);
    std::vector<std::uint8_t> beside(intervals.size(), 0);
    std::vector<std::uint8_t> paused(intervals.size(), 0);
    for (int n = first + 1; n <= last; ++n) {
        const BeatCopy& b = beats[static_cast<std::size_t>(n)];
        const BeatCopy& a = beats[static_cast<std::size_t>(n - 1)];
        const bool met = cover.eventMeets(a.Position, b.Position) || cover.episodeMeets(a.Position, b.Position)
            || cover.otherRhythmMeets(a.Position, b.Position);
        beside[static_cast<std::size_t>(n - first)] = cover.besideEpisode(a.Position, b.Position) ? 1 : 0;
        paused[static_cast<std::size_t>(n - first)] = cover.pauseMeets(a.Position, b.Position) ? 1 : 0;
        // A null entry breaks the intervals around it.
        if (a.Class != 0 && b.Class != 0)
            intervals[static_cast<std::size_t>(n - first)]
                = SinusIntervalEntry(IsNnInterval(a.Class, b.Class, b.Rr, met), b.Rr);
    }
    const auto marksAt = [&](std::size_t i) {
        const BeatCopy& b = beats[static_cast<std::size_t>(first) + i];
        return b.Class != 0 ? &b.Marks : nullptr;
    };
    const std::vector<std::uint8_t> foreign = ForeignBeats(intervals.size(), marksAt);
    const SinusPEvidence evidence = SinusPOf(intervals.size(), marksAt);
    const std::vector<bool> keep = SinusIntervals(intervals, foreign, beside, paused, &evidence);
    int nn = 0;
    for (int n = first + 1; n <= last; ++n) {
        if (!keep[static_cast<std::size_t>(n - first)])
            continue;
        const BeatCopy& b = beats[static_cast<std::size_t>(n)];
        // Counted even when the point is then dropped for a time that does not advance: the count
        // judges the rhythm, the points feed the spline.
        ++nn;
        const double t = b.Position / SamplesPerSecond;
        if (times.empty() || t > times.back()) {
            times.push_back(t);
            values.push_back(b.Rr / SamplesPerSecond);
        }
    }
    const double seconds
        = (beats[static_cast<std::size_t>(last)].Position - beats[static_cast<std::size_t>(first)].Position)
        / SamplesPerSecond;
    // last - first is the number of intervals, 100 for 101 beats; multiplying instead of dividing
    // keeps the share test exact.
    out.Analysable
        = seconds >= VrsMinFragmentSeconds && nn >= VrsMinFragmentNn && nn * 100 >= VrsMinNnPercent * (last - first);
    out.Values = resample(times, values, VrsResampleRate);
    return out;
}

int Stationarity(std::span<const double> values)
{
    const double whole = sampleDeviation(values);
    // Below 8 values a quarter would hold fewer than two and have no deviation. A flat series has
    // nothing to divide by and rates 0, the steadiest.
    if (values.size() < 8 || whole <= 0)
        return 0;
    double means[4], deviations[4];
    const std::size_t quarter = values.size() / 4;
    for (std::size_t q = 0; q < 4; ++q) {
        // The last quarter takes the remainder: 10 values split into 2, 2, 2 and 4.
        const std::span<const double> part
            = values.subspan(q * quarter, q == 3 ? values.size() - 3 * quarter : quarter);
        means[q] = mean(part);
        deviations[q] = sampleDeviation(part);
    }
    // The larger of two drifts counts, that of the level and that of the scatter, each relative to
    // the whole. A whole of 0.05 s with drifts of 0.02 and 0.01 gives 40; higher is less steady.
    const double spread = std::max(sampleDeviation(means), sampleDeviation(deviations));
    return std::clamp(static_cast<int>(std::lround(100 * spread / whole)), 0, 100);
}

} // namespace hevra
