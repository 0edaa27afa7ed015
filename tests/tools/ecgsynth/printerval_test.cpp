// The model's PR interval: each patient has their own, shorter at faster rates and varying a
// little from beat to beat; the truth's P onset follows it and the P wave is drawn where the truth
// puts its apex.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "tools/ecgsynth/morphology.h"
#include "tools/ecgsynth/scenario.h"
#include "tools/ecgsynth/storedform.h"

namespace {

using ecgsynth::Morphology;
using ecgsynth::PlannedBeat;

ecgsynth::SynthOptions options(std::uint64_t seed)
{
    ecgsynth::SynthOptions o;
    o.Seconds = 900;
    o.Leads = 3;
    o.Seed = seed;
    o.NoiseScale = 0;
    o.WanderScale = 0;
    return o;
}

TEST(PrInterval, VariesWithThePatientTheRateAndTheBeat)
{
    std::vector<double> means;
    for (std::uint64_t seed : { 1, 2, 3, 4, 5 }) {
        const ecgsynth::Scenario plan(options(seed));
        std::set<int> distinct;
        double sum = 0, sumRate = 0, sumRatePr = 0, sumRate2 = 0;
        int n = 0, withoutP = 0;
        for (const PlannedBeat& b : plan.Beats()) {
            const Morphology::BeatWaves w = Morphology::WavesOf(b);
            if (b.Class != 'N')
                continue;
            if (!b.PWave) {
                EXPECT_EQ(w.POnset, 0); // atrial fibrillation
                ++withoutP;
                continue;
            }
            ASSERT_GE(b.PrSeconds, PlannedBeat::ShortestPr);
            ASSERT_LE(b.PrSeconds, PlannedBeat::LongestPr);
            EXPECT_EQ(w.QrsOnset - w.POnset, std::lround(b.PrSeconds * 250.0));
            EXPECT_LT(w.POnset, w.PApex);
            distinct.insert(w.POnset);
            const double rate = 60.0 / b.RrSeconds;
            sum += b.PrSeconds;
            sumRate += rate;
            sumRatePr += rate * b.PrSeconds;
            sumRate2 += rate * rate;
            ++n;
        }
        EXPECT_GT(withoutP, 20) << seed;
        EXPECT_GE(distinct.size(), 4u) << seed;
        // Shorter at faster rates: the least-squares slope of PR over the rate, seconds per beat a
        // minute.
        const double slope = (n * sumRatePr - sumRate * sum) / (n * sumRate2 - sumRate * sumRate);
        EXPECT_LT(slope, -0.00015) << seed;
        EXPECT_GT(slope, -0.00035) << seed;
        means.push_back(sum / n);
    }
    EXPECT_GT(*std::max_element(means.begin(), means.end()) - *std::min_element(means.begin(), means.end()), 0.015);
}

TEST(PrInterval, ThePWaveIsDrawnWhereTheTruthPutsIt)
{
    const ecgsynth::SynthOptions o = options(7);
    const ecgsynth::Scenario plan(o);
    const ecgsynth::StoredRecording r = ecgsynth::RenderStored(o);
    const int zero = 1 << (o.AdcBits - 1);
    auto upright = [&](std::int64_t frame) { // lead 3, where the P wave is largest
        return zero
            - static_cast<int>(static_cast<std::uint16_t>(r.Samples[static_cast<std::size_t>(frame * r.Channels + 2)]));
    };
    int checked = 0;
    for (std::size_t k = 1; k < plan.Beats().size(); ++k) {
        const PlannedBeat& b = plan.Beats()[k];
        if (b.Class != 'N' || !b.PWave || plan.Beats()[k - 1].Class != 'N' || b.RrSeconds < 0.7f)
            continue;
        const Morphology::BeatWaves w = Morphology::WavesOf(b);
        std::int64_t highest = b.Position + w.POnset;
        for (std::int64_t f = b.Position + w.POnset; f < b.Position + w.QrsOnset; ++f)
            if (upright(f) > upright(highest))
                highest = f;
        EXPECT_NEAR(static_cast<double>(highest - b.Position), w.PApex, 1.0) << b.Position;
        ++checked;
    }
    EXPECT_GT(checked, 300);
}

} // namespace
