#include "dvxlink/kit/driverclock.h"

#include <chrono>
#include <thread>

namespace DVX {

TDriverClock TDriverClock::Monotonic()
{
    return { [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); },
        [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count();
        } };
}

} // namespace DVX
