#pragma once

#include <cstdint>

#include "formats/limbleads.h"

namespace DVX {

// The twelve standard leads from two limb values and six chest values: one helper shared with the
// lead-conversion library (formats/limbleads.h).
using formats::LeadsFromTwoLimbs16;
using formats::LeadsFromTwoLimbs32;

// The recorder's packed electrode states (2 bits each: limb A in bits 0-1, limb B in bits 2-3,
// the chest electrodes in bits 4-15) as 2-bit states of the twelve leads (lead i in bits 2i,
// 2i + 1). The combined limb state is 1 when either limb is 1, else 2 when either is 2, else 0.
std::uint32_t ElectrodeStatusExpand(std::uint32_t status, bool fromFoot);

// (value 6 + value 8) / 2 of a twelve-lead record.
std::int16_t MeanOfLeadPair(const std::int16_t* leads);

} // namespace DVX
