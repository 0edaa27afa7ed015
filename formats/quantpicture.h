#pragma once

#include <cstdint>

// The averaged beat of an ST or QT quantum as the ST and QT libraries draw it for the painters
// and reports: an in-memory record of 3,080 bytes, never stored. The libraries put the reference
// point at sample 40 and write 40 into Origin. Count is the number of valid samples per lead
// (0..512); below 1 there is no curve.
struct TQuantPicture
{
    static constexpr int Leads = 3;
    static constexpr int Slots = 512;
    static constexpr std::int32_t ReferenceSample = 40;

    std::int32_t Origin = 0; // index of the sample drawn at the beat's reference point
    std::int32_t Count = 0; // valid samples per lead
    std::int16_t Samples[Leads][Slots] = {}; // ADC units, lead 0 first
};

static_assert(sizeof(TQuantPicture) == 3080);
