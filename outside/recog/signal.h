#pragma once

#include <cstdint>
#include <vector>

#include "outside/recog/recog.h"

namespace recog {

// Internal amplitude unit: 5 microvolts (200 units per mV) whatever the ADC bits.
inline constexpr int UnitsPerMv = 200;
inline constexpr int SampleRate = 250;

// Milliseconds to samples at 250 per second, rounded to nearest.
constexpr int Ms(int ms)
{
    return (ms * SampleRate + 500) / 1000;
}

// Read access to the analysed leads of the mapped signal, in internal units with the sign of
// the voltage. Reads are bounds-checked by the caller's region (every index is clamped here to
// the signal so that a window touching the edge never reads outside it).
class SignalView
{
public:
    SignalView(const TRecogSignalSection& section, std::vector<int> leadChannels, int pacemakerChannel);

    int LeadCount() const { return static_cast<int>(m_leads.size()); }
    int LeadChannel(int lead) const { return m_leads[static_cast<std::size_t>(lead)]; }
    std::int32_t Frames() const { return m_frames; }
    bool HasPacemaker() const { return m_pacemaker >= 0; }

    // Voltage of one lead in internal units; index clamped to [0, Frames - 1].
    std::int32_t Value(int lead, std::int64_t frame) const
    {
        return decode(raw(m_leads[static_cast<std::size_t>(lead)], clamp(frame)));
    }

    // Voltage and clipping of one lead at a frame that lies inside the signal, in one read.
    std::int32_t ValueInside(int lead, std::int64_t frame, bool& clipped) const
    {
        const std::uint16_t r = raw(m_leads[static_cast<std::size_t>(lead)], frame);
        const std::int32_t v = rawValue(r);
        clipped = v <= m_railLow + 1 || v >= m_railHigh - 1;
        return decode(r);
    }

    // True when the sample sits on (or next to) either rail of the ADC range.
    bool Clipped(int lead, std::int64_t frame) const
    {
        const std::int32_t v = rawValue(raw(m_leads[static_cast<std::size_t>(lead)], clamp(frame)));
        return v <= m_railLow + 1 || v >= m_railHigh - 1;
    }

    // The pacemaker channel in ADC units around its own rest (sign as stored, not scaled).
    std::int32_t Pacemaker(std::int64_t frame) const { return rawValue(raw(m_pacemaker, clamp(frame))); }
    int AdcBits() const { return m_bits; }

private:
    std::int64_t clamp(std::int64_t f) const { return f < 0 ? 0 : (f >= m_frames ? m_frames - 1 : f); }
    std::uint16_t raw(int channel, std::int64_t frame) const
    {
        return static_cast<std::uint16_t>(m_samples[frame * m_channels + channel]);
    }
    // Value relative to the ADC zero, sign as stored.
    std::int32_t rawValue(std::uint16_t r) const
    {
        return m_offsetBinary ? static_cast<std::int32_t>(r) - m_zero : static_cast<std::int16_t>(r);
    }
    std::int32_t decode(std::uint16_t r) const
    {
        std::int32_t v = rawValue(r);
        if (m_offsetBinary)
            v = -v;
        return m_shift >= 0 ? v * (1 << m_shift) : v >> -m_shift;
    }

    const std::int16_t* m_samples;
    std::int64_t m_channels;
    std::int32_t m_frames;
    int m_bits;
    bool m_offsetBinary;
    std::int32_t m_zero;
    int m_shift; // left shift to internal units (negative: right shift)
    std::int32_t m_railLow;
    std::int32_t m_railHigh;
    std::vector<int> m_leads;
    int m_pacemaker;
};

} // namespace recog
