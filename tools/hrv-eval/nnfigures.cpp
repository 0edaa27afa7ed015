/*
 * Derives time-domain variability figures from a list of NN intervals in double precision.
 * FiguresOf goes over the list for the mean, the squared deviations and the differences of
 * neighbours, so the list has to be in time order. SdnnIndexOf sorts the intervals into time
 * segments and runs FiguresOf on those with enough coverage.
 */
#include "tools/hrv-eval/nnfigures.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace hrveval {

NnFigures FiguresOf(std::span<const NnInterval> nn)
{
    NnFigures out;
    out.Nn = static_cast<std::int64_t>(nn.size());
    if (nn.empty())
        return out;
    double sum = 0;
    for (const NnInterval& i : nn)
        sum += i.Rr;
    const double mean = sum / static_cast<double>(nn.size());
    double squares = 0;
    for (const NnInterval& i : nn)
        squares += (i.Rr - mean) * (i.Rr - mean);
    out.Sdnn = nn.size() > 1 ? std::sqrt(squares / static_cast<double>(nn.size() - 1)) : 0;
    double differenceSquares = 0, differenceSum = 0;
    std::int64_t differences = 0, above50 = 0;
    for (std::size_t k = 1; k < nn.size(); ++k) {
        // An interval after a break has no NN neighbour, so a difference here would span the gap.
        if (!nn[k].FollowsNn)
            continue;
        const double d = nn[k].Rr - nn[k - 1].Rr;
        differenceSquares += d * d;
        differenceSum += d;
        ++differences;
        above50 += std::fabs(d) > 50 ? 1 : 0;
    }
    out.Rmssd = differences > 0 ? std::sqrt(differenceSquares / static_cast<double>(differences)) : 0;
    if (differences > 1) {
        const double m = differenceSum / static_cast<double>(differences);
        // Sum of squares about the mean, from the running sums: differences 10 and 20 give 500 - 2
        // * 15 * 15 = 50. Rounding can push equal differences just below zero, which the square
        // root would turn into NaN.
        out.Sdsd = std::sqrt(std::max(0.0, differenceSquares - static_cast<double>(differences) * m * m)
            / static_cast<double>(differences - 1));
    }
    out.Pnn50 = nn.size() > 1 ? 100.0 * static_cast<double>(above50) / static_cast<double>(nn.size() - 1) : 0;
    return out;
}

double SdnnIndexOf(std::span<const NnInterval> nn, double originSeconds, double segmentSeconds)
{
    std::map<std::int64_t, std::vector<NnInterval>> segments;
    // Rounding down keeps times before the origin apart: -10 s with 300 s segments gives -1, where
    // a plain cast would give 0.
    for (const NnInterval& i : nn)
        segments[static_cast<std::int64_t>(std::floor((i.Time - originSeconds) / segmentSeconds))].push_back(i);
    double sum = 0;
    int counted = 0;
    for (const auto& [index, v] : segments) {
        double covered = 0;
        for (const NnInterval& i : v)
            covered += i.Rr / 1000;
        if (covered * 2 < segmentSeconds)
            continue;
        sum += FiguresOf(v).Sdnn;
        ++counted;
    }
    return counted > 0 ? sum / counted : 0;
}

} // namespace hrveval
