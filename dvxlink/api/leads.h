#pragma once

#include <array>
#include <cstdint>

// The twelve standard leads from a recorder's eight measured values: two limb values A and B and
// the six chest values C1..C6. Divisions truncate toward zero.
//
// Without fromFoot, A and B are leads I and II. With fromFoot they are measured against the
// left-leg electrode (A = -II, B = -III). With toWilson, (A + B) / 3 is taken off each chest value.
// The output order is I, II, III, aVR, aVL, aVF, V1..V6.
namespace DVX {

std::array<std::int16_t, 12> LeadsFromTwoLimbs16(const std::array<std::int16_t, 8>& in, bool fromFoot, bool toWilson);
std::array<std::int32_t, 12> LeadsFromTwoLimbs32(const std::array<std::int32_t, 8>& in, bool fromFoot, bool toWilson);

// The recorder's packed electrode states (2 bits each: limb A in bits 0-1, limb B in bits 2-3,
// the chest electrodes in bits 4-15) as 2-bit states of the twelve leads (lead i in bits 2i,
// 2i + 1). The combined limb state is 1 when either limb is 1, else 2 when either is 2, else 0.
std::uint32_t ElectrodeStatusExpand(std::uint32_t status, bool fromFoot);

// (value 6 + value 8) / 2 of a twelve-lead record.
std::int16_t MeanOfLeadPair(const std::int16_t* leads);

} // namespace DVX
