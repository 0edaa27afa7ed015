// The low-pass behind the rate conversion: a Kaiser-windowed sinc centred on each output sample's
// position in the source, one set of weights per distinct fractional position.
#include "outside/splicor/splicor.h"

#include <cmath>
#include <numbers>
#include <numeric>

namespace splicor {

namespace {

constexpr std::int32_t kOutputRate = 250;
constexpr double kAttenuationDb = 60; // the design's ripple: 0.009 dB in the pass band
constexpr double kPassEdge = 40; // Hz
constexpr double kPassShare = 0.32; // of the source rate, when that is lower
constexpr double kStopEdge = kOutputRate / 2.0; // Hz

// The zeroth-order modified Bessel function of the first kind, by its power series.
double besselI0(double x)
{
    double sum = 1, term = 1;
    for (int k = 1; k < 50 && term > 1e-12 * sum; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

} // namespace

TRateFilter::TRateFilter(std::int32_t rate)
    : m_rate(rate)
{
    const std::int32_t common = std::gcd(rate, kOutputRate);
    m_phases = kOutputRate / common;
    if (rate == kOutputRate) {
        // The samples pass as they are.
        m_reach = 0;
        m_taps = 1;
        m_weights = { 1.0 };
        return;
    }
    // Band edges in Hz: when upsampling the source's own band limits them.
    const double pass = std::min(kPassEdge, kPassShare * rate);
    const double stop = std::min(kStopEdge, rate / 2.0);
    const double cutoff = (pass + stop) / 2 / rate; // cycles per source frame
    const double transition = (stop - pass) / rate;
    // Kaiser's estimate of the length for the attenuation and the transition width.
    const double beta = 0.1102 * (kAttenuationDb - 8.7);
    const double halfWidth = (kAttenuationDb - 8) / (2.285 * 2 * std::numbers::pi * transition) / 2;
    m_reach = static_cast<std::int32_t>(std::ceil(halfWidth));
    m_taps = 2 * m_reach + 2;

    m_weights.assign(static_cast<std::size_t>(m_phases) * static_cast<std::size_t>(m_taps), 0.0);
    const double norm = besselI0(beta);
    for (std::int32_t phase = 0; phase < m_phases; ++phase) {
        // The position lies `fraction` past the source frame From(i); tap t is frame From(i) + t.
        const double fraction = static_cast<double>(phase) * common / kOutputRate;
        double* w = &m_weights[static_cast<std::size_t>(phase) * static_cast<std::size_t>(m_taps)];
        double sum = 0;
        for (std::int32_t t = 0; t < m_taps; ++t) {
            const double tau = static_cast<double>(t - m_reach) - fraction;
            const double x = tau / halfWidth;
            if (std::fabs(x) >= 1)
                continue;
            const double arg = 2 * std::numbers::pi * cutoff * tau;
            const double sinc = tau == 0 ? 1.0 : std::sin(arg) / arg;
            w[t] = sinc * besselI0(beta * std::sqrt(1 - x * x)) / norm;
            sum += w[t];
        }
        // Unit gain at 0 Hz at every position: a steady level passes exactly.
        for (std::int32_t t = 0; t < m_taps; ++t)
            w[t] /= sum;
    }
}

std::int64_t TRateFilter::From(std::int64_t i) const
{
    return i * m_rate / kOutputRate - m_reach;
}

const double* TRateFilter::Weights(std::int64_t i) const
{
    const std::int64_t phase = (i * m_rate % kOutputRate) * m_phases / kOutputRate;
    return &m_weights[static_cast<std::size_t>(phase) * static_cast<std::size_t>(m_taps)];
}

} // namespace splicor
