#include "formats/qtquant.h"

namespace formats {

QTQuant ReadQtQuant(core::ByteReader& r)
{
    QTQuant q;
    q.Position = r.i32("qt quantum position");
    q.ComplexCount = r.u16("qt quantum complex count");
    q.LongestRun = r.u16("qt quantum longest run");
    q.ComplexMask = r.u32("qt quantum complex mask");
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
    w.i32(q.Position);
    w.u16(q.ComplexCount);
    w.u16(q.LongestRun);
    w.u32(q.ComplexMask);
    for (auto v : { q.Qt, q.Jt, q.QtM, q.RtM, q.Qtc, q.Jtc, q.QtMc, q.RtMc, q.Rr })
        w.i32(v);
    w.u32(q.Reserved48);
}

} // namespace formats
