#include "outside/purix/purix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A multi-lead signal, frames interleaved.
struct Signal
{
    int leads = 1;
    std::vector<std::int16_t> samples;

    std::int64_t frames() const { return static_cast<std::int64_t>(samples.size()) / leads; }
    std::int16_t at(std::int64_t frame, int lead) const
    {
        return samples[static_cast<std::size_t>(frame * leads + lead)];
    }
};

// Runs a signal through the filter as the signal store does: prime with the first PurixDelay
// frames, then put one and pop one, then flush. Every pop must succeed; the flush ends exactly
// when every frame is back.
Signal runLikeTheStore(const Signal& in, int adcBits)
{
    PurixFilter filter;
    BBInitStruct init;
    init.Leads = static_cast<std::uint8_t>(in.leads);
    init.AdcBits = static_cast<std::uint16_t>(adcBits);
    EXPECT_TRUE(InitFilter(filter, init));
    Signal out;
    out.leads = in.leads;
    SamplesPull buffer;
    auto put = [&](std::int64_t frame) {
        std::copy_n(&in.samples[static_cast<std::size_t>(frame * in.leads)], in.leads, buffer.Samples);
        EXPECT_TRUE(FilterPutSample(filter, buffer));
    };
    auto pop = [&] {
        EXPECT_TRUE(FilterPopSample(filter, buffer));
        out.samples.insert(out.samples.end(), buffer.Samples, buffer.Samples + in.leads);
    };
    const std::int64_t n = in.frames();
    const std::int64_t primed = std::min<std::int64_t>(n, PurixDelay);
    for (std::int64_t f = 0; f < primed; ++f)
        put(f);
    for (std::int64_t f = primed; f < n; ++f) {
        put(f);
        pop();
    }
    for (std::int64_t k = 0; k < primed; ++k)
        pop();
    EXPECT_FALSE(FilterPopSample(filter, buffer)) << "more frames came out than went in";
    return out;
}

Signal generate(std::int64_t frames, int leads, auto valueOf)
{
    Signal s;
    s.leads = leads;
    s.samples.resize(static_cast<std::size_t>(frames * leads));
    for (std::int64_t f = 0; f < frames; ++f)
        for (int l = 0; l < leads; ++l)
            s.samples[static_cast<std::size_t>(f * leads + l)] = static_cast<std::int16_t>(std::lround(valueOf(f, l)));
    return s;
}

TEST(PurixContract, EveryFrameComesBackAtItsOwnIndexAfterPrimingAndFlush)
{
    // Lengths around the delay and the kernel, including recordings shorter than the delay.
    // Lengths around the delay and the kernel; the marker in the middle and near both ends.
    struct Case
    {
        std::int64_t length;
        std::int64_t mark;
    };
    for (const Case c : { Case { 1023, 511 }, Case { 1024, 3 }, Case { 1025, 1021 }, Case { 1800, 900 },
             Case { 2049, 2048 }, Case { 5000, 0 }, Case { 5000, 2500 }, Case { 5000, 4999 } }) {
        SCOPED_TRACE(c.length);
        const std::int64_t length = c.length;
        const std::int64_t mark = c.mark;
        const Signal in
            = generate(length, 3, [&](std::int64_t f, int lead) { return f == mark ? 2000.0 * (lead + 1) : 0.0; });
        const Signal out = runLikeTheStore(in, 16);
        ASSERT_EQ(out.frames(), length);
        for (int lead = 0; lead < 3; ++lead) {
            std::int64_t peak = 0;
            for (std::int64_t f = 0; f < length; ++f)
                if (std::abs(out.at(f, lead)) > std::abs(out.at(peak, lead)))
                    peak = f;
            EXPECT_EQ(peak, mark);
            // A single sample is far above the baseline's band: it passes nearly whole.
            EXPECT_NEAR(out.at(mark, lead), 2000 * (lead + 1), 2000 * (lead + 1) * 0.01 + 1);
        }
    }
}

TEST(PurixContract, RecordingsShorterThanTheDelayComeBackWhole)
{
    // Priming takes every frame there is and the flush returns them all; a marker stays where it
    // was and on top of the others.
    for (std::int64_t length : { 1, 2, 10, 500 }) {
        SCOPED_TRACE(length);
        const Signal in = generate(length, 1, [&](std::int64_t f, int) { return f == length - 1 ? 1000.0 : 0.0; });
        const Signal out = runLikeTheStore(in, 12);
        ASSERT_EQ(out.frames(), length);
        const auto peak = std::max_element(out.samples.begin(), out.samples.end()) - out.samples.begin();
        EXPECT_EQ(peak, length - 1);
    }
}

TEST(PurixContract, ConstantOffsetIsRemovedExactlyUpToBothEnds)
{
    for (std::int64_t length : { 1, 7, 3000 }) {
        const Signal in = generate(length, 2, [](std::int64_t, int lead) { return lead == 0 ? 300.0 : -2500.0; });
        const Signal out = runLikeTheStore(in, 12);
        ASSERT_EQ(out.frames(), length);
        for (std::int16_t v : out.samples)
            ASSERT_EQ(v, 0);
    }
}

TEST(PurixContract, RefusesBadSetUpAndCallsOutsideThePattern)
{
    PurixFilter filter;
    SamplesPull buffer;
    EXPECT_FALSE(FilterPutSample(filter, buffer)) << "not initialised";
    EXPECT_FALSE(FilterPopSample(filter, buffer));

    struct Case
    {
        int leads;
        int bits;
        bool ok;
    };
    for (const Case c : { Case { 0, 10, false }, Case { 6, 10, false }, Case { 1, 7, false }, Case { 1, 17, false },
             Case { 1, 8, true }, Case { 5, 16, true } }) {
        BBInitStruct init;
        init.Leads = static_cast<std::uint8_t>(c.leads);
        init.AdcBits = static_cast<std::uint16_t>(c.bits);
        EXPECT_EQ(InitFilter(filter, init), c.ok) << c.leads << " leads, " << c.bits << " bits";
    }
    BBInitStruct init;
    init.Leads = 2;
    init.AdcBits = 12;
    ASSERT_TRUE(InitFilter(filter, init));
    EXPECT_FALSE(FilterPopSample(filter, buffer)) << "nothing put";

    // At most twice the delay may wait.
    for (int k = 0; k < 2 * PurixDelay; ++k)
        ASSERT_TRUE(FilterPutSample(filter, buffer));
    EXPECT_FALSE(FilterPutSample(filter, buffer));
    ASSERT_TRUE(FilterPopSample(filter, buffer));
    EXPECT_TRUE(FilterPutSample(filter, buffer));

    // A pop that has to look past the last put starts the flush: no more puts.
    ASSERT_TRUE(InitFilter(filter, init));
    ASSERT_TRUE(FilterPutSample(filter, buffer));
    ASSERT_TRUE(FilterPopSample(filter, buffer));
    EXPECT_FALSE(FilterPutSample(filter, buffer));
    EXPECT_FALSE(FilterPopSample(filter, buffer));

    // InitFilter starts over.
    ASSERT_TRUE(InitFilter(filter, init));
    EXPECT_TRUE(FilterPutSample(filter, buffer));
}

TEST(PurixContract, EntriesBeyondTheLeadsAreLeftAlone)
{
    PurixFilter filter;
    BBInitStruct init;
    init.Leads = 2;
    init.AdcBits = 10;
    ASSERT_TRUE(InitFilter(filter, init));
    SamplesPull buffer;
    for (int k = 0; k < 100; ++k) {
        buffer.Samples[0] = 100;
        buffer.Samples[1] = -100;
        buffer.Samples[2] = 777;
        ASSERT_TRUE(FilterPutSample(filter, buffer));
    }
    SamplesPull out;
    out.Samples[2] = 5;
    out.Samples[4] = -9;
    ASSERT_TRUE(FilterPopSample(filter, out));
    EXPECT_EQ(out.Samples[0], 0);
    EXPECT_EQ(out.Samples[1], 0);
    EXPECT_EQ(out.Samples[2], 5);
    EXPECT_EQ(out.Samples[4], -9);
}

TEST(PurixContract, OutputSaturatesAtTheAdcRangeInsteadOfWrapping)
{
    // Short pulses to one end of the range on a level at the other end: the baseline stays near
    // the level, so the input minus the baseline lies far beyond the range during each pulse.
    for (int bits : { 10, 16 }) {
        SCOPED_TRACE(bits);
        const std::int32_t half = 1 << (bits - 1);
        const std::int32_t high = std::min(half, 32767);
        const std::int32_t low = 1 - half;
        for (bool upward : { true, false }) {
            const Signal in = generate(20000, 1, [&](std::int64_t f, int) {
                const bool pulse = f % 2000 < 25;
                return double(pulse == upward ? high : low);
            });
            const Signal out = runLikeTheStore(in, bits);
            for (std::int64_t f = 0; f < out.frames(); ++f) {
                ASSERT_GE(out.at(f, 0), low);
                ASSERT_LE(out.at(f, 0), high);
            }
            // Inside every pulse the output is pinned at the end the pulse goes to.
            EXPECT_EQ(out.at(10012, 0), upward ? high : low);
            EXPECT_EQ(out.at(12, 0), upward ? high : low);
        }
    }
}

// Gain at a frequency: the RMS of the output over the RMS of the input, away from the ends.
double gainAt(double hertz)
{
    const double amplitude = 4000;
    const std::int64_t frames = 250 * 120;
    const Signal in
        = generate(frames, 1, [&](std::int64_t f, int) { return amplitude * std::sin(2 * M_PI * hertz * f / 250.0); });
    const Signal out = runLikeTheStore(in, 16);
    double sumIn = 0, sumOut = 0;
    for (std::int64_t f = 250 * 20; f < frames - 250 * 20; ++f) {
        sumIn += double(in.at(f, 0)) * in.at(f, 0);
        sumOut += double(out.at(f, 0)) * out.at(f, 0);
    }
    return std::sqrt(sumOut / sumIn);
}

TEST(PurixResponse, RemovesWanderBelowHalfAHertzAndPassesTheHeartBand)
{
    struct Band
    {
        double hertz;
        double lowest;
        double highest;
    };
    const Band bands[] = { { 0.05, 0.0, 0.01 }, { 0.1, 0.0, 0.01 }, { 0.2, 0.0, 0.10 }, { 0.3, 0.0, 0.34 },
        { 0.67, 0.99, 1.01 }, { 0.8, 0.99, 1.01 }, { 1.1, 0.99, 1.01 }, { 1.2, 0.99, 1.01 }, { 2.0, 0.99, 1.01 },
        { 5.0, 0.99, 1.01 }, { 17.0, 0.99, 1.01 }, { 40.0, 0.99, 1.01 } };
    for (const Band& b : bands) {
        const double gain = gainAt(b.hertz);
        EXPECT_GE(gain, b.lowest) << b.hertz << " Hz";
        EXPECT_LE(gain, b.highest) << b.hertz << " Hz";
    }
}

// One beat in mV at t seconds from the R peak, with the ST segment `st` mV off the baseline
// from the J point (40 ms) to the start of the T wave.
double beat(double t, double st)
{
    auto g = [](double x, double c, double s) { return std::exp(-0.5 * (x - c) * (x - c) / (s * s)); };
    double v = 0.15 * g(t, -0.17, 0.025) - 0.1 * g(t, -0.02, 0.008) + 1.2 * g(t, 0, 0.011) - 0.3 * g(t, 0.025, 0.009);
    // The ST offset rises with the J point and returns smoothly within the T wave.
    const double rise = 1 / (1 + std::exp(-(t - 0.035) / 0.004));
    const double fall = 1 / (1 + std::exp((t - 0.26) / 0.03));
    v += st * rise * fall + 0.35 * g(t, 0.28, 0.05);
    return v;
}

TEST(PurixResponse, KeepsTheStLevelAgainstThePrSegmentWithinAFewMicrovolts)
{
    // 16 bits: 6,400 units per mV, so one unit is 0.16 microvolt.
    const double unitsPerMv = 6400;
    const double rates[] = { 40, 60, 75, 100, 150 };
    for (double st : { -0.2, 0.1 }) {
        for (double bpm : rates) {
            SCOPED_TRACE(::testing::Message() << bpm << " per minute, ST " << st << " mV");
            const double rr = 60 / bpm;
            const std::int64_t frames = 250 * 90;
            const Signal in = generate(frames, 1, [&](std::int64_t f, int) {
                const double t = f / 250.0;
                const double sinceBeat = std::fmod(t + rr / 2, rr) - rr / 2; // nearest R peak
                return unitsPerMv * beat(sinceBeat, st);
            });
            const Signal out = runLikeTheStore(in, 16);
            // ST level at J + 80 ms against the PR segment (80 ms before R), beat by beat.
            double worst = 0;
            for (double r = 20; r < 70; r += rr) {
                const auto at
                    = [&](const Signal& s, double seconds) { return double(s.at(std::lround(seconds * 250), 0)); };
                const double before = at(in, r + 0.12) - at(in, r - 0.08);
                const double after = at(out, r + 0.12) - at(out, r - 0.08);
                worst = std::max(worst, std::abs(after - before) / unitsPerMv * 1000);
            }
            EXPECT_LT(worst, 3.0) << "microvolts";
        }
    }
}

TEST(PurixResponse, TakesOutBreathingWanderUnderTheBeats)
{
    // Beats at 70 per minute on a 0.5 mV wander at 0.12 Hz: the PR level, which follows the
    // wander in the input, stays flat within 1 % of it in the output.
    const double unitsPerMv = 400; // 12 bits
    const double rr = 60 / 70.0;
    const std::int64_t frames = 250 * 120;
    const Signal in = generate(frames, 1, [&](std::int64_t f, int) {
        const double t = f / 250.0;
        const double sinceBeat = std::fmod(t + rr / 2, rr) - rr / 2;
        return unitsPerMv * (beat(sinceBeat, 0) + 0.5 * std::sin(2 * M_PI * 0.12 * t));
    });
    const Signal out = runLikeTheStore(in, 12);
    double lowest = 1e9, highest = -1e9;
    for (double r = 10; r < 110; r += rr) {
        const double pr = out.at(std::lround((r - 0.08) * 250), 0);
        lowest = std::min(lowest, pr);
        highest = std::max(highest, pr);
    }
    EXPECT_LT((highest - lowest) / unitsPerMv, 0.03) << "mV of wander left";
}

} // namespace
