#include "tools/ecgsynth/synthesizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace {

using ecgsynth::PlannedBeat;
using ecgsynth::Scenario;
using ecgsynth::Synthesizer;
using ecgsynth::SynthOptions;
using ecgsynth::TruthEpisode;

SynthOptions minutes(int m, std::uint64_t seed = 3)
{
    SynthOptions o;
    o.Seconds = m * 60;
    o.Seed = seed;
    return o;
}

std::vector<std::int16_t> renderAll(Synthesizer& s, std::size_t framesPerBlock)
{
    std::vector<std::int16_t> all;
    std::vector<std::int16_t> block(framesPerBlock * static_cast<std::size_t>(s.Channels()));
    while (true) {
        const std::int64_t n = s.Render(block);
        if (n == 0)
            break;
        all.insert(all.end(), block.begin(), block.begin() + n * s.Channels());
    }
    return all;
}

TEST(EcgSynth, TheSeedDecidesEverySampleWhateverTheBlocks)
{
    SynthOptions o = minutes(12, 42);
    o.PacemakerChannel = true;
    o.Paced = true;
    Synthesizer a(o), b(o);
    const std::vector<std::int16_t> first = renderAll(a, 1000);
    const std::vector<std::int16_t> second = renderAll(b, 7777);
    ASSERT_EQ(first.size(), static_cast<std::size_t>(o.Seconds * 250 * 4));
    EXPECT_TRUE(first == second);

    o.Seed = 43;
    Synthesizer c(o);
    EXPECT_FALSE(renderAll(c, 15000) == first);
    EXPECT_NE(c.Plan().Beats().size(), a.Plan().Beats().size());
}

TEST(EcgSynth, CalibrationPulseIsOneMillivoltOnAQuietStartAtEveryResolution)
{
    for (int bits : { 8, 10, 12, 16 }) {
        SCOPED_TRACE(bits);
        SynthOptions o = minutes(1);
        o.AdcBits = bits;
        o.Leads = 2;
        Synthesizer s(o);
        const std::vector<std::int16_t> all = renderAll(s, 4096);
        const auto oneMv = static_cast<std::int16_t>(std::lround(100 * std::ldexp(1.0, bits - 10)));
        for (std::int64_t n = 0; n < Scenario::QuietFrames; ++n)
            for (int lead = 0; lead < 2; ++lead) {
                const bool pulse = n >= Scenario::CalibrationStart && n <= Scenario::CalibrationEnd;
                ASSERT_EQ(all[static_cast<std::size_t>(n * 2 + lead)], pulse ? oneMv : 0) << "frame " << n;
            }
        const std::int32_t limit = (1 << (bits - 1)) - 1;
        for (std::int16_t v : all)
            ASSERT_LE(std::abs(static_cast<std::int32_t>(v)), limit);
    }
}

TEST(EcgSynth, NormalBeatsAreUprightPeaksAtTheirTruePositions)
{
    SynthOptions o = minutes(15, 9);
    Synthesizer s(o);
    const std::vector<std::int16_t> all = renderAll(s, 15000);
    const double unitsPerMv = s.UnitsPerMv();
    int checked = 0;
    for (const PlannedBeat& b : s.Plan().Beats()) {
        if (b.Class != 'N' || b.Position < 20 || b.Position + 20 >= s.Frames())
            continue;
        // The largest value of the first lead within 40 ms lies within 8 ms of the position, and
        // it stands well above the level of the PR segment.
        std::int64_t peak = b.Position - 10;
        for (std::int64_t n = b.Position - 10; n <= b.Position + 10; ++n)
            if (all[static_cast<std::size_t>(n * 3)] > all[static_cast<std::size_t>(peak * 3)])
                peak = n;
        EXPECT_LE(std::abs(peak - b.Position), 2) << "beat at " << b.Position;
        const double rise
            = (all[static_cast<std::size_t>(peak * 3)] - all[static_cast<std::size_t>((b.Position - 20) * 3)])
            / unitsPerMv;
        EXPECT_GT(rise, 0.6) << "beat at " << b.Position;
        ++checked;
    }
    EXPECT_GT(checked, 800);
}

TEST(EcgSynth, PacemakerChannelRestsAtZeroAndCarriesTheSpikesOfPacedBeats)
{
    for (bool paced : { false, true }) {
        SCOPED_TRACE(paced);
        SynthOptions o = minutes(12, 5);
        o.StartSecondOfDay = 3 * 3600; // at night the sinus rate falls below the pacemaker's
        o.PacemakerChannel = true;
        o.Paced = paced;
        Synthesizer s(o);
        const std::vector<std::int16_t> all = renderAll(s, 10000);
        std::vector<bool> spike(static_cast<std::size_t>(s.Frames()), false);
        int pacedBeats = 0;
        for (const PlannedBeat& b : s.Plan().Beats()) {
            ASSERT_EQ(b.Class == 'P', b.Spike >= 0);
            if (b.Class != 'P')
                continue;
            ++pacedBeats;
            spike[static_cast<std::size_t>(b.Spike)] = spike[static_cast<std::size_t>(b.Spike + 1)] = true;
        }
        EXPECT_EQ(pacedBeats > 100, paced);
        for (std::int64_t n = 0; n < s.Frames(); ++n)
            ASSERT_EQ(all[static_cast<std::size_t>(n * 4 + 3)], spike[static_cast<std::size_t>(n)] ? (1 << 11) - 1 : 0)
                << n;
    }
}

TEST(EcgSynth, ThePacemakerNeverLetsACycleRunPastItsInterval)
{
    SynthOptions o = minutes(60, 11);
    o.StartSecondOfDay = 22 * 3600 + 30 * 60;
    o.Paced = true;
    const Scenario plan(o);
    const std::vector<PlannedBeat>& beats = plan.Beats();
    for (std::size_t k = 1; k < beats.size(); ++k)
        ASSERT_LE(beats[k].Position - beats[k - 1].Position, 251) << "at " << beats[k].Position;
    for (const TruthEpisode& e : plan.Episodes())
        EXPECT_NE(e.Kind, "PAUSE");
}

// RMSSD of the beats in [from, to): the beat-to-beat change of the RR interval, in seconds.
double rmssd(const std::vector<PlannedBeat>& beats, std::int64_t from, std::int64_t to)
{
    std::vector<double> rr;
    for (std::size_t k = 1; k < beats.size(); ++k)
        if (beats[k - 1].Position >= from && beats[k].Position < to && beats[k].Class == 'N'
            && beats[k - 1].Class == 'N')
            rr.push_back(static_cast<double>(beats[k].Position - beats[k - 1].Position) / 250);
    double sum = 0;
    for (std::size_t k = 1; k < rr.size(); ++k)
        sum += (rr[k] - rr[k - 1]) * (rr[k] - rr[k - 1]);
    return rr.size() > 1 ? std::sqrt(sum / static_cast<double>(rr.size() - 1)) : 0;
}

TEST(EcgSynth, EveryKindOfEventIsThereAndTheTruthDescribesItsBeats)
{
    const Scenario plan(minutes(25, 21));
    const std::vector<PlannedBeat>& beats = plan.Beats();
    std::map<std::string, int> kinds;
    auto between = [&](std::int64_t from, std::int64_t to) {
        std::string classes;
        for (const PlannedBeat& b : beats)
            if (b.Position >= from && b.Position <= to)
                classes += b.Class;
        return classes;
    };
    for (const TruthEpisode& e : plan.Episodes()) {
        SCOPED_TRACE(e.Kind);
        ++kinds[e.Kind];
        ASSERT_GE(e.Start, 0);
        ASSERT_LE(e.Start, e.End);
        ASSERT_LT(e.End, plan.Frames());
        const std::string classes = between(e.Start, e.End);
        if (e.Kind == "VCOUPLET") {
            EXPECT_EQ(classes, "VV");
        }
        if (e.Kind == "VRUN" || e.Kind == "SVRUN") {
            const char ectopic = e.Kind == "VRUN" ? 'V' : 'S';
            EXPECT_TRUE(classes.size() >= 3 && classes.find_first_not_of(ectopic) == std::string::npos) << classes;
        }
        if (e.Kind == "PAUSE") {
            EXPECT_EQ(classes.size(), 2u);
            EXPECT_GE(e.End - e.Start, 2 * 250);
            EXPECT_NEAR(e.Value, static_cast<double>(e.End - e.Start) / 250, 0.001);
        }
        if (e.Kind == "AF") {
            EXPECT_GT(classes.size(), 50u);
            EXPECT_EQ(classes.find('S'), std::string::npos);
            for (const PlannedBeat& b : beats) {
                if (b.Position >= e.Start && b.Position <= e.End) {
                    EXPECT_FALSE(b.PWave);
                }
            }
            // Irregularly irregular: the RR changes from beat to beat by far more than in the
            // sinus rhythm of the five minutes before.
            const double af = rmssd(beats, e.Start, e.End);
            const double sinus = rmssd(beats, e.Start - 5 * 60 * 250, e.Start - 250);
            EXPECT_GT(af, 0.1);
            EXPECT_LT(sinus, 0.05);
            EXPECT_GT(af, 4 * sinus);
        }
        if (e.Kind == "ST") {
            EXPECT_LE(e.Value, -0.1);
            const std::int64_t middle = (e.Start + e.End) / 2;
            for (const PlannedBeat& b : beats) {
                if (b.Class == 'N' && std::abs(b.Position - middle) < 250 * 10) {
                    EXPECT_FLOAT_EQ(b.StOffsetMv, static_cast<float>(e.Value));
                }
            }
        }
        if (e.Kind == "CALIBRATION") {
            EXPECT_EQ(e.Start, Scenario::CalibrationStart);
            EXPECT_EQ(e.End, Scenario::CalibrationEnd);
        }
    }
    for (const char* kind : { "CALIBRATION", "AF", "ST", "VCOUPLET", "VRUN", "SVRUN", "PAUSE", "MUSCLE", "MOTION" })
        EXPECT_GE(kinds[kind], 1) << kind;
    std::map<char, int> classes;
    for (const PlannedBeat& b : beats)
        ++classes[b.Class];
    EXPECT_GT(classes['S'], 3);
    EXPECT_GT(classes['V'], 3);
    EXPECT_EQ(classes['P'], 0);
}

TEST(EcgSynth, TheTruthListsEveryRunTheBeatsHold)
{
    for (const SynthOptions& o : { minutes(25, 21), [] {
                                      SynthOptions many = minutes(60, 5);
                                      many.RunScale = 40;
                                      return many;
                                  }() }) {
        const Scenario plan(o);
        const ecgsynth::Truth truth = plan.MakeTruth();
        const std::vector<PlannedBeat>& beats = plan.Beats();
        std::size_t k = 0;
        std::map<char, int> longRuns;
        for (const ecgsynth::TruthRun& r : truth.Runs) {
            while (k < beats.size() && beats[k].Position < r.First)
                ++k;
            ASSERT_LT(k, beats.size());
            EXPECT_TRUE(k == 0 || beats[k - 1].Class != r.Kind) << r.First;
            for (int n = 0; n < r.Beats; ++n)
                EXPECT_EQ(beats[k + static_cast<std::size_t>(n)].Class, r.Kind) << r.First;
            const std::size_t last = k + static_cast<std::size_t>(r.Beats) - 1;
            EXPECT_EQ(beats[last].Position, r.Last);
            EXPECT_TRUE(last + 1 == beats.size() || beats[last + 1].Class != r.Kind) << r.First;
            longRuns[r.Kind] += r.Beats >= 3 ? 1 : 0;
        }
        // Each planned couplet and run is one of them.
        for (const TruthEpisode& e : plan.Episodes()) {
            if (e.Kind != "VCOUPLET" && e.Kind != "VRUN")
                continue;
            EXPECT_TRUE(std::any_of(truth.Runs.begin(), truth.Runs.end(),
                [&](const ecgsynth::TruthRun& r) { return r.First == e.Start && r.Last == e.End; }))
                << e.Kind << " " << e.Start;
        }
        if (o.RunScale > 1) {
            EXPECT_GE(longRuns['V'], 5);
            EXPECT_GE(longRuns['S'], 8);
        }
    }
}

TEST(EcgSynth, AnyLengthFromOneSecondToTwoDaysIsPlannedWithinTheRecording)
{
    for (std::int64_t seconds : { 1, 3, 10, 599, 600, 48 * 3600 }) {
        SCOPED_TRACE(seconds);
        SynthOptions o;
        o.Seconds = seconds;
        o.Paced = seconds == 10;
        const Scenario plan(o);
        EXPECT_EQ(plan.Frames(), seconds * 250);
        std::int64_t last = -1;
        for (const PlannedBeat& b : plan.Beats()) {
            ASSERT_GT(b.Position, last + 60); // at least 240 ms apart
            ASSERT_GE(b.Position - ecgsynth::Morphology::ReachBefore, 0);
            ASSERT_LE(b.Position + ecgsynth::Morphology::ReachAfter, plan.Frames());
            last = b.Position;
        }
        if (seconds >= 10) {
            EXPECT_GE(plan.Beats().size(), static_cast<std::size_t>(seconds / 2)) << "too few beats";
            EXPECT_GT(plan.Beats().back().Position, plan.Frames() - 3 * 250) << "beats up to the end";
        }
    }
    EXPECT_FALSE(ecgsynth::CheckOptions(SynthOptions {}).size());
    for (auto broken : { +[](SynthOptions& o) { o.Seconds = 0; }, +[](SynthOptions& o) { o.Seconds = 48 * 3600 + 1; },
             +[](SynthOptions& o) { o.Leads = 4; }, +[](SynthOptions& o) { o.AdcBits = 7; },
             +[](SynthOptions& o) { o.StartSecondOfDay = 86400; }, +[](SynthOptions& o) { o.RunScale = 0.5; },
             +[](SynthOptions& o) { o.RunScale = 201; } }) {
        SynthOptions o;
        broken(o);
        EXPECT_FALSE(ecgsynth::CheckOptions(o).empty());
    }
}

} // namespace
