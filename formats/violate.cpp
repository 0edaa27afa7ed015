/*
 * Tells which beats of a study are supraventricular premature beats, and converts events to and
 * from their 10-byte file form. Both public SupraventricularBeats overloads run one template,
 * which drops events whose type does not count and then finds each remaining event's beats by
 * binary search. Of the record functions, the stream pair moves the fields in file order, and the
 * span pair wraps it with the record size.
 */
#include "formats/violate.h"

#include <algorithm>
#include <vector>

namespace formats {
namespace {

// Two overloads with one name let the template below read a list of beats and a list of pointers
// alike; the pointers must not be null.
const TComplex& beatAt(std::span<const TComplex> beats, std::size_t i)
{
    return beats[i];
}

const TComplex& beatAt(std::span<TComplex* const> beats, std::size_t i)
{
    return *beats[i];
}

// The beats must be in ascending Position, or the search lands on the wrong one; events need no
// order, as each is searched from scratch and marks only ever go from false to true.
template <class Beats>
std::vector<bool> supraventricularBeats(Beats beats, std::span<const TViolate> events)
{
    std::vector<bool> marked(beats.size(), false);
    for (const TViolate& event : events) {
        if (!MarksSupraventricularBeats(event.Type))
            continue;
        std::size_t lo = 0, hi = beats.size(); // the first beat at or after the event's start
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (beatAt(beats, mid).Position < event.Start)
                lo = mid + 1;
            else
                hi = mid;
        }
        // With beats at 400, 500, 700, 900 and 950 and an event from 500 to 900, lo is 1 and beats
        // 1 to 3 are examined. A beat of another class is passed over without ending the scan.
        for (std::size_t i = lo; i < beats.size() && beatAt(beats, i).Position <= event.End; ++i)
            if (beatAt(beats, i).Class == ComplexClassNormal)
                marked[i] = true;
    }
    return marked;
}

} // namespace

bool MarksSupraventricularBeats(std::int16_t type)
{
    switch (type) {
    case ViolateSupraventricularExtrasystole:
    case ViolateSupraventricularCouplet:
    case ViolateSupraventricularRun:
    case ViolateMixedCouplet:
    case ViolateMixedRun:
    case ViolateEctopicRhythm:
        return true;
    default:
        return false;
    }
}

std::vector<bool> SupraventricularBeats(std::span<const TComplex> beats, std::span<const TViolate> events)
{
    return supraventricularBeats(beats, events);
}

std::vector<bool> SupraventricularBeats(std::span<TComplex* const> beats, std::span<const TViolate> events)
{
    return supraventricularBeats(beats, events);
}

TViolate ReadViolate(core::ByteReader& r)
{
    TViolate v;
    v.Start = r.i32("start");
    v.End = r.i32("end");
    v.Type = r.i16("type");
    // One check after the three reads is enough, and it keeps a half-read record from reaching the
    // caller.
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
