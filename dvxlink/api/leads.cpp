/*
 * Derives twelve leads, and their electrode states, from two limb values and six chest values. One
 * template does the arithmetic for both sample widths, and the public functions only pick its
 * types. Nothing keeps state, so calls are independent.
 */
#include "dvxlink/api/leads.h"

namespace DVX {

namespace {

// Wide must hold sums such as 2 * a - b, which can exceed T before the halving.
template <typename T, typename Wide>
std::array<T, 12> leadsFromTwoLimbs(const std::array<T, 8>& in, bool fromFoot, bool toWilson)
{
    const Wide a = in[0], b = in[1];
    std::array<Wide, 6> limb;
    // With A = 100 and B = 250 the first branch gives 100, 250, 150, -175, -25 and 200.
    if (!fromFoot)
        limb = { a, b, b - a, (-b - a) / 2, (2 * a - b) / 2, (2 * b - a) / 2 };
    else
        limb = { b - a, -a, -b, (2 * a - b) / 2, (2 * b - a) / 2, (-a - b) / 2 };
    const Wide wilson = toWilson ? (a + b) / 3 : 0;
    std::array<T, 12> out;
    for (int i = 0; i < 6; ++i)
        out[i] = static_cast<T>(limb[i]);
    for (int i = 0; i < 6; ++i)
        out[6 + i] = static_cast<T>(static_cast<Wide>(in[2 + i]) - wilson);
    return out;
}

} // namespace

std::array<std::int16_t, 12> LeadsFromTwoLimbs16(const std::array<std::int16_t, 8>& in, bool fromFoot, bool toWilson)
{
    return leadsFromTwoLimbs<std::int16_t, std::int32_t>(in, fromFoot, toWilson);
}

std::array<std::int32_t, 12> LeadsFromTwoLimbs32(const std::array<std::int32_t, 8>& in, bool fromFoot, bool toWilson)
{
    return leadsFromTwoLimbs<std::int32_t, std::int64_t>(in, fromFoot, toWilson);
}

std::uint32_t ElectrodeStatusExpand(std::uint32_t status, bool fromFoot)
{
    const std::uint32_t a = status & 3, b = (status >> 2) & 3;
    // State 1 outranks 2, so limb states 1 and 2 combine to 1. Leads that depend on both limbs
    // take this value.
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

// Needs at least nine values; the sum is formed in int and so cannot overflow.
std::int16_t MeanOfLeadPair(const std::int16_t* leads)
{
    return static_cast<std::int16_t>((leads[6] + leads[8]) / 2);
}

} // namespace DVX
