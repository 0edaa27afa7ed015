/*
 * Turns the pass number and beat index into one sample position for the whole run, hands it to the
 * callback, and latches the first refusal.
 */
#include "outside/rhythm/pacer.h"

#include <algorithm>
#include <utility>

namespace rhythm {

// The lower bounds keep the divisor in Reached above zero and its span from going negative.
Pacer::Pacer(
    std::function<bool(std::int32_t)> report, std::int32_t first, std::int32_t last, int passes, std::size_t beats)
    : m_report(std::move(report))
    , m_first(first)
    , m_last(std::max(first, last))
    , m_passes(std::max(passes, 1))
    , m_beats(std::max<std::size_t>(beats, 1))
{
}

std::int32_t Pacer::Reached(std::size_t index) const
{
    const std::int64_t total = static_cast<std::int64_t>(m_passes) * static_cast<std::int64_t>(m_beats);
    // With 2 passes of 100 beats, pass 1 at index 50 gives 150 of 200: samples 1000 to 5000 yield
    // 4000.
    const std::int64_t done
        = static_cast<std::int64_t>(std::clamp(m_pass, 0, m_passes - 1)) * static_cast<std::int64_t>(m_beats)
        + static_cast<std::int64_t>(std::min(index, m_beats));
    const double span = static_cast<double>(static_cast<std::int64_t>(m_last) - m_first);
    const double share = static_cast<double>(done) / static_cast<double>(total);
    return static_cast<std::int32_t>(m_first + static_cast<std::int64_t>(span * share));
}

bool Pacer::report(std::size_t index)
{
    if (m_stopped)
        return false;
    // Without a callback nothing stops the run.
    if (m_report && !m_report(Reached(index)))
        m_stopped = true;
    return !m_stopped;
}

} // namespace rhythm
