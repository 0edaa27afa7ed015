#include "tools/hrv-eval/nnfigures.h"

#include <cmath>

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
    double differenceSquares = 0;
    std::int64_t differences = 0, above50 = 0;
    for (std::size_t k = 1; k < nn.size(); ++k) {
        if (!nn[k].FollowsNn)
            continue;
        const double d = nn[k].Rr - nn[k - 1].Rr;
        differenceSquares += d * d;
        ++differences;
        above50 += std::fabs(d) > 50 ? 1 : 0;
    }
    out.Rmssd = differences > 0 ? std::sqrt(differenceSquares / static_cast<double>(differences)) : 0;
    out.Pnn50 = nn.size() > 1 ? 100.0 * static_cast<double>(above50) / static_cast<double>(nn.size() - 1) : 0;
    return out;
}

} // namespace hrveval
