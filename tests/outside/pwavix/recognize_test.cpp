#include "outside/pwavix/recognize.h"

#include <algorithm>
#include <cstdlib>
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "ptrace.h"

namespace {

using namespace pwavixtest;

struct Found
{
    PWaveInfo Info {};
    std::vector<std::int16_t> Amplitudes;
};

// Collects what the library reports; stops after StopAfter descriptions when that is set.
struct Collector
{
    std::vector<Found> Descriptions;
    std::vector<std::int32_t> Progress;
    std::vector<std::int32_t> Order; // positions of every event, in arrival order
    int StopAfter = -1;

    static std::int32_t onEvent(void* context, const PWaveEvent* event)
    {
        auto* self = static_cast<Collector*>(context);
        self->Order.push_back(event->Info->Position);
        if (event->Kind == PWaveEventProgress) {
            self->Progress.push_back(event->Info->Position);
            return 1;
        }
        Found f { *event->Info, {} };
        f.Amplitudes.assign(event->Info->Amplitudes, event->Info->Amplitudes + event->Info->AmplitudeCount);
        self->Descriptions.push_back(std::move(f));
        return self->StopAfter >= 0 && static_cast<int>(self->Descriptions.size()) >= self->StopAfter ? 0 : 1;
    }
};

// The recognizer as the program calls it, over beats spaced `Spacing` samples apart.
class PWaveSearch : public ::testing::Test
{
protected:
    static constexpr std::int32_t Spacing = 200;

    void Build(const std::vector<PWave>& waves, std::int64_t samples = 0)
    {
        trace
            = std::make_unique<Trace>(samples > 0 ? samples : Spacing * (static_cast<std::int64_t>(waves.size()) + 1));
        beats.clear();
        for (std::size_t i = 0; i < waves.size(); ++i)
            beats.push_back(trace->Beat(Spacing * static_cast<std::int32_t>(i + 1) - 40, waves[i]));
        trace->Encode();
        windows.clear();
        for (std::size_t i = 0; i < beats.size(); ++i) {
            const std::int32_t to = beats[i].Position + beats[i].QrsOnset;
            const std::int32_t from = i == 0 ? to - 125 : beats[i - 1].Position + beats[i - 1].TEnd + 1;
            windows.push_back({ from, to, &beats[i] });
        }
    }

    std::int32_t Run(Collector& collector)
    {
        const ECGBaseInform base = trace->Base(used.data());
        AllDistributionParameters dist { head, first.data(), second.data(), Leads };
        const PWaveParameters low { 10, lowPerLead.data(), Leads };
        const PWaveParameters high { 37, highPerLead.data(), Leads };
        const PWaveOptions options { -1, 0 };
        const PWaveEventSink sink { &collector, &Collector::onEvent };
        const std::int32_t result = pwavix::Recognize(
            windows.data(), static_cast<std::int32_t>(windows.size()), &base, &dist, &low, &high, &sink, &options);
        head = dist.Head;
        return result;
    }

    std::unique_ptr<Trace> trace;
    std::vector<TComplex> beats;
    std::vector<PWaveSearchWindow> windows;
    std::array<std::uint8_t, Leads> used { 1, 1, 1 };
    std::array<std::int16_t, Leads> lowPerLead { 3, 3, 3 }; // 0.03 mV at 100 units per mV
    std::array<std::int16_t, Leads> highPerLead { 12, 12, 12 };
    TPWaveDistRecord head;
    std::array<TPWaveDistRecord, Leads> first {};
    std::array<TPWaveDistRecord, Leads> second {};
};

TEST_F(PWaveSearch, DescribesTheWaveByItsOnsetApexAndSignedAmplitudes)
{
    struct Case
    {
        const char* Name;
        PWave Wave;
        bool Found;
    };
    const Case cases[] = {
        { "upright", { 40, 24, { 0.15, 0.10, -0.08 } }, true },
        { "inverted in every lead", { 40, 24, { -0.12, -0.12, -0.12 } }, true },
        { "short PR", { 20, 16, { 0.15, 0.10, 0.05 } }, true },
        { "long PR, wide", { 70, 34, { 0.20, 0.10, 0.05 } }, true },
        { "none", { 0, 24, { 0, 0, 0 } }, false },
        { "too flat", { 40, 24, { 0.02, 0.02, 0.02 } }, false },
        { "too wide", { 40, 60, { 0.15, 0.15, 0.15 } }, false },
        { "too narrow", { 40, 6, { 0.15, 0.15, 0.15 } }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Build({ c.Wave });
        Collector got;
        ASSERT_EQ(Run(got), 0);
        if (!c.Found) {
            EXPECT_TRUE(got.Descriptions.empty());
            continue;
        }
        ASSERT_EQ(got.Descriptions.size(), 1u);
        const Found& f = got.Descriptions[0];
        const std::int32_t onset = beats[0].Position + QrsOnset - c.Wave.Pr;
        EXPECT_NEAR(f.Info.Position, onset, 3); // the onset, not the apex
        EXPECT_NEAR(f.Info.Tag, onset + c.Wave.Width / 2, 2);
        EXPECT_EQ(f.Info.Rejected, 0);
        ASSERT_EQ(f.Amplitudes.size(), static_cast<std::size_t>(Leads));
        for (int l = 0; l < Leads; ++l) {
            // Stored units: an upright wave is a lower stored value, so a negative amplitude.
            const double expected = -100 * c.Wave.MilliVolts[l];
            EXPECT_NEAR(f.Amplitudes[static_cast<std::size_t>(l)], expected, 0.25 * std::abs(expected) + 1) << l;
        }
        EXPECT_GT(f.Info.Probability, 0.0);
        EXPECT_LE(f.Info.Probability, 1.0);
    }
}

TEST_F(PWaveSearch, OnlyUsedLeadsFindTheWave)
{
    used = { 0, 0, 1 };
    Build({ PWave { 40, 24, { 0.2, 0.2, 0.0 } } });
    Collector got;
    Run(got);
    EXPECT_TRUE(got.Descriptions.empty());

    used = { 0, 1, 0 };
    Collector again;
    Run(again);
    EXPECT_EQ(again.Descriptions.size(), 1u);
}

TEST_F(PWaveSearch, ProbabilityFallsWhenThePrLeavesTheLearntDistribution)
{
    std::vector<PWave> waves(40, PWave { 40, 24, { 0.15, 0.10, -0.08 } });
    waves[30].Pr = 70; // one beat far off the PR learnt
    Build(waves);
    Collector got;
    Run(got);
    ASSERT_EQ(got.Descriptions.size(), waves.size());
    EXPECT_GT(head.Words[4], 20); // learnt
    EXPECT_EQ(head.Words[0], pwavix::DistributionTag);
    EXPECT_GT(got.Descriptions[29].Info.Probability, 0.7);
    EXPECT_LT(got.Descriptions[30].Info.Probability, 0.5);
    EXPECT_LT(got.Descriptions[30].Info.Probability, got.Descriptions[29].Info.Probability - 0.3);
}

TEST_F(PWaveSearch, IrregularPrStaysImprobable)
{
    // Waves of P size at a PR that jumps from beat to beat, as fibrillatory waves fall.
    std::vector<PWave> waves;
    const std::int32_t prs[] = { 22, 61, 35, 70, 18, 48, 66, 27, 55, 31 };
    for (int i = 0; i < 40; ++i)
        waves.push_back(PWave { prs[i % 10] + (i / 10), 20, { 0.08, 0.06, 0.04 } });
    Build(waves);
    Collector got;
    Run(got);
    int probable = 0;
    for (const Found& f : got.Descriptions)
        probable += f.Info.Probability > 0.5 ? 1 : 0;
    EXPECT_LE(probable, 4);
}

TEST_F(PWaveSearch, FindsThePWaveRisingFromTheTWaveBefore)
{
    // At a fast rate the T wave before still falls when the P wave rises, and the window starts
    // before the T wave has ended (where the beat recognition put its end): the P wave is found by
    // the level it rises from, not against the PR segment.
    constexpr std::int32_t rr = 160;
    trace = std::make_unique<Trace>(rr * 9);
    beats.clear();
    for (int i = 1; i <= 8; ++i)
        beats.push_back(trace->Beat(rr * i, PWave { 40, 24, { 0.15, 0.12, 0.10 } }));
    trace->Encode();
    windows.clear();
    for (std::size_t i = 1; i < beats.size(); ++i)
        windows.push_back({ beats[i - 1].Position + 90, beats[i].Position + QrsOnset, &beats[i] });
    Collector got;
    ASSERT_EQ(Run(got), 0);
    ASSERT_EQ(got.Descriptions.size(), windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(i);
        const std::int32_t onset = windows[i].Complex->Position + QrsOnset - 40;
        EXPECT_NEAR(got.Descriptions[i].Info.Position, onset, 4);
        EXPECT_NEAR(got.Descriptions[i].Info.Tag, onset + 12, 3);
    }
    EXPECT_GT(got.Descriptions.back().Info.Probability, 0.7);
}

TEST_F(PWaveSearch, APWaveBegunBeforeTheWindowIsReportedFromItsStart)
{
    // A P wave on the T wave before, with a long QT: the T end the window starts at lies past the P
    // onset. With its apex inside the window the wave is still found, its onset given as the first
    // sample after the window's start (the program takes nothing before it); with its apex before
    // the start, nothing of it is reported.
    constexpr std::int32_t rr = 160;
    struct Case
    {
        std::int32_t startAfterOnset;
        bool found;
    };
    for (const Case c : { Case { 4, true }, Case { 16, false } }) {
        SCOPED_TRACE(c.startAfterOnset);
        trace = std::make_unique<Trace>(rr * 13);
        beats.clear();
        for (int i = 1; i <= 12; ++i)
            beats.push_back(trace->Beat(rr * i, PWave { 40, 24, { 0.15, 0.12, 0.10 } }));
        trace->Encode();
        windows.clear();
        for (std::size_t i = 1; i < beats.size(); ++i) {
            const std::int32_t onset = beats[i].Position + QrsOnset - 40;
            windows.push_back({ onset + c.startAfterOnset, beats[i].Position + QrsOnset, &beats[i] });
        }
        Collector got;
        ASSERT_EQ(Run(got), 0);
        std::size_t found = 0;
        for (const Found& f : got.Descriptions) {
            const auto w = std::find_if(windows.begin(), windows.end(),
                [&](const PWaveSearchWindow& x) { return f.Info.Position >= x.From && f.Info.Position <= x.To; });
            ASSERT_NE(w, windows.end());
            EXPECT_GT(f.Info.Position, w->From);
            if (f.Info.Position == w->From + 1 && std::abs(f.Info.Tag - (w->From - c.startAfterOnset + 12)) <= 3)
                ++found;
        }
        if (c.found)
            EXPECT_EQ(found, windows.size());
        else
            EXPECT_EQ(found, 0u);
    }
}

TEST_F(PWaveSearch, FindsThePWaveOnADriftingBaseline)
{
    // The baseline goes on falling past the P wave (a slow swing under it, as breathing and
    // electrode motion give): the wave's feet lie where its own fall ends, not down the drift.
    std::vector<PWave> waves(24, PWave { 45, 24, { 0.15, 0.12, 0.10 } });
    Build(waves);
    for (const TComplex& beat : beats)
        trace->Wave(beat.Position + QrsOnset - 36, 90, { -0.25, -0.25, -0.25 });
    trace->Encode();
    Collector got;
    Run(got);
    ASSERT_EQ(got.Descriptions.size(), waves.size());
    for (std::size_t i = 4; i < waves.size(); ++i) {
        SCOPED_TRACE(i);
        const std::int32_t onset = beats[i].Position + QrsOnset - 45;
        EXPECT_NEAR(got.Descriptions[i].Info.Position, onset, 4);
        EXPECT_GT(got.Descriptions[i].Info.Probability, 0.7);
    }
}

TEST_F(PWaveSearch, AStoredDistributionThatNoLongerFitsIsLearntAnew)
{
    // A valid block that learnt a P wave 15 samples before the QRS onset; the recording's P waves
    // lie 45 samples before it, clear and regular.
    head = TPWaveDistRecord { { pwavix::DistributionTag, Leads, 0, 0, 500 } };
    for (int l = 0; l < Leads; ++l) {
        first[static_cast<std::size_t>(l)] = TPWaveDistRecord { { pwavix::DistributionTag, 15 * 16, 8, 24 * 16, 8 } };
        second[static_cast<std::size_t>(l)]
            = TPWaveDistRecord { { pwavix::DistributionTag, 15 * 16, 8, 500 * 16, 16 * 16 } };
    }
    Build(std::vector<PWave>(120, PWave { 45, 24, { 0.15, 0.10, -0.08 } }));
    Collector got;
    ASSERT_EQ(Run(got), 0);
    ASSERT_EQ(got.Descriptions.size(), beats.size());
    for (std::size_t i = beats.size() - 20; i < beats.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got.Descriptions[i].Info.Position, beats[i].Position + QrsOnset - 45, 3);
        EXPECT_GT(got.Descriptions[i].Info.Probability, 0.7);
    }
    EXPECT_GT(second[0].Words[1], 35 * 16); // the PR learnt now
}

TEST_F(PWaveSearch, AnEctopicBeatBetweenIsNoIrregularRhythm)
{
    // Trigeminy: two sinus beats 200 samples apart, then an ectopic beat (no window) 80 samples
    // after the second, and the next sinus beat 250 samples after it. The sinus beats' own RRs
    // alternate 200 and 250, but the rhythm of the sinus beats is regular.
    constexpr std::int32_t period = 530;
    trace = std::make_unique<Trace>(period * 12);
    beats.clear();
    beats.reserve(36);
    for (int i = 0; i < 11; ++i) {
        const std::int32_t at = period * i + 200;
        for (const std::int32_t offset : { 0, 200, 280 }) {
            TComplex beat = trace->Beat(at + offset, offset == 280 ? PWave { 0 } : PWave {});
            beat.Class = offset == 280 ? formats::ComplexClassVentricular : formats::ComplexClassNormal;
            beat.Rr = static_cast<std::int16_t>(beats.empty() ? 0 : beat.Position - beats.back().Position);
            beats.push_back(beat);
        }
    }
    trace->Encode();
    windows.clear();
    for (std::size_t i = 1; i < beats.size(); ++i)
        if (beats[i].Class == formats::ComplexClassNormal)
            windows.push_back(
                { beats[i - 1].Position + beats[i - 1].TEnd + 1, beats[i].Position + QrsOnset, &beats[i] });
    Collector got;
    ASSERT_EQ(Run(got), 0);
    ASSERT_EQ(got.Descriptions.size(), windows.size());
    for (std::size_t i = windows.size() - 10; i < windows.size(); ++i)
        EXPECT_GT(got.Descriptions[i].Info.Probability, 0.7) << i;
}

TEST_F(PWaveSearch, PrematureAtrialBeatsLeaveTheSinusRhythmRegular)
{
    // Every eighth beat comes early (an atrial premature beat, conducted, with a window of its
    // own) and the next after a pause: three RR changes in a row are large, yet the sinus rhythm
    // around is regular and its P waves of 0.1 mV stay probable.
    const std::int32_t rrs[] = { 200, 200, 200, 200, 200, 200, 140, 260 };
    const PWave p { 40, 24, { 0.10, 0.08, -0.06 } };
    trace = std::make_unique<Trace>(200 * 42);
    beats.clear();
    beats.reserve(40);
    std::int32_t at = 160;
    for (int i = 0; i < 40; ++i) {
        TComplex beat = trace->Beat(at, p);
        beat.Rr = static_cast<std::int16_t>(i == 0 ? 0 : rrs[(i - 1) % 8]);
        beats.push_back(beat);
        at += rrs[i % 8];
    }
    trace->Encode();
    windows.clear();
    for (std::size_t i = 1; i < beats.size(); ++i)
        windows.push_back({ beats[i - 1].Position + beats[i - 1].TEnd + 1, beats[i].Position + QrsOnset, &beats[i] });
    Collector got;
    ASSERT_EQ(Run(got), 0);
    // The premature beats' P waves fall into the T wave before; the sinus beats' are what counts.
    int checked = 0;
    for (std::size_t i = beats.size() - 1; checked < 10; --i) {
        if (beats[i].Rr == 140)
            continue;
        const std::int32_t onset = beats[i].Position + QrsOnset - p.Pr;
        const auto f = std::find_if(got.Descriptions.begin(), got.Descriptions.end(),
            [&](const Found& d) { return std::abs(d.Info.Position - onset) <= 3; });
        ASSERT_NE(f, got.Descriptions.end()) << i;
        EXPECT_GT(f->Info.Probability, 0.5) << i;
        ++checked;
    }
}

TEST_F(PWaveSearch, WindowsOutsideTheSignalAndNonsenseBlocksAreHarmless)
{
    Build({ PWave {}, PWave {}, PWave {} });
    const std::int32_t end = static_cast<std::int32_t>(trace->Samples);
    // Windows over the tall waves just outside the signal, one straddling each end.
    windows.insert(windows.begin(), { { -300, -20, &beats[0] }, { -300, 30, &beats[0] } });
    windows.push_back({ end - 20, end + 300, &beats[2] });
    windows.push_back({ end + 10, end + 300, &beats[2] });
    head = TPWaveDistRecord { { 77, -5, 9, 1 << 30, -1 } };
    for (auto& r : first)
        r = TPWaveDistRecord { { 1, 2, -3, 4, 5 } };
    second[1] = TPWaveDistRecord { { pwavix::DistributionTag, -9, 0, 0, 0 } };
    Collector got;
    ASSERT_EQ(Run(got), 0);
    ASSERT_EQ(got.Descriptions.size(), 3u); // the three beats, nothing from outside
    for (const Found& f : got.Descriptions) {
        EXPECT_GE(f.Info.Position, 0);
        EXPECT_LT(f.Info.Position, end);
    }
    EXPECT_EQ(head.Words[0], pwavix::DistributionTag);
    EXPECT_GE(head.Words[4], 0);
    EXPECT_LE(head.Words[4], 3);
    for (int l = 0; l < Leads; ++l) {
        EXPECT_EQ(first[static_cast<std::size_t>(l)].Words[0], pwavix::DistributionTag);
        EXPECT_GE(second[static_cast<std::size_t>(l)].Words[1], 0);
    }
}

TEST_F(PWaveSearch, EventsComeInOrderAndAZeroReturnStops)
{
    Build(std::vector<PWave>(6, PWave {}));
    Collector all;
    Run(all);
    ASSERT_EQ(all.Descriptions.size(), 6u);
    ASSERT_FALSE(all.Progress.empty());
    EXPECT_EQ(all.Progress.back(), windows.back().To); // the end is reported
    for (std::size_t i = 1; i < all.Order.size(); ++i)
        EXPECT_LE(all.Order[i - 1], all.Order[i]) << i;

    head = {};
    first = {};
    second = {};
    Collector stopped;
    stopped.StopAfter = 2;
    EXPECT_EQ(Run(stopped), 0);
    EXPECT_EQ(stopped.Descriptions.size(), 2u);
    EXPECT_EQ(stopped.Order.back(), stopped.Descriptions.back().Info.Position); // nothing after the stop
}

TEST_F(PWaveSearch, BadArgumentsFailWithoutReading)
{
    Build({ PWave {} });
    const ECGBaseInform base = trace->Base(used.data());
    const PWaveParameters low { 10, lowPerLead.data(), Leads };
    const PWaveParameters shortList { 37, highPerLead.data(), 1 };
    EXPECT_LT(pwavix::Recognize(nullptr, 1, &base, nullptr, &low, &low, nullptr, nullptr), 0);
    EXPECT_LT(pwavix::Recognize(windows.data(), 1, nullptr, nullptr, &low, &low, nullptr, nullptr), 0);
    EXPECT_LT(pwavix::Recognize(windows.data(), 1, &base, nullptr, &low, &shortList, nullptr, nullptr), 0);
    // No block, no sink: the search still runs.
    EXPECT_EQ(pwavix::Recognize(windows.data(), 1, &base, nullptr, &low, &low, nullptr, nullptr), 0);
}

} // namespace
