#pragma once

// The day the 24-hour benchmarks synthesize, and its planned beats as the beat recognition gives
// such beats.

#include <cstdint>

#include "formats/complex.h"
#include "tools/ecgsynth/scenario.h"

namespace benchday {

// 24 hours of three leads at 12 bits.
inline ecgsynth::SynthOptions DayOptions()
{
    ecgsynth::SynthOptions o;
    o.Seconds = 24 * 3600;
    o.Leads = 3;
    o.AdcBits = 12;
    return o;
}

// The beat's position and class (V and P kept, every other class N), with the QRS onset and T end
// of a normal beat and the given QRS end.
inline TComplex PlannedComplex(const ecgsynth::PlannedBeat& b, std::int16_t qrsEnd)
{
    TComplex c;
    c.Position = static_cast<std::int32_t>(b.Position);
    c.Class = b.Class == 'V' ? 'V' : b.Class == 'P' ? 'P' : 'N';
    c.QrsOnset = -12;
    c.QrsEnd = qrsEnd;
    c.TEnd = 90;
    return c;
}

} // namespace benchday
