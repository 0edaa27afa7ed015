#include "formats/pwavedist.h"

namespace formats {

TPWaveDistRecord ReadPWaveDistRecord(core::ByteReader& r)
{
    TPWaveDistRecord d;
    for (auto& w : d.Words)
        w = r.i32("p-wave distribution word");
    return r.ok() ? d : TPWaveDistRecord {};
}

void WritePWaveDistRecord(core::ByteWriter& w, const TPWaveDistRecord& d)
{
    for (auto v : d.Words)
        w.i32(v);
}

} // namespace formats
