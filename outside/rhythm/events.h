#pragma once

#include <cstdint>
#include <vector>

#include "formats/violate.h"
#include "outside/rhythm/beats.h"
#include "outside/rhythm/pacer.h"
#include "outside/rhythm/prematurity.h"

namespace rhythm {

// The rhythm events of the series, sorted by start (see rhythm.h for the types and spans).
bool FindEvents(const std::vector<Beat>& beats, const Prematurity& prematurity, const Limits& limits, Pacer& pacer,
    std::vector<TViolate>& events);

} // namespace rhythm
