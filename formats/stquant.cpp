/*
 * Moves the record field by field in one fixed order, the shared head first and then the three
 * level arrays, so both functions must change together; a failed read returns an all-default
 * quantum.
 */
#include "formats/stquant.h"

#include "formats/quanthead.h"

namespace formats {

TStQuant ReadStQuant(core::ByteReader& r)
{
    TStQuant q;
    ReadQuantHead(r, q, "st");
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
    WriteQuantHead(w, q);
    for (auto v : q.Level1)
        w.i32(v);
    for (auto v : q.Level2)
        w.i32(v);
    for (auto v : q.Level3)
        w.i32(v);
}

} // namespace formats
