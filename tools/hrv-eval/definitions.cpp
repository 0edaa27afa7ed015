/*
 * Works out the time-domain variability values of a beat series in two ways, from their
 * definitions and by running the variability library, and measures how far the two sets lie apart.
 * Both ways start from the parameter record that SeriesParams builds over the series. For the
 * direct values nnIntervals walks that record into a list of intervals, which the other functions
 * then reduce to means, deviations and counts. The arithmetic stays in samples of 4 ms; seconds
 * and milliseconds appear only where intervals are handed out or a threshold is given in
 * milliseconds.
 */
#include "tools/hrv-eval/definitions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "outside/hevra/hevra.h"
#include "outside/hevra/nnintervals.h"

namespace hrveval {
namespace {

struct Interval
{
    double Rr = 0;
    std::int64_t Position = 0;
    // When set, the entry before this one in the list is taken as the preceding interval, so the
    // first entry must not have it set.
    bool FollowsNn = false;
    std::size_t Beat = 0; // the index of the beat that ends it
};

double mean(const std::vector<double>& v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

double sampleDeviation(const std::vector<double>& v)
{
    if (v.size() < 2)
        return 0;
    const double m = mean(v);
    // Divides by n - 1: for 200, 210 and 220 the mean is 210, the squares add up to 200, and the
    // root of 200 / 2 is 10.
    double squares = 0;
    for (double x : v)
        squares += (x - m) * (x - m);
    return std::sqrt(squares / static_cast<double>(v.size() - 1));
}

std::int64_t nearest(double x)
{
    return std::llround(x);
}

// The NN intervals of the series as the library picks them when the HRV page asks it for the
// whole series as one span: the library's own walk over the parameter record, so that what is
// graded is what the program shows, unrounded. Nothing here decides which intervals count.
std::vector<Interval> nnIntervals(const Series& series)
{
    const std::vector<TComplex>& beats = series.Beats;
    const _vrs_init_struct params = SeriesParams(series, StandardRanges8);
    std::vector<Interval> nn;
    hevra::IntervalTimes times;
    hevra::ForEachNn(
        hevra::SpanOf(params),
        [&](std::int32_t rr, std::int32_t position, bool adjacent) {
            // The walk gives a position, not an index, so the ending beat is looked up by binary
            // search. That needs the beats in ascending position, and NnBeats uses the index
            // unchecked.
            const auto at = std::lower_bound(
                beats.begin(), beats.end(), position, [](const TComplex& c, std::int32_t p) { return c.Position < p; });
            nn.push_back({ static_cast<double>(rr), position, adjacent, static_cast<std::size_t>(at - beats.begin()) });
        },
        [] {}, times);
    return nn;
}

} // namespace

std::vector<bool> NnBeats(const Series& series)
{
    std::vector<bool> out(series.Beats.size(), false);
    for (const Interval& i : nnIntervals(series))
        out[i.Beat] = true;
    return out;
}

TimeDomain DirectTimeDomain(const Series& series, std::int64_t segment)
{
    const std::vector<TComplex>& beats = series.Beats;
    const std::vector<Interval> nn = nnIntervals(series);
    TimeDomain out;
    out.Nn = static_cast<std::int64_t>(nn.size());
    // From here on there is at least one beat and one interval, which the first beat's position,
    // the minimum and maximum and the division by the highest bin depend on.
    if (nn.empty())
        return out;
    std::vector<double> values, differences;
    std::map<std::int64_t, std::vector<double>> segments;
    std::map<std::int64_t, std::int64_t> histogram;
    const std::int64_t origin = beats.front().Position;
    for (std::size_t i = 0; i < nn.size(); ++i) {
        values.push_back(nn[i].Rr);
        // Segments are counted from the first beat, and an interval belongs to the one its ending
        // beat lies in. With segments of 75000 samples and a first beat at 1000, an interval
        // ending at 80000 falls into segment 1.
        segments[(nn[i].Position - origin) / segment].push_back(nn[i].Rr);
        // Bins are 7.8125 ms (1/128 s) wide: an interval of 201 samples is 804 ms and goes to bin
        // 102, one of 202 samples is 808 ms and goes to bin 103.
        ++histogram[static_cast<std::int64_t>(std::floor(nn[i].Rr * 4 / 7.8125))];
        if (nn[i].FollowsNn)
            differences.push_back(nn[i].Rr - nn[i - 1].Rr);
    }
    out.MeanNn = nearest(mean(values));
    out.Sdnn = nearest(sampleDeviation(values));
    out.MinNn = nearest(*std::min_element(values.begin(), values.end()));
    out.MaxNn = nearest(*std::max_element(values.begin(), values.end()));

    std::vector<double> segmentMeans, segmentDeviations;
    for (const auto& [index, v] : segments) {
        double covered = 0;
        for (double x : v)
            covered += x;
        // A segment counts only when its NN intervals fill at least half of it; exactly half is
        // enough.
        if (covered * 2 < static_cast<double>(segment))
            continue;
        segmentMeans.push_back(mean(v));
        segmentDeviations.push_back(sampleDeviation(v));
    }
    out.Sdann = nearest(sampleDeviation(segmentMeans));
    out.SdnnIndex = nearest(mean(segmentDeviations));

    double squares = 0;
    for (double d : differences) {
        squares += d * d;
        // The thresholds are strict: 12 samples (48 ms) count nowhere, 13 (52 ms) count in NN50,
        // and 25 (exactly 100 ms) count in NN50 but not in NN100.
        const double ms = std::fabs(d) * 4;
        out.Nn50 += ms > 50 ? 1 : 0;
        out.Nn100 += ms > 100 ? 1 : 0;
        out.Nn200 += ms > 200 ? 1 : 0;
    }
    out.Rmssd = differences.empty() ? 0 : nearest(std::sqrt(squares / static_cast<double>(differences.size())));
    // Unlike RMSSD this takes the mean difference away first: differences that are all 10 give an
    // RMSSD of 10 and an SDSD of 0.
    out.Sdsd = nearest(sampleDeviation(differences));
    // The share is taken of all NN intervals less one, not of the successive differences, and
    // integer division cuts it: 7 among 31 intervals is 700 / 30, shown as 23.
    const std::int64_t base = out.Nn - 1;
    out.Pnn50 = base >= 1 ? out.Nn50 * 100 / base : 0;
    std::int64_t highest = 0;
    for (const auto& [bin, count] : histogram)
        highest = std::max(highest, count);
    out.TriangularIndex = static_cast<double>(out.Nn) / static_cast<double>(highest);
    return out;
}

std::vector<NnInterval> NnIntervalsOf(const Series& series)
{
    std::vector<NnInterval> out;
    for (const Interval& i : nnIntervals(series))
        out.push_back({ static_cast<double>(i.Position) / Rate, i.Rr * 1000 / Rate, i.FollowsNn });
    return out;
}

double DirectRmssd(const Series& series)
{
    const std::vector<Interval> nn = nnIntervals(series);
    double squares = 0;
    std::size_t differences = 0;
    // Starts at the second interval, since each difference looks one back. Pairs that do not
    // follow each other directly are left out of both the sum and the divisor.
    for (std::size_t i = 1; i < nn.size(); ++i) {
        if (!nn[i].FollowsNn)
            continue;
        const double d = nn[i].Rr - nn[i - 1].Rr;
        squares += d * d;
        ++differences;
    }
    return differences == 0 ? 0 : std::sqrt(squares / static_cast<double>(differences));
}

double DirectSdnn(const Series& series)
{
    std::vector<double> values;
    for (const Interval& i : nnIntervals(series))
        values.push_back(i.Rr);
    return sampleDeviation(values);
}

// The record borrows the beat, event and rhythm arrays of the series, so the series must outlive
// it and those vectors must not be resized meanwhile. The range table is copied in.
_vrs_init_struct SeriesParams(const Series& series, const TVrsRangeTable& table, std::int64_t segment)
{
    _vrs_init_struct p;
    p.RangeCount = table.Count;
    // Full arrays are copied whatever the table's count, with one bound fewer than values because
    // bounds lie between ranges.
    std::copy_n(table.Bounds, VrsMaxRanges - 1, p.RangeBounds);
    std::copy_n(table.Values, VrsMaxRanges, p.RangeValues);
    p.VrsLength = 33;
    p.VrsMinLength = 9;
    p.VrsExtra = static_cast<std::int32_t>(segment);
    p.Complexes = series.BeatPointers.data();
    p.ComplexCount = static_cast<std::int32_t>(series.BeatPointers.size());
    p.Events = series.EventPointers.data();
    p.EventCount = static_cast<std::int32_t>(series.EventPointers.size());
    p.Rhythms = series.Rhythms.data();
    p.RhythmCount = static_cast<std::int32_t>(series.Rhythms.size());
    return p;
}

TimeDomain LibraryTimeDomain(const Series& series, std::int64_t segment)
{
    const _vrs_init_struct p = SeriesParams(series, StandardRanges8, segment);
    // The calls pass no handle: the run works on what was set up last, so the order is fixed and
    // the answer is read before another series is set up.
    VRSInit(&p);
    VRSRun();
    _vrs_responce_struct r;
    TimeDomain out;
    out.Nn = VRSGetResponce(&r);
    out.Sdnn = r.Sdnn;
    out.Sdann = r.Sdann;
    out.SdnnIndex = r.SdnnIndex;
    out.Rmssd = r.Rmssd;
    out.Sdsd = r.Sdsd;
    out.Nn50 = r.Nn50;
    out.Nn100 = r.Nn100;
    out.Nn200 = r.Nn200;
    out.Pnn50 = r.Pnn50;
    out.MinNn = r.MinNn;
    out.MaxNn = r.MaxNn;
    out.MeanNn = r.MeanNn;
    out.TriangularIndex = r.TriangularIndex;
    return out;
}

std::int64_t LargestDifference(const TimeDomain& a, const TimeDomain& b)
{
    // Samples, counts and percent points are compared alike, so one NN interval more weighs as
    // much as one sample of SDNN.
    const std::int64_t pairs[][2]
        = { { a.Nn, b.Nn }, { a.Sdnn, b.Sdnn }, { a.Sdann, b.Sdann }, { a.SdnnIndex, b.SdnnIndex },
              { a.Rmssd, b.Rmssd }, { a.Sdsd, b.Sdsd }, { a.Nn50, b.Nn50 }, { a.Nn100, b.Nn100 }, { a.Nn200, b.Nn200 },
              { a.Pnn50, b.Pnn50 }, { a.MinNn, b.MinNn }, { a.MaxNn, b.MaxNn }, { a.MeanNn, b.MeanNn } };
    std::int64_t largest = 0;
    for (const auto& p : pairs)
        largest = std::max(largest, std::abs(p[0] - p[1]));
    return largest;
}

} // namespace hrveval
