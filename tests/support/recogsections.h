#pragma once

#include <cstdint>

#include "outside/recog/recog.h"

namespace testsupport {

// The recognition's signal section over `frames` frames of `channels` interleaved samples.
inline TRecogSignalSection RecogSignalSection(
    const std::int16_t* samples, std::int64_t frames, int channels, int adcBits)
{
    TRecogSignalSection s;
    s.Samples = samples;
    s.SamplesPerChannel = static_cast<std::int32_t>(frames);
    s.Channels = static_cast<std::uint8_t>(channels);
    s.AdcBits = static_cast<std::uint8_t>(adcBits);
    return s;
}

// The recognition's parameters from sample `first` to the last of `frames`, the first `leads`
// channels good leads.
inline TRecogParamSection RecogGoodLeads(std::int64_t frames, int leads, std::int32_t first)
{
    TRecogParamSection p;
    p.First = first;
    p.Last = static_cast<std::int32_t>(frames - 1);
    for (int ch = 0; ch < leads; ++ch)
        p.ChannelFlags[ch] = RecogLeadGood;
    return p;
}

} // namespace testsupport
