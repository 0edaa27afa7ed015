#pragma once

#include <cstdint>

#include "core/bytes.h"

// The stored part of the trend report: the study file keeps a fixed 14-byte block (u32 1, then ten
// zero bytes) whose content is ignored when read. The trend selection itself is not stored: every
// study starts with all 20 trends selected.
class TTrendReportItems
{
public:
    static constexpr std::uint32_t AllTrends = (1u << 20) - 1;

    TTrendReportItems() { ClearItems(); }

    static constexpr int TrendCount = 20;

    // 20-bit set of trend numbers.
    std::uint32_t Selection() const { return m_selection; }
    // False outside 0..19.
    bool IsTrendSelected(int trend) const
    {
        return trend >= 0 && trend < TrendCount && (m_selection & (1u << trend)) != 0;
    }
    // Ignored outside 0..19.
    void SelectTrend(int trend, bool selected)
    {
        if (trend < 0 || trend >= TrendCount)
            return;
        m_selection = selected ? m_selection | (1u << trend) : m_selection & ~(1u << trend);
    }

    bool SaveItems(core::ByteWriter& out) const;
    // The block does not depend on the range.
    bool SaveItemsInRange(core::ByteWriter& out, std::int32_t first, std::int32_t last) const;
    // Passes over the 14 bytes; false when they are not all there.
    bool LoadItems(core::ByteReader& in);
    // Selects all 20 trends.
    void ClearItems();

private:
    std::uint32_t m_selection = AllTrends;
};
