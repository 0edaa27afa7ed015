#include "formats/violate.h"

#include <algorithm>
#include <vector>

namespace formats {

TViolate ReadViolate(core::ByteReader& r)
{
    TViolate v;
    v.Start = r.i32("start");
    v.End = r.i32("end");
    v.Type = r.i16("type");
    if (!r.ok())
        return TViolate {};
    return v;
}

void WriteViolate(core::ByteWriter& w, const TViolate& v)
{
    w.i32(v.Start);
    w.i32(v.End);
    w.i16(v.Type);
}

bool ReadViolate(std::span<const std::uint8_t> bytes, TViolate& out)
{
    return core::ReadRecord(bytes, ViolateRecordSize, &ReadViolate, out);
}

bool WriteViolate(const TViolate& violate, std::span<std::uint8_t> out)
{
    return core::WriteRecord(out, ViolateRecordSize, &WriteViolate, violate);
}

} // namespace formats
