#pragma once

#include "core/datetime.h"

namespace bptest {

// The day the blood-pressure tests' measurements are taken on.
inline const TDateTime kDay = core::EncodeDate(2024, 3, 5);
inline constexpr double kMinute = 1.0 / 1440; // of a day

} // namespace bptest
