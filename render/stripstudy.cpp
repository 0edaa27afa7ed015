#include "render/stripstudy.h"

#include <algorithm>

#include "study/signal/ecgsource.h"

namespace render {

TSignalFrames::TSignalFrames(const TEcgSource* source)
{
    if (source == nullptr)
        return;
    AdcBits = source->AdcBits;
    if (source->Data == nullptr || source->SampleCount <= 0 || source->Channels <= 0)
        return;
    Data = source->Data;
    Channels = source->Channels;
    Count = source->SampleCount;
    Leads = std::clamp(source->Channels - std::max(source->AuxChannels, 0), 0, source->Channels);
    PacerChannel = source->AuxChannels > 0 ? source->Channels - 1 : -1;
}

double AdcScaleOf(int adcBits)
{
    const int b = std::clamp(adcBits, 1, 16);
    return b < 10 ? static_cast<double>(1000 >> (10 - b)) : static_cast<double>(1000 << (b - 10));
}

std::int32_t AdcZeroOf(int adcBits)
{
    const int b = std::clamp(adcBits, 1, 16);
    return (1 << (b - 1)) - 1;
}

} // namespace render
