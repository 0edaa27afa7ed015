/*
 * Writes and skips a placeholder block of fixed size, while the selection lives in memory only.
 */
#include "study/reportitems/trenditems.h"

namespace {

constexpr std::size_t kBlockSize = 14;

} // namespace

bool TTrendReportItems::SaveItems(core::ByteWriter& out) const
{
    out.u32(1);
    // The word above takes 4 of the 14 bytes, leaving 10.
    out.zeros(kBlockSize - 4);
    return true;
}

bool TTrendReportItems::SaveItemsInRange(core::ByteWriter& out, std::int32_t, std::int32_t) const
{
    return SaveItems(out);
}

bool TTrendReportItems::LoadItems(core::ByteReader& in)
{
    return in.skip(kBlockSize, "trend report block");
}

void TTrendReportItems::ClearItems()
{
    m_selection = AllTrends;
}
