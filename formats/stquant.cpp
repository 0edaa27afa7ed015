#include "formats/stquant.h"

namespace formats {

TStQuant ReadStQuant(core::ByteReader& r)
{
    TStQuant q;
    q.Position = r.i32("st quantum position");
    q.ComplexCount = r.u16("st quantum complex count");
    q.LongestRun = r.u16("st quantum longest run");
    q.ComplexMask = r.u32("st quantum complex mask");
    for (auto& v : q.Level1)
        v = r.i32("st quantum level 1");
    for (auto& v : q.Level2)
        v = r.i32("st quantum level 2");
    for (auto& v : q.Level3)
        v = r.i32("st quantum level 3");
    return r.ok() ? q : TStQuant {};
}

void WriteStQuant(core::ByteWriter& w, const TStQuant& q)
{
    w.i32(q.Position);
    w.u16(q.ComplexCount);
    w.u16(q.LongestRun);
    w.u32(q.ComplexMask);
    for (auto v : q.Level1)
        w.i32(v);
    for (auto v : q.Level2)
        w.i32(v);
    for (auto v : q.Level3)
        w.i32(v);
}

} // namespace formats
