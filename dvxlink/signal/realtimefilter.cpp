/*
 * Filters samples one at a time through recursive sections that keep their own input and output
 * histories. Both filters share `step` for the arithmetic and `toSample` for the final conversion
 * to 16 bits. SetRate or SetCoefficients loads the coefficients and clears the histories; each
 * Apply call then advances them by one sample, so a filter object belongs to one channel.
 */
#include "dvxlink/signal/realtimefilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace DVX {

namespace {

struct CoefficientSet
{
    int Rate;
    float B[2][5];
    float A[2][5];
};

// Section 1: the 50-Hz notch; section 2: the smoothing low-pass.
constexpr CoefficientSet Sets[] = {
    { 125,
        { { 0.9314f, 3.0178f, 4.3073f, 3.0178f, 0.9314f }, { 0.3115f, 0.3203f, 0.7054f, 0.3203f, 0.3115f } },
        { { -1.0f, -3.1252f, -4.3026f, -2.9105f, -0.8675f }, { -1.0f, -0.533f, -0.156f, -0.1076f, -0.1725f } } },
    { 250,
        { { 0.9651f, -1.1933f, 2.299f, -1.1933f, 0.9651f }, { 0.5825f, -1.5974f, 2.2602f, -1.5974f, 0.5825f } },
        { { -1.0f, 1.2145f, -2.2978f, 1.1721f, -0.931f }, { -1.0f, 2.0446f, -2.0775f, 1.1502f, -0.3477f } } },
    { 500,
        { { 0.9824f, -3.1793f, 4.5371f, -3.1793f, 0.9824f }, { 0.7656f, -2.8209f, 4.1297f, -2.8209f, 0.7656f } },
        { { -1.0f, 3.2076f, -4.5368f, 3.1511f, -0.9651f }, { -1.0f, 3.2014f, -4.0739f, 2.4404f, -0.5869f } } },
    { 1000,
        { { 0.9912f, -3.7706f, 5.5685f, -3.7706f, 0.9912f }, { 0.9355f, -3.7236f, 5.5763f, -3.7236f, 0.9355f } },
        { { -1.0f, 3.7874f, -5.5684f, 3.7539f, -0.9824f }, { -1.0f, 3.8478f, -5.5722f, 3.5995f, -0.8752f } } },
};

// Runs one sample through a section: shifts both histories, then sums b[k] x[k] + a[k] y[k]. The
// feedback terms are added, so the stored `a` carry the opposite sign to the usual denominator.
template <int N> float step(float (&x)[N], float (&y)[N], const float (&b)[N], const float (&a)[N], float input)
{
    for (int k = N - 1; k > 0; --k) {
        x[k] = x[k - 1];
        y[k] = y[k - 1];
    }
    x[0] = input;
    // After the shift this still holds the previous output. Zeroing it makes the a[0] = -1 term
    // vanish from the loop; otherwise the previous output would be subtracted.
    y[0] = 0;
    float out = 0;
    for (int k = 0; k < N; ++k)
        out += b[k] * x[k] + a[k] * y[k];
    y[0] = out;
    return out;
}

int toSample(float v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(v), -32768.0f, 32767.0f));
}

// Group delay at 0 Hz of b / (1 - a[1] z^-1 - ...), in samples.
double dcDelay(const float (&b)[5], const float (&a)[5])
{
    double sb = 0;
    double kb = 0;
    double sa = 1;
    double ka = 0;
    for (int k = 0; k < 5; ++k) {
        sb += b[k];
        kb += k * static_cast<double>(b[k]);
        if (k > 0) {
            sa -= a[k];
            ka -= k * static_cast<double>(a[k]);
        }
    }
    // A section that blocks a constant signal, or has a pole at 0 Hz, has no usable delay here; 0
    // avoids the division.
    if (std::fabs(sb) < 1e-9 || std::fabs(sa) < 1e-9)
        return 0;
    // Numerator delay less denominator delay. The symmetric five-tap numerators contribute exactly
    // 2 samples.
    return kb / sb - ka / sa;
}

} // namespace

void RealTimeFilter::Reset()
{
    for (Section& s : Sections) {
        std::memset(s.x, 0, sizeof s.x);
        std::memset(s.y, 0, sizeof s.y);
    }
    Value = 0;
}

void RealTimeFilter::SetRate(int rate)
{
    // The 250-Hz set stands unless a rate matches. The notch below uses set->Rate, so an unknown
    // rate also gets a 250-Hz design.
    const CoefficientSet* set = &Sets[1];
    for (const CoefficientSet& s : Sets)
        if (s.Rate == rate)
            set = &s;
    for (int i = 0; i < 2; ++i) {
        std::memcpy(Sections[i].b, set->B[i], sizeof Sections[i].b);
        std::memcpy(Sections[i].a, set->A[i], sizeof Sections[i].a);
    }
    // The notch written to four decimals is too coarse at the higher rates (at 1000 Hz it lifts
    // the mains eighteenfold instead of removing it): its coefficients are made again from what
    // they describe, zeros on the unit circle at 50 Hz and double poles of the table's radius,
    // with the table's gain. They agree with the table's four decimals.
    const double w = 2 * std::numbers::pi * 50.0 / set->Rate;
    // Two pole pairs of radius r multiply to r^4 in the last coefficient, hence the fourth root:
    // 0.9824 at 1000 Hz gives about 0.9956.
    const double r = std::pow(std::fabs(static_cast<double>(set->A[0][4])), 0.25);
    const double c = std::cos(w);
    const double zero[3] = { 1, -2 * c, 1 };
    const double pole[3] = { 1, -2 * r * c, r * r };
    double num[5] = {};
    double den[5] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Multiplying each quadratic by itself doubles its zeros or poles and gives the five
            // coefficients of a fourth-order section.
            num[i + j] += zero[i] * zero[j];
            den[i + j] += pole[i] * pole[j];
        }
    const double gain = set->B[0][0];
    for (int k = 0; k < 5; ++k) {
        Sections[0].b[k] = static_cast<float>(gain * num[k]);
        // The signs are turned to suit `step`, which adds its feedback terms.
        Sections[0].a[k] = static_cast<float>(k == 0 ? -1.0 : -den[k]);
    }
    // Old history under new coefficients would give a transient, so both sections start from zero.
    Reset();
}

int RealTimeFilter::Apply(int input)
{
    Value = static_cast<float>(input);
    if (Mode & 0x10)
        Value = step(Sections[1].x, Sections[1].y, Sections[1].b, Sections[1].a, Value);
    if (Mode & 0x01)
        Value = step(Sections[0].x, Sections[0].y, Sections[0].b, Sections[0].a, Value);
    return toSample(Value * Gain);
}

int RealTimeFilter::Delay() const
{
    double delay = 0;
    if (Mode & 0x10)
        delay += dcDelay(Sections[1].b, Sections[1].a);
    if (Mode & 0x01)
        delay += dcDelay(Sections[0].b, Sections[0].a);
    return std::clamp(static_cast<int>(std::lround(delay)), 0, 64);
}

ReoFilter::ReoFilter()
{
    // Each stage passes a constant signal almost unchanged: 4 x 0.0013487 = 0.0053948 against 1 -
    // 1.89346 + 0.89886 = 0.0054.
    const float b[3] = { 0.0013487f, 0.0026974f, 0.0013487f };
    const float a[3] = { -1.0f, 1.89346f, -0.89886f };
    SetCoefficients(b, a);
}

void ReoFilter::SetCoefficients(const float (&b)[3], const float (&a)[3])
{
    for (Stage& s : Stages) {
        std::memcpy(s.b, b, sizeof s.b);
        std::memcpy(s.a, a, sizeof s.a);
        std::memset(s.x, 0, sizeof s.x);
        std::memset(s.y, 0, sizeof s.y);
    }
    Value = 0;
}

int ReoFilter::Apply(int input)
{
    float v = static_cast<float>(input);
    for (Stage& s : Stages)
        v = step(s.x, s.y, s.b, s.a, v);
    // Value keeps the result before the gain and the 16-bit limit.
    Value = v;
    return toSample(v * Gain);
}

} // namespace DVX
