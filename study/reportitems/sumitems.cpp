/*
 * Keeps a set of trend kinds as one 64-bit mask and stores it as three 32-bit words. Selecting and
 * testing both go through one table from kind to stored bit, so reordering the kinds needs a
 * matching change there to keep saved masks readable.
 */
#include "study/reportitems/sumitems.h"

#include <array>

namespace {

// The mask bit of each trend kind. The stored masks were laid out before the kinds took their
// present order, so only kinds 0-6 keep their index as bit.
constexpr std::array<std::uint8_t, TSumReportItems::KindCount> kTrendBits
    = { 0, 1, 2, 3, 4, 5, 6, 53, 7, 8, 9, 10, 11, 54, 12, 13, 14, 52, 15, 16, 39, 51, 40, 41, 42, 43, 44, 17, 18, 19,
          20, 21, 22, 45, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 46, 47, 48, 49, 50, 33, 34, 35, 36, 37, 38 };

// The caller checks the range first, as the table is indexed unchecked.
std::uint64_t trendBit(int kind)
{
    // The 1 must be 64 bits wide, since the table's bits go up to 54.
    return std::uint64_t { 1 } << kTrendBits[static_cast<std::size_t>(kind)];
}

} // namespace

bool TSumReportItems::IsTrendSelected(int kind) const
{
    return kind >= 0 && kind < KindCount && (m_mask & trendBit(kind)) != 0;
}

void TSumReportItems::SelectTrend(int kind, bool selected)
{
    if (kind < 0 || kind >= KindCount)
        return;
    const std::uint64_t bit = trendBit(kind);
    m_mask = selected ? m_mask | bit : m_mask & ~bit;
}

bool TSumReportItems::SaveItems(core::ByteWriter& out) const
{
    out.u32(2);
    out.u32(static_cast<std::uint32_t>(m_mask));
    out.u32(static_cast<std::uint32_t>(m_mask >> 32));
    return true;
}

bool TSumReportItems::SaveItemsInRange(core::ByteWriter& out, std::int32_t, std::int32_t) const
{
    return SaveItems(out);
}

bool TSumReportItems::LoadItems(core::ByteReader& in)
{
    const std::uint32_t version = in.u32("trend mask version");
    if (!in.ok())
        return false;
    if (version == 0)
        return true;
    const std::uint64_t low = in.u32("trend mask");
    const std::uint64_t high = in.u32("trend mask");
    if (!in.ok())
        return false;
    // Set only once both halves are read, so a truncated block leaves the old mask.
    m_mask = low | high << 32;
    return true;
}
