#pragma once

#include <cstdint>

#include "core/bytes.h"

// The trends the physician ticked for the comparative trends report (kinds 0..54), kept with the
// study. Stored block: u32 version (written as 2), then the 64-bit mask, low 32 bits first; a
// version 0 is followed by nothing. Each kind has its own bit of the mask by the report's fixed
// table, which is not the kind's index (kind 7 is bit 53, kind 20 bit 39); callers reach the mask
// only through IsTrendSelected and SelectTrend.
class TSumReportItems
{
public:
    static constexpr int KindCount = 55;

    std::uint64_t Mask() const { return m_mask; }

    // False outside 0..54.
    bool IsTrendSelected(int kind) const;
    // Ignored outside 0..54.
    void SelectTrend(int kind, bool selected);

    bool SaveItems(core::ByteWriter& out) const;
    // The mask does not depend on the range.
    bool SaveItemsInRange(core::ByteWriter& out, std::int32_t first, std::int32_t last) const;
    // False when the version or, after a version other than 0, the 8 mask bytes are not all there;
    // version 0 leaves the mask unchanged.
    bool LoadItems(core::ByteReader& in);
    // No trend ticked.
    void ClearItems() { m_mask = 0; }

private:
    std::uint64_t m_mask = 0;
};
