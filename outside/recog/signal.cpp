#include "outside/recog/signal.h"

namespace recog {

SignalView::SignalView(const TRecogSignalSection& section, std::vector<int> leadChannels, int pacemakerChannel)
    : m_samples(section.Samples)
    , m_channels(section.Channels)
    , m_frames(section.SamplesPerChannel)
    , m_bits(section.AdcBits)
    , m_offsetBinary(section.Channels <= 4)
    , m_zero(1 << (section.AdcBits - 1))
    // 100 x 2^(bits - 10) units per mV in the file; 200 = 100 x 2^1 internally.
    , m_shift(11 - section.AdcBits)
    , m_leads(std::move(leadChannels))
    , m_pacemaker(pacemakerChannel)
{
    // The rails of the converter, relative to its zero: values there are clipped.
    m_railLow = -(1 << (m_bits - 1));
    m_railHigh = (1 << (m_bits - 1)) - 1;
}

} // namespace recog
