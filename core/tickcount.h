#pragma once

#include <cstdint>

namespace core {

// Milliseconds of a monotonic clock, wrapping at 2^32 like the system tick count: compare two
// ticks by their unsigned difference. The clock of the progress pacing and of the edit journal's
// edit times.
std::uint32_t TickCount();

} // namespace core
