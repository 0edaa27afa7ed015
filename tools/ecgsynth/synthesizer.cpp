#include "tools/ecgsynth/synthesizer.h"

#include <algorithm>
#include <cmath>

namespace ecgsynth {

Synthesizer::Synthesizer(const SynthOptions& options)
    : m_plan(std::make_unique<Scenario>(options))
    , m_morphology(options.Leads, options.Seed)
    , m_noise(*m_plan)
    , m_leads(options.Leads)
    , m_channels(options.Leads + (options.PacemakerChannel ? 1 : 0))
    , m_unitsPerMv(100.0 * std::ldexp(1.0, options.AdcBits - 10))
    , m_limit((1 << (options.AdcBits - 1)) - 1)
{
}

std::int64_t Synthesizer::Render(std::span<std::int16_t> out)
{
    const std::int64_t first = m_position;
    const std::int64_t count
        = std::min<std::int64_t>(static_cast<std::int64_t>(out.size()) / m_channels, Frames() - first);
    if (count <= 0)
        return 0;
    m_block.assign(static_cast<std::size_t>(count * m_leads), 0.0f);
    float* block = m_block.data();

    const std::vector<PlannedBeat>& beats = m_plan->Beats();
    while (m_nextBeat < beats.size() && beats[m_nextBeat].Position + Morphology::ReachAfter < first)
        ++m_nextBeat;
    // A P wave that was not conducted, or one after a long PR, lies well before its beat, and beats
    // are drawn in order.
    for (std::size_t k = m_nextBeat; k < beats.size() && beats[k].Position - Morphology::BlockedPReach < first + count;
         ++k)
        if (beats[k].Position - Morphology::ReachBeforeOf(beats[k]) < first + count)
            m_morphology.AddBeat(beats[k], first, count, block);

    for (std::int64_t n = std::max(first, Scenario::CalibrationStart);
         n <= std::min(first + count - 1, Scenario::CalibrationEnd); ++n)
        for (int lead = 0; lead < m_leads; ++lead)
            block[(n - first) * m_leads + lead] += 1.0f;

    m_noise.Add(first, count, block);

    const auto scale = static_cast<float>(m_unitsPerMv);
    const auto limit = static_cast<float>(m_limit);
    for (std::int64_t n = 0; n < count; ++n) {
        std::int16_t* frame = &out[static_cast<std::size_t>(n * m_channels)];
        for (int lead = 0; lead < m_leads; ++lead)
            frame[lead]
                = static_cast<std::int16_t>(std::lrint(std::clamp(block[n * m_leads + lead] * scale, -limit, limit)));
        if (m_channels > m_leads)
            frame[m_leads] = 0;
    }
    if (m_channels > m_leads) {
        // A spike moves the channel by the whole half range from its rest, as a recorder's pacing
        // detector does.
        const auto spike = static_cast<std::int16_t>((1 << (m_plan->Options().AdcBits - 1)) - 1);
        for (std::size_t k = m_nextBeat;
             k < beats.size() && beats[k].Position - Morphology::ReachBefore < first + count; ++k)
            for (std::int64_t n = beats[k].Spike; beats[k].Spike >= 0 && n < beats[k].Spike + 2; ++n)
                if (n >= first && n < first + count)
                    out[static_cast<std::size_t>((n - first) * m_channels + m_leads)] = spike;
    }
    m_position += count;
    return count;
}

} // namespace ecgsynth
