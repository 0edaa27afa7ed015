#include "outside/recog/atrial.h"

#include <algorithm>
#include <cmath>

namespace recog {
namespace {

// Takes the least-squares line away from `n` values of `in` into `out` (in sample order, so the
// sums are the same on every machine).
void detrend(const float* in, int n, float* out)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int k = 0; k < n; ++k) {
        sx += k;
        sy += in[k];
        sxx += static_cast<double>(k) * k;
        sxy += static_cast<double>(k) * in[k];
    }
    const double d = n * sxx - sx * sx;
    const double slope = d != 0 ? (n * sxy - sx * sy) / d : 0.0;
    const double intercept = (sy - slope * sx) / n;
    for (int k = 0; k < n; ++k)
        out[k] = static_cast<float>(in[k] - (intercept + slope * k));
}

} // namespace

bool AtrialTemplate::Compare(const AtrialWindow& window, float& correlation) const
{
    correlation = 0;
    if (!Known() || window.Leads != m_leads || m_leads <= 0)
        return false;
    // The template is a mean of detrended windows, so it holds no line itself: its product with
    // a window is that with the detrended window, and only the window's energy needs the line
    // taken away (the energy of its least-squares line, from its sum and its first moment).
    constexpr double n = AtrialLength;
    constexpr double meanK = (n - 1) / 2;
    constexpr double spreadK = n * (n * n - 1) / 12; // sum of (k - meanK)^2
    double bb = 0;
    for (int l = 0; l < m_leads; ++l)
        for (const float t : m_template[static_cast<std::size_t>(l)])
            bb += static_cast<double>(t) * t;
    if (bb <= 0)
        return false;
    double best = -2;
    for (int shift = -AtrialShift; shift <= AtrialShift; ++shift) {
        double ab = 0, aa = 0;
        for (int l = 0; l < m_leads; ++l) {
            const float* a = window.Lead[static_cast<std::size_t>(l)].data() + AtrialShift + shift;
            const auto& t = m_template[static_cast<std::size_t>(l)];
            double sum = 0, squares = 0, moment = 0, product = 0;
            for (int k = 0; k < AtrialLength; ++k) {
                const double v = a[k];
                sum += v;
                squares += v * v;
                moment += (k - meanK) * v;
                product += v * t[static_cast<std::size_t>(k)];
            }
            ab += product;
            aa += std::max(0.0, squares - sum * sum / n - moment * moment / spreadK);
        }
        if (aa <= 0)
            continue;
        const double c = ab / std::sqrt(aa * bb);
        best = std::max(best, c);
    }
    if (best < -1.5)
        return false;
    correlation = static_cast<float>(std::clamp(best, -1.0, 1.0));
    return true;
}

void AtrialTemplate::Learn(const AtrialWindow& window)
{
    if (window.Leads <= 0)
        return;
    if (window.Leads != m_leads) {
        m_leads = window.Leads;
        m_count = 0;
    }
    std::array<std::array<float, AtrialLength>, 3> detrended {};
    double energy = 0;
    for (int l = 0; l < m_leads; ++l) {
        auto& a = detrended[static_cast<std::size_t>(l)];
        detrend(window.Lead[static_cast<std::size_t>(l)].data() + AtrialShift, AtrialLength, a.data());
        for (const float v : a)
            energy += static_cast<double>(v) * v;
    }
    // A stretch without a P wave (a junctional rhythm, or the atria standing still) is no sinus
    // wave: learnt, it would make the sinus beats that come back look foreign. Once the template
    // holds a wave, a window with far less in it is left out.
    if (Known() && energy * FlatShare < m_energy)
        return;
    const int weight = std::min(m_count + 1, Memory);
    for (int l = 0; l < m_leads; ++l) {
        const auto& a = detrended[static_cast<std::size_t>(l)];
        auto& t = m_template[static_cast<std::size_t>(l)];
        for (int k = 0; k < AtrialLength; ++k)
            t[static_cast<std::size_t>(k)]
                += (a[static_cast<std::size_t>(k)] - t[static_cast<std::size_t>(k)]) / static_cast<float>(weight);
    }
    m_energy += (energy - m_energy) / weight;
    ++m_count;
}

void LongCycles::Add(std::int64_t rr)
{
    if (rr <= 0)
        return;
    m_values[m_next] = static_cast<std::int32_t>(std::min<std::int64_t>(rr, 1 << 30));
    m_next = (m_next + 1) % Memory;
    m_count = std::min(m_count + 1, Memory);
    std::array<std::int32_t, Memory> sorted = m_values;
    const auto end = sorted.begin() + static_cast<std::ptrdiff_t>(m_count);
    const auto at = sorted.begin() + static_cast<std::ptrdiff_t>(m_count * 7 / 8);
    std::nth_element(sorted.begin(), at, end);
    m_long = *at;
}

std::uint8_t AtrialLikenessCode(bool known, float correlation)
{
    if (!known)
        return 0;
    const long code = 101 + std::lround(100.0 * std::clamp(correlation, -1.0f, 1.0f));
    return static_cast<std::uint8_t>(std::clamp<long>(code, 1, 201));
}

} // namespace recog
