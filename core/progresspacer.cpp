/*
 * Decides when a long loop should report, by comparing a millisecond clock with a stored reference
 * tick that Due() or Restart() moves according to the start mode.
 */
#include "core/progresspacer.h"

#include "core/tickcount.h"

namespace core {

ProgressPacer::ProgressPacer(Start start, TickClock clock)
    : m_clock(std::move(clock))
    , m_start(start)
{
    if (m_start != Start::AtOnce)
        m_reference = now();
}

std::uint32_t ProgressPacer::now() const
{
    return m_clock ? m_clock() : TickCount();
}

bool ProgressPacer::Due()
{
    const std::uint32_t tick = now();
    // Unsigned wrap keeps this right: reference 0xFFFFFFF0 and tick 0x60 differ by 112, so more
    // than the interval.
    const bool passed = static_cast<std::uint32_t>(tick - m_reference) > IntervalMs;
    switch (m_start) {
    case Start::HoldsOff:
        return passed;
    case Start::AtOnce:
        if (m_dueOnce && !passed)
            return false;
        m_dueOnce = true;
        break;
    case Start::Waits:
        if (!passed)
            return false;
        break;
    }
    m_reference = tick;
    return true;
}

void ProgressPacer::Restart()
{
    m_reference = now();
}

} // namespace core
