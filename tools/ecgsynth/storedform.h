#pragma once

#include <cstdint>
#include <vector>

#include "tools/ecgsynth/scenario.h"

namespace ecgsynth {

// A whole recording in memory in the study's stored form, as the program maps its signal file:
// frames of the leads (and the pacemaker channel when asked for), offset binary around
// 2^(AdcBits - 1) and negated, as the signal-file writer stores what recorders give.
struct StoredRecording
{
    std::vector<std::int16_t> Samples;
    std::int64_t Frames = 0;
    int Channels = 0;
    int Leads = 0;
    int AdcBits = 0;
};

// Renders the recording of the options (options that CheckOptions accepted).
StoredRecording RenderStored(const SynthOptions& options);

} // namespace ecgsynth
