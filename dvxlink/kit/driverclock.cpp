/*
 * Builds a driver clock from the kit's real sleep and steady time functions.
 */
#include "dvxlink/kit/driverclock.h"

#include "dvxlink/kit/linkclock.h"

namespace DVX {

TDriverClock TDriverClock::Monotonic()
{
    return { [](int ms) { SleepMs(ms); }, [] { return SteadyNowMs(); } };
}

} // namespace DVX
