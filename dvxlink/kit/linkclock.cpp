/*
 * Puts the default TLinkClock on the same steady clock and sleep that direct callers use.
 */
#include "dvxlink/kit/linkclock.h"

#include <chrono>
#include <thread>

namespace DVX {

std::int64_t SteadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SleepMs(int ms)
{
    // A zero or negative pause returns at once.
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void TLinkClock::Pause(int ms)
{
    SleepMs(ms);
}

std::int64_t TLinkClock::NowMs()
{
    return SteadyNowMs();
}

} // namespace DVX
