/*
 * Marks a beat as paced by looking for short excursions of the pacemaker channel in a window
 * ending at the QRS. Rest level and threshold are measured afresh from each window, so nothing
 * carries over between beats. Pulses are collected first, then the ventricular spike is chosen,
 * because the atrial search is measured back from it.
 */
#include "outside/recog/pacing.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace recog {
namespace {

// Covers the farthest atrial spike, 60 + 350 = 410 ms before the onset, with 50 ms to spare.
constexpr int SearchBefore = Ms(460);
constexpr int MaxSpikeWidth = Ms(40);
constexpr int VentricularBefore = Ms(60);
constexpr int AtrialNear = Ms(60);
constexpr int AtrialFar = Ms(350);

} // namespace

Pacing::Pacing(const SignalView& signal)
    : m_signal(signal)
{
}

void Pacing::Mark(Beat& beat) const
{
    beat.VentricularSpike = 0;
    beat.AtrialSpike = 0;
    if (!m_signal.HasPacemaker())
        return;
    const std::int64_t onset = beat.Position + beat.QrsOnset;
    const std::int64_t from = std::max<std::int64_t>(0, onset - SearchBefore);
    const std::int64_t to = std::min<std::int64_t>(m_signal.Frames() - 1, std::max(onset, beat.Position));
    if (to <= from)
        return;

    // The channel's rest level and spread over the window (median, median deviation).
    std::vector<std::int32_t> v;
    v.reserve(static_cast<std::size_t>(to - from + 1));
    for (std::int64_t n = from; n <= to; ++n)
        v.push_back(m_signal.Pacemaker(n));
    // nth_element reorders its input, so it works on a copy; v must stay in time order for the
    // pulse scan.
    std::vector<std::int32_t> sorted = v;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const std::int32_t rest = sorted[sorted.size() / 2];
    for (std::int32_t& s : sorted)
        s = std::abs(s - rest);
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const std::int32_t spread = sorted[sorted.size() / 2];
    // The second term keeps a flat channel (spread 0) from turning tiny ripples into pulses: with
    // 16 bits it is 2048, so a spread of 100 (801) yields 2048 and one of 300 yields 2401.
    const std::int32_t threshold = std::max<std::int32_t>(8 * spread + 1, 1 << (m_signal.AdcBits() - 5));

    // Pulses: runs of samples beyond the threshold, no wider than a spike.
    std::int64_t ventricular = -1, atrialCandidates[8];
    int atrialCount = 0;
    std::vector<std::int64_t> pulses;
    for (std::int64_t n = from; n <= to; ++n) {
        if (std::abs(v[static_cast<std::size_t>(n - from)] - rest) <= threshold)
            continue;
        std::int64_t e = n;
        while (e + 1 <= to && std::abs(v[static_cast<std::size_t>(e + 1 - from)] - rest) > threshold)
            ++e;
        // A run already under way at the window's first sample is dropped, as its true start and
        // width are unknown.
        if (e - n + 1 <= MaxSpikeWidth && n > from)
            pulses.push_back(n);
        n = e;
    }
    // The latest pulse in range wins.
    for (std::int64_t p : pulses)
        if (p >= onset - VentricularBefore && p <= to)
            ventricular = p;
    const std::int64_t anchor = ventricular >= 0 ? ventricular : onset;
    for (std::int64_t p : pulses)
        if (p >= anchor - AtrialFar && p <= anchor - AtrialNear && atrialCount < 8)
            atrialCandidates[atrialCount++] = p;

    // Offsets count from the fiducial point, negative before it; a spike exactly there becomes -1
    // because 0 means none.
    auto offset = [&](std::int64_t p) {
        const std::int64_t o = p - beat.Position;
        return static_cast<std::int32_t>(o == 0 ? -1 : o);
    };
    if (ventricular >= 0)
        beat.VentricularSpike = offset(ventricular);
    if (atrialCount > 0)
        beat.AtrialSpike = offset(atrialCandidates[atrialCount - 1]);
}

} // namespace recog
