#pragma once

#include <cstdint>
#include <vector>

#include "foundation/intrange.h"

// The bins of the RR and dRR histograms of the HRV page and of the RR-distribution report. Ranges
// are in samples, {min, max}, empty when min > max (TIntRange).

// Rounding half up as the distributions take it: the integer part, plus one when the fraction is
// 0.5 or more. A negative value keeps its integer part (-2.7 gives -2), as the bins and the cloud
// positions have always been rounded.
std::int32_t DistribRoundHalfUp(double value);

// The bounds [low, high) of bin `index` of `bins` bins over `range`; either output may be null.
// RR bins divide min .. max evenly; dRR bins (`differential`) lie symmetrically around 0 and the
// range's min is not used. Of two or more bins the last is closed one higher, so that the maximum
// falls inside it. One bin (or fewer) is [min, max) on the page; with `closeOneBin` (the report)
// it too is closed one higher, [min, max + 1), so that no value of the range is lost.
void HistogramBinBounds(const TIntRange& range, std::int32_t* low, bool differential, std::int32_t* high,
    double index, int bins, bool closeOneBin = false);

// The bins of one histogram and where a value falls: the first bin i with low(i) <= v < high(i).
// The lookup is a table over the bins' span of values, so that sorting 100,000 intervals into bins
// stays linear.
class THistogramBins
{
public:
    THistogramBins() = default;
    THistogramBins(const TIntRange& range, bool differential, int bins, bool closeOneBin = false);

    int Count() const { return static_cast<int>(m_low.size()); }
    std::int32_t Low(int bin) const { return m_low[static_cast<std::size_t>(bin)]; }
    std::int32_t High(int bin) const { return m_high[static_cast<std::size_t>(bin)]; }
    // -1 when no bin holds the value.
    int BinOf(std::int32_t value) const;

private:
    std::vector<std::int32_t> m_low;
    std::vector<std::int32_t> m_high;
    std::int32_t m_base = 0;
    std::vector<std::int16_t> m_lookup; // bin per value from m_base; -1 none
};
