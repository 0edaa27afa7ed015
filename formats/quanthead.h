#pragma once

#include <string>
#include <string_view>

#include "core/bytes.h"

namespace formats {

// The first 12 bytes, which the ST and QT quanta share: i32 Position, u16 ComplexCount,
// u16 LongestRun, u32 ComplexMask. `kind` ("st", "qt") begins the field names a fault reports.
template <typename Quant> void ReadQuantHead(core::ByteReader& r, Quant& q, std::string_view kind)
{
    const std::string quantum = std::string(kind) + " quantum ";
    q.Position = r.i32(quantum + "position");
    q.ComplexCount = r.u16(quantum + "complex count");
    q.LongestRun = r.u16(quantum + "longest run");
    q.ComplexMask = r.u32(quantum + "complex mask");
}

template <typename Quant> void WriteQuantHead(core::ByteWriter& w, const Quant& q)
{
    w.i32(q.Position);
    w.u16(q.ComplexCount);
    w.u16(q.LongestRun);
    w.u32(q.ComplexMask);
}

} // namespace formats
