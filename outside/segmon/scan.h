#pragma once

// What the ST library finds over a list of quanta: the automatic etalon, the episodes, the counts
// of the browse depth. Internal to the ST library.

#include <cstdint>
#include <span>
#include <vector>

#include "outside/segmon/segmon.h"

namespace segmon {

using Quanta = std::span<TStQuant* const>;

std::int32_t FindAutoEtalon(Quanta quanta, const TStParams& params);

// The episodes in order of start.
std::vector<TStEvent> ScanEpisodes(const TStQuant& etalon, Quanta quanta, const TStParams& params);

TStDeflex BrowseDepth(const TStQuant& etalon, Quanta quanta, int lead, const TStParams& params);

} // namespace segmon
