#include "dvxlink/kit/handover.h"

namespace DVX {

std::mutex& HandOverLock()
{
    // Never destroyed: the library's unload still closes the log under it.
    static auto* lock = new std::mutex;
    return *lock;
}

} // namespace DVX
