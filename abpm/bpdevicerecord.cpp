/*
 * Converts the recorder's fixed-size measurement record to and from its struct, field by field in
 * stored order. No offsets are used, so the read and write sequences must stay mirror images: a
 * field added or moved in one shifts everything after it unless the other follows.
 */
#include "abpm/bpdevicerecord.h"

#include "core/bytes.h"

void readBpMethodValues(core::ByteReader& r, TBpMethodValues& v)
{
    v.Sbp = r.u16("SBP");
    v.Map = r.u16("MAP");
    v.Dbp = r.u16("DBP");
    v.Pulse = r.u16("pulse rate");
    v.Code = r.u16("result code");
}

void writeBpMethodValues(core::ByteWriter& w, const TBpMethodValues& v)
{
    w.u16(v.Sbp);
    w.u16(v.Map);
    w.u16(v.Dbp);
    w.u16(v.Pulse);
    w.u16(v.Code);
}

namespace {

void readSteps(core::ByteReader& r, std::array<TBpDeviceStep, TBpDeviceRecord::StepCount>& steps)
{
    for (TBpDeviceStep& s : steps) {
        s.Amplitude = r.u16("step amplitude");
        s.Pressure = r.u16("step pressure");
        s.Second = r.u16("step second value");
    }
}

void writeSteps(core::ByteWriter& w, const std::array<TBpDeviceStep, TBpDeviceRecord::StepCount>& steps)
{
    for (const TBpDeviceStep& s : steps) {
        w.u16(s.Amplitude);
        w.u16(s.Pressure);
        w.u16(s.Second);
    }
}

} // namespace

bool TBpDeviceRecord::Decode(std::span<const uint8_t> bytes, TBpDeviceRecord& out)
{
    out = TBpDeviceRecord {};
    if (bytes.size() < Size)
        return false;
    core::ByteReader r(bytes.first(Size));
    // Parsed into a local and copied only on success, so a failed read leaves `out` zeroed rather
    // than half filled.
    TBpDeviceRecord rec;
    rec.SignalEnd = r.u32("signal end");
    rec.EcgPosition = r.i32("ECG position");
    rec.Minutes = r.i32("minutes");
    rec.Flags = r.u16("flags");
    readBpMethodValues(r, rec.Osc);
    readBpMethodValues(r, rec.Ausc);
    readSteps(r, rec.OscSteps);
    readSteps(r, rec.AuscSteps);
    rec.Value = r.u16("recorder value");
    if (!r.ok())
        return false;
    out = rec;
    return true;
}

void TBpDeviceRecord::Encode(std::vector<uint8_t>& out) const
{
    core::ByteWriter w(out);
    w.u32(SignalEnd);
    w.i32(EcgPosition);
    w.i32(Minutes);
    w.u16(Flags);
    writeBpMethodValues(w, Osc);
    writeBpMethodValues(w, Ausc);
    writeSteps(w, OscSteps);
    writeSteps(w, AuscSteps);
    w.u16(Value);
}

int TBpDeviceRecord::PresentSteps() const
{
    int n = 0;
    // The index is tested first, which keeps a full record from reading past the arrays. With
    // pressure in steps 0 to 2, none in 3 and some in 4, the result is 3.
    while (n < StepCount && (OscSteps[n].Pressure != 0 || AuscSteps[n].Pressure != 0))
        ++n;
    return n;
}
