// The noise stress: where the noise goes, how large it is against the beats, and that a seed
// makes it again.

#include "tools/ecg-eval/noise_stress.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr int Leads = 2;
// Ten minutes at 250 frames a second, 150,000 in all, which is long enough to reach a second noisy
// stretch from minute 9 on.
constexpr std::int64_t Frames = 10 * 60 * 250;
constexpr std::int32_t Zero = 2048;

// A flat 12-bit signal with a beat every second: a triangle of 400 units in lead 0, 100 in lead 1.
ecgeval::StoredSignal beatsEverySecond(std::vector<std::int64_t>& beats)
{
    ecgeval::StoredSignal s;
    s.Channels = Leads;
    s.AdcBits = 12;
    s.Frames = Frames;
    s.SourceRate = 250;
    s.Samples.assign(static_cast<std::size_t>(Frames * Leads), static_cast<std::int16_t>(Zero));
    // Beats fall at the middle of each second, 600 in all, and the bound keeps every triangle
    // inside the buffer. Positions are appended, so callers pass an empty vector.
    for (std::int64_t t = 125; t + 10 < Frames; t += 250) {
        beats.push_back(t);
        // Samples are interleaved by lead. The height falls linearly to nothing five samples from
        // the peak: lead 0 goes 2448, 2368, 2288 and on down to 2048.
        for (int k = -5; k <= 5; ++k)
            for (int lead = 0; lead < Leads; ++lead)
                s.Samples[static_cast<std::size_t>((t + k) * Leads + lead)]
                    = static_cast<std::int16_t>(Zero + (lead == 0 ? 400 : 100) * (5 - std::abs(k)) / 5);
    }
    return s;
}

// The spread of the added noise over [from, to) in one lead.
double added(const ecgeval::StoredSignal& noisy, const ecgeval::StoredSignal& clean, int lead, std::int64_t from,
    std::int64_t to)
{
    // A root mean square about zero rather than about the mean, so exactly 0 means that no sample
    // changed. The range must not be empty, since its length is the divisor.
    double sum = 0;
    for (std::int64_t n = from; n < to; ++n) {
        const auto k = static_cast<std::size_t>(n * Leads + lead);
        const double d = noisy.Samples[k] - clean.Samples[k];
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(EcgEvalNoiseStress, NoiseComesInAlternatingStretchesAtTheAskedRatio)
{
    std::vector<std::int64_t> beats;
    const ecgeval::StoredSignal clean = beatsEverySecond(beats);
    for (const double db : { 12.0, 6.0, 0.0 }) {
        SCOPED_TRACE(db);
        ecgeval::StoredSignal noisy = clean;
        ecgeval::AddStressNoise(noisy, beats, { db, 3 });
        const std::int64_t minute = 60 * 250;
        // Minutes 0 to 5 and 7 to 9 must stay untouched. A second is left out beside the later
        // switches.
        EXPECT_EQ(added(noisy, clean, 0, 0, 5 * minute), 0);
        EXPECT_EQ(added(noisy, clean, 1, 7 * minute + 250, 9 * minute - 250), 0);
        for (int lead = 0; lead < Leads; ++lead) {
            // Signal power (peak-to-peak)^2 / 8 over the noise power, per lead.
            const double peak = lead == 0 ? 400 : 100;
            // For lead 0 at 12 dB, 400 * 400 / 8 = 20000 over 15.85 gives 1262, whose root is
            // about 35.5 units; lead 1 expects a quarter of that.
            const double expected = std::sqrt(peak * peak / 8 / std::pow(10.0, db / 10));
            EXPECT_NEAR(added(noisy, clean, lead, 5 * minute + 250, 7 * minute - 250), expected, 0.15 * expected);
            // This stretch is half as long as the one before, so its estimate gets a wider
            // tolerance.
            EXPECT_NEAR(added(noisy, clean, lead, 9 * minute + 250, 10 * minute), expected, 0.2 * expected);
        }
    }
}

TEST(EcgEvalNoiseStress, TheSeedMakesTheNoise)
{
    std::vector<std::int64_t> beats;
    const ecgeval::StoredSignal clean = beatsEverySecond(beats);
    ecgeval::StoredSignal a = clean, b = clean, c = clean;
    ecgeval::AddStressNoise(a, beats, { 6, 1 });
    ecgeval::AddStressNoise(b, beats, { 6, 1 });
    ecgeval::AddStressNoise(c, beats, { 6, 2 });
    EXPECT_EQ(a.Samples, b.Samples);
    EXPECT_NE(a.Samples, c.Samples);
}

TEST(EcgEvalNoiseStress, RatioAndSeedFromTheCommandLine)
{
    ecgeval::NoiseStress s;
    ASSERT_TRUE(ecgeval::ParseNoiseStress("12", s));
    EXPECT_EQ(s.Db, 12);
    EXPECT_EQ(s.Seed, 1u);
    ASSERT_TRUE(ecgeval::ParseNoiseStress("-6.5:42", s));
    EXPECT_EQ(s.Db, -6.5);
    EXPECT_EQ(s.Seed, 42u);
    // "100" is a well-formed number and is still refused: the ratio has a limit besides its
    // syntax.
    for (const char* bad : { "", "x", "6:", "6:x", "6:-1", ":3", "6dB", "100" })
        EXPECT_FALSE(ecgeval::ParseNoiseStress(bad, s)) << bad;
}

} // namespace
