#include "study/reportitems/sumitems.h"

bool TSumReportItems::IsTrendSelected(int kind) const
{
    return kind >= 0 && kind < KindCount && (m_mask >> kind & 1) != 0;
}

void TSumReportItems::SelectTrend(int kind, bool selected)
{
    if (kind < 0 || kind >= KindCount)
        return;
    const std::uint64_t bit = std::uint64_t { 1 } << kind;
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
    m_mask = low | high << 32;
    return true;
}
