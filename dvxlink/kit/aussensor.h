#pragma once

#include <cstdint>

namespace DVX {

// The auscultatory sensor's code from the state byte the later blood-pressure recorders answer
// with: 0 without a sensor (bit 0 clear); else 2 unless bit 1 is set, plus 4 with bit 2.
inline int AusSensorCodeOfState(std::uint8_t state)
{
    if (!(state & 1))
        return 0;
    return ((state & 2) ? 0 : 2) + ((state & 4) ? 4 : 0);
}

} // namespace DVX
