#include "formats/qtquant.h"

#include "formats/quanthead.h"

namespace formats {

QTQuant ReadQtQuant(core::ByteReader& r)
{
    QTQuant q;
    ReadQuantHead(r, q, "qt");
    q.Qt = r.i32("qt quantum qt");
    q.Jt = r.i32("qt quantum jt");
    q.QtM = r.i32("qt quantum qtm");
    q.RtM = r.i32("qt quantum rtm");
    q.Qtc = r.i32("qt quantum qtc");
    q.Jtc = r.i32("qt quantum jtc");
    q.QtMc = r.i32("qt quantum qtmc");
    q.RtMc = r.i32("qt quantum rtmc");
    q.Rr = r.i32("qt quantum rr");
    q.Reserved48 = r.u32("qt quantum reserved");
    return r.ok() ? q : QTQuant {};
}

void WriteQtQuant(core::ByteWriter& w, const QTQuant& q)
{
    WriteQuantHead(w, q);
    for (auto v : { q.Qt, q.Jt, q.QtM, q.RtM, q.Qtc, q.Jtc, q.QtMc, q.RtMc, q.Rr })
        w.i32(v);
    w.u32(q.Reserved48);
}

} // namespace formats
