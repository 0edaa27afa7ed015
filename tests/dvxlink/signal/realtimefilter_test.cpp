#include "dvxlink/signal/realtimefilter.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include <gtest/gtest.h>

using namespace DVX;

namespace {

// Peak output amplitude of a sine of `hz` fed to the filter for `seconds`, over the second half
// (after the filter has settled).
template <class Filter> double gainAt(Filter f, double hz, int rate, int seconds = 8)
{
    double peak = 0;
    for (int n = 0; n < rate * seconds; ++n) {
        const int out = f.Apply(static_cast<int>(std::lround(10000 * std::sin(2 * std::numbers::pi * hz * n / rate))));
        if (n > rate * seconds / 2)
            peak = std::max(peak, std::fabs(static_cast<double>(out)));
    }
    return peak / 10000;
}

} // namespace

TEST(RealTimeFilter, TheNotchTakesOutTheMainsAndKeepsTheEcgBand)
{
    for (const int rate : { 125, 250, 500, 1000 }) {
        RealTimeFilter notch;
        notch.SetRate(rate);
        notch.Mode = 1;
        SCOPED_TRACE(rate);
        EXPECT_LT(gainAt(notch, 50, rate), 0.05); // at least 26 dB down
        EXPECT_NEAR(gainAt(notch, 5, rate), 1.0, 0.01);
        EXPECT_NEAR(gainAt(notch, 1, rate), 1.0, 0.01);
    }
    // The notch's coefficients are those of the table, in full precision.
    RealTimeFilter f;
    f.SetRate(250);
    const float b250[5] = { 0.9651f, -1.1933f, 2.299f, -1.1933f, 0.9651f };
    const float a250[5] = { -1, 1.2145f, -2.2978f, 1.1721f, -0.931f };
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(f.Sections[0].b[k], b250[k], 2e-3) << k;
        EXPECT_NEAR(f.Sections[0].a[k], a250[k], 2e-3) << k;
    }
    f.SetRate(1000);
    const float b1000[5] = { 0.9912f, -3.7706f, 5.5685f, -3.7706f, 0.9912f };
    const float a1000[5] = { -1, 3.7874f, -5.5684f, 3.7539f, -0.9824f };
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(f.Sections[0].b[k], b1000[k], 2e-3) << k;
        EXPECT_NEAR(f.Sections[0].a[k], a1000[k], 2e-3) << k;
    }
    // A rate without a set of its own uses the 250-Hz one.
    RealTimeFilter odd;
    odd.SetRate(2000);
    RealTimeFilter nominal;
    nominal.SetRate(250);
    EXPECT_EQ(std::memcmp(odd.Sections, nominal.Sections, sizeof odd.Sections), 0);
}

TEST(RealTimeFilter, OutputsAreTruncatedAndHeldToSixteenBits)
{
    RealTimeFilter f;
    f.Mode = 0; // no section: the input times the gain
    f.Gain = 2.5f;
    EXPECT_EQ(f.Apply(7), 17);
    EXPECT_EQ(f.Apply(-7), -17);
    EXPECT_EQ(f.Apply(20000), 32767);
    EXPECT_EQ(f.Apply(-20000), -32768);
    EXPECT_EQ(f.Delay(), 0);
    f.Mode = 0x11;
    EXPECT_GE(f.Delay(), 0);
    EXPECT_LE(f.Delay(), 8);
}

TEST(ReoFilter, ASlowRespirationPassesAndFastNoiseDoesNot)
{
    const int rate = 250; // -3 dB near 3 Hz
    const auto peak = [&](double hz) { return gainAt(ReoFilter {}, hz, rate, 20); };
    EXPECT_NEAR(peak(0.25), 1.0, 0.05);
    EXPECT_LT(peak(30), 0.02);
}
