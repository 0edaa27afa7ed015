/*
 * Spreads packed electrode states over the twelve leads and averages a pair of lead values.
 */
#include "dvxlink/signal/leads.h"

namespace DVX {

std::uint32_t ElectrodeStatusExpand(std::uint32_t status, bool fromFoot)
{
    const std::uint32_t a = status & 3, b = (status >> 2) & 3;
    // State 1 outranks state 2: limbs 2 and 1 combine to 1.
    const std::uint32_t c = (a == 1 || b == 1) ? 1 : (a == 2 || b == 2) ? 2 : 0;
    std::uint32_t states[12];
    states[0] = fromFoot ? c : a;
    states[1] = fromFoot ? a : b;
    states[2] = fromFoot ? b : c;
    states[3] = states[4] = states[5] = c;
    for (int i = 0; i < 6; ++i)
        states[6 + i] = (status >> (4 + 2 * i)) & 3;
    std::uint32_t out = 0;
    for (int i = 0; i < 12; ++i)
        out |= states[i] << (2 * i);
    return out;
}

std::int16_t MeanOfLeadPair(const std::int16_t* leads)
{
    // The sum is formed in int, so two large values cannot overflow.
    return static_cast<std::int16_t>((leads[6] + leads[8]) / 2);
}

} // namespace DVX
