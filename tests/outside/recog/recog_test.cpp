#include "outside/recog/recog.h"
#include "outside/recog/atrial.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "outside/rhythm/rhythm.h"
#include "support/recogsections.h"
#include "support/rhythmrun.h"
#include "support/synthetic_ecg.h"

namespace {

using testsupport::MakeSyntheticEcg;
using testsupport::SyntheticEcg;
using testsupport::SyntheticOptions;

struct Outcome
{
    std::int32_t result = 0;
    std::vector<TRecogEvent> events;
    std::vector<TComplex> beats; // the program's view: new beats with revisions applied

    int Count(std::uint8_t kind) const
    {
        return static_cast<int>(
            std::count_if(events.begin(), events.end(), [&](const TRecogEvent& e) { return e.Kind == kind; }));
    }
};

TRecogSignalSection signalOf(const SyntheticEcg& e)
{
    return testsupport::RecogSignalSection(e.Samples.data(), e.Frames, e.Channels, e.AdcBits);
}

TRecogParamSection paramsOf(const SyntheticEcg& e, int leads, std::int32_t first = 0, std::int32_t last = -1)
{
    TRecogParamSection p = testsupport::RecogGoodLeads(e.Frames, leads, first);
    if (last >= 0)
        p.Last = last;
    return p;
}

// Runs the library through its entries and applies the events as the program's callback does.
// `stopAfter` (> 0) makes the callback answer false at that event.
Outcome run(const TRecogSignalSection& s, const TRecogParamSection& p, int stopAfter = 0, bool abortInstead = false)
{
    Outcome o;
    EXPECT_EQ(RecogAddDataSection(&s, sizeof s, RecogSectionSignal), 1);
    EXPECT_EQ(RecogAddDataSection(&p, sizeof p, RecogSectionParams), 1);
    o.result = RecogRunAnalysis([&](TRecogEvent* e, TRecogComplexList* list) {
        EXPECT_EQ(list, nullptr);
        o.events.push_back(*e);
        if (e->Kind == RecogEventNewComplex) {
            o.beats.push_back(e->Complex);
        } else if (e->Kind == RecogEventComplexRevised) {
            auto it = std::find_if(
                o.beats.begin(), o.beats.end(), [&](const TComplex& b) { return b.Position == e->Complex.Position; });
            EXPECT_NE(it, o.beats.end());
            if (it != o.beats.end())
                *it = e->Complex;
        }
        if (stopAfter > 0 && static_cast<int>(o.events.size()) == stopAfter) {
            if (abortInstead) {
                RecogAbortAnalysis();
                return true;
            }
            return false;
        }
        return true;
    });
    return o;
}

Outcome run(const SyntheticEcg& e, int leads)
{
    return run(signalOf(e), paramsOf(e, leads));
}

// Every true beat is found once within 20 ms, and nothing else.
void expectBeats(
    const SyntheticEcg& e, const std::vector<TComplex>& found, std::int64_t first = 0, std::int64_t last = -1)
{
    if (last < 0)
        last = e.Frames - 1;
    std::vector<std::int64_t> truth;
    for (const auto& b : e.Beats)
        if (b.Position >= first + 10 && b.Position <= last - 10)
            truth.push_back(b.Position);
    std::size_t matched = 0;
    for (const TComplex& c : found) {
        const auto near
            = std::find_if(truth.begin(), truth.end(), [&](std::int64_t t) { return std::llabs(t - c.Position) <= 5; });
        if (near != truth.end())
            ++matched;
        else if (c.Position >= first + 10 && c.Position <= last - 10)
            ADD_FAILURE() << "a beat at " << c.Position << " that is not in the signal";
    }
    EXPECT_EQ(matched, truth.size());
}

TEST(Recog, VersionIsMajorThree)
{
    EXPECT_EQ(RecogModuleVersion(), RecogVersion);
    EXPECT_GE(RecogModuleVersion(), 3);
}

TEST(Recog, FindsTheBeatsOfASyntheticSignalWithTheirOutline)
{
    SyntheticOptions o;
    o.Frames = 250 * 120;
    o.PvcEvery = 7;
    const SyntheticEcg e = MakeSyntheticEcg(o);
    const Outcome r = run(e, 3);
    EXPECT_EQ(r.result, 0);
    expectBeats(e, r.beats);

    int normal = 0, ventricular = 0, wrong = 0;
    for (const TComplex& c : r.beats) {
        const auto truth = std::find_if(
            e.Beats.begin(), e.Beats.end(), [&](const auto& b) { return std::llabs(b.Position - c.Position) <= 5; });
        ASSERT_NE(truth, e.Beats.end());
        // The fiducial point is the R peak (the synthetic peak of lead 1 lies exactly there).
        EXPECT_LE(std::llabs(truth->Position - c.Position), 2) << c.Position;
        EXPECT_LT(c.QrsOnset, 0);
        EXPECT_GT(c.QrsEnd, 0);
        EXPECT_GE(c.TEnd, c.QrsEnd);
        EXPECT_EQ(c.Cluster, -1);
        EXPECT_EQ(c.Family, -1);
        EXPECT_EQ(c.VentricularSpike, 0);
        if (c.Class == truth->Class)
            (c.Class == 'N' ? normal : ventricular) += 1;
        else
            ++wrong;
        if (truth->Class == 'N') {
            // A narrow complex: ~60-110 ms; the T wave ends 300-450 ms after the R peak.
            EXPECT_GE(c.QrsEnd - c.QrsOnset, 12) << c.Position;
            EXPECT_LE(c.QrsEnd - c.QrsOnset, 28) << c.Position;
            EXPECT_GE(c.TEnd, 60) << c.Position;
            EXPECT_LE(c.TEnd, 115) << c.Position;
        } else {
            EXPECT_GT(c.QrsEnd - c.QrsOnset, 28) << c.Position;
        }
    }
    EXPECT_GT(ventricular, 0);
    EXPECT_LE(wrong, 1);
    // RR intervals of the run: 0 for the first beat, then the distance to the one before.
    ASSERT_FALSE(r.beats.empty());
    EXPECT_EQ(r.beats.front().Rr, 0);
    for (std::size_t i = 1; i < r.beats.size(); ++i)
        EXPECT_EQ(r.beats[i].Rr, r.beats[i].Position - r.beats[i - 1].Position);
}

// The mV values of 12-bit leads in the stored form (offset binary, negated), with a little
// uniform noise drawn from `seed`.
void storeMillivolts(const std::vector<double>& mv, std::uint32_t seed, SyntheticEcg& e)
{
    std::uint32_t state = seed;
    e.Samples.resize(mv.size());
    for (std::size_t i = 0; i < mv.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = 0.01 * (static_cast<double>(state >> 8) / 8388608.0 - 1.0);
        const auto units = static_cast<std::int32_t>(std::lround((mv[i] + noise) * 400.0));
        e.Samples[i] = static_cast<std::int16_t>(2048 - units); // offset binary, negated
    }
}

// Three leads of sinus beats at 75 per minute, each with its P wave 160 ms before the R peak,
// except the beats of `ectopic`: an inverted P wave 120 ms before it (a low atrial focus), or
// none (`absent`). Intervals come from `rr` (samples before each beat). A fibrillating beat has
// fibrillation waves of its own phase before it instead of a P wave; a ventricular one is wide,
// without a P wave, with a tall inverted T wave that lasts until some 500 ms after it.
enum class AtrialWave
{
    Sinus,
    Ectopic,
    Absent,
    Fibrillation,
    Ventricular,
};

SyntheticEcg atrialFixture(const std::vector<std::int32_t>& rr, const std::vector<AtrialWave>& waves)
{
    SyntheticEcg e;
    e.Channels = 3;
    e.AdcBits = 12;
    std::int64_t total = 250;
    for (std::int32_t r : rr)
        total += r;
    e.Frames = total + 250;
    std::vector<double> mv(static_cast<std::size_t>(e.Frames * e.Channels), 0.0);
    auto gauss = [](double t, double c, double s) { return std::exp(-0.5 * (t - c) * (t - c) / (s * s)); };
    const double gain[3] = { 1.0, 0.7, -0.5 };
    std::int64_t at = 250;
    for (std::size_t k = 0; k < rr.size(); ++k) {
        at += rr[k];
        e.Beats.push_back({ at, 'N', -1, -1 });
        for (std::int64_t n = at - 100; n < std::min(at + 150, e.Frames); ++n) {
            const double t = static_cast<double>(n - at) / 250.0;
            double p = 0.15 * gauss(t, -0.16, 0.022);
            if (waves[k] == AtrialWave::Ectopic)
                p = -0.15 * gauss(t, -0.12, 0.020);
            else if (waves[k] == AtrialWave::Absent || waves[k] == AtrialWave::Ventricular)
                p = 0.0;
            else if (waves[k] == AtrialWave::Fibrillation)
                p = t < -0.03 ? 0.06 * std::sin(2 * std::numbers::pi * 6.3 * t + 2.4 * static_cast<double>(k)) : 0.0;
            double qrst = -0.1 * gauss(t, -0.025, 0.008) + 1.1 * gauss(t, 0.0, 0.010) - 0.25 * gauss(t, 0.028, 0.009)
                + 0.3 * gauss(t, 0.26, 0.045);
            if (waves[k] == AtrialWave::Ventricular)
                qrst = 1.2 * gauss(t, 0.0, 0.030) - 0.5 * gauss(t, 0.06, 0.025) - 0.6 * gauss(t, 0.36, 0.07);
            for (int l = 0; l < 3; ++l)
                mv[static_cast<std::size_t>(n * 3 + l)] += gain[l] * (p + qrst);
        }
    }
    storeMillivolts(mv, 7, e);
    return e;
}

SyntheticEcg atrialFixture(const std::vector<std::int32_t>& rr, std::size_t ectopic, std::size_t absent)
{
    std::vector<AtrialWave> waves(rr.size(), AtrialWave::Sinus);
    waves[ectopic] = AtrialWave::Ectopic;
    waves[absent] = AtrialWave::Absent;
    return atrialFixture(rr, waves);
}

// The likeness of each beat's atrial wave to the sinus one travels with the beat; with it the
// rhythm analysis tells a barely premature beat from another focus, and leaves a beat in time
// alone whatever its P wave.
TEST(Recog, AtrialLikenessTellsAnEctopicPWave)
{
    std::vector<std::int32_t> rr(60, 200);
    const std::size_t ectopic = 40, absent = 50;
    rr[ectopic] = 188; // 6 % early ..
    rr[ectopic + 1] = 232; // .. and the sinus node reset
    const SyntheticEcg e = atrialFixture(rr, ectopic, absent);
    const Outcome r = run(e, 3);
    ASSERT_EQ(r.result, 0);
    expectBeats(e, r.beats);
    ASSERT_EQ(r.beats.size(), e.Beats.size());

    std::size_t known = 0;
    for (std::size_t k = 0; k < r.beats.size(); ++k) {
        const TComplex& c = r.beats[k];
        EXPECT_EQ(c.Class, 'N') << k;
        const int likeness = c.Reserved80[RecogAtrialLikenessByte];
        if (likeness == 0) {
            EXPECT_LT(k, 20u) << "the sinus template is learnt from the first beats";
            continue;
        }
        ++known;
        if (k == ectopic || k == absent)
            EXPECT_LT(likeness, 101 + 50) << k;
        else
            EXPECT_GE(likeness, 101 + 90) << k;
    }
    EXPECT_GE(known, r.beats.size() - 20);

    std::vector<TViolate> premature;
    const std::int32_t rhythm
        = testsupport::RunRhythm(r.beats, testsupport::BuiltInRhythmParams(), [&](TRhythmEvent* ev) {
              if (ev->Kind == RhythmEventViolate && ev->Record.Type == formats::ViolateSupraventricularExtrasystole)
                  premature.push_back(ev->Record);
          });
    ASSERT_EQ(rhythm, 0);
    ASSERT_EQ(premature.size(), 1u);
    EXPECT_LE(premature[0].Start, r.beats[ectopic].Position);
    EXPECT_GE(premature[0].End, r.beats[ectopic].Position);
}

// Complexes whose R and S waves are nearly alike in size, the larger of them changing from beat
// to beat at random, as in many patients' leads: the timing point must stay at one place of the
// complex, or the intervals alternate in error by the distance between the two waves.
TEST(Recog, OneTimingPointPerShapeWhenTwoWavesRival)
{
    SyntheticEcg e;
    e.Channels = 3;
    e.AdcBits = 12;
    const std::size_t beats = 300;
    const std::int32_t rr = 200;
    e.Frames = 250 + static_cast<std::int64_t>(beats) * rr + 250;
    std::vector<double> mv(static_cast<std::size_t>(e.Frames * e.Channels), 0.0);
    auto gauss = [](double t, double c, double s) { return std::exp(-0.5 * (t - c) * (t - c) / (s * s)); };
    const double gain[3] = { 1.0, 0.8, -0.6 };
    std::uint32_t state = 99;
    auto uniform = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    };
    for (std::size_t k = 0; k < beats; ++k) {
        const std::int64_t at
            = 250 + static_cast<std::int64_t>(k) * rr + static_cast<std::int64_t>(std::lround(6 * uniform()));
        e.Beats.push_back({ at, 'N', -1, -1 });
        const double r = 0.8 + 0.12 * uniform(), s = 0.8 + 0.12 * uniform();
        for (std::int64_t n = at - 100; n < at + 150; ++n) {
            const double t = static_cast<double>(n - at) / 250.0;
            const double wave = 0.12 * gauss(t, -0.16, 0.022) + r * gauss(t, 0.0, 0.009) - s * gauss(t, 0.032, 0.009)
                + 0.3 * gauss(t, 0.27, 0.045);
            for (int l = 0; l < 3; ++l)
                mv[static_cast<std::size_t>(n * 3 + l)] += gain[l] * wave;
        }
    }
    storeMillivolts(mv, 11, e);
    const Outcome out = run(e, 3);
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(out.beats.size(), beats);

    // The offsets of the found beats to the drawn ones: one family, so one place.
    std::vector<double> offsets;
    for (const TComplex& c : out.beats)
        for (const auto& truth : e.Beats)
            if (std::llabs(truth.Position - c.Position) <= 20)
                offsets.push_back(static_cast<double>(c.Position - truth.Position));
    ASSERT_GE(offsets.size(), beats - 10);
    double mean = 0;
    for (double o : offsets)
        mean += o / static_cast<double>(offsets.size());
    double variance = 0;
    for (double o : offsets)
        variance += (o - mean) * (o - mean) / static_cast<double>(offsets.size() - 1);
    EXPECT_LE(std::sqrt(variance), 1.0) << "mean offset " << mean; // 4 ms at 250 per second
}

// Atrial extrasystoles of the normal shape that outnumber the sinus beats (bigeminy at 60 % of
// the beats) must not teach the sinus wave: the commonest interval is then their coupling, and
// only the longer cycles end on a sinus beat.
TEST(Recog, TheSinusWaveIsLearntFromTheLongerCyclesOnly)
{
    std::vector<std::int32_t> rr;
    std::vector<AtrialWave> waves;
    for (int k = 0; k < 4; ++k) {
        rr.push_back(300);
        waves.push_back(AtrialWave::Sinus);
    }
    for (int k = 0; k < 40; ++k) {
        const bool run = k % 4 == 3; // now and then two extrasystoles in a row
        rr.push_back(160);
        waves.push_back(AtrialWave::Ectopic);
        if (run) {
            rr.push_back(150);
            waves.push_back(AtrialWave::Ectopic);
        }
        rr.push_back(310);
        waves.push_back(AtrialWave::Sinus);
    }
    const SyntheticEcg e = atrialFixture(rr, waves);
    const Outcome r = run(e, 3);
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(r.beats.size(), e.Beats.size());
    std::size_t judged = 0;
    for (std::size_t k = 30; k < r.beats.size(); ++k) {
        const TComplex& c = r.beats[k];
        EXPECT_EQ(c.Class, 'N') << k;
        const int likeness = c.Reserved80[RecogAtrialLikenessByte];
        ASSERT_NE(likeness, 0) << k;
        ++judged;
        if (waves[k] == AtrialWave::Sinus)
            EXPECT_GE(likeness, 101 + 90) << k;
        else
            EXPECT_LT(likeness, 101 + 50) << k;
    }
    EXPECT_GT(judged, 60u);
}

// A slow sinus rhythm (1.7 to 2.4 s) outnumbered three to one by atrial extrasystoles of the normal
// shape, single and in runs of up to a dozen: a run fills a short memory of intervals with its
// own, yet the sinus wave stays the one that ends the long cycles. When the recording opens with
// the extrasystoles, their wave is learnt first, and the sinus one must still take its place.
TEST(Recog, LongRunsOfAtrialBeatsDoNotTeachTheSinusWave)
{
    for (const bool runFirst : { false, true }) {
        std::vector<std::int32_t> rr;
        std::vector<AtrialWave> waves;
        for (int k = 0; k < (runFirst ? 0 : 6); ++k) {
            rr.push_back(430 + 20 * (k % 3));
            waves.push_back(AtrialWave::Sinus);
        }
        const int runs[] = { 12, 1, 2, 1, 8, 3, 12, 1 };
        for (int round = 0; round < (runFirst ? 9 : 4); ++round)
            for (const int length : runs) {
                for (int k = 0; k < length; ++k) {
                    rr.push_back((runFirst && rr.empty() ? 200 : 170) + 5 * (k % 3));
                    waves.push_back(AtrialWave::Ectopic);
                }
                rr.push_back(430 + 40 * (length % 4));
                waves.push_back(AtrialWave::Sinus);
            }
        const SyntheticEcg e = atrialFixture(rr, waves);
        const Outcome r = run(e, 3);
        ASSERT_EQ(r.result, 0);
        ASSERT_EQ(r.beats.size(), e.Beats.size());
        std::size_t sinus = 0;
        for (std::size_t k = runFirst ? 300 : 30; k < r.beats.size(); ++k) {
            const TComplex& c = r.beats[k];
            EXPECT_EQ(c.Class, 'N') << k;
            const int likeness = c.Reserved80[RecogAtrialLikenessByte];
            ASSERT_NE(likeness, 0) << k;
            if (waves[k] == AtrialWave::Sinus) {
                EXPECT_GE(likeness, 101 + 90) << runFirst << " " << k;
                ++sinus;
            } else {
                EXPECT_LT(likeness, 101 + 50) << runFirst << " " << k;
            }
        }
        EXPECT_GT(sinus, 20u);
    }
}

// A long junctional rhythm, without a P wave before its beats or with a retrograde one of its own,
// must not teach the sinus wave: when the sinus node takes over again its beats are the sinus
// ones. (A wave of its own is refused once the sinus wave has settled, after a minute or two of
// sinus rhythm.)
TEST(Recog, AJunctionalStretchDoesNotTeachTheSinusWave)
{
    for (const AtrialWave junctional : { AtrialWave::Absent, AtrialWave::Ectopic }) {
        const int sinusFirst = junctional == AtrialWave::Absent ? 40 : 120;
        std::vector<std::int32_t> rr;
        std::vector<AtrialWave> waves;
        auto add = [&](int count, std::int32_t interval, AtrialWave wave) {
            for (int k = 0; k < count; ++k) {
                rr.push_back(interval);
                waves.push_back(wave);
            }
        };
        add(sinusFirst, 200, AtrialWave::Sinus);
        add(120, 280, junctional);
        add(30, 200, AtrialWave::Sinus);
        const SyntheticEcg e = atrialFixture(rr, waves);
        const Outcome r = run(e, 3);
        ASSERT_EQ(r.result, 0);
        ASSERT_EQ(r.beats.size(), e.Beats.size());
        const auto back = static_cast<std::size_t>(sinusFirst + 120);
        for (std::size_t k = back; k < r.beats.size(); ++k)
            EXPECT_GE(r.beats[k].Reserved80[RecogAtrialLikenessByte], 101 + 90) << k;
        for (std::size_t k = back - 40; k < back; ++k)
            EXPECT_LT(r.beats[k].Reserved80[RecogAtrialLikenessByte], 101 + 50) << k;
    }
}

// A run of unlike windows long enough makes the recognition forget the sinus wave and learn the
// waves that come, and the sinus beats after it read unlike those: each beat names the template
// its likeness was read on, so that likenesses of two are never compared as one.
TEST(Recog, EachLikenessNamesTheTemplateItWasReadOn)
{
    std::vector<std::int32_t> rr;
    std::vector<AtrialWave> waves;
    auto add = [&](int count, AtrialWave wave) {
        for (int k = 0; k < count; ++k) {
            rr.push_back(200 + 10 * (k % 3));
            waves.push_back(wave);
        }
    };
    const std::size_t relearn = recog::AtrialTemplate::Relearn;
    const int length = static_cast<int>(relearn) + 150;
    add(150, AtrialWave::Sinus);
    add(length, AtrialWave::Ectopic);
    add(length, AtrialWave::Sinus);
    const SyntheticEcg e = atrialFixture(rr, waves);
    const Outcome r = run(e, 3);
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(r.beats.size(), e.Beats.size());
    std::vector<std::size_t> firstOf(4, 0);
    int last = 0;
    for (std::size_t k = 0; k < r.beats.size(); ++k) {
        const int likeness = r.beats[k].Reserved80[RecogAtrialLikenessByte];
        const int learnt = r.beats[k].Reserved80[RecogAtrialTemplateByte];
        EXPECT_EQ(likeness == 0, learnt == 0) << k;
        if (learnt == 0)
            continue;
        ASSERT_GE(learnt, last) << k;
        ASSERT_LE(learnt, 3) << k;
        if (learnt > last)
            firstOf[static_cast<std::size_t>(learnt)] = k;
        last = learnt;
    }
    // The first template from the start, the second learnt within the ectopic run once its
    // unlike windows ran long, the third within the sinus rhythm after it.
    EXPECT_LT(firstOf[1], 150);
    EXPECT_GT(firstOf[2], 150 + relearn - 10);
    EXPECT_LT(firstOf[2], 150 + relearn + 150);
    EXPECT_GT(firstOf[3], 300 + 2 * relearn - 10);
    for (std::size_t k = 160 + relearn; k < 150 + relearn + 150; ++k) {
        if (r.beats[k].Reserved80[RecogAtrialTemplateByte] == 2) {
            EXPECT_GE(r.beats[k].Reserved80[RecogAtrialLikenessByte], 101 + 90) << k; // the ectopic wave, learnt
        }
    }
}

// The sinus wave is not settled from windows that are unlike each other: a recording that opens
// in atrial fibrillation has only fibrillation waves before its beats, whose mean is no wave, and
// the sinus rhythm that follows must still teach its own. Nor does the T wave of a ventricular
// beat teach it, which reaches into the window of the sinus beat after it when the pause after
// the extrasystole is short (a late extrasystole in a trigeminy): the sinus beats that follow
// sinus beats keep a clear likeness.
TEST(Recog, TheSinusWaveIsLearntFromSinusWindowsOnly)
{
    struct Case
    {
        const char* what;
        std::vector<std::int32_t> rr;
        std::vector<AtrialWave> waves;
        std::size_t judgedFrom;
    };
    std::vector<Case> cases;
    {
        Case c { "fibrillation first", {}, {}, 0 };
        std::uint32_t state = 5;
        for (int k = 0; k < 260; ++k) {
            state = state * 1664525u + 1013904223u;
            c.rr.push_back(110 + static_cast<std::int32_t>((state >> 8) % 150));
            c.waves.push_back(AtrialWave::Fibrillation);
        }
        for (int k = 0; k < 200; ++k) {
            c.rr.push_back(200 + 4 * (k % 3));
            c.waves.push_back(AtrialWave::Sinus);
        }
        c.judgedFrom = c.rr.size() - 60;
        cases.push_back(std::move(c));
    }
    {
        Case c { "ventricular trigeminy", {}, {}, 40 };
        for (int k = 0; k < 6; ++k) {
            c.rr.push_back(140);
            c.waves.push_back(AtrialWave::Sinus);
        }
        for (int k = 0; k < 110; ++k) {
            c.rr.push_back(125);
            c.waves.push_back(AtrialWave::Ventricular);
            c.rr.push_back(150);
            c.waves.push_back(AtrialWave::Sinus);
            c.rr.push_back(140 + 4 * (k % 2));
            c.waves.push_back(AtrialWave::Sinus);
        }
        cases.push_back(std::move(c));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SyntheticEcg e = atrialFixture(c.rr, c.waves);
        const Outcome r = run(e, 3);
        ASSERT_EQ(r.result, 0);
        ASSERT_EQ(r.beats.size(), e.Beats.size());
        std::size_t judged = 0;
        for (std::size_t k = c.judgedFrom; k < r.beats.size(); ++k) {
            if (c.waves[k] != AtrialWave::Sinus || c.waves[k - 1] != AtrialWave::Sinus)
                continue;
            EXPECT_GE(r.beats[k].Reserved80[RecogAtrialLikenessByte], 101 + 90) << k;
            ++judged;
        }
        EXPECT_GE(judged, 50u);
    }
}

// A slow escape rhythm (a beat every 2.2 s, as after a ventricular flutter) has wide complexes
// with tall, late T waves, about 400 ms after them: the T wave is no beat of its own.
TEST(Recog, TheLateTWaveOfASlowEscapeBeatIsNoBeat)
{
    SyntheticEcg e;
    e.Channels = 3;
    e.AdcBits = 12;
    std::vector<std::int64_t> at;
    std::int64_t t = 250;
    for (int k = 0; k < 30; ++k)
        at.push_back(t += 200);
    const std::size_t escape = at.size();
    for (int k = 0; k < 12; ++k)
        at.push_back(t += 550);
    e.Frames = t + 500;
    std::vector<double> mv(static_cast<std::size_t>(e.Frames * e.Channels), 0.0);
    auto gauss = [](double x, double c, double w) { return std::exp(-0.5 * (x - c) * (x - c) / (w * w)); };
    const double gain[3] = { 1.0, 0.7, -0.5 };
    for (std::size_t k = 0; k < at.size(); ++k) {
        const bool wide = k >= escape;
        e.Beats.push_back({ at[k], wide ? 'V' : 'N', -1, -1 });
        for (std::int64_t n = at[k] - 100; n < at[k] + 200; ++n) {
            const double x = static_cast<double>(n - at[k]) / 250.0;
            const double wave = wide
                ? 1.2 * gauss(x, 0.0, 0.030) - 0.7 * gauss(x, 0.40, 0.060)
                : 0.15 * gauss(x, -0.16, 0.022) + 1.1 * gauss(x, 0.0, 0.010) + 0.3 * gauss(x, 0.26, 0.045);
            for (int l = 0; l < 3; ++l)
                mv[static_cast<std::size_t>(n * 3 + l)] += gain[l] * wave;
        }
    }
    storeMillivolts(mv, 5, e);
    const Outcome r = run(e, 3);
    ASSERT_EQ(r.result, 0);
    std::size_t beats = 0;
    for (const TComplex& c : r.beats)
        beats += c.Class != 'A' ? 1 : 0;
    EXPECT_EQ(beats, at.size());
    expectBeats(e, r.beats);
}

// A bundle branch block that comes with the faster rate, while 2:1 block halves the rate and the
// conduction is narrow: the wide complexes are the many and the early ones, yet each follows the
// sinus P wave at the usual PR interval, as the narrow ones do. They are conducted beats; a wide
// beat of another shape without a P wave before it stays ventricular.
TEST(Recog, AWideFamilyAfterTheSinusPWaveIsConducted)
{
    SyntheticEcg e;
    e.Channels = 3;
    e.AdcBits = 12;
    std::vector<std::int64_t> at;
    std::vector<int> kind; // 0 narrow, 1 bundle branch block, 2 ventricular
    std::int64_t t = 250;
    auto add = [&](int count, std::int32_t rr, int k) {
        for (int n = 0; n < count; ++n) {
            at.push_back(t += rr);
            kind.push_back(k);
        }
    };
    add(30, 400, 0);
    for (int block = 0; block < 5; ++block) {
        add(40, 200, 1);
        add(1, 130, 2);
        add(1, 270, 1);
        add(12, 400, 0);
    }
    e.Frames = t + 500;
    std::vector<double> mv(static_cast<std::size_t>(e.Frames * e.Channels), 0.0);
    auto gauss = [](double x, double c, double w) { return std::exp(-0.5 * (x - c) * (x - c) / (w * w)); };
    const double gain[3][3] = { { 1.0, 0.7, -0.5 }, { 1.0, -0.6, 0.8 }, { -0.9, 1.0, 0.6 } };
    for (std::size_t k = 0; k < at.size(); ++k) {
        e.Beats.push_back({ at[k], kind[k] == 2 ? 'V' : 'N', -1, -1 });
        for (std::int64_t n = at[k] - 100; n < at[k] + 150; ++n) {
            const double x = static_cast<double>(n - at[k]) / 250.0;
            // QRS onsets at about -30 ms; the P wave 150 ms before the onset.
            const double p = kind[k] == 2 ? 0.0 : 0.15 * gauss(x, -0.18, 0.022);
            double qrs = 0;
            if (kind[k] == 0)
                qrs = -0.1 * gauss(x, -0.025, 0.008) + 1.1 * gauss(x, 0.0, 0.010) - 0.25 * gauss(x, 0.028, 0.009);
            else if (kind[k] == 1)
                qrs = 0.6 * gauss(x, -0.005, 0.012) - 0.3 * gauss(x, 0.035, 0.012) + 0.8 * gauss(x, 0.075, 0.02);
            for (int l = 0; l < 3; ++l) {
                const double shape = kind[k] == 2 ? gain[2][l] * 1.3 * gauss(x, 0.03, 0.035) : 0.0;
                mv[static_cast<std::size_t>(n * 3 + l)]
                    += gain[0][l] * (p + 0.3 * gauss(x, 0.28, 0.045)) + gain[kind[k] == 1 ? 1 : 0][l] * qrs + shape;
            }
        }
    }
    storeMillivolts(mv, 3, e);
    const Outcome r = run(e, 3);
    ASSERT_EQ(r.result, 0);
    // The wide complexes are timed at their own point, later than the drawn R peak.
    ASSERT_EQ(r.beats.size(), at.size());
    std::size_t wideAsV = 0, ventricular = 0;
    for (std::size_t k = 60; k < r.beats.size(); ++k) {
        ASSERT_LE(std::llabs(r.beats[k].Position - at[k]), 25) << k;
        wideAsV += kind[k] == 1 && r.beats[k].Class == 'V' ? 1 : 0;
        ventricular += kind[k] == 2 && r.beats[k].Class == 'V' ? 1 : 0;
    }
    EXPECT_EQ(wideAsV, 0u);
    EXPECT_EQ(ventricular, 5u);
}

TEST(Recog, SameInputGivesTheSameEvents)
{
    SyntheticOptions o;
    o.Frames = 250 * 90;
    o.PvcEvery = 5;
    o.NoiseMv = 0.08;
    const SyntheticEcg e = MakeSyntheticEcg(o);
    const Outcome a = run(e, 3);
    const Outcome b = run(e, 3);
    ASSERT_EQ(a.events.size(), b.events.size());
    for (std::size_t i = 0; i < a.events.size(); ++i) {
        EXPECT_EQ(a.events[i].Kind, b.events[i].Kind);
        EXPECT_EQ(a.events[i].Reached, b.events[i].Reached);
        EXPECT_EQ(a.events[i].Complex, b.events[i].Complex);
    }
}

TEST(Recog, UnitsFollowTheAdcBits)
{
    // The same physical signal stored at different resolutions gives the same beats; the same
    // morphology at 1/40 of the size (25 microvolts) is no ECG at all.
    std::vector<std::vector<TComplex>> results;
    for (int bits : { 8, 10, 12, 16 }) {
        SyntheticOptions o;
        o.Frames = 250 * 60;
        o.AdcBits = bits;
        o.NoiseMv = 0.0;
        const SyntheticEcg e = MakeSyntheticEcg(o);
        const Outcome r = run(e, 3);
        expectBeats(e, r.beats);
        results.push_back(r.beats);
    }
    for (std::size_t k = 1; k < results.size(); ++k) {
        ASSERT_EQ(results[k].size(), results[0].size());
        for (std::size_t i = 0; i < results[0].size(); ++i)
            EXPECT_LE(std::abs(results[k][i].Position - results[0][i].Position), 1);
    }

    SyntheticOptions tiny;
    tiny.Frames = 250 * 60;
    tiny.AdcBits = 16;
    tiny.Scale = 0.025;
    tiny.NoiseMv = 0.0;
    tiny.WanderMv = 0.0;
    EXPECT_TRUE(run(MakeSyntheticEcg(tiny), 3).beats.empty());
}

SyntheticEcg blank(std::int64_t frames, int channels, int bits, std::int16_t value)
{
    SyntheticEcg e;
    e.Frames = frames;
    e.Channels = channels;
    e.AdcBits = bits;
    e.Samples.assign(static_cast<std::size_t>(frames * channels), value);
    return e;
}

TEST(Recog, FlatClippedAndNoiseOnlySignalsGiveNoBeats)
{
    const std::int64_t frames = 250 * 120;
    // Flat at the zero line, and stuck on either rail.
    for (std::int16_t v : { std::int16_t(2048), std::int16_t(0), std::int16_t(4095) }) {
        const SyntheticEcg e = blank(frames, 3, 12, v);
        const Outcome r = run(e, 3);
        EXPECT_EQ(r.result, 0);
        EXPECT_TRUE(r.beats.empty()) << v;
    }
    // A clipping stretch: the signal jumping between the rails.
    {
        SyntheticEcg e = blank(frames, 2, 12, 2048);
        for (std::int64_t n = 0; n < frames; ++n)
            for (int ch = 0; ch < 2; ++ch)
                e.Samples[static_cast<std::size_t>(n * 2 + ch)] = ((n / 37) % 2 == 0) ? 0 : 4095;
        EXPECT_TRUE(run(e, 2).beats.empty());
    }
    // Noise only: white noise of 0.5 mV, and band-limited noise of 1 mV.
    {
        SyntheticOptions o;
        o.Frames = frames;
        o.Scale = 0.0;
        o.NoiseMv = 0.5;
        EXPECT_TRUE(run(MakeSyntheticEcg(o), 3).beats.empty());
    }
    {
        SyntheticEcg e = blank(frames, 3, 12, 2048);
        std::uint32_t state = 7;
        double level[3] = {};
        for (std::int64_t n = 0; n < frames; ++n)
            for (int ch = 0; ch < 3; ++ch) {
                state = state * 1664525u + 1013904223u;
                level[ch] = 0.8 * level[ch] + 0.2 * (static_cast<double>(state >> 8) / 8388608.0 - 1.0) * 1000.0;
                e.Samples[static_cast<std::size_t>(n * 3 + ch)]
                    = static_cast<std::int16_t>(2048 - static_cast<int>(level[ch]));
            }
        EXPECT_TRUE(run(e, 3).beats.empty());
    }
}

TEST(Recog, SignalLossInsideARecordingLosesOnlyItsOwnBeats)
{
    SyntheticOptions o;
    o.Frames = 250 * 120;
    SyntheticEcg e = MakeSyntheticEcg(o);
    const std::int64_t from = 250 * 40, to = 250 * 60; // 20 s flat, then 20 s clipped at a rail
    for (std::int64_t n = from; n < to + 250 * 20; ++n)
        for (int ch = 0; ch < 3; ++ch)
            e.Samples[static_cast<std::size_t>(n * 3 + ch)] = n < to ? 2048 : 0;
    const Outcome r = run(e, 3);
    for (const TComplex& c : r.beats)
        EXPECT_TRUE(c.Position < from || c.Position >= to + 250 * 20 || c.Class == 'A') << c.Position;
    std::vector<TComplex> outside;
    for (const TComplex& c : r.beats)
        if (c.Position < from - 250 || c.Position > to + 250 * 21)
            outside.push_back(c);
    int truth = 0;
    for (const auto& b : e.Beats)
        if ((b.Position >= 10 && b.Position < from - 250) || (b.Position > to + 250 * 21 && b.Position < e.Frames - 10))
            ++truth;
    EXPECT_EQ(static_cast<int>(outside.size()), truth);
}

TEST(Recog, OnlyTheRegionIsAnalysed)
{
    SyntheticOptions o;
    o.Frames = 250 * 120;
    const SyntheticEcg e = MakeSyntheticEcg(o);
    const std::int32_t first = 250 * 30 + 17, last = 250 * 70 + 3;
    const Outcome r = run(signalOf(e), paramsOf(e, 3, first, last));
    ASSERT_FALSE(r.beats.empty());
    for (const TComplex& c : r.beats) {
        EXPECT_GE(c.Position + std::min<int>(c.QrsOnset, 0), first);
        EXPECT_LE(c.Position + std::max<int>(c.TEnd, c.QrsEnd), last);
    }
    for (const TRecogEvent& ev : r.events)
        EXPECT_LE(ev.Reached, last);
    expectBeats(e, r.beats, first, last);

    // A region of one sample, and one beyond the signal: no beats, no error.
    const Outcome one = run(signalOf(e), paramsOf(e, 3, 1249, 1249));
    EXPECT_EQ(one.result, 0);
    EXPECT_TRUE(one.beats.empty());
    const Outcome beyond = run(signalOf(e),
        paramsOf(e, 3, static_cast<std::int32_t>(e.Frames + 10), static_cast<std::int32_t>(e.Frames + 100)));
    EXPECT_EQ(beyond.result, 0);
    EXPECT_EQ(beyond.Count(RecogEventError), 0);
}

TEST(Recog, TheCallbackOrAnAbortStopsTheRunEarly)
{
    SyntheticOptions o;
    o.Frames = 250 * 60 * 20;
    const SyntheticEcg e = MakeSyntheticEcg(o);
    const Outcome full = run(e, 3);
    ASSERT_GT(full.beats.size(), 100u);

    for (bool abortInstead : { false, true }) {
        const Outcome stopped = run(signalOf(e), paramsOf(e, 3), 10, abortInstead);
        EXPECT_EQ(stopped.result, 1);
        EXPECT_EQ(stopped.events.size(), 10u);
        // What was reported before stays valid: the same beats as the full run.
        for (std::size_t i = 0; i < stopped.beats.size(); ++i)
            EXPECT_EQ(stopped.beats[i].Position, full.beats[i].Position);
    }
    // An abort from outside a run is forgotten: the next run goes to its end.
    RecogAbortAnalysis();
    EXPECT_EQ(run(e, 3).result, 0);
}

TEST(Recog, ProgressComesThroughLongStretchesWithoutBeats)
{
    const SyntheticEcg e = blank(250 * 60 * 60, 3, 12, 2048); // an hour of flat line
    const Outcome r = run(e, 3);
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(r.beats.empty());
    const int progress = r.Count(RecogEventProgress);
    EXPECT_GE(progress, static_cast<int>(e.Frames / 16384));
    std::int32_t reached = -1;
    for (const TRecogEvent& ev : r.events) {
        EXPECT_GE(ev.Reached, reached);
        reached = ev.Reached;
    }
    EXPECT_EQ(reached, e.Frames - 1);
}

TEST(Recog, PacingSpikesMakePacedBeats)
{
    for (bool atrial : { false, true }) {
        SyntheticOptions o;
        o.Frames = 250 * 60;
        o.Leads = 2;
        o.PacemakerChannel = true;
        o.Paced = true;
        o.AtrialPacing = atrial;
        const SyntheticEcg e = MakeSyntheticEcg(o);
        TRecogParamSection p = paramsOf(e, 2);
        p.ChannelFlags[0] |= RecogLeadPacedStudy;
        p.ChannelFlags[1] |= RecogLeadPacedStudy;
        p.ChannelFlags[2] = RecogPacemakerChannel;
        p.PacingGroup = atrial ? 3 : 2;
        const Outcome r = run(signalOf(e), p);
        expectBeats(e, r.beats);
        for (const TComplex& c : r.beats) {
            const auto truth = std::find_if(e.Beats.begin(), e.Beats.end(),
                [&](const auto& b) { return std::llabs(b.Position - c.Position) <= 5; });
            ASSERT_NE(truth, e.Beats.end());
            EXPECT_EQ(c.Class, 'P');
            EXPECT_EQ(c.Position + c.VentricularSpike, truth->VentricularSpike);
            if (atrial)
                EXPECT_EQ(c.Position + c.AtrialSpike, truth->AtrialSpike);
            else
                EXPECT_EQ(c.AtrialSpike, 0);
        }
    }
    // Without the pacemaker channel's flag the same signal has no paced beats.
    SyntheticOptions o;
    o.Frames = 250 * 60;
    o.Leads = 2;
    o.PacemakerChannel = true;
    o.Paced = true;
    const SyntheticEcg e = MakeSyntheticEcg(o);
    for (const TComplex& c : run(e, 2).beats)
        EXPECT_NE(c.Class, 'P');
}

TEST(Recog, SectionsThatDoNotAllowARunAreAnError)
{
    SyntheticOptions o;
    o.Frames = 250 * 20;
    const SyntheticEcg e = MakeSyntheticEcg(o);
    const TRecogSignalSection s = signalOf(e);
    const TRecogParamSection p = paramsOf(e, 3);

    EXPECT_EQ(RecogAddDataSection(nullptr, sizeof s, RecogSectionSignal), 0);
    EXPECT_EQ(RecogAddDataSection(&s, sizeof s - 1, RecogSectionSignal), 0);
    EXPECT_EQ(RecogAddDataSection(&s, sizeof s, 3), 0);

    auto errorsOf = [](const TRecogSignalSection* signal, const TRecogParamSection* params) {
        if (signal != nullptr)
            RecogAddDataSection(signal, sizeof *signal, RecogSectionSignal);
        if (params != nullptr)
            RecogAddDataSection(params, sizeof *params, RecogSectionParams);
        int errors = 0, others = 0;
        const std::int32_t result = RecogRunAnalysis([&](TRecogEvent* ev, TRecogComplexList*) {
            (ev->Kind == RecogEventError ? errors : others) += 1;
            return true;
        });
        EXPECT_EQ(result, -1);
        EXPECT_EQ(others, 0);
        return errors;
    };
    EXPECT_EQ(errorsOf(nullptr, &p), 1);
    EXPECT_EQ(errorsOf(&s, nullptr), 1);
    TRecogSignalSection badBits = s;
    badBits.AdcBits = 17;
    EXPECT_EQ(errorsOf(&badBits, &p), 1);
    TRecogSignalSection noChannels = s;
    noChannels.Channels = 0;
    EXPECT_EQ(errorsOf(&noChannels, &p), 1);
    TRecogParamSection noLead = p;
    std::fill(std::begin(noLead.ChannelFlags), std::end(noLead.ChannelFlags), 0u);
    EXPECT_EQ(errorsOf(&s, &noLead), 1);
    // A run forgets its sections: the next one without new sections is an error.
    EXPECT_EQ(run(e, 3).result, 0);
    EXPECT_EQ(errorsOf(nullptr, nullptr), 1);
    // A callback that throws stops the run without anything escaping.
    RecogAddDataSection(&s, sizeof s, RecogSectionSignal);
    RecogAddDataSection(&p, sizeof p, RecogSectionParams);
    EXPECT_EQ(RecogRunAnalysis([](TRecogEvent*, TRecogComplexList*) -> bool { throw 42; }), 1);
}

} // namespace

// Beats drawn one by one on three leads: each is a form and the samples before it.
enum class Form
{
    Narrow, // sinus, narrow QRS
    Wide, // sinus through a bundle branch block: rsR', wide, T opposite
    Ectopic, // ventricular: wide, of another axis, no P wave
    EctopicLate, // the same focus with a slightly different outline, as run beats differ
    Drifted, // sinus, narrow, its R wave shrunk and its S wave deepened (the axis swung by breathing)
    Spike, // no beat: a short artefact of the same outline each time (a loose electrode's tap)
};

struct Drawn
{
    std::int32_t rr;
    Form form;
};

SyntheticEcg formsFixture(const std::vector<Drawn>& beats)
{
    SyntheticEcg e;
    e.Channels = 3;
    e.AdcBits = 12;
    std::int64_t total = 500;
    for (const Drawn& d : beats)
        total += d.rr;
    e.Frames = total + 250;
    std::vector<double> mv(static_cast<std::size_t>(e.Frames * e.Channels), 0.0);
    auto gauss = [](double t, double c, double s) { return std::exp(-0.5 * (t - c) * (t - c) / (s * s)); };
    const double gain[3] = { 1.0, 0.7, -0.5 };
    const double ectopicGain[3] = { -1.0, 0.8, 0.9 };
    std::int64_t at = 250;
    for (const Drawn& d : beats) {
        at += d.rr;
        const bool ectopic = d.form == Form::Ectopic || d.form == Form::EctopicLate;
        if (d.form != Form::Spike)
            e.Beats.push_back({ at, ectopic ? 'V' : 'N', -1, -1 });
        for (std::int64_t n = at - 100; n < at + 150; ++n) {
            const double t = static_cast<double>(n - at) / 250.0;
            for (int l = 0; l < 3; ++l) {
                double v = 0;
                switch (d.form) {
                case Form::Narrow:
                    v = gain[l]
                        * (0.15 * gauss(t, -0.16, 0.022) - 0.1 * gauss(t, -0.025, 0.008) + 1.1 * gauss(t, 0.0, 0.010)
                            - 0.25 * gauss(t, 0.028, 0.009) + 0.3 * gauss(t, 0.26, 0.045));
                    break;
                case Form::Wide:
                    v = gain[l]
                        * (0.15 * gauss(t, -0.16, 0.022) + 0.8 * gauss(t, -0.01, 0.012) - 0.35 * gauss(t, 0.03, 0.010)
                            + 0.7 * gauss(t, 0.07, 0.016) - 0.25 * gauss(t, 0.30, 0.05));
                    break;
                case Form::Drifted:
                    v = gain[l]
                        * (0.15 * gauss(t, -0.16, 0.022) - 0.1 * gauss(t, -0.025, 0.008) + 0.8 * gauss(t, 0.0, 0.010)
                            - 1.6 * gauss(t, 0.03, 0.014) + 0.3 * gauss(t, 0.26, 0.045));
                    break;
                case Form::Spike:
                    v = (l == 0 ? 0.7 : -0.3) * (gauss(t, -0.008, 0.006) - 0.9 * gauss(t, 0.01, 0.007));
                    break;
                case Form::Ectopic:
                case Form::EctopicLate: {
                    const double lag = d.form == Form::EctopicLate ? 0.012 : 0.0;
                    v = ectopicGain[l] * (1.4 * gauss(t, 0.0, 0.032) - 0.5 * gauss(t, 0.08 + lag, 0.03))
                        - ectopicGain[l] * 0.4 * gauss(t, 0.30, 0.06);
                    break;
                }
                }
                mv[static_cast<std::size_t>(n * 3 + l)] += v;
            }
        }
    }
    storeMillivolts(mv, 11, e);
    return e;
}

// Every true beat found, with the true class: N for the patient's own rhythm, V for the ectopic
// beats (once the families are known: after the first `settle` beats).
void expectClasses(const SyntheticEcg& e, const Outcome& r, std::size_t settle)
{
    ASSERT_EQ(r.result, 0);
    expectBeats(e, r.beats);
    ASSERT_EQ(r.beats.size(), e.Beats.size());
    for (std::size_t k = settle; k < r.beats.size(); ++k)
        EXPECT_EQ(r.beats[k].Class, e.Beats[k].Class) << "beat " << k;
}

// The patient's own rhythm is normal whatever its width: a wide dominant rhythm, or one that
// changes between a narrow and a wide form (an intermittent bundle branch block), keeps its
// beats N, and only the early beats of another shape are V.
TEST(Recog, TheDominantRhythmIsNormalWhateverItsWidth)
{
    struct Case
    {
        const char* name;
        int wideFrom; // beats before this index are narrow, the others wide
    };
    for (const Case& c : { Case { "wide throughout", 0 }, Case { "narrow, then a bundle branch block", 120 } }) {
        SCOPED_TRACE(c.name);
        std::vector<Drawn> beats;
        for (int k = 0; k < 240; ++k) {
            const Form own = k >= c.wideFrom ? Form::Wide : Form::Narrow;
            if (k % 17 == 16 && k > 40) {
                beats.push_back({ 130, Form::Ectopic }); // early ..
                beats.push_back({ 270, own }); // .. and the compensating pause
                ++k;
            } else {
                beats.push_back({ 200, own });
            }
        }
        const SyntheticEcg e = formsFixture(beats);
        expectClasses(e, run(e, 3), 30);
    }
}

// A sinus beat whose complex drifts to another shape of the same width (a small R wave gone
// smaller, the S wave deeper), on time and with no pause after it, stays normal though its few
// beats make a family unlike the normal one; the early beats with a pause after them are still
// ventricular.
TEST(Recog, ADriftedSinusComplexOnTimeIsNormal)
{
    std::vector<Drawn> beats;
    for (int k = 0; k < 260; ++k) {
        if (k % 37 == 36 && k > 40) {
            beats.push_back({ 130, Form::Ectopic });
            beats.push_back({ 270, Form::Narrow });
            ++k;
        } else {
            beats.push_back({ 200, k % 23 == 5 && k > 40 ? Form::Drifted : Form::Narrow });
        }
    }
    const SyntheticEcg e = formsFixture(beats);
    expectClasses(e, run(e, 3), 30);
}

// A recurring artefact of a few occurrences that splits one normal interval in two, amid the
// energy of the beats about it, is no ventricular beat, however often it came early.
TEST(Recog, AnArtefactSplittingANormalIntervalIsNoVentricularBeat)
{
    std::vector<Drawn> beats;
    std::vector<std::size_t> spikes;
    for (int k = 0; k < 240; ++k) {
        if (k % 29 == 28 && k > 40) {
            spikes.push_back(beats.size());
            beats.push_back({ 125, Form::Spike });
            beats.push_back({ 75, Form::Narrow });
        } else {
            beats.push_back({ 200, Form::Narrow });
        }
    }
    const SyntheticEcg e = formsFixture(beats);
    const Outcome r = run(e, 3);
    ASSERT_EQ(r.result, 0);
    std::int64_t at = 250;
    std::size_t next = 0;
    int seen = 0;
    for (std::size_t k = 0; k < beats.size(); ++k) {
        at += beats[k].rr;
        if (next >= spikes.size() || spikes[next] != k)
            continue;
        ++next;
        for (const TComplex& b : r.beats)
            if (std::llabs(b.Position - at) <= 10) {
                ++seen;
                EXPECT_NE(b.Class, 'V') << "artefact at " << at;
            }
    }
    EXPECT_GT(seen, 0); // the detector takes the artefacts for complexes
}

// Consecutive ventricular beats at a tachycardic rate are one run: all its beats stay V even
// when their outlines differ from beat to beat.
TEST(Recog, AVentricularRunKeepsAllItsBeats)
{
    std::vector<Drawn> beats;
    for (int k = 0; k < 200; ++k) {
        if (k == 60 || k == 140) {
            for (int v = 0; v < 5; ++v) // five beats at 170 per minute
                beats.push_back({ v == 0 ? 120 : 88, v % 2 == 0 ? Form::Ectopic : Form::EctopicLate });
            beats.push_back({ 300, Form::Narrow });
        } else if (k == 100) {
            beats.push_back({ 130, Form::Ectopic });
            beats.push_back({ 270, Form::Narrow });
        } else {
            beats.push_back({ 200, Form::Narrow });
        }
    }
    const SyntheticEcg e = formsFixture(beats);
    expectClasses(e, run(e, 3), 30);
}

// A premature beat is early against the rhythm around it: a day's rate moves far more than any
// prematurity, so ventricular beats at night keep their class when the day ends fast.
TEST(Recog, PrematurityIsJudgedAgainstTheRateAroundTheBeat)
{
    std::vector<Drawn> beats;
    for (int k = 0; k < 120; ++k) {
        if (k == 50 || k == 90) {
            beats.push_back({ 220, Form::Ectopic }); // early at 50 per minute, late at 100
            beats.push_back({ 380, Form::Narrow });
            ++k;
        } else {
            beats.push_back({ 300, Form::Narrow });
        }
    }
    for (int k = 0; k < 200; ++k)
        beats.push_back({ 150, Form::Narrow });
    const SyntheticEcg e = formsFixture(beats);
    expectClasses(e, run(e, 3), 30);
}

// Adds noise of `rmsMv` to every lead over the frames [from, to): half its power white like
// muscle noise, half low-passed to about 10 Hz like electrode motion.
void addNoiseBurst(SyntheticEcg& e, std::int64_t from, std::int64_t to, double rmsMv, std::uint32_t seed)
{
    std::uint32_t state = seed;
    auto gaussian = [&state] {
        double sum = 0;
        for (int k = 0; k < 4; ++k) {
            state = state * 1664525u + 1013904223u;
            sum += static_cast<double>(state >> 8) / 16777216.0;
        }
        return (sum - 2.0) * std::sqrt(3.0);
    };
    const double pole = 1 - 2 * 3.141592653589793 * 10 / 250; // one-pole low-pass at 10 Hz
    const double lowGain = std::sqrt((1 - pole * pole) / ((1 - pole) * (1 - pole)));
    std::vector<double> low(static_cast<std::size_t>(e.Channels), 0.0);
    for (std::int64_t n = from; n < to; ++n)
        for (int l = 0; l < e.Channels; ++l) {
            double& y = low[static_cast<std::size_t>(l)];
            y = pole * y + (1 - pole) * gaussian();
            const double mv = rmsMv * std::sqrt(0.5) * (gaussian() + lowGain * y);
            auto& sample = e.Samples[static_cast<std::size_t>(n * e.Channels + l)];
            sample = static_cast<std::int16_t>(std::clamp<long>(sample - std::lround(mv * 400.0), 0, 4095));
        }
}

// Noise makes normal complexes look odd and adds peaks of its own, but it makes no ventricular
// beats: amid a burst of noise a beat is normal, undetermined or an artefact, unless it has the
// shape of the ventricular beats seen in calm signal. Outside the burst every class holds.
// The beats amid the burst are marked as lying in noise for the rhythm analysis.
TEST(Recog, NoiseMakesNoVentricularBeats)
{
    struct Case
    {
        const char* name;
        int burstFrom, burstTo; // beats
        int ectopicEvery;
    };
    const Case cases[] = {
        { "a burst among normal beats", 150, 230, 40 },
        { "a burst over ventricular beats", 150, 230, 17 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Drawn> beats;
        for (int k = 0; k < 300; ++k) {
            if (k % c.ectopicEvery == c.ectopicEvery - 1 && k > 30 && (c.ectopicEvery < 40 || k < 140 || k > 240)) {
                beats.push_back({ 130, Form::Ectopic });
                beats.push_back({ 270, Form::Narrow });
                ++k;
            } else {
                beats.push_back({ 200, Form::Narrow });
            }
        }
        SyntheticEcg e = formsFixture(beats);
        const std::int64_t from = e.Beats[static_cast<std::size_t>(c.burstFrom)].Position - 100;
        const std::int64_t to = e.Beats[static_cast<std::size_t>(c.burstTo)].Position - 100;
        addNoiseBurst(e, from, to, 0.25, 5);
        const Outcome r = run(e, 3);
        ASSERT_EQ(r.result, 0);
        int ventricularInBurst = 0, foundInBurst = 0, normalInBurst = 0, keptNormal = 0;
        int deepInBurst = 0, markedInNoise = 0;
        for (const TComplex& b : r.beats) {
            // The beats amid the noise carry the mark for the rhythm analysis, the calm ones
            // (a few beats' judgement away from the burst) do not.
            if (b.Position >= from + 800 && b.Position < to) {
                ++deepInBurst;
                markedInNoise += b.Reserved80[RecogNoiseByte] == 1 ? 1 : 0;
            } else if (b.Position < from - 200 || b.Position >= to + 1200) {
                EXPECT_EQ(b.Reserved80[RecogNoiseByte], 0) << "calm beat at " << b.Position;
            }
            const auto truth = std::find_if(e.Beats.begin(), e.Beats.end(),
                [&](const auto& t) { return std::llabs(t.Position - b.Position) <= 10; });
            const bool inBurst = b.Position >= from && b.Position < to;
            if (truth == e.Beats.end()) {
                EXPECT_TRUE(inBurst) << "a beat at " << b.Position << " that is not in the signal";
                EXPECT_NE(b.Class, 'V') << "noise at " << b.Position << " called ventricular";
                continue;
            }
            if (truth - e.Beats.begin() < 30)
                continue;
            if (!inBurst) {
                EXPECT_EQ(b.Class, truth->Class) << "beat at " << b.Position;
            } else if (truth->Class == 'N') {
                EXPECT_NE(b.Class, 'V') << "normal beat at " << b.Position << " called ventricular";
                ++normalInBurst;
                keptNormal += b.Class == 'N' ? 1 : 0;
            } else {
                ++ventricularInBurst;
                foundInBurst += b.Class == 'V' ? 1 : 0;
            }
        }
        // Ventricular beats of the calm signal's shape keep their class amid the noise, and most
        // of the normal beats, coming on time, stay normal rather than undetermined.
        EXPECT_GE(foundInBurst * 10, ventricularInBurst * 8);
        EXPECT_GE(keptNormal * 2, normalInBurst);
        EXPECT_GE(markedInNoise * 5, deepInBurst * 4);
    }
}

// When the rate rises at once amid noise, the beats that keep the new rate are normal, though
// the normal interval learnt before the rise would call them early, and noise deforms their shape.
TEST(Recog, BeatsKeepingARisenRateAmidNoiseAreNormal)
{
    std::vector<Drawn> beats;
    for (int k = 0; k < 200; ++k)
        beats.push_back({ k < 120 ? 250 : 205, Form::Narrow });
    SyntheticEcg e = formsFixture(beats);
    const std::int64_t from = e.Beats[118].Position + 100;
    const std::int64_t to = e.Beats[160].Position - 100;
    addNoiseBurst(e, from, to, 0.18, 7);
    const Outcome r = run(e, 3);
    ASSERT_EQ(r.result, 0);
    // The first beat at the new rate is early against the one before it: only the rest keep time.
    // They are found (a recognition that loses them amid the noise fails here too), and most
    // are normal.
    constexpr int Kept = 14;
    int found = 0, normal = 0;
    for (std::size_t k = 121; k < 121 + Kept; ++k) {
        const auto b = std::find_if(r.beats.begin(), r.beats.end(),
            [&](const TComplex& c) { return std::llabs(c.Position - e.Beats[k].Position) <= 10; });
        if (b == r.beats.end())
            continue;
        ++found;
        normal += b->Class == 'N' ? 1 : 0;
        EXPECT_NE(b->Class, 'V') << "beat " << k;
    }
    EXPECT_GE(found * 10, Kept * 9) << found << " of " << Kept << " found";
    EXPECT_GE(normal * 5, found * 4) << normal << " of " << found;
}
