#pragma once

#include <cstdint>
#include <vector>

// A moving-average high-pass filter: the output is the last input less the mean of the last N
// inputs, times a gain, clipped to 16 bits. N = rate x 0.512 / cutoff (0 when either is not
// positive: the filter then passes the input times the gain). With startFill, while the window is
// still filling, the part of the window not yet filled counts as holding the running average of
// the first inputs, so the output does not jump at the start.
namespace DVX {

class TFilterHighpass
{
public:
    explicit TFilterHighpass(bool startFill);

    void Setup(double rate, double cutoff, double gain);
    void Push(int sample);
    std::int16_t Output() const;
    int Mean() const;

    int Window() const { return m_window; }

private:
    int m_window = 0; // N
    std::int64_t m_count = 0; // samples pushed since Setup
    bool m_full = false; // Count >= N
    bool m_startFill;
    std::vector<std::int32_t> m_ring;
    int m_startAverage = 0;
    int m_last = 0;
    std::int64_t m_sum = 0;
    double m_gain = 1.0;
};

} // namespace DVX
