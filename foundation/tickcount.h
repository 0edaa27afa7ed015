#pragma once

#include <cstdint>

// Milliseconds of a monotonic clock, wrapping at 2^32 like the system tick count: compare two
// ticks by their unsigned difference. Used for the progress pacing of long loops and the times of
// the edit journal.
std::uint32_t TickCount();
