#pragma once

#include <cstdint>

namespace DVX {

// The monotonic clock in milliseconds, and a real pause on it.
std::int64_t SteadyNowMs();
void SleepMs(int ms);

// The clock a link measures its waits with and makes its pauses on (between steps of a protocol,
// in polls). The real ports and backends keep these: a real pause and the monotonic clock (any
// origin). The emulators override both and count the time instead.
class TLinkClock
{
public:
    virtual ~TLinkClock() = default;

    virtual void Pause(int ms);
    virtual std::int64_t NowMs();
};

} // namespace DVX
