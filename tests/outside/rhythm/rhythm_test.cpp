#include "outside/rhythm/rhythm.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "outside/recog/recog.h"
#include "outside/rhythm/beats.h"
#include "support/beatrecord.h"
#include "tests/support/rhythmrun.h"

namespace {

using testsupport::BuiltInRhythmParams;

using namespace formats;

// Every beat of the hand-built lists: QRS from -10 to +12 around the position, T end at +60.
constexpr std::int16_t Onset = -10;
constexpr std::int16_t TEnd = 60;

// A beat list built interval by interval.
class Beats
{
public:
    explicit Beats(std::int32_t first = 2500) { add(first, 'N'); }

    // One beat `rr` samples after the last one.
    Beats& then(std::int32_t rr, char cls = 'N')
    {
        add(m_list.back().Position + rr, cls);
        return *this;
    }
    Beats& repeat(int count, std::int32_t rr, char cls = 'N')
    {
        for (int k = 0; k < count; ++k)
            then(rr, cls);
        return *this;
    }

    std::int32_t last() const { return m_list.back().Position; }
    std::vector<TComplex>& list() { return m_list; }

private:
    void add(std::int32_t position, char cls)
    {
        m_list.push_back(testsupport::BeatRecord(position, cls, Onset, 12, TEnd));
    }

    std::vector<TComplex> m_list;
};

// What one run reported.
struct Reports
{
    std::int32_t result = 0;
    std::vector<TViolate> events;
    std::vector<TViolate> segments;
    std::vector<std::uint8_t> kinds; // every event kind, in order
    std::vector<std::int32_t> reached;
    int errors = 0;

    std::vector<TViolate> OfType(std::int16_t type) const
    {
        std::vector<TViolate> out;
        for (const TViolate& v : events)
            if (v.Type == type)
                out.push_back(v);
        return out;
    }
    // The base-rhythm kind over a sample, -1 when no segment covers it.
    int KindAt(std::int32_t sample) const
    {
        for (const TViolate& s : segments)
            if (s.Start <= sample && sample <= s.End)
                return s.Type;
        return -1;
    }
};

Reports analyse(const std::vector<TComplex>& beats, TRhythmParams params = BuiltInRhythmParams())
{
    Reports run;
    run.result = testsupport::RunRhythm(beats, params, [&](TRhythmEvent* e) {
        run.kinds.push_back(e->Kind);
        run.reached.push_back(e->Reached);
        if (e->Kind == RhythmEventViolate)
            run.events.push_back(e->Record);
        else if (e->Kind == RhythmEventBaseRhythm)
            run.segments.push_back(e->Record);
        else if (e->Kind == RhythmEventError)
            ++run.errors;
    });
    return run;
}

Reports analyse(Beats& beats, TRhythmParams params = BuiltInRhythmParams())
{
    return analyse(beats.list(), params);
}

// The beats' atrial waves and noise marks for a stretch of noise from beat `from` to before beat
// `to`: in the noise every wave is blurred, the sinus ones too; outside it the waves are the sinus
// one but at `foreign`, whose wave is blurred wherever it stands.
void BlurInNoise(Beats& beats, std::size_t from, std::size_t to, std::size_t foreign = SIZE_MAX)
{
    constexpr int Sinus = 95;
    constexpr int Blurred = 20;
    for (std::size_t k = 0; k < beats.list().size(); ++k) {
        const bool noisy = k >= from && k < to;
        beats.list()[k].Reserved80[RecogAtrialLikenessByte]
            = static_cast<std::uint8_t>(101 + (noisy || k == foreign ? Blurred : Sinus));
        beats.list()[k].Reserved80[RecogNoiseByte] = noisy ? 1 : 0;
    }
}

// A beat's extent as the program computes it.
TViolate overBeat(const TComplex& b, std::int16_t type)
{
    return { b.Position + Onset, b.Position + TEnd, type };
}

// A deterministic irregular sequence of intervals, as in atrial fibrillation.
class Irregular
{
public:
    std::int32_t Next(std::int32_t low, std::int32_t high)
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return low + static_cast<std::int32_t>((m_state >> 33) % static_cast<std::uint64_t>(high - low + 1));
    }

private:
    std::uint64_t m_state = 12345;
};

TEST(RhythmEntries, VersionIsTwo)
{
    EXPECT_EQ(RhythmModuleVersion(), 2);
    EXPECT_EQ(RhythmVersion, 2);
}

TEST(RhythmEntries, EmptyAndSingleBeatListsReportNothing)
{
    std::vector<TComplex> none;
    Reports run = analyse(none);
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.kinds.empty());

    Beats one;
    run = analyse(one);
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.kinds.empty());
}

TEST(RhythmEntries, RefusesBadCallsWithAnErrorEvent)
{
    TRhythmParams p = BuiltInRhythmParams();
    int errors = 0;
    RhythmInitAnalysis([&](TRhythmEvent* e) { errors += e->Kind == RhythmEventError ? 1 : 0; }, &p);
    EXPECT_EQ(RhythmRunAnalysis(nullptr, 5, &p), -1);
    EXPECT_EQ(RhythmRunAnalysis(nullptr, -1, &p), -1);
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(RhythmRunAnalysis(nullptr, 0, &p), 0);

    // Without a callback nothing can be told: the run is refused quietly.
    RhythmInitAnalysis(TRhythmCallback {}, &p);
    Beats b;
    b.repeat(10, 200);
    std::vector<const TComplex*> pointers;
    for (const TComplex& c : b.list())
        pointers.push_back(&c);
    EXPECT_EQ(RhythmRunAnalysis(pointers.data(), static_cast<std::int32_t>(pointers.size()), &p), -1);
}

TEST(RhythmEntries, NullBeatsAndGarbageAreSurvived)
{
    // Null entries, duplicates, positions out of order, wild offsets and class letters.
    std::vector<TComplex> storage(40);
    std::vector<const TComplex*> pointers;
    for (std::size_t i = 0; i < storage.size(); ++i) {
        TComplex& c = storage[i];
        c.Position = static_cast<std::int32_t>((i * 7919) % 40) * 180 - 300;
        c.QrsOnset = static_cast<std::int16_t>(i % 3 == 0 ? -32768 : -10);
        c.TEnd = static_cast<std::int16_t>(i % 5 == 0 ? 32767 : 0);
        c.Class = "NVPAUF?\0"[i % 8];
        pointers.push_back(&c);
        if (i % 9 == 0)
            pointers.push_back(nullptr);
        if (i % 11 == 0)
            pointers.push_back(&c);
    }
    std::vector<TViolate> events;
    TRhythmParams p = BuiltInRhythmParams();
    RhythmInitAnalysis(
        [&](TRhythmEvent* e) {
            if (e->Kind == RhythmEventViolate || e->Kind == RhythmEventBaseRhythm)
                events.push_back(e->Record);
        },
        &p);
    EXPECT_EQ(RhythmRunAnalysis(pointers.data(), static_cast<std::int32_t>(pointers.size()), &p), 0);
    for (const TViolate& v : events)
        EXPECT_LE(v.Start, v.End);
}

TEST(RhythmEvents, IsolatedVentricularExtrasystolesEachOverTheirOwnBeat)
{
    Beats b;
    b.repeat(20, 200).then(120, 'V').then(280).repeat(10, 200).then(130, 'V').then(270).repeat(10, 200);
    const std::vector<TComplex>& list = b.list();
    Reports run = analyse(b);
    EXPECT_EQ(run.result, 0);
    const std::vector<TViolate> v = run.OfType(ViolateVentricularExtrasystole);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], overBeat(list[21], ViolateVentricularExtrasystole));
    EXPECT_EQ(v[1], overBeat(list[33], ViolateVentricularExtrasystole));
    EXPECT_TRUE(run.OfType(ViolatePause).empty()); // a compensatory pause is not a pause
    EXPECT_TRUE(run.OfType(ViolateSupraventricularExtrasystole).empty());
}

TEST(RhythmEvents, VentricularSequencesByLengthAndRate)
{
    struct Case
    {
        int length;
        std::int32_t rr;
        std::int16_t type;
    };
    for (const Case c : { Case { 2, 110, ViolateVentricularCouplet }, Case { 4, 110, ViolateVentricularRun },
             Case { 5, 88, ViolateVentricularRun }, Case { 3, 150, ViolateVentricularRun },
             Case { 3, 151, ViolateEctopicRhythm }, Case { 6, 220, ViolateEctopicRhythm } }) {
        Beats b;
        b.repeat(20, 240).then(120, 'V').repeat(c.length - 1, c.rr, 'V').then(320).repeat(20, 240);
        const std::vector<TComplex>& list = b.list();
        Reports run = analyse(b);
        const std::vector<TViolate> found = run.OfType(c.type);
        ASSERT_EQ(found.size(), 1u) << c.length << " at " << c.rr;
        EXPECT_EQ(found[0].Start, list[21].Position + Onset);
        EXPECT_EQ(found[0].End, list[20 + static_cast<std::size_t>(c.length)].Position + TEnd);
        EXPECT_TRUE(run.OfType(ViolateVentricularExtrasystole).empty());
    }
}

TEST(RhythmEvents, SupraventricularPrematureBeatNeedsPrematurityAndAReset)
{
    struct Case
    {
        std::int32_t coupling;
        std::int32_t after;
        bool premature;
    };
    for (const Case c : {
             Case { 150, 240, true }, // 25 % early, then the node is reset
             Case { 175, 225, true }, // 12.5 % early, then a longer cycle
             Case { 185, 240, false }, // only 7.5 % early
             Case { 150, 170, false }, // early but no return cycle: a new, faster rhythm ...
         }) {
        Beats b;
        b.repeat(20, 200).then(c.coupling).then(c.after).repeat(20, c.premature ? 200 : c.after);
        Reports run = analyse(b);
        const std::vector<TViolate> s = run.OfType(ViolateSupraventricularExtrasystole);
        if (c.premature) {
            ASSERT_EQ(s.size(), 1u) << c.coupling;
            EXPECT_EQ(s[0], overBeat(b.list()[21], ViolateSupraventricularExtrasystole));
        } else {
            EXPECT_TRUE(s.empty()) << c.coupling << " " << c.after;
        }
    }
}

TEST(RhythmEvents, PrematureBeatRules)
{
    // The profile's longest pre-ectopic interval: sinus at 300 (50 per minute), a beat 100 early
    // at 200 is premature only while 200 <= MaxPreEctopic.
    for (const std::int32_t limit : { 201, 199 }) {
        Beats b;
        b.repeat(20, 300).then(200).then(340).repeat(10, 300);
        TRhythmParams p = BuiltInRhythmParams();
        p.MaxPreEctopic = limit;
        EXPECT_EQ(analyse(b, p).OfType(ViolateSupraventricularExtrasystole).size(), limit >= 200 ? 1u : 0u);
    }
    // A wide early beat is not a supraventricular one (aberrant or ventricular).
    {
        Beats b;
        b.repeat(20, 200).then(150).then(240).repeat(10, 200);
        b.list()[21].QrsEnd = 30;
        EXPECT_TRUE(analyse(b).OfType(ViolateSupraventricularExtrasystole).empty());
    }
    // After a ventricular beat the sinus node may have been reset: no judgement.
    {
        Beats b;
        b.repeat(20, 200).then(120, 'V').then(140).then(250).repeat(10, 200);
        Reports run = analyse(b);
        EXPECT_TRUE(run.OfType(ViolateSupraventricularExtrasystole).empty());
        EXPECT_EQ(run.OfType(ViolateVentricularExtrasystole).size(), 1u);
    }
    // Without an established sinus cycle (the first beats) nothing is judged.
    {
        Beats b;
        b.then(200).then(140).then(260).repeat(10, 200);
        EXPECT_TRUE(analyse(b).OfType(ViolateSupraventricularExtrasystole).empty());
    }
}

// Two early beats right after an isolated ventricular extrasystole are early whichever way the
// extrasystole left the sinus node (two cycles after the sinus beat before it, or one after
// itself): an atrial couplet. One such beat alone proves nothing (its conduction may be delayed),
// nor do the beats after an interpolated extrasystole, which come about a cycle after the sinus
// beat before it.
TEST(RhythmEvents, EarlyBeatsRightAfterAVentricularExtrasystole)
{
    struct Case
    {
        const char* what;
        std::int32_t coupling; // of the extrasystole
        std::vector<std::int32_t> after; // the intervals after it
        std::size_t premature; // supraventricular beats in premature events
        bool ventricularAlone; // the extrasystole is an event of its own
    };
    const Case cases[] = {
        { "couplet", 190, { 130, 110, 300 }, 2, false },
        { "run of three", 190, { 130, 110, 110, 300 }, 3, false },
        { "one early beat", 190, { 130, 300 }, 0, true },
        // The first beat after it is the sinus one; the second is early against it.
        { "interpolated", 160, { 90, 110, 300 }, 1, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Beats b;
        b.repeat(20, 250).then(c.coupling, 'V');
        for (const std::int32_t rr : c.after)
            b.then(rr);
        b.repeat(10, 250);
        const Reports run = analyse(b);
        std::size_t premature = 0;
        for (const TViolate& v : run.events)
            for (std::size_t k = 22; k < 22 + c.after.size(); ++k)
                if (v.Start <= b.list()[k].Position && b.list()[k].Position <= v.End
                    && v.Type != ViolateVentricularExtrasystole && v.Type != ViolatePause)
                    ++premature;
        EXPECT_EQ(premature, c.premature);
        EXPECT_EQ(run.OfType(ViolateVentricularExtrasystole).size(), c.ventricularAlone ? 1u : 0u);
    }
}

// The recognition's atrial likeness (recog.h) lets a beat that is only a little early count when
// its wave before the QRS is not the sinus one, and only then.
TEST(RhythmEvents, AnAtrialWaveUnlikeTheSinusOneTellsABarelyPrematureBeat)
{
    static_assert(rhythm::AtrialLikenessByte == RecogAtrialLikenessByte);
    constexpr int Sinus = 95; // hundredths of correlation of the sinus beats' waves
    constexpr int Noisy = 40; // sinus waves too unsteady to judge by
    constexpr int Unknown = -1000; // the beat does not carry the likeness
    struct Case
    {
        int sinus; // likeness of the sinus beats
        int beat; // likeness of the beat at 190 (5 % early)
        std::int32_t after; // the interval after it
        bool premature;
    };
    for (const Case c : {
             Case { Sinus, 20, 230, true }, // another focus, and the sinus node reset
             Case { Sinus, Sinus, 230, false }, // the sinus wave: a sinus beat a little early
             Case { Sinus, 20, 200, false }, // no longer cycle after it: no reset
             Case { Noisy, 20 - 60, 230, false }, // the sinus waves themselves unsteady
             Case { Unknown, Unknown, 230, false }, // timing alone: too little early
         }) {
        Beats b;
        b.repeat(30, 200).then(190).then(c.after).repeat(20, 200);
        for (std::size_t k = 0; k < b.list().size(); ++k) {
            const int likeness = k == 31 ? c.beat : c.sinus;
            if (likeness == Unknown)
                continue;
            b.list()[k].Reserved80[RecogAtrialLikenessByte] = static_cast<std::uint8_t>(101 + likeness);
        }
        const std::vector<TViolate> s = analyse(b).OfType(ViolateSupraventricularExtrasystole);
        if (c.premature) {
            ASSERT_EQ(s.size(), 1u) << c.beat;
            EXPECT_EQ(s[0], overBeat(b.list()[31], ViolateSupraventricularExtrasystole));
        } else {
            EXPECT_TRUE(s.empty()) << c.sinus << " " << c.beat << " " << c.after;
        }
    }
    // Before a ventricular beat a beat 11 % early counts only with its atrial wave (timing alone
    // asks 20 % there).
    for (const int beat : { 20, Sinus }) {
        Beats b;
        b.repeat(30, 200).then(178).then(120, 'V').then(280).repeat(20, 200);
        for (std::size_t k = 0; k < b.list().size(); ++k)
            b.list()[k].Reserved80[RecogAtrialLikenessByte] = static_cast<std::uint8_t>(101 + (k == 31 ? beat : Sinus));
        const Reports run = analyse(b);
        // With it the two premature beats make a mixed couplet; without, the ventricular one is alone.
        EXPECT_EQ(run.OfType(ViolateMixedCouplet).size(), beat == Sinus ? 0u : 1u) << beat;
        EXPECT_EQ(run.OfType(ViolateVentricularExtrasystole).size(), beat == Sinus ? 1u : 0u) << beat;
        EXPECT_TRUE(run.OfType(ViolateSupraventricularExtrasystole).empty());
    }
}

// Beside sinus waves that hardly vary, a wave a quarter of a correlation below the least alike of
// them is another focus, though it is less than 0.3 below their median; beside sinus waves that
// vary as much as that, it is not.
TEST(RhythmEvents, AWaveFarBelowSteadySinusWavesTellsABarelyPrematureBeat)
{
    struct Case
    {
        const char* what;
        int sinus[2]; // likenesses of the sinus waves, alternating
        int beat; // of the beat at 190 (5 % early, the sinus node reset after it)
        bool premature;
    };
    const Case cases[] = {
        { "steady sinus waves, the beat's 0.27 below", { 97, 97 }, 70, true },
        { "steady sinus waves, the beat's 0.2 below", { 97, 97 }, 77, false },
        { "steady sinus waves at 0.99, the beat's 0.29 below", { 99, 99 }, 70, true },
        { "sinus waves varying from 0.85 to 0.99, the beat's 0.29 below their median", { 99, 85 }, 70, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Beats b;
        b.repeat(30, 200).then(190).then(230).repeat(20, 200);
        for (std::size_t k = 0; k < b.list().size(); ++k) {
            const int likeness = k == 31 ? c.beat : c.sinus[k % 2];
            b.list()[k].Reserved80[RecogAtrialLikenessByte] = static_cast<std::uint8_t>(101 + likeness);
        }
        const std::vector<TViolate> s = analyse(b).OfType(ViolateSupraventricularExtrasystole);
        if (c.premature) {
            ASSERT_EQ(s.size(), 1u);
            EXPECT_EQ(s[0], overBeat(b.list()[31], ViolateSupraventricularExtrasystole));
        } else {
            EXPECT_TRUE(s.empty());
        }
    }
}

// Noise blurs a sinus P wave until it looks like no P wave at all. A beat the recognition found
// in noise is judged by its timing alone: a wave unlike the sinus one there proves no other focus,
// while a beat well early (a fifth of the cycle or more: noise shifts the beats it rides on) is
// still premature. Without the noise the same wave tells the barely early beat.
TEST(RhythmEvents, AnAtrialWaveInNoiseIsJudgedByTimingAlone)
{
    static_assert(rhythm::NoiseByte == RecogNoiseByte);
    struct Case
    {
        const char* what;
        bool inNoise;
        std::int32_t coupling; // of the beat with the blurred wave, against a cycle of 200
        bool premature;
    };
    const Case cases[] = {
        { "calm: another focus 5 % early", false, 190, true },
        { "in noise: 5 % early is a sinus beat", true, 190, false },
        { "in noise: 15 % early is not told", true, 170, false },
        { "in noise: 25 % early by its timing", true, 150, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Beats b;
        b.repeat(30, 200);
        const std::size_t noiseFrom = b.list().size();
        b.repeat(6, 200);
        const std::size_t beat = b.list().size();
        b.then(c.coupling).then(230).repeat(6, 200);
        const std::size_t noiseTo = b.list().size();
        b.repeat(20, 200);
        if (c.inNoise)
            BlurInNoise(b, noiseFrom, noiseTo, beat);
        else
            BlurInNoise(b, 0, 0, beat);
        const std::vector<TViolate> s = analyse(b).OfType(ViolateSupraventricularExtrasystole);
        if (c.premature) {
            ASSERT_EQ(s.size(), 1u);
            EXPECT_EQ(s[0], overBeat(b.list()[beat], ViolateSupraventricularExtrasystole));
        } else {
            EXPECT_TRUE(s.empty());
        }
    }
}

// Noise that hides the P waves for longer than a sinus cycle is kept without a sinus interval
// (40 s here) leaves the cycle of the clean signal before to judge the beats by their timing, also
// across an artefact mark (a peak of the noise) inside the early beat's interval.
TEST(RhythmEvents, TheCleanSinusCycleJudgesBeatsThroughLongNoise)
{
    for (const bool mark : { false, true }) {
        SCOPED_TRACE(mark ? "a noise peak in the early interval" : "long noise");
        Beats b;
        b.repeat(30, 200);
        const std::size_t noiseFrom = b.list().size();
        b.repeat(50, 200);
        if (mark)
            b.then(60, 'A').then(60);
        else
            b.then(120);
        const std::size_t beat = b.list().size() - 1;
        b.then(280).repeat(6, 200);
        const std::size_t noiseTo = b.list().size();
        b.repeat(20, 200);
        BlurInNoise(b, noiseFrom, noiseTo);
        const std::vector<TViolate> s = analyse(b).OfType(ViolateSupraventricularExtrasystole);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0], overBeat(b.list()[beat], ViolateSupraventricularExtrasystole));
    }
}

// A couplet of atrial beats at the end of a stretch of noise is told by the pause after it, though
// that pause ends on the first beat of the clean signal; where no pause follows, a quick stretch
// that starts in noise stays the sinus rhythm's.
TEST(RhythmEvents, ARunInNoiseIsToldByThePauseAfterItInCleanSignal)
{
    for (const bool pause : { true, false }) {
        SCOPED_TRACE(pause ? "a pause after the couplet" : "the quicker rate goes on");
        Beats b;
        b.repeat(30, 200);
        const std::size_t noiseFrom = b.list().size();
        b.repeat(10, 200).then(140);
        const std::size_t first = b.list().size() - 1;
        b.then(140);
        const std::size_t noiseTo = b.list().size();
        if (pause)
            b.then(300).repeat(20, 200);
        else
            b.repeat(20, 140);
        BlurInNoise(b, noiseFrom, noiseTo);
        const std::vector<TViolate> s = analyse(b).OfType(ViolateSupraventricularCouplet);
        if (!pause) {
            EXPECT_TRUE(s.empty());
            continue;
        }
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].Start, b.list()[first].Position + Onset);
    }
}

// In noise an atrial extrasystole that leaves the sinus node alone is followed by the sinus beat on
// the node's schedule, a cycle after the sinus beat before it: that beat, though far earlier than
// the cycle after the extrasystole, is no second extrasystole. Two beats at one quick pace stay a
// couplet.
TEST(RhythmEvents, TheSinusBeatOnScheduleAfterAnAtrialExtrasystoleInNoiseIsNoCouplet)
{
    for (const bool schedule : { true, false }) {
        SCOPED_TRACE(schedule ? "the sinus beat on schedule" : "a couplet at one pace");
        Beats b;
        b.repeat(30, 200);
        const std::size_t noiseFrom = b.list().size();
        b.repeat(10, 200).then(95);
        const std::size_t first = b.list().size() - 1;
        if (schedule)
            b.then(130).repeat(6, 200);
        else
            b.then(95).then(300).repeat(6, 200);
        const std::size_t noiseTo = b.list().size();
        b.repeat(20, 200);
        BlurInNoise(b, noiseFrom, noiseTo);
        const Reports r = analyse(b);
        const std::vector<TViolate> single = r.OfType(ViolateSupraventricularExtrasystole);
        const std::vector<TViolate> couplets = r.OfType(ViolateSupraventricularCouplet);
        if (schedule) {
            EXPECT_TRUE(couplets.empty());
            ASSERT_EQ(single.size(), 1u);
            EXPECT_EQ(single[0], overBeat(b.list()[first], ViolateSupraventricularExtrasystole));
        } else {
            EXPECT_TRUE(single.empty());
            ASSERT_EQ(couplets.size(), 1u);
            EXPECT_EQ(couplets[0].Start, b.list()[first].Position + Onset);
        }
    }
}

// In noise a beat 15 % early is not called premature, but it is no beat of a rhythm without the
// sinus wave either: seven blurred waves on time and that one make no such rhythm, so the first
// clean sinus wave after the noise is no sinus node taking over, the cycle learnt before stays,
// and an atrial extrasystole three beats later is told by it. Eight blurred waves on time are
// such a rhythm (a junctional one whose missing P waves the noise cannot be told from).
TEST(RhythmEvents, ABeatNoiseSparesFromPrematurityIsNoBeatOfAForeignRhythm)
{
    for (const bool early : { true, false }) {
        SCOPED_TRACE(early ? "one of the eight 15 % early" : "all eight on time");
        Beats b;
        b.repeat(30, 200);
        const std::size_t noiseFrom = b.list().size();
        b.repeat(4, 200).then(early ? 170 : 200).then(early ? 230 : 200).repeat(2, 200);
        const std::size_t noiseTo = b.list().size();
        b.repeat(3, 200).then(140);
        const std::size_t beat = b.list().size() - 1;
        b.then(260).repeat(20, 200);
        BlurInNoise(b, noiseFrom, noiseTo, beat);
        const std::vector<TViolate> s = analyse(b).OfType(ViolateSupraventricularExtrasystole);
        if (!early) {
            EXPECT_TRUE(s.empty());
            continue;
        }
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0], overBeat(b.list()[beat], ViolateSupraventricularExtrasystole));
    }
}

// A slow breathing sinus arrhythmia (about 50 per minute, intervals 250 to 340) with a narrow
// beat whose atrial wave is not the sinus one, coupled at 93 % of the sinus cycle (too little for
// the timing alone) and followed by about the sinus interval of that phase (the sinus node reset,
// no compensatory pause): one supraventricular extrasystole. The same rhythm with the sinus wave
// at that beat gives none.
TEST(RhythmEvents, PrematureBeatWithAnotherAtrialWaveInASlowIrregularSinusRhythm)
{
    constexpr int Sinus = 95;
    const std::int32_t breath[] = { 300, 340, 340, 300, 250, 250 };
    for (const int likeness : { 10, Sinus }) {
        Beats b;
        for (int k = 0; k < 62; ++k)
            b.then(breath[k % 6]);
        const std::size_t beat = b.list().size(); // after a 340, against a cycle of about 300
        b.then(280).then(340);
        for (int k = 3; k < 33; ++k)
            b.then(breath[k % 6]);
        for (std::size_t k = 0; k < b.list().size(); ++k)
            b.list()[k].Reserved80[RecogAtrialLikenessByte]
                = static_cast<std::uint8_t>(101 + (k == beat ? likeness : Sinus));
        TRhythmParams p = BuiltInRhythmParams();
        p.MaxPreEctopic = 0; // a bradycardic profile: no limit on the coupling interval
        const Reports run = analyse(b, p);
        const std::vector<TViolate> s = run.OfType(ViolateSupraventricularExtrasystole);
        if (likeness == Sinus) {
            EXPECT_TRUE(s.empty());
        } else {
            ASSERT_EQ(s.size(), 1u);
            EXPECT_EQ(s[0], overBeat(b.list()[beat], ViolateSupraventricularExtrasystole));
        }
        EXPECT_TRUE(run.OfType(ViolateSupraventricularCouplet).empty()) << likeness;
        EXPECT_TRUE(run.OfType(ViolateSupraventricularRun).empty()) << likeness;
    }
}

// A run that starts abruptly and goes on well above the sinus rate is a tachycardia even when the
// sinus rhythm comes back gradually after it; a rhythm that speeds up gradually, or only a little,
// is not.
TEST(RhythmEvents, AnAbruptFastRunNeedsNoReturnCycle)
{
    struct Case
    {
        std::vector<std::int32_t> intervals; // after 20 sinus beats at 200, before 20 more
        std::size_t runLength; // beats of the supraventricular run; 0 none
    };
    const Case cases[] = {
        { { 130, 130, 130, 130, 130, 130, 160, 175, 185 }, 8 }, // a tachycardia that warms down
        { { 190, 181, 172, 164, 156, 150, 150, 150, 160, 175, 185 }, 0 }, // a sinus speed-up
        { { 170, 170, 170, 170, 170, 170, 185 }, 0 }, // abrupt but only 15 % faster
    };
    for (const Case& c : cases) {
        Beats b;
        b.repeat(20, 200);
        for (const std::int32_t rr : c.intervals)
            b.then(rr);
        b.repeat(20, 200);
        const Reports run = analyse(b);
        const std::vector<TViolate> found = run.OfType(ViolateSupraventricularRun);
        if (c.runLength == 0) {
            EXPECT_TRUE(found.empty()) << c.intervals[0];
            EXPECT_TRUE(run.OfType(ViolateSupraventricularExtrasystole).empty()) << c.intervals[0];
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].Start, b.list()[21].Position + Onset);
        EXPECT_EQ(found[0].End, b.list()[20 + c.runLength].Position + TEnd);
    }
}

// A ventricular beat that interrupts a tachycardia does not make the rest of it the sinus rhythm:
// the run goes on against the sinus cycle from before it, however long it lasts.
TEST(RhythmEvents, ATachycardiaInterruptedByOneVentricularBeatGoesOn)
{
    Beats b;
    b.repeat(20, 200).then(140).repeat(29, 120); // beats 21 .. 50
    b.then(100, 'V'); // beat 51
    b.repeat(130, 120).then(280).repeat(20, 200); // beats 52 .. 181: 15.6 s, longer than any memory
    const std::size_t lastFast = 181;
    const Reports run = analyse(b);
    // One run of both kinds of beats, through to the tachycardia's last beat.
    const std::vector<TViolate> found = run.OfType(ViolateMixedRun);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Start, b.list()[21].Position + Onset);
    EXPECT_EQ(found[0].End, b.list()[lastFast].Position + TEnd);
    EXPECT_TRUE(run.OfType(ViolateSupraventricularRun).empty());
    // The sinus rhythm after it is not early against the tachycardia.
    EXPECT_TRUE(run.OfType(ViolateSupraventricularExtrasystole).empty());
}

// After a tachycardia the sinus node may go on a little quicker than before (here at 88 % of the
// cycle). A beat of another wave that starts such a stretch barely early, and an atrial
// extrasystole that ends it a quarter sooner than its pace, make no run of it: the beats at the
// quicker sinus pace are no premature beats, the extrasystole alone is one.
TEST(RhythmEvents, AQuickerSinusPaceEndedByAnExtrasystoleIsNoRun)
{
    constexpr int Sinus = 90;
    Beats b;
    std::vector<int> likeness(1, Sinus);
    auto beat = [&](std::int32_t rr, int wave) {
        b.then(rr);
        likeness.push_back(wave);
    };
    for (int k = 0; k < 30; ++k)
        beat(200, Sinus);
    const std::size_t tachycardia = b.list().size();
    for (int k = 0; k < 8; ++k)
        beat(120, 40);
    beat(185, Sinus);
    beat(176, 50); // another wave, 12 % early: the quicker pace begins
    for (int k = 0; k < 9; ++k)
        beat(176, Sinus);
    const std::size_t extrasystole = b.list().size();
    beat(120, 20);
    beat(260, Sinus);
    for (int k = 0; k < 20; ++k)
        beat(200, Sinus);
    for (std::size_t k = 0; k < b.list().size(); ++k)
        b.list()[k].Reserved80[RecogAtrialLikenessByte] = static_cast<std::uint8_t>(101 + likeness[k]);

    const Reports run = analyse(b);
    const std::vector<TViolate> runs = run.OfType(ViolateSupraventricularRun);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Start, b.list()[tachycardia].Position + Onset);
    EXPECT_EQ(runs[0].End, b.list()[tachycardia + 7].Position + TEnd);
    const std::vector<TViolate> single = run.OfType(ViolateSupraventricularExtrasystole);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0], overBeat(b.list()[extrasystole], ViolateSupraventricularExtrasystole));
    EXPECT_TRUE(run.OfType(ViolateSupraventricularCouplet).empty());
}

// A fibrillation too short for the windows to name, after a sinus rhythm at 300 whose waves are
// clear: a few beats of the fibrillation carry a wave that passes for the sinus one by chance, so
// the intervals taken as sinus scatter from 100 to 300, and three quick beats among the others
// are no run: they are not sooner than the quickest of those intervals. (The intervals and
// waves are those of a recorded episode.)
TEST(RhythmEvents, QuickBeatsInAnUnnamedFibrillationAreNoRun)
{
    struct Step
    {
        std::int32_t rr;
        char cls;
        int wave;
    };
    const Step fibrillation[] = { { 396, 'N', 16 }, { 105, 'V', 38 }, { 272, 'N', -63 }, { 126, 'N', 59 },
        { 125, 'N', -61 }, { 122, 'N', 14 }, { 108, 'N', 48 }, { 126, 'N', 2 }, { 179, 'N', 30 }, { 131, 'V', 51 },
        { 162, 'N', -7 }, { 126, 'N', 52 }, { 162, 'N', 25 }, { 135, 'N', -10 }, { 130, 'N', -36 }, { 131, 'N', -30 },
        { 154, 'N', 42 }, { 209, 'N', 7 }, { 132, 'N', -12 }, { 185, 'N', -27 }, { 188, 'N', -28 }, { 182, 'N', 21 },
        { 109, 'N', 85 }, { 148, 'N', 13 }, { 128, 'N', -45 }, { 178, 'N', 71 }, { 190, 'N', 71 }, { 112, 'N', 71 },
        { 139, 'N', -11 }, { 208, 'N', 11 }, { 153, 'N', -7 }, { 105, 'N', 63 }, { 182, 'N', 6 }, { 125, 'N', 14 },
        { 176, 'N', -35 }, { 136, 'N', 22 }, { 150, 'N', -37 }, { 119, 'N', 48 }, { 115, 'N', 23 }, { 100, 'N', -12 },
        { 139, 'N', -14 }, { 150, 'N', 4 }, { 182, 'N', 9 }, { 96, 'V', 52 }, { 92, 'V', -51 }, { 154, 'N', 25 },
        { 160, 'N', 34 }, { 299, 'N', -59 }, { 236, 'N', 40 }, { 215, 'N', -17 }, { 99, 'V', 73 }, { 209, 'N', 73 },
        { 140, 'N', -60 }, { 99, 'N', 66 }, { 173, 'N', -22 }, { 106, 'N', 43 }, { 117, 'N', 77 }, { 107, 'N', 9 },
        { 399, 'N', -28 }, { 492, 'N', -16 }, { 236, 'N', 92 }, { 503, 'N', -30 }, { 153, 'N', -58 } };
    Beats b;
    std::vector<int> wave(1, 95);
    for (int k = 0; k < 40; ++k) {
        b.then(300);
        wave.push_back(95);
    }
    for (const Step& s : fibrillation) {
        b.then(s.rr, s.cls);
        wave.push_back(s.wave);
    }
    for (int k = 0; k < 30; ++k) {
        b.then(300);
        wave.push_back(95);
    }
    for (std::size_t k = 0; k < b.list().size(); ++k)
        b.list()[k].Reserved80[RecogAtrialLikenessByte] = static_cast<std::uint8_t>(101 + wave[k]);
    TRhythmParams params = BuiltInRhythmParams();
    params.MaxPreEctopic = 0;
    const Reports run = analyse(b, params);
    EXPECT_TRUE(run.OfType(ViolateSupraventricularRun).empty());
    EXPECT_TRUE(run.OfType(ViolateMixedRun).empty());
}

// A slow sinus rhythm whose atrial extrasystoles, each with its own wave, outnumber the sinus
// beats (bigeminy, runs, now and then two sinus beats in a row): the sinus cycle is the one that
// ends on the sinus wave, not the commonest interval, every extrasystole is found and no sinus
// beat is taken for one; the rhythm is not fibrillation, however irregular its intervals.
TEST(RhythmEvents, AtrialExtrasystolesThatOutnumberTheSinusBeats)
{
    Irregular random;
    Beats b;
    std::vector<bool> ectopic(1, false);
    auto beat = [&](std::int32_t rr, bool atrial) {
        b.then(rr);
        ectopic.push_back(atrial);
    };
    for (int k = 0; k < 12; ++k)
        beat(random.Next(295, 310), false);
    while (b.list().size() < 400) {
        switch (random.Next(0, 3)) {
        case 0: // bigeminy
        case 1:
            beat(random.Next(150, 175), true);
            beat(random.Next(295, 320), false);
            break;
        case 2: // a run of three, the sinus node reset after it
            beat(random.Next(150, 170), true);
            beat(random.Next(135, 150), true);
            beat(random.Next(135, 150), true);
            beat(random.Next(300, 320), false);
            break;
        default:
            beat(random.Next(295, 310), false);
            break;
        }
    }
    std::size_t atrial = 0;
    for (std::size_t k = 0; k < b.list().size(); ++k) {
        const int likeness = ectopic[k] ? random.Next(-60, 30) : random.Next(85, 98);
        b.list()[k].Reserved80[RecogAtrialLikenessByte] = static_cast<std::uint8_t>(101 + likeness);
        atrial += ectopic[k] ? 1 : 0;
    }
    ASSERT_GT(atrial * 2, b.list().size());
    TRhythmParams params = BuiltInRhythmParams();
    params.MaxPreEctopic = 0; // a bradycardic profile: no limit on the coupling interval
    const Reports run = analyse(b, params);

    const std::int16_t kinds[]
        = { ViolateSupraventricularExtrasystole, ViolateSupraventricularCouplet, ViolateSupraventricularRun };
    std::size_t found = 0, wrong = 0;
    for (std::size_t k = 20; k < b.list().size(); ++k) {
        const std::int32_t at = b.list()[k].Position;
        bool covered = false;
        for (const std::int16_t kind : kinds)
            for (const TViolate& v : run.OfType(kind))
                covered = covered || (v.Start <= at && at <= v.End);
        found += covered && ectopic[k] ? 1 : 0;
        wrong += covered && !ectopic[k] ? 1 : 0;
        EXPECT_NE(run.KindAt(at), RhythmAtrialFibrillation) << k;
    }
    std::size_t expected = 0;
    for (std::size_t k = 20; k < b.list().size(); ++k)
        expected += ectopic[k] ? 1 : 0;
    EXPECT_GE(found * 100, expected * 97) << found << " of " << expected;
    EXPECT_EQ(wrong, 0u);
}

// A marked breathing sinus arrhythmia whose quick phase shortens the cycle by a fifth from one
// beat to the next: every beat carries the sinus wave and the intervals change gradually, so
// none is premature; an atrial beat of another wave in it still is.
TEST(RhythmEvents, MarkedSinusArrhythmiaWithTheSinusWaveHasNoPrematureBeats)
{
    const std::int32_t breath[] = { 200, 240, 250, 200, 160, 150 };
    Beats b;
    for (int k = 0; k < 240; ++k)
        b.then(breath[k % 6]);
    b.then(110).then(260);
    const std::size_t extrasystole = b.list().size() - 2;
    for (int k = 0; k < 60; ++k)
        b.then(breath[k % 6]);
    Irregular random;
    for (std::size_t k = 0; k < b.list().size(); ++k) {
        const int likeness = k == extrasystole ? 5 : random.Next(95, 99);
        b.list()[k].Reserved80[RecogAtrialLikenessByte] = static_cast<std::uint8_t>(101 + likeness);
    }
    const Reports run = analyse(b);
    EXPECT_TRUE(run.OfType(ViolateSupraventricularCouplet).empty());
    EXPECT_TRUE(run.OfType(ViolateSupraventricularRun).empty());
    const std::vector<TViolate> single = run.OfType(ViolateSupraventricularExtrasystole);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0], overBeat(b.list()[extrasystole], ViolateSupraventricularExtrasystole));
}

// A beat a tenth early whose wave is unlike the sinus one, followed by a longer interval, is an
// atrial extrasystole; but when the T wave of the beat before reaches into the stretch where its P
// wave lies, the foreign wave may be that T wave and the beat is left alone.
TEST(RhythmEvents, AForeignWaveUnderTheTWaveBeforeProvesNothing)
{
    for (const std::int16_t tEndBefore : { 60, 150 }) {
        Beats b;
        b.repeat(30, 200).then(180).then(220).repeat(20, 200);
        const std::size_t beat = 31;
        Irregular random;
        for (std::size_t k = 0; k < b.list().size(); ++k) {
            const int likeness = k == beat ? 30 : random.Next(90, 98);
            b.list()[k].Reserved80[RecogAtrialLikenessByte] = static_cast<std::uint8_t>(101 + likeness);
        }
        b.list()[beat - 1].TEnd = tEndBefore;
        const Reports run = analyse(b);
        const std::vector<TViolate> single = run.OfType(ViolateSupraventricularExtrasystole);
        if (tEndBefore > 180 - 68) {
            EXPECT_TRUE(single.empty()) << tEndBefore;
            continue;
        }
        ASSERT_EQ(single.size(), 1u) << tEndBefore;
        EXPECT_EQ(single[0].Start, b.list()[beat].Position + Onset);
    }
}

// A marked sinus arrhythmia at a quick rate: the P waves of the quick phase's two beats ride on the
// T waves before them, so their likeness tells nothing, and on timing alone each pair looks like a
// couplet (a fifth shorter than the cycle before, then a longer one). But the first follows the slow
// phase gradually and the second carries a sinus-like wave at the same pace: the sinus node's, not
// premature. Atrial beats in it still are: one that breaks abruptly from the slow phase, and one
// right after a quick-phase beat whose own wave looks like the sinus one.
TEST(RhythmEvents, AQuickPhaseWithPWavesOnTheTWavesHasNoPrematureBeats)
{
    const std::int32_t breath[] = { 200, 215, 168, 168, 212, 200 };
    const std::int32_t breathWithAtrialBeat[] = { 200, 215, 125, 235, 200, 200 };
    const std::int32_t breathEndingInAtrialBeat[] = { 200, 215, 168, 100, 240, 200 };
    Irregular random;
    std::vector<int> likeness;
    std::vector<std::size_t> atrial;
    Beats b;
    likeness.push_back(97);
    for (int k = 0; k < 60; ++k) {
        const std::int32_t* rr = k == 30 ? breathWithAtrialBeat : k == 45 ? breathEndingInAtrialBeat : breath;
        for (int j = 0; j < 6; ++j) {
            b.then(rr[j]);
            int l = random.Next(95, 99);
            if (j == 2)
                l = k == 45 ? 80 : random.Next(40, 85);
            if (j == 3)
                l = k % 2 == 0 ? random.Next(80, 90) : random.Next(95, 99);
            if ((k == 30 && j == 2) || (k == 45 && j == 3)) {
                l = 15;
                atrial.push_back(b.list().size() - 1);
            }
            likeness.push_back(l);
        }
    }
    for (std::size_t k = 0; k < b.list().size(); ++k) {
        b.list()[k].Reserved80[RecogAtrialLikenessByte] = static_cast<std::uint8_t>(101 + likeness[k]);
        b.list()[k].TEnd = 110; // reaches past 168 - 68 samples: over the next quick beat's P wave
    }
    const Reports run = analyse(b);
    EXPECT_TRUE(run.OfType(ViolateSupraventricularCouplet).empty());
    EXPECT_TRUE(run.OfType(ViolateSupraventricularRun).empty());
    const std::vector<TViolate> single = run.OfType(ViolateSupraventricularExtrasystole);
    ASSERT_EQ(single.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) { // the extents are clamped where the T wave before overlaps
        const std::int32_t at = b.list()[atrial[k]].Position;
        EXPECT_TRUE(single[k].Start <= at && at <= single[k].End) << k;
        EXPECT_GT(single[k].Start, b.list()[atrial[k] - 1].Position) << k;
    }
}

// After a junctional rhythm (no wave like the sinus one before its beats, slower than the sinus
// node) the sinus node takes over again at its own, faster rate: that is no run of premature
// beats, and the sinus rhythm after it is judged against its own cycle. When noise blurs the
// waves of its first beats, those may pass for a run, but the rhythm's first clear sinus wave
// ends it: the sinus rhythm after it is not one run with them.
TEST(RhythmEvents, TheSinusRhythmComingBackAfterAJunctionalRhythmIsNotPremature)
{
    for (const std::size_t blurred : { 0u, 4u }) {
        Irregular random;
        Beats b;
        b.repeat(40, 200);
        const std::size_t junctional = b.list().size();
        b.repeat(150, 300);
        const std::size_t back = b.list().size();
        b.repeat(60, 200);
        b.then(150).repeat(20, 200); // one atrial extrasystole in the sinus rhythm after it
        const std::size_t extrasystole = back + 60;
        for (std::size_t k = 0; k < b.list().size(); ++k) {
            const bool noWave = k >= junctional && k < back;
            const bool blurredWave = k >= back && k < back + blurred;
            const int likeness = k == extrasystole ? 10
                : noWave                           ? random.Next(20, 45)
                : blurredWave                      ? random.Next(40, 55)
                                                   : random.Next(88, 98);
            b.list()[k].Reserved80[RecogAtrialLikenessByte] = static_cast<std::uint8_t>(101 + likeness);
        }
        TRhythmParams params = BuiltInRhythmParams();
        params.MaxPreEctopic = 0;
        const Reports run = analyse(b, params);
        const std::int32_t clear = b.list()[back + blurred].Position;
        for (const std::int16_t kind : { ViolateSupraventricularRun, ViolateSupraventricularCouplet })
            for (const TViolate& v : run.OfType(kind)) {
                EXPECT_NE(blurred, 0u) << kind;
                EXPECT_LT(v.End, clear) << kind << " " << blurred;
            }
        const std::vector<TViolate> single = run.OfType(ViolateSupraventricularExtrasystole);
        ASSERT_EQ(single.size(), 1u) << blurred;
        EXPECT_EQ(single[0], overBeat(b.list()[extrasystole], ViolateSupraventricularExtrasystole));
    }
}

// A wide beat in a supraventricular run is aberrant conduction within it; a run whose beats are
// wide for half or more is not a supraventricular one.
TEST(RhythmEvents, AWideBeatInALongerRunIsAberrantConduction)
{
    for (const std::size_t wideBeats : { 0u, 1u, 2u }) {
        Beats b;
        b.repeat(20, 200).then(140).repeat(3, 120).then(280).repeat(20, 200);
        for (std::size_t k = 0; k < wideBeats; ++k)
            b.list()[22 + k].QrsEnd = 30;
        const Reports run = analyse(b);
        const std::vector<TViolate> found = run.OfType(ViolateSupraventricularRun);
        if (wideBeats == 2) {
            EXPECT_TRUE(found.empty());
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << wideBeats;
        EXPECT_EQ(found[0].Start, b.list()[21].Position + Onset);
        EXPECT_EQ(found[0].End, b.list()[24].Position + TEnd);
    }
}

TEST(RhythmEvents, SinusArrhythmiaIsNeitherPrematureBeatsNorFibrillation)
{
    // A breathing sinus arrhythmia: intervals 200 +- 13 % over breaths of 6 beats, 3 minutes.
    const std::int32_t breath[] = { 200, 226, 226, 200, 174, 174 };
    Beats b;
    for (int k = 0; k < 240; ++k)
        b.then(breath[k % 6]);
    Reports run = analyse(b);
    EXPECT_TRUE(run.OfType(ViolateSupraventricularExtrasystole).empty());
    EXPECT_TRUE(run.OfType(ViolateSupraventricularCouplet).empty());
    ASSERT_FALSE(run.segments.empty());
    for (const TViolate& s : run.segments)
        EXPECT_EQ(s.Type, RhythmSinusArrhythmia);
}

TEST(RhythmEvents, SupraventricularAndMixedSequences)
{
    // sinus 200, then the ectopic beats, then a return cycle and sinus again.
    struct Case
    {
        std::vector<std::pair<std::int32_t, char>> ectopic;
        std::int16_t type;
    };
    const Case cases[] = {
        { { { 150, 'N' }, { 150, 'N' } }, ViolateSupraventricularCouplet },
        { { { 140, 'N' }, { 120, 'N' }, { 120, 'N' }, { 120, 'N' } }, ViolateSupraventricularRun },
        { { { 150, 'N' }, { 120, 'V' } }, ViolateMixedCouplet },
        { { { 140, 'N' }, { 120, 'N' }, { 110, 'V' } }, ViolateMixedRun },
        { { { 120, 'V' }, { 110, 'V' }, { 110, 'V' }, { 110, 'V' } }, ViolateVentricularRun },
    };
    for (const Case& c : cases) {
        Beats b;
        b.repeat(20, 200);
        for (const auto& [rr, cls] : c.ectopic)
            b.then(rr, cls);
        b.then(280).repeat(20, 200);
        const std::vector<TComplex>& list = b.list();
        Reports run = analyse(b);
        const std::vector<TViolate> found = run.OfType(c.type);
        ASSERT_EQ(found.size(), 1u) << c.type;
        EXPECT_EQ(found[0].Start, list[21].Position + Onset);
        EXPECT_EQ(found[0].End, list[20 + c.ectopic.size()].Position + TEnd);
        // The beats of the sequence are in no other beat event.
        for (const TViolate& v : run.events)
            if (v.Type != c.type && v.Type != ViolatePause) {
                EXPECT_TRUE(v.End < found[0].Start || v.Start > found[0].End) << v.Type;
            }
    }
}

TEST(RhythmEvents, PausesAreSpannedForTheProgramsReSpanning)
{
    Beats b;
    b.repeat(20, 200).then(400).repeat(10, 200).then(349).repeat(10, 200).then(2600).repeat(10, 200);
    const std::vector<TComplex>& list = b.list();
    Reports run = analyse(b);
    const std::vector<TViolate> pauses = run.OfType(ViolatePause);
    ASSERT_EQ(pauses.size(), 1u); // 349 is short of the pause, 2,600 beyond the longest RR
    const TViolate& p = pauses[0];
    // The start lies inside the beat before the pause; the length is the interval.
    EXPECT_EQ(p.Start, list[20].Position);
    EXPECT_EQ(p.End, list[21].Position - 1);
    EXPECT_EQ(p.End - p.Start + 1, 400);

    // The profile's own limits.
    TRhythmParams params = BuiltInRhythmParams();
    params.MinPause = 500;
    EXPECT_TRUE(analyse(b, params).OfType(ViolatePause).empty());
    params = BuiltInRhythmParams();
    params.MaxPause = 3000;
    EXPECT_EQ(analyse(b, params).OfType(ViolatePause).size(), 2u);
    // Zero means not set: the built-in 350 and 2,500.
    params.MinPause = 0;
    params.MaxPause = 0;
    EXPECT_EQ(analyse(b, params).OfType(ViolatePause).size(), 1u);
}

TEST(RhythmEvents, NoPauseAcrossAnArtefactMark)
{
    Beats b;
    b.repeat(20, 200).then(200, 'A').then(300).repeat(10, 200);
    Reports run = analyse(b);
    EXPECT_TRUE(run.OfType(ViolatePause).empty());
    EXPECT_TRUE(run.OfType(ViolateSupraventricularExtrasystole).empty());
}

// Ventricular flutter as the recognition leaves it: the flutter waves are artefact marks with a
// beat here and there, and stretches of seconds with nothing at all, which are no pauses. The
// slow escape beats after it are pauses again, against the rhythm from before the flutter.
TEST(RhythmEvents, NoPauseBesideAStretchTheRecognitionRefused)
{
    Beats b;
    b.repeat(20, 250);
    const auto marks = [&b](int count) { b.repeat(count, 75, 'A'); };
    for (std::int32_t empty : { 700, 1500, 600, 2200 }) {
        marks(6);
        b.then(75, 'V').then(empty, 'U');
    }
    marks(6);
    const std::size_t lastOfFlutter = b.list().size();
    b.then(75, 'V').repeat(3, 560, 'V').repeat(10, 250);
    const std::vector<TComplex>& list = b.list();
    Reports run = analyse(b);
    const std::vector<TViolate> pauses = run.OfType(ViolatePause);
    // From the first escape beat on: the interval out of the flutter is as unsure as those in it.
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_EQ(pauses[0].Start, list[lastOfFlutter + 1].Position);
    EXPECT_EQ(pauses[1].Start, list[lastOfFlutter + 2].Position);
}

// The refused stretch is told by its edge, whichever side of the interval it lies on; a single
// mark is a spike among beats that are read and leaves the pause beside it alone.
TEST(RhythmEvents, APauseBesideRefusedSignal)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::int32_t, char>> tail; // after 20 sinus intervals of 250
        std::size_t pauses;
    };
    const std::vector<Case> cases = {
        { "marks before the opening beat", { { 75, 'A' }, { 75, 'A' }, { 75, 'N' }, { 800, 'N' } }, 0 },
        { "marks after the closing beat", { { 800, 'N' }, { 75, 'A' }, { 75, 'A' }, { 75, 'N' } }, 0 },
        { "a gap before the opening beat", { { 2600, 'N' }, { 800, 'N' } }, 0 },
        { "a gap after the closing beat", { { 800, 'N' }, { 2600, 'N' } }, 0 },
        { "one mark after the closing beat", { { 800, 'N' }, { 100, 'A' }, { 150, 'N' } }, 1 },
        { "two beats away from the marks", { { 75, 'A' }, { 75, 'A' }, { 75, 'N' }, { 250, 'N' }, { 800, 'N' } }, 1 },
    };
    for (const Case& c : cases) {
        Beats b;
        b.repeat(20, 250);
        for (const auto& [rr, cls] : c.tail)
            b.then(rr, cls);
        b.repeat(10, 250);
        EXPECT_EQ(analyse(b).OfType(ViolatePause).size(), c.pauses) << c.what;
    }
}

// The compensatory pause belongs to an early ventricular beat; a late one escaped a pause and the
// interval after it is judged on its own. The sinus cycle of 330 is kept over a ventricular run
// that leaves the recent rhythm fast.
TEST(RhythmEvents, OnlyAnEarlyVentricularBeatHasACompensatoryPause)
{
    Beats early;
    early.repeat(20, 250).then(160, 'V').then(380).repeat(10, 250);
    Reports run = analyse(early);
    EXPECT_TRUE(run.OfType(ViolatePause).empty());
    ASSERT_EQ(run.OfType(ViolateVentricularExtrasystole).size(), 1u);

    Beats late;
    late.repeat(20, 330).repeat(6, 150, 'V').then(365, 'V').then(355).repeat(10, 330);
    const std::vector<TComplex>& list = late.list();
    run = analyse(late);
    const std::vector<TViolate> pauses = run.OfType(ViolatePause);
    ASSERT_FALSE(pauses.empty());
    EXPECT_EQ(pauses.back().Start, list[27].Position); // after the late ventricular beat
}

TEST(RhythmEvents, VentricularBeatAfterAPauseEscapes)
{
    Beats b;
    b.repeat(20, 200).then(420, 'V').then(200).repeat(10, 200);
    const std::vector<TComplex>& list = b.list();
    Reports run = analyse(b);
    ASSERT_EQ(run.OfType(ViolatePause).size(), 1u);
    const std::vector<TViolate> escape = run.OfType(ViolateEscape);
    ASSERT_EQ(escape.size(), 1u);
    EXPECT_EQ(escape[0], overBeat(list[21], ViolateEscape));
    EXPECT_TRUE(run.OfType(ViolateVentricularExtrasystole).empty());
    // The re-spanned pause ends before the escape beat starts.
    EXPECT_LT(list[21].Position + Onset - 1, escape[0].Start);
}

TEST(RhythmEvents, ParasystoleAndFixedCoupling)
{
    // Sinus beats every 200 samples and a protected focus firing every 430 on its own: a focus
    // beat shows when it falls 80 or more after a sinus beat and 40 or more before the next,
    // which it then blocks; the sinus node goes on unchanged.
    Beats para;
    std::int32_t focus = para.last() + 1000;
    std::int32_t sinus = para.last();
    while (para.list().size() < 600) {
        const std::int32_t next = sinus + 200;
        while (focus < sinus + 80)
            focus += 430;
        if (focus < next - 40) {
            para.then(focus - para.last(), 'V');
            focus += 430;
            sinus = next + 200; // the sinus beat in between meets a refractory ventricle
        } else {
            sinus = next;
        }
        para.then(sinus - para.last());
    }
    Reports run = analyse(para);
    EXPECT_GE(run.OfType(ViolateParasystole).size(), 8u);

    // A bigeminy with a fixed coupling is not parasystole.
    Beats bigeminy;
    bigeminy.repeat(10, 200);
    for (int k = 0; k < 30; ++k)
        bigeminy.then(120, 'V').then(280);
    run = analyse(bigeminy);
    EXPECT_TRUE(run.OfType(ViolateParasystole).empty());
    EXPECT_EQ(run.OfType(ViolateVentricularExtrasystole).size(), 30u);
}

TEST(RhythmBase, SinusKindsByRate)
{
    struct Case
    {
        std::int32_t rr;
        std::int16_t kind;
    };
    for (const Case c :
        { Case { 200, RhythmSinus }, Case { 140, RhythmSinusTachycardia }, Case { 300, RhythmSinusBradycardia } }) {
        Beats b;
        b.repeat(100, c.rr);
        Reports run = analyse(b);
        ASSERT_EQ(run.segments.size(), 1u);
        EXPECT_EQ(run.segments[0].Type, c.kind);
        // One segment over all beats: from the first beat's start to the last beat's end.
        EXPECT_EQ(run.segments[0].Start, b.list().front().Position + Onset);
        EXPECT_EQ(run.segments[0].End, b.last() + TEnd);
    }
}

TEST(RhythmBase, PacedIdioventricularAndUndetermined)
{
    struct Case
    {
        char cls;
        std::int32_t rr;
        std::int16_t kind;
    };
    for (const Case c : { Case { 'P', 250, RhythmPaced }, Case { 'V', 300, RhythmIdioventricular },
             Case { 'V', 120, RhythmOther }, Case { 'U', 200, RhythmRegular } }) {
        Beats b;
        b.list()[0].Class = c.cls;
        b.repeat(100, c.rr, c.cls);
        Reports run = analyse(b);
        ASSERT_FALSE(run.segments.empty());
        EXPECT_EQ(run.KindAt(b.list()[50].Position), c.kind) << c.cls << c.rr;
    }
}

TEST(RhythmBase, AtrialFibrillationSegmentWithoutPrematureBeats)
{
    Beats b;
    b.repeat(150, 200);
    const std::int32_t afStart = b.last();
    Irregular random;
    for (int k = 0; k < 400; ++k)
        b.then(random.Next(100, 280));
    const std::int32_t afEnd = b.last();
    b.repeat(150, 200);
    Reports run = analyse(b);
    // The middle of the fibrillation is one segment of kind 7; the sinus rhythm around stays.
    const std::int32_t middle = afStart + (afEnd - afStart) / 2;
    EXPECT_EQ(run.KindAt(middle), RhythmAtrialFibrillation);
    EXPECT_EQ(run.KindAt(b.list()[20].Position), RhythmSinus);
    EXPECT_EQ(run.KindAt(b.last() - 2000), RhythmSinus);
    for (const TViolate& s : run.segments)
        if (s.Type == RhythmAtrialFibrillation) {
            EXPECT_GE(s.End - s.Start, 7500);
            for (const TViolate& v : run.events)
                if (v.Type >= ViolateSupraventricularExtrasystole && v.Type <= ViolateSupraventricularRun) {
                    EXPECT_TRUE(v.End < s.Start || v.Start > s.End) << v.Start;
                }
        }
}

TEST(RhythmBase, AtrialFlutterWithAVaryingBlock)
{
    // Flutter waves every 50 samples (300 per minute) conducted 2:1, 3:1 or 4:1 at random. It stays
    // flutter when the waves before the beats look alike, as P waves do, and with ventricular
    // extrasystoles between them (the flutter goes on: the next beat comes on one of its waves).
    struct Case
    {
        bool alike;
        bool extrasystoles;
    };
    for (const Case c : { Case { false, false }, Case { true, false }, Case { true, true } }) {
        Beats b;
        Irregular random;
        for (int k = 0; k < 400; ++k) {
            b.then(50 * random.Next(2, 4));
            if (c.extrasystoles && k % 5 == 0)
                b.then(120, 'V').then(50 * random.Next(4, 7) - 120);
        }
        if (c.alike)
            for (TComplex& beat : b.list())
                beat.Reserved80[RecogAtrialLikenessByte] = 101 + 90;
        Reports run = analyse(b);
        EXPECT_EQ(run.KindAt(b.list()[200].Position), RhythmAtrialFlutter) << c.alike << c.extrasystoles;
        EXPECT_TRUE(run.OfType(ViolateSupraventricularExtrasystole).empty()) << c.alike << c.extrasystoles;
    }
}

// The supraventricular premature events that start within [from, to].
std::size_t prematureWithin(const Reports& run, std::int32_t from, std::int32_t to)
{
    std::size_t count = 0;
    for (const TViolate& v : run.events)
        if (v.Type == ViolateSupraventricularExtrasystole || v.Type == ViolateSupraventricularCouplet
            || v.Type == ViolateSupraventricularRun)
            count += v.Start >= from && v.Start <= to ? 1 : 0;
    return count;
}

// A flutter whose block changes in steps (a while at 3:1, then 2:1, then 4:1) has equal intervals
// within each step, as regular from beat to beat as a sinus rhythm; it is a flutter all the same,
// and its step down to a shorter multiple is no run of premature beats. So it is when the wave
// before every beat looks like the usual one (the recognition learns the flutter wave that comes
// at the same delay before each beat), or before all but the beats of the 2:1 steps, whose wave
// the T wave before overlaps, as the sinus wave is like it only after the longer intervals
// between atrial extrasystoles. A sinus rhythm whose every second P wave is blocked at
// times steps by halves, slower than a flutter conducts 2:1: it stays a sinus rhythm.
TEST(RhythmBase, AtrialFlutterWhoseBlockChangesInSteps)
{
    enum class Waves
    {
        Unlike, // fibrillation-like waves, unlike the usual one
        Alike, // like the usual one before every beat
        ButAfterShortSteps, // like it but after the 2:1 steps
    };
    struct Case
    {
        Waves waves;
        std::int32_t cycle; // atrial, samples
        std::int32_t lowest, highest; // conducted multiples
        bool flutter;
    };
    const Case cases[] = {
        { Waves::Unlike, 51, 2, 4, true }, { Waves::Alike, 51, 2, 4, true },
        { Waves::ButAfterShortSteps, 51, 2, 4, true },
        { Waves::Alike, 50, 4, 8, false }, // sinus at 200 with 2:1 atrioventricular block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.waves));
        SCOPED_TRACE(c.lowest);
        Beats b;
        b.repeat(40, 200);
        Irregular random;
        const std::size_t first = b.list().size();
        while (b.list().size() < first + 300) {
            const std::int32_t multiple = c.lowest == 4 ? 4 * random.Next(1, 2) : random.Next(c.lowest, c.highest);
            b.repeat(random.Next(4, 12), c.cycle * multiple);
        }
        const std::size_t last = b.list().size() - 1;
        b.repeat(40, 200);
        for (std::size_t k = 0; k < b.list().size(); ++k) {
            const bool within = k >= first && k <= last;
            const bool alike = !within || c.waves == Waves::Alike
                || (c.waves == Waves::ButAfterShortSteps
                    && b.list()[k].Position - b.list()[k - 1].Position > 2 * c.cycle);
            const int likeness = alike ? random.Next(85, 98) : random.Next(-40, 40);
            b.list()[k].Reserved80[RecogAtrialLikenessByte] = static_cast<std::uint8_t>(101 + likeness);
        }
        const Reports run = analyse(b);
        const int kind = run.KindAt(b.list()[(first + last) / 2].Position);
        if (!c.flutter) {
            EXPECT_NE(kind, RhythmAtrialFlutter);
            continue;
        }
        EXPECT_EQ(kind, RhythmAtrialFlutter);
        EXPECT_EQ(prematureWithin(run, b.list()[first].Position, b.list()[last].Position), 0u);
    }
}

// A sinus rhythm whose premature P wave is not conducted after every third, fourth or fifth beat,
// or now and then, never twice in a row: each leaves a single pause of its coupling and one cycle,
// which at a coupling of a third falls on 4:3 of a cycle of a flutter's length (a third of the
// sinus cycle), the same sinus wave before every beat. Single pauses within a rhythm are not a
// flutter's block, which keeps a ratio for some beats or varies at random: the rhythm stays the
// sinus node's. A flutter whose block steps between 3:1 and 4:1 with runs of each, the same
// wave before every beat, is still a flutter.
TEST(RhythmBase, SinglePausesOfBlockedPrematurePWavesAreNoFlutter)
{
    struct Case
    {
        int every; // 0: now and then, never twice in a row
        std::int32_t cycle; // sinus, samples
        bool flutter; // runs of 3:1 and 4:1 of a third of the cycle instead
    };
    for (const Case& c : { Case { 4, 200, false }, Case { 3, 195, false }, Case { 5, 204, false },
             Case { 0, 198, false }, Case { 0, 201, true } }) {
        SCOPED_TRACE(testing::Message() << "every " << c.every << (c.flutter ? ", flutter" : ""));
        Beats b;
        b.repeat(40, c.cycle);
        Irregular random;
        const std::size_t first = b.list().size();
        int since = 0;
        while (b.list().size() < first + 300) {
            if (c.flutter) {
                b.repeat(random.Next(4, 12), c.cycle / 3 * random.Next(3, 4));
                continue;
            }
            ++since;
            const bool blocked = c.every > 0 ? since >= c.every : since >= 2 && random.Next(0, 3) == 0;
            since = blocked ? 0 : since;
            // The breath moves the cycle by a few samples either way.
            const std::int32_t rr = c.cycle + random.Next(-3, 3);
            b.then(blocked ? rr + rr / 3 : rr);
        }
        const std::size_t last = b.list().size() - 1;
        b.repeat(40, c.cycle);
        for (TComplex& beat : b.list())
            beat.Reserved80[RecogAtrialLikenessByte] = static_cast<std::uint8_t>(101 + random.Next(85, 98));
        const Reports run = analyse(b);
        const int kind = run.KindAt(b.list()[(first + last) / 2].Position);
        if (c.flutter)
            EXPECT_EQ(kind, RhythmAtrialFlutter);
        else
            EXPECT_NE(kind, RhythmAtrialFlutter);
    }
}

// Premature P waves that are not conducted leave pauses of their coupling and one cycle between
// sinus beats; the node goes on at its cycle after each. Every third beat, or now and then as
// often as every other beat, they are no sinus cycle: the sinus beats between them, the first
// after a pause in the breath's quick phase too, are neither premature nor an ectopic rhythm.
// A conducted atrial extrasystole among them, its wave unlike the sinus one, still is.
TEST(RhythmEvents, SinusBeatsBetweenPausesOfBlockedPWavesAreNotPremature)
{
    for (const int every : { 3, 0 }) {
        SCOPED_TRACE(testing::Message() << "every " << every);
        Beats b;
        Irregular random;
        std::vector<int> likeness { 95 };
        const auto sinus = [&](std::int32_t rr) {
            b.then(rr);
            likeness.push_back(random.Next(92, 98));
        };
        // A breath of about five beats moves the cycle of 190 samples by 48 ms either way.
        const auto cycleAt = [](std::size_t beat) {
            return static_cast<std::int32_t>(190 + 12 * std::sin(static_cast<double>(beat) * 2 * M_PI / 5.3));
        };
        for (int k = 0; k < 40; ++k)
            sinus(cycleAt(b.list().size()));
        std::size_t extrasystole = 0;
        int since = 0;
        while (b.list().size() < 640) {
            const std::int32_t rr = cycleAt(b.list().size());
            ++since;
            const bool blocked = every > 0 ? since >= every : random.Next(0, 9) < 4;
            if (blocked && since >= 2) {
                since = 0;
                sinus(rr + rr * random.Next(30, 60) / 100);
            } else if (extrasystole == 0 && b.list().size() > 400 && since >= 2) {
                b.then(rr * 6 / 10);
                likeness.push_back(20);
                extrasystole = b.list().size() - 1;
                sinus(rr + rr / 2);
                since = 0;
            } else
                sinus(rr);
        }
        for (int k = 0; k < 40; ++k)
            sinus(cycleAt(b.list().size()));
        for (std::size_t k = 0; k < b.list().size(); ++k)
            b.list()[k].Reserved80[RecogAtrialLikenessByte] = static_cast<std::uint8_t>(101 + likeness[k]);
        const Reports run = analyse(b);
        EXPECT_TRUE(run.OfType(ViolateSupraventricularCouplet).empty());
        EXPECT_TRUE(run.OfType(ViolateSupraventricularRun).empty());
        EXPECT_TRUE(run.OfType(ViolateEctopicRhythm).empty());
        const std::vector<TViolate> single = run.OfType(ViolateSupraventricularExtrasystole);
        ASSERT_EQ(single.size(), 1u);
        EXPECT_EQ(single[0], overBeat(b.list()[extrasystole], ViolateSupraventricularExtrasystole));
    }
}

// The sinus node speeds up from 1,070 to 720 ms within half a minute; while it does, the P waves of
// some beats read unlike the sinus one (a wave on the T wave before, a blurred one), and one of
// them comes early enough against the slow cycle before to start a run, which a pause four minutes
// later (a premature P wave not conducted) would tell premature. The beats after it carry the
// sinus wave again, each following the one before gradually: they are the sinus node's rhythm,
// however long it stays quicker than the old cycle, not a run of premature beats. A run of atrial
// beats with waves unlike the sinus one in that rhythm still is one.
TEST(RhythmEvents, TheSinusNodeSpeedingUpIsNoRunAfterABeatWithAForeignWave)
{
    for (const bool atrialRun : { false, true }) {
        SCOPED_TRACE(atrialRun ? "with an atrial run" : "sinus only");
        Beats b;
        Irregular random;
        std::vector<int> likeness { 97 };
        const auto beat = [&](std::int32_t ms, int l) {
            b.then(ms / 4);
            likeness.push_back(l);
        };
        for (int k = 0; k < 60; ++k)
            beat(1070 + random.Next(-20, 20), random.Next(95, 99));
        const std::int32_t quicker[] = { 1000, 948, 920, 936, 920, 888, 876, 852, 848, 864, 832, 804, 796, 812, 832,
            800, 768, 768, 780, 792, 772, 748, 736, 748, 764 };
        const int waves[]
            = { 99, 99, 88, 86, 12, 69, 69, 64, 19, 89, 81, 44, 21, 58, 27, 19, 99, 96, 99, 98, 96, 99, 99, 99, 99 };
        for (std::size_t k = 0; k < std::size(quicker); ++k)
            beat(quicker[k], waves[k]);
        for (int k = 0; k < 300; ++k)
            beat(720 + random.Next(-30, 30), random.Next(95, 99));
        const std::size_t first = b.list().size();
        if (atrialRun) {
            for (int k = 0; k < 6; ++k)
                beat(440, 20);
            beat(1000, 98);
            for (int k = 0; k < 30; ++k)
                beat(720 + random.Next(-30, 30), random.Next(95, 99));
        }
        // A premature P wave not conducted.
        beat(960, 98);
        for (int k = 0; k < 60; ++k)
            beat(720 + random.Next(-30, 30), random.Next(95, 99));
        for (std::size_t k = 0; k < b.list().size(); ++k)
            b.list()[k].Reserved80[RecogAtrialLikenessByte] = static_cast<std::uint8_t>(101 + likeness[k]);
        const Reports run = analyse(b);
        EXPECT_TRUE(run.OfType(ViolateEctopicRhythm).empty());
        EXPECT_LE(
            run.OfType(ViolateSupraventricularExtrasystole).size() + run.OfType(ViolateSupraventricularCouplet).size(),
            3u);
        const std::vector<TViolate> runs = run.OfType(ViolateSupraventricularRun);
        ASSERT_EQ(runs.size(), atrialRun ? 1u : 0u);
        if (atrialRun) {
            EXPECT_EQ(runs[0].Start, b.list()[first].Position + Onset);
        }
    }
}

// Fibrillation and flutter are found over windows of beats, so their segments begin some beats
// after the arrhythmia's first beat and end some before its last: the irregular response there,
// and a flutter conducting at one steady ratio before its block starts to vary, are no premature
// beats. Atrial extrasystoles in the steady sinus rhythm a little before and after stay.
TEST(RhythmBase, NoPrematureBeatsAtTheBordersOfFibrillationOrFlutter)
{
    enum class Arrhythmia
    {
        Fibrillation,
        FibrillationWithWaves, // the sinus beats with the usual wave, the fibrillating ones without
        // no beat with the usual wave: the recognition's template fits the recording's P waves badly
        FibrillationWithoutTheWaves,
        Flutter, // 2:1 for 20 beats, then a block that varies from 2:1 to 4:1 (waves 220 ms apart)
    };
    for (const Arrhythmia a : { Arrhythmia::Fibrillation, Arrhythmia::FibrillationWithWaves,
             Arrhythmia::FibrillationWithoutTheWaves, Arrhythmia::Flutter }) {
        SCOPED_TRACE(static_cast<int>(a));
        Beats b;
        b.repeat(100, 200).then(150).then(220).repeat(12, 200); // an extrasystole 13 beats before
        const std::size_t first = b.list().size();
        Irregular random;
        if (a == Arrhythmia::Flutter) {
            b.repeat(20, 2 * 55);
            for (int k = 0; k < 300; ++k)
                b.then(55 * random.Next(2, 4));
        } else {
            for (int k = 0; k < 300; ++k)
                b.then(random.Next(100, 280));
        }
        const std::size_t last = b.list().size() - 1;
        b.then(300).repeat(12, 200);
        const std::size_t extrasystole = b.list().size();
        b.then(150).then(220).repeat(100, 200); // and one 13 beats after
        if (a == Arrhythmia::FibrillationWithWaves)
            for (std::size_t k = 0; k < b.list().size(); ++k) {
                const bool fibrillating = k >= first && k <= last;
                // The extrasystoles bring an atrial wave of their own: one with the sinus wave
                // that comes a quarter early is the sinus node's.
                const bool ectopic = k == first - 14 || k == extrasystole;
                const int likeness
                    = fibrillating ? random.Next(-60, 60) : (ectopic ? random.Next(0, 30) : random.Next(85, 98));
                b.list()[k].Reserved80[RecogAtrialLikenessByte] = static_cast<std::uint8_t>(101 + likeness);
            }
        if (a == Arrhythmia::FibrillationWithoutTheWaves)
            for (TComplex& beat : b.list())
                beat.Reserved80[RecogAtrialLikenessByte] = static_cast<std::uint8_t>(101 + random.Next(0, 40));
        const Reports run = analyse(b);
        const std::vector<TComplex>& beats = b.list();
        const int kind = run.KindAt(beats[(first + last) / 2].Position);
        EXPECT_EQ(kind, a == Arrhythmia::Flutter ? RhythmAtrialFlutter : RhythmAtrialFibrillation);
        EXPECT_EQ(prematureWithin(run, beats[first - 12].Position, beats[last + 12].Position), 0u);
        const std::vector<TViolate> singles = run.OfType(ViolateSupraventricularExtrasystole);
        ASSERT_EQ(singles.size(), 2u);
        EXPECT_EQ(singles[0], overBeat(beats[first - 14], ViolateSupraventricularExtrasystole));
        EXPECT_EQ(singles[1], overBeat(beats[extrasystole], ViolateSupraventricularExtrasystole));
    }
}

// A bigeminy whose extrasystoles (of class `extrasystole`, in noise when `noisy`) keep their
// compensatory pauses, and a fibrillation whose beats around such an extrasystole are as irregular
// as the rest: the first is no fibrillation, the second stays one.
void ExpectBigeminyApartFromFibrillation(char extrasystole, bool noisy)
{
    for (const bool fibrillating : { false, true }) {
        SCOPED_TRACE(fibrillating ? "fibrillation" : "bigeminy");
        Beats b;
        b.repeat(60, 180);
        const std::size_t from = b.list().size();
        Irregular random;
        for (int stretch = 0; stretch < 20; ++stretch) {
            for (int k = 0; k < 8; ++k) {
                const std::int32_t coupling = random.Next(115, 125);
                b.then(coupling, extrasystole).then(fibrillating ? random.Next(150, 330) : 360 - coupling);
            }
            for (int k = 0; k < 6; ++k)
                b.then(random.Next(130, 230));
        }
        const std::size_t to = b.list().size();
        b.repeat(60, 180);
        if (noisy)
            for (std::size_t k = from; k < to; ++k)
                b.list()[k].Reserved80[RecogNoiseByte] = 1;
        const Reports run = analyse(b);
        for (std::size_t i = from + 40; i + 40 < to; i += 40) {
            const int kind = run.KindAt(b.list()[i].Position);
            if (fibrillating) {
                EXPECT_EQ(kind, RhythmAtrialFibrillation) << i;
            } else {
                EXPECT_NE(kind, RhythmAtrialFibrillation) << i;
                EXPECT_NE(kind, RhythmAtrialFlutter) << i;
            }
        }
    }
}

TEST(RhythmBase, CompensatoryPausesKeepABigeminyFromLookingLikeFibrillation)
{
    ExpectBigeminyApartFromFibrillation('V', false);
}

// Amid noise the recognition may leave the extrasystoles of a bigeminy undetermined: their
// compensatory pauses still keep it from looking like fibrillation, while a fibrillation's beats
// around such a beat stay as irregular as the rest.
TEST(RhythmBase, UndeterminedBeatsInNoiseKeepABigeminyFromLookingLikeFibrillation)
{
    ExpectBigeminyApartFromFibrillation('U', true);
}

// A stretch of ventricular bigeminy has no interval between two conducted beats: the sinus cycle
// across each extrasystole names its rhythm (here a sinus bradycardia at 55 per minute, before a
// sinus rhythm at 75).
TEST(RhythmBase, ABigeminyIsNamedByItsSinusCycle)
{
    Beats b;
    for (int k = 0; k < 150; ++k)
        b.then(120, 'V').then(2 * 273 - 120);
    const std::int32_t bigeminyEnd = b.last();
    b.repeat(150, 200);
    const Reports run = analyse(b);
    EXPECT_EQ(run.KindAt(b.list()[150].Position), RhythmSinusBradycardia);
    EXPECT_EQ(run.KindAt(bigeminyEnd + 100 * 200), RhythmSinus);
}

// A long atrial bigeminy whose coupling and return cycle fall near multiples of one cycle of a
// flutter's length (half or a third of the coupling), the coupling steady within a few
// milliseconds, the sinus wave before every return beat and a wave of its own before every
// premature one: its short-long pairs keep to one pattern, where a flutter's block changes at
// random, and it is no flutter. Its premature beats are found, and the sinus rhythm after it has
// none. With the waves unknown (noise) the timing alone keeps it from a flutter.
TEST(RhythmBase, AnAtrialBigeminyOnMultiplesOfACycleIsNoFlutter)
{
    struct Case
    {
        std::int32_t coupling, back; // samples, the cycle 200
        bool waves;
    };
    const Case cases[] = {
        { 110, 165, true }, // 0.55 of the cycle, return 1.5 times it: 2 and 3 cycles of 55
        { 110, 220, true }, // return 2.0 times: 2 and 4 cycles
        { 110, 165, false },
        { 110, 220, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coupling);
        SCOPED_TRACE(c.back);
        SCOPED_TRACE(c.waves);
        Irregular random;
        Beats b;
        std::vector<bool> ectopic(1, false);
        for (int k = 0; k < 60; ++k) {
            b.then(random.Next(197, 203));
            ectopic.push_back(false);
        }
        const std::size_t first = b.list().size();
        for (int k = 0; k < 300; ++k) {
            b.then(c.coupling + random.Next(-1, 1)).then(c.back + random.Next(-1, 1));
            ectopic.push_back(true);
            ectopic.push_back(false);
        }
        const std::size_t last = b.list().size() - 1;
        for (int k = 0; k < 150; ++k) {
            b.then(random.Next(197, 203));
            ectopic.push_back(false);
        }
        if (c.waves)
            for (std::size_t k = 0; k < b.list().size(); ++k) {
                const int likeness = ectopic[k] ? random.Next(-60, 30) : random.Next(85, 98);
                b.list()[k].Reserved80[RecogAtrialLikenessByte] = static_cast<std::uint8_t>(101 + likeness);
            }
        const Reports run = analyse(b);
        std::size_t flutter = 0, found = 0, premature = 0;
        for (std::size_t k = first; k <= last; ++k) {
            const int kind = run.KindAt(b.list()[k].Position);
            flutter += kind == RhythmAtrialFlutter || kind == RhythmAtrialFibrillation ? 1 : 0;
            if (!ectopic[k])
                continue;
            ++premature;
            for (const TViolate& v : run.OfType(ViolateSupraventricularExtrasystole))
                found += v.Start <= b.list()[k].Position && b.list()[k].Position <= v.End ? 1 : 0;
        }
        EXPECT_EQ(flutter, 0u);
        if (!c.waves)
            continue;
        EXPECT_GE(found * 100, premature * 95) << found << " of " << premature;
        // The sinus rhythm after it: no premature beat, no ectopic rhythm.
        EXPECT_EQ(prematureWithin(run, b.list()[last].Position + 1, b.last()), 0u);
        for (const TViolate& v : run.OfType(ViolateEctopicRhythm))
            EXPECT_LE(v.Start, b.list()[last].Position) << v.Start;
    }
}

// Irregular intervals with a P wave like the sinus one before nearly every beat are no
// fibrillation: the atria are beating. Without that evidence (likeness not known, or waves unlike
// the template from beat to beat, as fibrillation waves are) the same intervals are fibrillation.
TEST(RhythmBase, SinusPWavesBeforeTheBeatsRuleOutFibrillation)
{
    enum class Waves
    {
        Sinus,
        Unknown,
        Random,
    };
    for (const Waves waves : { Waves::Sinus, Waves::Unknown, Waves::Random }) {
        Beats b;
        Irregular random;
        for (int k = 0; k < 400; ++k)
            b.then(random.Next(120, 280));
        if (waves != Waves::Unknown)
            for (TComplex& beat : b.list()) {
                const int likeness = waves == Waves::Sinus ? random.Next(80, 98) : random.Next(-60, 90);
                beat.Reserved80[RecogAtrialLikenessByte] = static_cast<std::uint8_t>(101 + likeness);
            }
        const Reports run = analyse(b);
        const int kind = run.KindAt(b.list()[200].Position);
        if (waves == Waves::Sinus) {
            EXPECT_NE(kind, RhythmAtrialFibrillation);
            EXPECT_NE(kind, RhythmAtrialFlutter);
        } else {
            EXPECT_EQ(kind, RhythmAtrialFibrillation) << static_cast<int>(waves);
        }
    }
}

// A slow sinus node that wanders from 1.5 s to 6 s, outnumbered by atrial extrasystoles single and
// in runs, is no fibrillation: its beats carry the sinus wave itself and end cycles well apart
// from the extrasystoles' couplings. In fibrillation the waves that pass for the sinus one come
// after the longer intervals too (a quieter baseline), but only just pass.
TEST(RhythmBase, AWanderingSlowSinusRhythmAmidAtrialBeatsIsNoFibrillation)
{
    for (const bool fibrillation : { false, true }) {
        SCOPED_TRACE(fibrillation ? "fibrillation" : "slow sinus rhythm");
        Beats b;
        Irregular random;
        const auto mark = [&](int likeness) {
            b.list().back().Reserved80[RecogAtrialLikenessByte] = static_cast<std::uint8_t>(101 + likeness);
        };
        while (b.list().size() < 600) {
            if (fibrillation) {
                const std::int32_t rr = random.Next(120, 280);
                b.then(rr);
                mark(rr > 200 ? random.Next(72, 82) : random.Next(-60, 40));
                continue;
            }
            const int atrial = random.Next(0, 4);
            for (int k = 0; k < atrial; ++k) {
                b.then(random.Next(150, 250));
                mark(random.Next(-10, 30));
            }
            b.then(random.Next(375, 1500));
            mark(random.Next(95, 99));
        }
        const Reports run = analyse(b);
        std::size_t atrialFibrillation = 0;
        for (std::size_t k = 100; k < 500; ++k)
            atrialFibrillation += run.KindAt(b.list()[k].Position) == RhythmAtrialFibrillation ? 1 : 0;
        if (fibrillation)
            EXPECT_EQ(atrialFibrillation, 400u);
        else
            EXPECT_EQ(atrialFibrillation, 0u);
    }
}

TEST(RhythmBase, PWavesTellAtrialAndJunctionalRhythms)
{
    // Sinus P waves (upright, the recording's usual polarity) for 200 beats, then none for 100
    // (junctional), then inverted for 100 (atrial).
    Beats b;
    b.repeat(400, 250);
    std::vector<TComplex>& list = b.list();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i >= 200 && i < 300)
            continue;
        list[i].POffset = -40;
        list[i].PConfidence = 3;
        list[i].PWave[0] = static_cast<std::int16_t>(i < 200 ? 20 : -20);
    }
    Reports run = analyse(b);
    EXPECT_EQ(run.KindAt(list[100].Position), RhythmSinus);
    EXPECT_EQ(run.KindAt(list[250].Position), RhythmJunctional);
    EXPECT_EQ(run.KindAt(list[350].Position), RhythmAtrial);
}

TEST(RhythmBase, SegmentsAreContiguousAndAGapEndsThem)
{
    Beats b;
    b.repeat(60, 200).repeat(60, 140).then(5000).repeat(60, 140);
    const std::vector<TComplex>& list = b.list();
    Reports run = analyse(b);
    ASSERT_GE(run.segments.size(), 3u);
    for (std::size_t k = 1; k < run.segments.size(); ++k) {
        const TViolate& a = run.segments[k - 1];
        const TViolate& s = run.segments[k];
        EXPECT_LE(a.Start, a.End);
        if (s.Start < list[121].Position + Onset) {
            EXPECT_EQ(a.End + 1, s.Start);
        }
    }
    // Nothing covers the gap.
    EXPECT_EQ(run.KindAt(list[120].Position + 2500), -1);
    EXPECT_EQ(run.KindAt(list[121].Position), RhythmSinusTachycardia);
}

TEST(RhythmCorrections, CorrectionsWinOverTheAnalysis)
{
    Beats b;
    b.repeat(100, 200).then(150).then(240).repeat(100, 200);
    const std::vector<TComplex>& list = b.list();
    const TViolate premature = overBeat(list[101], ViolateSupraventricularExtrasystole);
    ASSERT_EQ(analyse(b).OfType(ViolateSupraventricularExtrasystole).size(), 1u);

    // Fibrillation over the stretch: no premature beats are told there; the segment is the
    // correction as given and the automatic one is cut around it.
    TViolate af { list[90].Position, list[110].Position, RhythmAtrialFibrillation };
    const TRhythmSegment* corrections[] = { &af };
    TRhythmParams p = BuiltInRhythmParams();
    p.Corrections = corrections;
    p.CorrectionCount = 1;
    Reports run = analyse(b, p);
    EXPECT_TRUE(run.OfType(ViolateSupraventricularExtrasystole).empty());
    ASSERT_EQ(run.segments.size(), 3u);
    EXPECT_EQ(run.segments[0].Type, RhythmSinus);
    EXPECT_EQ(run.segments[0].End, af.Start - 1);
    EXPECT_EQ(run.segments[1], af);
    EXPECT_EQ(run.segments[2].Start, af.End + 1);

    // Kind 14 removes the base rhythm over the stretch and leaves the analysis its own judgement.
    TViolate removed { list[90].Position, list[110].Position, RhythmRemoved };
    corrections[0] = &removed;
    run = analyse(b, p);
    ASSERT_EQ(run.OfType(ViolateSupraventricularExtrasystole).size(), 1u);
    EXPECT_EQ(run.OfType(ViolateSupraventricularExtrasystole)[0], premature);
    EXPECT_EQ(run.KindAt(list[100].Position), -1);
    EXPECT_EQ(run.segments.size(), 2u);

    // Broken corrections are ignored: a null entry, an unknown kind, an end before the start.
    TViolate unknown { list[90].Position, list[110].Position, 15 };
    TViolate backwards { list[110].Position, list[90].Position, RhythmAtrialFibrillation };
    const TRhythmSegment* broken[] = { nullptr, &unknown, &backwards };
    p.Corrections = broken;
    p.CorrectionCount = 3;
    run = analyse(b, p);
    EXPECT_EQ(run.OfType(ViolateSupraventricularExtrasystole).size(), 1u);
    EXPECT_EQ(run.segments.size(), 1u);
}

TEST(RhythmCorrections, SinusCorrectionOverFibrillationTellsPrematureBeats)
{
    // Fibrillation with a beat pattern that would be premature in a sinus rhythm.
    Beats b;
    Irregular random;
    for (int k = 0; k < 300; ++k)
        b.then(random.Next(100, 280));
    b.repeat(30, 200).then(150).then(240).repeat(30, 200);
    for (int k = 0; k < 300; ++k)
        b.then(random.Next(100, 280));
    const std::vector<TComplex>& list = b.list();
    const std::size_t ectopic = 301 + 30;
    TViolate sinus { list[300].Position, list[ectopic + 31].Position, RhythmSinus };
    const TRhythmSegment* corrections[] = { &sinus };
    TRhythmParams p = BuiltInRhythmParams();
    p.Corrections = corrections;
    p.CorrectionCount = 1;
    Reports run = analyse(b, p);
    bool found = false;
    for (const TViolate& v : run.OfType(ViolateSupraventricularExtrasystole))
        found = found || v == overBeat(list[ectopic], ViolateSupraventricularExtrasystole);
    EXPECT_TRUE(found);
    EXPECT_EQ(run.KindAt(list[ectopic].Position), RhythmSinus);
}

// A day-like mixture of everything above.
Beats mixture()
{
    Beats b;
    Irregular random;
    for (int round = 0; round < 6; ++round) {
        b.repeat(60, 200).then(150).then(240).repeat(10, 200).then(120, 'V').then(280);
        b.repeat(10, 200).then(140).then(120).then(120).then(260).repeat(10, 190);
        b.then(400).repeat(5, 200).then(200, 'A').then(200).then(130, 'V').then(120, 'V').then(300);
        for (int k = 0; k < 120; ++k)
            b.then(random.Next(100, 280), k % 17 == 0 ? 'V' : 'N');
        b.repeat(20, 300, 'P').then(3000).repeat(30, 210).then(200, 'U').repeat(10, 210);
    }
    return b;
}

TEST(RhythmRun, DeterministicAndIndependentOfInputOrder)
{
    Beats b = mixture();
    const Reports first = analyse(b);
    const Reports second = analyse(b);
    EXPECT_EQ(first.events, second.events);
    EXPECT_EQ(first.segments, second.segments);
    EXPECT_EQ(first.kinds, second.kinds);

    std::vector<TComplex> shuffled = b.list();
    std::reverse(shuffled.begin(), shuffled.end());
    std::rotate(shuffled.begin(), shuffled.begin() + 77, shuffled.end());
    const Reports unordered = analyse(shuffled);
    EXPECT_EQ(first.events, unordered.events);
    EXPECT_EQ(first.segments, unordered.segments);
}

TEST(RhythmRun, ReportsAreWellFormedAndInOrder)
{
    Beats b = mixture();
    const std::vector<TComplex>& list = b.list();
    const Reports run = analyse(b);
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(run.errors, 0);
    // The sample reached only grows and stays over the beats.
    for (std::size_t k = 0; k < run.reached.size(); ++k) {
        EXPECT_GE(run.reached[k], list.front().Position);
        EXPECT_LE(run.reached[k], list.back().Position);
        if (k > 0) {
            EXPECT_GE(run.reached[k], run.reached[k - 1]);
        }
    }
    // Only the types the library reports; the group events and 269 never.
    for (const TViolate& v : run.events) {
        EXPECT_LE(v.Start, v.End);
        const bool single = (v.Type >= 256 && v.Type <= 258) || (v.Type >= 261 && v.Type <= 263)
            || (v.Type >= 266 && v.Type <= 268) || v.Type == 270 || v.Type == 273 || v.Type == 274;
        EXPECT_TRUE(single) << v.Type;
    }
    for (const TViolate& s : run.segments) {
        EXPECT_GE(s.Type, 0);
        EXPECT_LE(s.Type, 13);
    }
    // After the program re-spans the pauses (to the gap between the two beats), no two events
    // overlap.
    std::vector<TViolate> stored = run.events;
    for (TViolate& v : stored)
        if (v.Type == ViolatePause) {
            const auto next = std::upper_bound(
                list.begin(), list.end(), v.Start, [](std::int32_t s, const TComplex& c) { return s < c.Position; });
            ASSERT_NE(next, list.end());
            ASSERT_NE(next, list.begin());
            v.Start = std::prev(next)->Position + TEnd + 1;
            v.End = next->Position + Onset - 1;
        }
    std::sort(stored.begin(), stored.end(), [](const TViolate& a, const TViolate& c) { return a.Start < c.Start; });
    for (std::size_t k = 1; k < stored.size(); ++k)
        EXPECT_LT(stored[k - 1].End, stored[k].Start) << stored[k - 1].Type << " " << stored[k].Type;
    for (std::size_t k = 1; k < run.segments.size(); ++k)
        EXPECT_LT(run.segments[k - 1].End, run.segments[k].Start);
}

TEST(RhythmRun, AbortStopsTheRun)
{
    Beats b;
    for (int k = 0; k < 10; ++k)
        b.repeat(2000, 200).then(150).then(240);
    std::vector<const TComplex*> pointers;
    for (const TComplex& c : b.list())
        pointers.push_back(&c);
    TRhythmParams p = BuiltInRhythmParams();
    int progress = 0;
    int reports = 0;
    RhythmInitAnalysis(
        [&](TRhythmEvent* e) {
            if (e->Kind == RhythmEventProgress && ++progress == 3)
                RhythmAbortAnalysis();
            if (e->Kind == RhythmEventViolate || e->Kind == RhythmEventBaseRhythm)
                ++reports;
        },
        &p);
    EXPECT_EQ(RhythmRunAnalysis(pointers.data(), static_cast<std::int32_t>(pointers.size()), &p), 1);
    EXPECT_EQ(progress, 3);
    EXPECT_EQ(reports, 0);

    // An abort asked for while nothing runs does not stop the next run.
    RhythmAbortAnalysis();
    progress = 0;
    RhythmInitAnalysis(
        [&](TRhythmEvent* e) {
            if (e->Kind == RhythmEventViolate)
                ++reports;
        },
        &p);
    EXPECT_EQ(RhythmRunAnalysis(pointers.data(), static_cast<std::int32_t>(pointers.size()), &p), 0);
    EXPECT_GE(reports, 10);
}

TEST(RhythmRun, AbortFromAnotherThread)
{
    Beats b;
    b.repeat(20000, 200);
    std::vector<const TComplex*> pointers;
    for (const TComplex& c : b.list())
        pointers.push_back(&c);
    TRhythmParams p = BuiltInRhythmParams();
    bool started = false;
    std::thread aborter;
    RhythmInitAnalysis(
        [&](TRhythmEvent* e) {
            if (e->Kind == RhythmEventProgress && !started) {
                started = true;
                aborter = std::thread([] { RhythmAbortAnalysis(); });
                aborter.join();
            }
        },
        &p);
    EXPECT_EQ(RhythmRunAnalysis(pointers.data(), static_cast<std::int32_t>(pointers.size()), &p), 1);
}

} // namespace
