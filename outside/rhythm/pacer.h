#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace rhythm {

// Keeps the caller informed while the passes run and tells them when to stop. Every pass walks
// the beats; Tick is called per beat and, every 4,096 beats, reports how far the whole run has
// got, mapped onto the samples from the first beat to the last, so the sample reached only grows.
class Pacer
{
public:
    // `report` receives the sample reached and returns false when the run must stop.
    Pacer(std::function<bool(std::int32_t reached)> report, std::int32_t first, std::int32_t last, int passes,
        std::size_t beats);

    // Starts the next pass (they are counted from 0).
    void Pass(int pass)
    {
        m_pass = pass;
        m_reported = SIZE_MAX;
    }

    // At beat `index` of the pass (indices only grow within a pass, and may skip): reports once
    // per 4,096 beats. False when the run must stop.
    bool Tick(std::size_t index)
    {
        if (index / Every == m_reported)
            return !m_stopped;
        m_reported = index / Every;
        return report(index);
    }

    bool Stopped() const { return m_stopped; }
    std::int32_t Reached(std::size_t index) const;

private:
    static constexpr std::size_t Every = 4096;

    bool report(std::size_t index);

    std::function<bool(std::int32_t)> m_report;
    std::int32_t m_first;
    std::int32_t m_last;
    int m_passes;
    std::size_t m_beats;
    int m_pass = 0;
    std::size_t m_reported = SIZE_MAX; // the last block of 4,096 beats reported in this pass
    bool m_stopped = false;
};

} // namespace rhythm
