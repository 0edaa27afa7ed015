#pragma once

#include <cstdint>

#include "formats/complex.h"

namespace testsupport {

// A beat record with its fiducial point, its class and its bounds (QRS onset and end, T end, in
// samples from the point); every other field as a new record has it.
inline TComplex BeatRecord(std::int32_t position, char cls = 'N', std::int16_t qrsOnset = -10,
    std::int16_t qrsEnd = 12, std::int16_t tEnd = 90)
{
    return { .QrsOnset = qrsOnset, .Position = position, .QrsEnd = qrsEnd, .TEnd = tEnd, .Class = cls };
}

} // namespace testsupport
