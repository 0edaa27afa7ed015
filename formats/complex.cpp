/*
 * Converts one complex between its fixed-size binary record and TComplex. The stream versions hold
 * the field order, and the span versions pass them to the core record helpers together with the
 * record size. Reader and writer must list the same fields with the same widths, as a field's
 * place follows only from those before it.
 */
#include "formats/complex.h"

#include <algorithm>
#include <vector>

namespace formats {

TComplex ReadComplex(core::ByteReader& r)
{
    TComplex c;
    c.VentricularSpike = r.i16("ventricular spike");
    c.AtrialSpike = r.i16("atrial spike");
    for (std::int16_t& v : c.PWave)
        v = r.i16("P-wave values");
    // Reserved bytes are kept and written back, so a record that is read and rewritten does not
    // lose them.
    c.Reserved10 = r.u8("byte 10");
    c.PProbability = r.u8("P-wave probability");
    c.POffset = r.i16("P-wave offset");
    c.QrsOnset = r.i16("QRS onset");
    c.Position = r.i32("position");
    c.QrsEnd = r.i16("QRS end");
    c.TEnd = r.i16("T end");
    c.Rr = r.i16("RR");
    c.Class = static_cast<char>(r.u8("class"));
    c.PConfidence = r.u8("P-wave confidence");
    c.Cluster = r.i16("cluster");
    c.Family = r.i16("family");
    for (float& v : c.Descriptor)
        v = r.f32("shape descriptor");
    for (std::uint8_t& v : c.Reserved80)
        v = r.u8("bytes 80-83");
    // One check after the last field covers the whole record; a failed read gives a default
    // complex instead of a half-filled one.
    if (!r.ok())
        return TComplex {};
    return c;
}

void WriteComplex(core::ByteWriter& w, const TComplex& c)
{
    w.i16(c.VentricularSpike);
    w.i16(c.AtrialSpike);
    for (std::int16_t v : c.PWave)
        w.i16(v);
    w.u8(c.Reserved10);
    w.u8(c.PProbability);
    w.i16(c.POffset);
    w.i16(c.QrsOnset);
    w.i32(c.Position);
    w.i16(c.QrsEnd);
    w.i16(c.TEnd);
    w.i16(c.Rr);
    w.u8(static_cast<std::uint8_t>(c.Class));
    w.u8(c.PConfidence);
    w.i16(c.Cluster);
    w.i16(c.Family);
    for (float v : c.Descriptor)
        w.f32(v);
    for (std::uint8_t v : c.Reserved80)
        w.u8(v);
}

bool ReadComplex(std::span<const std::uint8_t> bytes, TComplex& out)
{
    return core::ReadRecord(bytes, ComplexRecordSize, &ReadComplex, out);
}

bool WriteComplex(const TComplex& complex, std::span<std::uint8_t> out)
{
    return core::WriteRecord(out, ComplexRecordSize, &WriteComplex, complex);
}

} // namespace formats
