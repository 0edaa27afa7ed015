/*
 * Removes the slow baseline from a stream of samples. Setup sizes and clears the window, Push
 * keeps its running sum in a ring, and Output and Mean read the result without changing the state,
 * so they may be called any number of times between pushes.
 */
#include "dvxlink/signal/filterhighpass.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace DVX {

TFilterHighpass::TFilterHighpass(bool startFill)
    : m_startFill(startFill)
{
}

void TFilterHighpass::Setup(double rate, double cutoff, double gain)
{
    m_ring.clear();
    m_window = 0;
    if (rate > 0 && cutoff > 0) {
        // At 500 Hz and a cutoff of 0.04 this gives 500 x 0.512 / 0.04 = 6400 samples.
        const double n = std::trunc(rate * 0.512 / cutoff);
        // A window beyond what a day of samples could fill would only waste memory.
        m_window = n >= 1 ? static_cast<int>(std::min(n, 1e8)) : 0;
    }
    m_ring.assign(static_cast<std::size_t>(m_window), 0);
    m_gain = gain != 0 ? gain : 1.0;
    m_count = 0;
    m_full = false;
    m_sum = 0;
    m_startAverage = 0;
    m_last = 0;
}

void TFilterHighpass::Push(int sample)
{
    if (m_window > 0) {
        auto& slot = m_ring[static_cast<std::size_t>(m_count % m_window)];
        // Once the window is full, the slot holds the oldest sample, which must leave the sum
        // before it is overwritten.
        if (m_full)
            m_sum -= slot;
        slot = sample;
        m_sum += sample;
        if (!m_full && m_startFill)
            m_startAverage = static_cast<int>((static_cast<std::int64_t>(sample) + m_startAverage) / 2);
        ++m_count;
        m_full = m_count >= m_window;
    }
    m_last = sample;
}

std::int16_t TFilterHighpass::Output() const
{
    double a = m_last;
    if (m_window > 0) {
        a = static_cast<double>(m_last - m_sum / m_window);
        // With a window of 4 and one sample pushed, three quarters of the start average are
        // subtracted as well.
        if (m_startFill && !m_full)
            a = std::trunc(
                a - static_cast<double>(m_startAverage) * static_cast<double>(m_window - m_count) / m_window);
    }
    const double out = std::trunc(a * m_gain);
    // Clamping does not remove a NaN, and converting one to an integer is undefined.
    if (std::isnan(out))
        return 0;
    return static_cast<std::int16_t>(std::clamp(out, -32768.0, 32767.0));
}

int TFilterHighpass::Mean() const
{
    if (m_window == 0)
        return 0;
    const double mean = std::trunc(static_cast<double>(m_sum / m_window) * m_gain);
    return static_cast<int>(std::clamp(mean, static_cast<double>(std::numeric_limits<int>::min()),
        static_cast<double>(std::numeric_limits<int>::max())));
}

} // namespace DVX
