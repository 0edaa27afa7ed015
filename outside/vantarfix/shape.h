#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vantarfix {

// The samples the matcher reads: interleaved frames, the chosen lead channels, each sample taken
// as an unsigned 16-bit code. Frames are never read outside [0, Frames).
struct LeadSignal
{
    const std::int16_t* Samples = nullptr;
    std::int64_t Frames = 0;
    std::int32_t Channels = 0;
    std::span<const int> Leads;

    std::int32_t Code(std::int64_t frame, int lead) const
    {
        return static_cast<std::uint16_t>(Samples[frame * Channels + lead]);
    }
    // x[n+1] - x[n-1] of a lead and its square summed over the leads; n in [1, Frames - 2].
    std::int32_t Slope(std::int64_t n, int lead) const { return Code(n + 1, lead) - Code(n - 1, lead); }
    std::int64_t SlopeEnergy(std::int64_t n) const;
};

// Shifts a candidate may be scored at: bit s + MaxShift set for each allowed shift s.
inline constexpr int MaxShift = 4;
using ShiftMask = std::uint32_t;
inline constexpr ShiftMask AllShifts = (1u << (2 * MaxShift + 1)) - 1;

struct Score
{
    double Similarity = 0;
    std::int32_t Shift = 0;
    bool Scored = false; // false when no shift was allowed
};

// The template: the leads' slopes (LeadSignal::Slope) over a window around its point, each lead
// about its own mean, and the correlation of a candidate window with it. Windows hold frames
// whose slope can be measured, [1, Frames - 2].
class Shape
{
public:
    static constexpr int Before = 25; // samples before the point
    static constexpr int After = 38; // samples after it

    // The window around `point` (a frame of the signal), cut where the slopes begin or end; flat
    // when fewer than 2 frames remain.
    Shape(const LeadSignal& signal, std::int64_t point);

    bool Flat() const noexcept { return m_norm2 <= 0; }
    // Window offsets from the point, both inclusive.
    int First() const noexcept { return m_first; }
    int Last() const noexcept { return m_last; }

    // The best correlation of the window around `point` + shift with the template, over the
    // allowed shifts that keep the window inside the signal; the shift nearest 0 on a tie, the
    // negative one of two equally near.
    Score Match(std::int64_t point, ShiftMask allowed) const;

private:
    const LeadSignal& m_signal;
    int m_first = 0;
    int m_last = 0;
    int m_width = 0;
    std::vector<double> m_values; // lead by lead, m_width each, about each lead's mean
    double m_norm2 = 0;
    mutable std::vector<double> m_span; // candidate samples, lead by lead
    mutable std::vector<std::int64_t> m_sums; // prefix sums of m_span and of its squares
};

// Peaks of the slope energy: frames p in [1, Frames - 2] whose energy is the largest within
// PeakReach frames either side (the earlier of equal values) and at least `floor`, in frame order.
inline constexpr int PeakReach = 12;
std::vector<std::int64_t> SlopePeaks(const LeadSignal& signal, std::int64_t floor);

} // namespace vantarfix
