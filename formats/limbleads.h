#pragma once

#include <array>
#include <cstdint>

// The twelve standard leads from a recorder's eight measured values: two limb values A and B and
// the six chest values C1..C6. Divisions truncate toward zero. The recorder library (its twelve-
// lead probe) and the lead-conversion library (8-lead signal files) both derive the leads here.
//
// Without fromFoot, A and B are leads I and II. With fromFoot they are measured against the
// left-leg electrode (A = -II, B = -III), as in signal files with the lead-system letter 'A'.
// With toWilson, (A + B) / 3 is taken off each chest value.
// The output order is I, II, III, aVR, aVL, aVF, V1..V6.
namespace formats {

std::array<std::int16_t, 12> LeadsFromTwoLimbs16(const std::array<std::int16_t, 8>& in, bool fromFoot, bool toWilson);
std::array<std::int32_t, 12> LeadsFromTwoLimbs32(const std::array<std::int32_t, 8>& in, bool fromFoot, bool toWilson);

} // namespace formats
