#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace rhythm {

// The last `Size` values of a kind (intervals, widths), their median and spread.
template <std::size_t Size> class RecentMedian
{
public:
    void Clear()
    {
        m_next = 0;
        m_count = 0;
    }

    void Add(std::int32_t v)
    {
        m_values[m_next] = v;
        m_next = (m_next + 1) % Size;
        m_count = std::min(m_count + 1, Size);
    }

    // The median (the upper one of an even count); 0 while fewer than `least` values are known.
    std::int32_t Median(std::size_t least) const
    {
        if (m_count < least || m_count == 0)
            return 0;
        std::array<std::int32_t, Size> sorted = m_values;
        const auto end = sorted.begin() + static_cast<std::ptrdiff_t>(m_count);
        const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(m_count / 2);
        std::nth_element(sorted.begin(), middle, end);
        return *middle;
    }

    std::size_t Count() const { return m_count; }

    // The value `percent` of the way up the sorted values kept (0: the smallest); 0 while fewer
    // than `least` values are known.
    std::int32_t Percentile(int percent, std::size_t least) const
    {
        if (m_count < least || m_count == 0)
            return 0;
        std::array<std::int32_t, Size> sorted = m_values;
        const auto end = sorted.begin() + static_cast<std::ptrdiff_t>(m_count);
        const std::size_t at
            = std::min(m_count - 1, m_count * static_cast<std::size_t>(std::clamp(percent, 0, 100)) / 100);
        const auto nth = sorted.begin() + static_cast<std::ptrdiff_t>(at);
        std::nth_element(sorted.begin(), nth, end);
        return *nth;
    }

    // The spread (largest - smallest) of the values kept.
    std::int32_t Spread() const
    {
        if (m_count == 0)
            return 0;
        const auto end = m_values.begin() + static_cast<std::ptrdiff_t>(m_count);
        const auto [low, high] = std::minmax_element(m_values.begin(), end);
        return *high - *low;
    }

private:
    std::array<std::int32_t, Size> m_values {};
    std::size_t m_next = 0;
    std::size_t m_count = 0;
};

} // namespace rhythm
