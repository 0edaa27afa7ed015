#include "formats/limbleads.h"

namespace formats {

namespace {

template <typename T, typename Wide>
std::array<T, 12> leadsFromTwoLimbs(const std::array<T, 8>& in, bool fromFoot, bool toWilson)
{
    const Wide a = in[0], b = in[1];
    std::array<Wide, 6> limb;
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

} // namespace formats
