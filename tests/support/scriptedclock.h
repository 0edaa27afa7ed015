#pragma once

#include <cstdint>
#include <vector>

#include "core/progresspacer.h"

namespace testsupport {

// A millisecond clock for the pacing tests: it answers the given ticks in turn and counts its
// readings, so that a test sees both what was paced and how often the clock was read.
struct ScriptedClock
{
    std::vector<std::uint32_t> Ticks;
    std::size_t Reads = 0;

    core::TickClock Bind()
    {
        return [this] { return Ticks.at(Reads++); };
    }
};

} // namespace testsupport
