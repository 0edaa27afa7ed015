#include "render/graph/histobins.h"

#include <algorithm>
#include <cmath>

std::int32_t DistribRoundHalfUp(double value)
{
    const double whole = std::trunc(value);
    return static_cast<std::int32_t>(value - whole >= 0.5 ? whole + 1 : whole);
}

namespace {

// The edge of a dRR bin: v = width x c x 4 rounded half up in magnitude, then back to samples with
// the fraction dropped, so that the edges in milliseconds are whole.
std::int32_t DiffBinEdge(double v)
{
    const std::int32_t magnitude = DistribRoundHalfUp(std::fabs(v));
    return (v >= 0 ? magnitude : -magnitude) / 4;
}

} // namespace

void HistogramBinBounds(const TIntRange& range, std::int32_t* low, bool differential, std::int32_t* high,
    double index, int bins, bool closeOneBin)
{
    if (bins <= 1) {
        if (low != nullptr)
            *low = range.Min;
        if (high != nullptr)
            *high = closeOneBin ? range.Max + 1 : range.Max;
        return;
    }
    const double width = (static_cast<double>(range.Max) - range.Min) / bins;
    std::int32_t from = 0;
    std::int32_t to = 0;
    if (differential) {
        const double c = index - bins * 0.5;
        from = DiffBinEdge(width * c * 4);
        to = DiffBinEdge(width * (c + 1) * 4);
    } else {
        from = DistribRoundHalfUp(range.Min + index * width);
        to = DistribRoundHalfUp(range.Min + (index + 1) * width);
    }
    if (static_cast<int>(std::trunc(index)) == bins - 1)
        ++to;
    if (low != nullptr)
        *low = from;
    if (high != nullptr)
        *high = to;
}

THistogramBins::THistogramBins(const TIntRange& range, bool differential, int bins, bool closeOneBin)
{
    const int count = std::max(bins, 1);
    m_low.resize(static_cast<std::size_t>(count));
    m_high.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        HistogramBinBounds(
            range, &m_low[static_cast<std::size_t>(i)], differential, &m_high[static_cast<std::size_t>(i)], i, bins,
            closeOneBin);
    const std::int32_t from = *std::min_element(m_low.begin(), m_low.end());
    const std::int32_t to = *std::max_element(m_high.begin(), m_high.end());
    if (to <= from)
        return;
    m_base = from;
    m_lookup.assign(static_cast<std::size_t>(to - from), -1);
    // Filled from the last bin back, so that the first bin holding a value has the last word.
    for (int i = count - 1; i >= 0; --i)
        for (std::int32_t v = Low(i); v < High(i); ++v)
            m_lookup[static_cast<std::size_t>(v - from)] = static_cast<std::int16_t>(i);
}

int THistogramBins::BinOf(std::int32_t value) const
{
    const std::int64_t at = static_cast<std::int64_t>(value) - m_base;
    if (at < 0 || at >= std::ssize(m_lookup))
        return -1;
    return m_lookup[static_cast<std::size_t>(at)];
}
