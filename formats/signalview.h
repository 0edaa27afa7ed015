#pragma once

#include <cstdint>

// Every study signal the analysis and the pages see runs at this rate (4 ms a sample); files of
// other rates are converted to it when they are opened.
inline constexpr std::int32_t kSamplesPerSecond = 250;

// A study's signal as the outside analysis libraries read it: interleaved 16-bit frames mapped by
// the study, read in place and never owned. Sample s of channel c is Data[s * Channels + c]; the
// first Leads channels are leads, the rest auxiliary. AdcBits tells the scale: 100 x 2^(AdcBits -
// 10) ADC units per millivolt. An empty view has Data null and Samples 0.
struct TSignalView
{
    const std::int16_t* Data = nullptr; // first sample of the first frame
    std::int32_t Channels = 0; // per frame
    std::int32_t Leads = 0; // Channels less the auxiliary channels
    std::int64_t Samples = 0; // frames
    std::int32_t AdcBits = 10;
};
