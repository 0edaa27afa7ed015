#include "outside/vantarfix/shape.h"

#include <algorithm>
#include <cmath>

#include "core/dotproduct.h"

namespace vantarfix {

std::int64_t LeadSignal::SlopeEnergy(std::int64_t n) const
{
    std::int64_t energy = 0;
    for (const int lead : Leads) {
        const std::int64_t d = Slope(n, lead);
        energy += d * d;
    }
    return energy;
}

Shape::Shape(const LeadSignal& signal, std::int64_t point)
    : m_signal(signal)
    , m_first(-static_cast<int>(std::clamp<std::int64_t>(point - 1, -1, Before)))
    , m_last(static_cast<int>(std::clamp<std::int64_t>(signal.Frames - 2 - point, -1, After)))
    , m_width(std::max(0, m_last - m_first + 1))
{
    const std::size_t leads = signal.Leads.size();
    if (m_width < 2)
        return; // no slope to compare: Flat()
    m_values.resize(leads * static_cast<std::size_t>(m_width));
    m_span.resize(leads * static_cast<std::size_t>(m_width + 2 * MaxShift));
    m_sums.resize(2 * (m_span.size() + leads));
    double* out = m_values.data();
    for (const int lead : signal.Leads) {
        std::int64_t sum = 0;
        for (int i = m_first; i <= m_last; ++i)
            sum += signal.Slope(point + i, lead);
        const double mean = static_cast<double>(sum) / m_width;
        for (int i = m_first; i <= m_last; ++i) {
            const double v = signal.Slope(point + i, lead) - mean;
            *out++ = v;
            m_norm2 += v * v;
        }
    }
}

Score Shape::Match(std::int64_t point, ShiftMask allowed) const
{
    // Shifts whose window lies inside the signal.
    for (int s = -MaxShift; s <= MaxShift; ++s) {
        const std::int64_t from = point + s + m_first;
        const std::int64_t to = point + s + m_last;
        if (from < 1 || to > m_signal.Frames - 2)
            allowed &= ~(ShiftMask { 1 } << (s + MaxShift));
    }
    Score best;
    if (allowed == 0 || Flat())
        return best;
    int low = -MaxShift;
    while ((allowed & (ShiftMask { 1 } << (low + MaxShift))) == 0)
        ++low;
    int high = MaxShift;
    while ((allowed & (ShiftMask { 1 } << (high + MaxShift))) == 0)
        --high;

    // Each lead's slopes over the windows of every shift, relative to the span's first one (the
    // template sums to 0 over each lead, so an offset changes no product), with prefix sums of the
    // values and their squares, exact in 64 bits.
    const int span = m_width + high - low;
    const std::size_t leads = m_signal.Leads.size();
    for (std::size_t l = 0; l < leads; ++l) {
        const int lead = m_signal.Leads[l];
        const std::int64_t base = point + low + m_first;
        const std::int32_t origin = m_signal.Slope(base, lead);
        double* values = m_span.data() + l * static_cast<std::size_t>(m_width + 2 * MaxShift);
        std::int64_t* sums = m_sums.data() + 2 * l * static_cast<std::size_t>(m_width + 2 * MaxShift + 1);
        std::int64_t* squares = sums + m_width + 2 * MaxShift + 1;
        sums[0] = squares[0] = 0;
        for (int j = 0; j < span; ++j) {
            const std::int32_t v = m_signal.Slope(base + j, lead) - origin;
            values[j] = v;
            sums[j + 1] = sums[j] + v;
            squares[j + 1] = squares[j] + static_cast<std::int64_t>(v) * v;
        }
    }

    for (int step = 0; step <= 2 * MaxShift; ++step) {
        // 0, -1, 1, -2, 2, ...: the shift nearest 0 wins a tie.
        const int s = step % 2 == 0 ? step / 2 : -(step + 1) / 2;
        if ((allowed & (ShiftMask { 1 } << (s + MaxShift))) == 0)
            continue;
        const int offset = s - low;
        double dot = 0;
        std::int64_t spread = 0; // width x the sum of squared deviations, over the leads
        for (std::size_t l = 0; l < leads; ++l) {
            const double* values = m_span.data() + l * static_cast<std::size_t>(m_width + 2 * MaxShift) + offset;
            const double* shape = m_values.data() + l * static_cast<std::size_t>(m_width);
            dot += core::DotProduct(shape, values, m_width);
            const std::int64_t* sums = m_sums.data() + 2 * l * static_cast<std::size_t>(m_width + 2 * MaxShift + 1);
            const std::int64_t* squares = sums + m_width + 2 * MaxShift + 1;
            const std::int64_t sum = sums[offset + m_width] - sums[offset];
            spread += m_width * (squares[offset + m_width] - squares[offset]) - sum * sum;
        }
        double similarity = 0;
        if (spread > 0)
            similarity = std::clamp(dot / std::sqrt(m_norm2 * (static_cast<double>(spread) / m_width)), -1.0, 1.0);
        if (!best.Scored || similarity > best.Similarity)
            best = { similarity, s, true };
    }
    return best;
}

std::vector<std::int64_t> SlopePeaks(const LeadSignal& signal, std::int64_t floor)
{
    std::vector<std::int64_t> peaks;
    const std::int64_t first = 1;
    const std::int64_t last = signal.Frames - 2;
    if (last < first)
        return peaks;
    // The energies of one block and PeakReach frames either side of it.
    constexpr std::int64_t Block = 1 << 15;
    std::vector<std::int64_t> energy(static_cast<std::size_t>(Block + 2 * PeakReach));
    std::int64_t next = first; // frames before it are decided
    for (std::int64_t start = first; start <= last; start += Block) {
        const std::int64_t end = std::min(last, start + Block - 1);
        const std::int64_t from = std::max(first, start - PeakReach);
        const std::int64_t to = std::min(last, end + PeakReach);
        for (std::int64_t n = from; n <= to; ++n)
            energy[static_cast<std::size_t>(n - from)] = signal.SlopeEnergy(n);
        auto at = [&](std::int64_t n) { return energy[static_cast<std::size_t>(n - from)]; };
        while (next <= end) {
            const std::int64_t n = next;
            const std::int64_t e = at(n);
            if (e < floor || e == 0) {
                ++next;
                continue;
            }
            // A larger value ahead: no frame up to it can be a peak (each lies within reach of
            // it), so the search goes on there.
            std::int64_t larger = 0;
            for (std::int64_t m = n + 1; m <= std::min(to, n + PeakReach); ++m) {
                if (at(m) > e) {
                    larger = m;
                    break;
                }
            }
            if (larger != 0) {
                next = larger;
                continue;
            }
            bool peak = true;
            for (std::int64_t m = std::max(from, n - PeakReach); m < n && peak; ++m)
                peak = at(m) < e;
            if (peak) {
                peaks.push_back(n);
                next = n + PeakReach + 1; // the frames within reach after it are not larger
            } else {
                ++next;
            }
        }
    }
    return peaks;
}

} // namespace vantarfix
