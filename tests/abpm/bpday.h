#pragma once

#include "platform/core/datetime.h"

namespace bptest {

// The day the blood-pressure tests' measurements are taken on.
inline const TDateTime kDay = core::EncodeDate(2024, 3, 5);

} // namespace bptest
