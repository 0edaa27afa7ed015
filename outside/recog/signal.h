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

    // Reads one lead frame by frame (frames inside the signal), as ValueInside does; a copy of
    // what the reads need, so that a loop over frames keeps it in registers.
    struct LeadReader
    {
        const std::int16_t* samples;
        std::int64_t channels;
        std::int32_t zero;
        int shift;
        bool offsetBinary;
        std::int32_t railLow;
        std::int32_t railHigh;

        std::int32_t Read(std::int64_t frame, bool& clipped) const
        {
            const auto r = static_cast<std::uint16_t>(samples[frame * channels]);
            const std::int32_t raw = offsetBinary ? static_cast<std::int32_t>(r) - zero : static_cast<std::int16_t>(r);
            clipped = raw <= railLow + 1 || raw >= railHigh - 1;
            const std::int32_t v = offsetBinary ? -raw : raw;
            return shift >= 0 ? v * (1 << shift) : v >> -shift;
        }
    };
    LeadReader Reader(int lead) const
    {
        return { m_samples + m_leads[static_cast<std::size_t>(lead)], m_channels, m_zero, m_shift, m_offsetBinary,
            m_railLow, m_railHigh };
    }

    // Voltages of one lead over the frames [from, to] into `out` (to - from + 1 values), each
    // frame clamped as by Value.
    void Values(int lead, std::int64_t from, std::int64_t to, std::int32_t* out) const
    {
        const std::int16_t* samples = m_samples + m_leads[static_cast<std::size_t>(lead)];
        const std::int64_t channels = m_channels;
        const std::int32_t zero = m_zero;
        const int shift = m_shift;
        const bool offsetBinary = m_offsetBinary;
        auto value = [&](std::int64_t frame) {
            const auto r = static_cast<std::uint16_t>(samples[frame * channels]);
            const std::int32_t v = offsetBinary ? zero - static_cast<std::int32_t>(r) : static_cast<std::int16_t>(r);
            return shift >= 0 ? v * (1 << shift) : v >> -shift;
        };
        // Clamped frames before and after the signal; the frames inside without the clamp.
        std::int64_t n = from;
        for (; n <= to && n < 0; ++n)
            *out++ = value(clamp(n));
        const std::int64_t inside = std::min<std::int64_t>(to, m_frames - 1);
        if (offsetBinary && shift >= 0) {
            for (; n <= inside; ++n)
                *out++ = (zero - static_cast<std::int32_t>(static_cast<std::uint16_t>(samples[n * channels])))
                    * (1 << shift);
        } else if (offsetBinary) {
            for (; n <= inside; ++n)
                *out++
                    = (zero - static_cast<std::int32_t>(static_cast<std::uint16_t>(samples[n * channels]))) >> -shift;
        }
        for (; n <= to; ++n)
            *out++ = value(clamp(n));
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
