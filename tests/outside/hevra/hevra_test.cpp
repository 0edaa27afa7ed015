#include "outside/hevra/hevra.h"
#include "outside/hevra/nnintervals.h"
#include "outside/recog/recog.h"
#include "tests/outside/hevra/recordedstretches.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A beat list built interval by interval, with its pointer arrays as the study hands them over.
class Beats
{
public:
    explicit Beats(std::int32_t first = 1000) { add(first, 0, 'N'); }

    Beats& then(std::int32_t rr, char cls = 'N')
    {
        add(m_list.back().Position + rr, rr, cls);
        return *this;
    }
    Beats& repeat(int count, std::int32_t rr, char cls = 'N')
    {
        for (int k = 0; k < count; ++k)
            then(rr, cls);
        return *this;
    }
    // Intervals alternating rr and rr + d, `count` of them.
    Beats& alternate(int count, std::int32_t rr, std::int32_t d)
    {
        for (int k = 0; k < count; ++k)
            then(k % 2 == 0 ? rr : rr + d);
        return *this;
    }
    Beats& event(std::int32_t start, std::int32_t end, std::int16_t type = 261)
    {
        m_events.push_back({ start, end, type });
        return *this;
    }

    // A base-rhythm segment over beats first .. last (their positions).
    Beats& rhythm(int first, int last, std::int16_t kind)
    {
        m_rhythms.push_back({ position(first), position(last), kind });
        return *this;
    }

    // The recognition's marks of beat i (recog.h): atrial likeness as a correlation in hundredths,
    // its template family, whether it lies in noise; and of every beat at once.
    Beats& marks(int i, int likeness, int family, bool noise = false)
    {
        TComplex& c = m_list[static_cast<std::size_t>(i)];
        c.Reserved80[RecogAtrialLikenessByte] = static_cast<std::uint8_t>(101 + likeness);
        c.Reserved80[RecogFamilyByte] = static_cast<std::uint8_t>(1 + family);
        c.Reserved80[RecogNoiseByte] = noise ? 1 : 0;
        return *this;
    }
    Beats& marksAll(int likeness, int family)
    {
        for (int i = 0; i < size(); ++i)
            marks(i, likeness, family);
        return *this;
    }

    std::int32_t size() const { return static_cast<std::int32_t>(m_list.size()); }
    std::int32_t position(int i) const { return m_list[static_cast<std::size_t>(i)].Position; }

    // The record for beats [first, first + count) and the events from the first one starting at
    // or after the first beat's position.
    _vrs_init_struct params(std::int32_t first, std::int32_t count, const TVrsRangeTable& table = StandardRanges3)
    {
        m_pointers.clear();
        for (const TComplex& c : m_list)
            m_pointers.push_back(&c);
        m_eventPointers.clear();
        for (const TViolate& v : m_events)
            m_eventPointers.push_back(&v);
        _vrs_init_struct p;
        p.RangeCount = table.Count;
        std::memcpy(p.RangeBounds, table.Bounds, sizeof table.Bounds);
        std::memcpy(p.RangeValues, table.Values, sizeof table.Values);
        p.VrsMinLength = 9;
        p.VrsLength = 33;
        p.VrsExtra = 75000;
        p.Complexes = m_pointers.data() + first;
        p.ComplexCount = count;
        std::int32_t e = 0;
        while (e < static_cast<std::int32_t>(m_events.size())
            && m_events[static_cast<std::size_t>(e)].Start < position(first))
            ++e;
        p.Events = m_eventPointers.data() + e;
        p.EventCount = static_cast<std::int32_t>(m_events.size()) - e;
        p.Rhythms = m_rhythms.data();
        p.RhythmCount = static_cast<std::int32_t>(m_rhythms.size());
        return p;
    }
    _vrs_init_struct all(const TVrsRangeTable& table = StandardRanges3) { return params(0, size(), table); }

private:
    void add(std::int32_t position, std::int32_t rr, char cls)
    {
        TComplex c;
        c.Position = position;
        c.Rr = static_cast<std::int16_t>(rr);
        c.Class = cls;
        m_list.push_back(c);
    }

    std::vector<TComplex> m_list;
    std::vector<TViolate> m_events;
    std::vector<TViolate> m_rhythms;
    std::vector<const TComplex*> m_pointers;
    std::vector<const TViolate*> m_eventPointers;
};

// One fresh analysis of `p`; the response.
_vrs_responce_struct runOnce(const _vrs_init_struct& p, int* nn = nullptr)
{
    VRSInit(&p);
    VRSRun();
    _vrs_responce_struct r;
    const int count = VRSGetResponce(&r);
    if (nn != nullptr)
        *nn = count;
    return r;
}

class HevraTest : public ::testing::Test
{
protected:
    void SetUp() override { VRSInit(nullptr); }
};

TEST_F(HevraTest, NnIntervalsLeaveOutOtherClassesLongIntervalsAndEvents)
{
    struct Case
    {
        const char* what;
        std::int32_t rr3; // interval of beat 3
        char class3;
        bool event;
        std::int32_t eventStart, eventEnd; // relative to beat 3's position; beats are 200 apart
        int nn;
    };
    const Case cases[] = {
        { "all normal", 200, 'N', false, 0, 0, 5 },
        { "ventricular beat loses its own and the next interval", 200, 'V', false, 0, 0, 3 },
        { "artefact mark likewise", 200, 'A', false, 0, 0, 3 },
        { "undetermined beat likewise", 200, 'U', false, 0, 0, 3 },
        { "interval at the limit", 2500, 'N', false, 0, 0, 5 },
        { "interval above the limit", 2501, 'N', false, 0, 0, 4 },
        { "a zero interval", 0, 'N', false, 0, 0, 4 },
        { "event over the beat", 200, 'N', true, -50, 0, 3 },
        { "event between two beats, as a pause lies", 200, 'N', true, -150, -50, 4 },
        { "event ending one sample before the beat", 200, 'N', true, -50, -1, 4 },
        { "event over the beat before", 200, 'N', true, -250, -200, 3 },
        { "event starting one sample after the beat", 200, 'N', true, 1, 150, 4 },
    };
    for (const Case& c : cases) {
        // The limit is met by a rhythm that slow, not by one jump.
        const std::int32_t around = c.rr3 > 2000 ? 2400 : 200;
        Beats b;
        b.repeat(2, around).then(c.rr3, c.class3).repeat(2, around);
        if (c.event)
            b.event(b.position(3) + c.eventStart, b.position(3) + c.eventEnd);
        int nn = -99;
        const _vrs_responce_struct r = runOnce(b.all(), &nn);
        EXPECT_EQ(nn, c.nn) << c.what;
        EXPECT_EQ(r.NnCountWord, c.nn - 1) << c.what;
    }
}

// A sinus rhythm alternating 200 and 210 samples with one disturbance that the beats' classes do
// not show. What is no sinus cycle shows in the beats after it: an early beat with the pause that
// makes up for it, a cycle split in two, a missed beat; these are left out and the successive
// differences stay those of the sinus rhythm. A sinus node that jumps by more than a fifth, or
// changes its rate for good, up or down, keeps every interval.
TEST_F(HevraTest, WhatTheBeatsAroundAJumpShowDecidesWhetherItIsASinusCycle)
{
    struct Case
    {
        const char* what;
        std::vector<std::int32_t> disturbance; // intervals put in after twenty sinus intervals
        int leftOut;
    };
    const Case cases[] = {
        { "a missed beat: one interval of two cycles", { 410 }, 1 },
        { "a missed beat, then the cycle again", { 410, 205 }, 1 },
        { "an ectopic beat taken for a normal one: short, then long", { 120, 290 }, 2 },
        // The interval after an early beat starts at the ectopic beat: its pause resets the sinus
        // node and may come back within a fifth of the cycle.
        { "an ectopic beat taken for a normal one, its pause within a fifth", { 150, 230 }, 2 },
        { "a noise spike taken for a beat: a cycle split in two", { 90, 115 }, 2 },
        // The next beat of an ectopic run comes neither as a pause nor within a fifth of the first.
        { "an early beat, then the next beat of an ectopic run", { 120, 170 }, 2 },
        // Jumps of a fifth and more, each kept by the next beat or left within a fifth of it.
        { "a sinus arrhythmia", { 160, 165, 215, 260, 255, 205 }, 0 },
        { "a single longer cycle", { 253, 210 }, 0 },
        { "a lasting slower rate", { 260, 260, 260, 260 }, 0 },
        { "a lasting faster rate", { 160, 160, 160, 160 }, 0 },
        { "a lasting rate of half", { 410, 410, 410, 410 }, 0 },
    };
    for (const Case& c : cases) {
        Beats b;
        b.alternate(20, 200, 10);
        for (const std::int32_t rr : c.disturbance)
            b.then(rr);
        b.alternate(20, 200, 10);
        int nn = 0;
        const _vrs_responce_struct r = runOnce(b.all(), &nn);
        EXPECT_EQ(nn, 40 + static_cast<int>(c.disturbance.size()) - c.leftOut) << c.what;
        if (c.leftOut > 0) {
            // Only steps of 10 remain between adjacent NN intervals.
            EXPECT_EQ(r.Rmssd, 10) << c.what;
            EXPECT_EQ(r.MaxNn, 210) << c.what;
            EXPECT_EQ(r.MinNn, 200) << c.what;
        }
    }
}

// A sinus rhythm alternating 200 and 204 samples, then a faster rate that lasts, then the sinus
// rate again. The sinus node speeds up over beats: a rate reached at once at 60 % of the cycle or
// less is a supraventricular tachycardia (one the rhythm analysis left as normal beats, after a
// paced beat), whose intervals are no NN intervals however regular, whatever beats of another
// kind came between; one at 65 % is a change of the sinus rate. A faster rate that lasts beyond
// 16 such intervals left out in pairs is the sinus node's after all, the cycle having been learnt
// long before. (The way back from a halved rate is no jump: the first test's "a lasting rate of
// half".)
TEST_F(HevraTest, ARateReachedAtOnceFarFasterThanTheCycleIsNoSinusRate)
{
    struct Case
    {
        const char* what;
        int beats; // of the faster rate
        std::int32_t rr;
        char before; // the class of the beat before it
        int nn; // NN intervals of the 30 + beats + 30
    };
    const Case cases[] = {
        { "ten beats at half the cycle", 10, 100, 'N', 60 },
        // Nine intervals left out in pairs: the last pair takes the sinus beat's first interval
        // after the run, which starts at the run's last beat.
        { "ten beats at half the cycle after a paced beat", 10, 100, 'P', 59 },
        { "ten beats at 65 % of the cycle", 10, 132, 'N', 70 },
        // 32 of them left out, 68 kept.
        { "a hundred beats at half the cycle", 100, 100, 'N', 128 },
    };
    for (const Case& c : cases) {
        Beats b;
        b.alternate(30, 200, 4);
        if (c.before != 'N')
            b.then(200, c.before).then(100);
        b.repeat(c.before != 'N' ? c.beats - 1 : c.beats, c.rr).alternate(30, 200, 4);
        int nn = 0;
        runOnce(b.all(), &nn);
        EXPECT_EQ(nn, c.nn) << c.what;
    }
}

// The library reads the recognition's marks where the recognition leaves them.
static_assert(VrsAtrialLikenessByte == RecogAtrialLikenessByte);
static_assert(VrsFamilyByte == RecogFamilyByte);
static_assert(VrsNoiseByte == RecogNoiseByte);
static_assert(VrsAtrialTemplateByte == RecogAtrialTemplateByte);

// A sinus rhythm alternating 200 and 210 samples, every beat with the sinus wave (likeness 0.95)
// and of one family, and one beat within a fifth of the cycle that the timing alone lets pass.
// Coming a tenth early or more with a longer interval after it, it is no sinus beat when its wave
// or its family differs from those of both beats beside it (an atrial premature beat, a fusion
// beat): left out with the interval after it. A beat on time, one in noise, one whose neighbours
// tell nothing in common, or one the next interval does not make up for stays.
TEST_F(HevraTest, AnEarlyBeatWhoseWaveOrFamilyDiffersFromBothNeighboursIsNoSinusBeat)
{
    struct Case
    {
        const char* what;
        std::int32_t early, after; // the beat's interval (after 210) and the next
        int likeness, family; // the beat's marks
        bool noise;
        int nextFamily; // of the beat after it
        int leftOut;
    };
    const Case cases[] = {
        { "another wave, 19 % early, then a pause", 170, 240, 40, 0, false, 0, 2 },
        { "another wave, a tenth early", 189, 225, 50, 0, false, 0, 2 },
        { "another family (a fusion beat)", 180, 230, 95, 3, false, 0, 2 },
        { "the wave 0.39 lower", 170, 240, 56, 0, false, 0, 0 },
        { "another wave, less than a tenth early", 190, 225, 40, 0, false, 0, 0 },
        { "another wave, no longer interval after it", 170, 170, 40, 0, false, 0, 0 },
        { "another wave in noise", 170, 240, 40, 0, true, 0, 0 },
        { "another family, the neighbours of two others", 180, 230, 95, 3, false, 4, 0 },
        { "the sinus wave and family", 170, 240, 95, 0, false, 0, 0 },
    };
    for (const Case& c : cases) {
        Beats b;
        b.alternate(20, 200, 10).then(c.early).then(c.after).alternate(20, 200, 10);
        b.marksAll(95, 0).marks(21, c.likeness, c.family, c.noise).marks(22, 95, c.nextFamily);
        int nn = 0;
        runOnce(b.all(), &nn);
        EXPECT_EQ(nn, 42 - c.leftOut) << c.what;
    }
    // Where the interval before the beat is no normal-to-normal one (here an event meets it; the
    // margin after an episode does the same), the cycle is not yet known: the beat is judged against
    // the longer interval after it, which the timing alone would take for the first sinus cycle.
    // Where its own interval is none, its pause goes alone, told by the shorter cycle after it.
    for (const int eventEndsAt : { 21, 22 }) {
        for (const int likeness : { 95, 40 }) {
            Beats b;
            b.alternate(20, 200, 10).then(205).then(170).then(240).alternate(20, 200, 10);
            b.event(b.position(eventEndsAt - 1) + 50, b.position(eventEndsAt) - 50);
            b.marksAll(95, 0).marks(22, likeness, 0);
            int nn = 0;
            runOnce(b.all(), &nn);
            const int leftOut = likeness == 95 ? 0 : eventEndsAt == 21 ? 2 : 1;
            EXPECT_EQ(nn, 42 - leftOut) << "an event up to beat " << eventEndsAt << ", likeness " << likeness;
        }
    }
    // Marks not known tell nothing.
    Beats unknown;
    unknown.alternate(20, 200, 10).then(170).then(240).alternate(20, 200, 10);
    int nn = 0;
    runOnce(unknown.all(), &nn);
    EXPECT_EQ(nn, 42);

    // The spectra's copy of the beats keeps the marks: a fragment where every seventh beat is such
    // a beat holds too few NN intervals for a spectrum.
    Beats frequent;
    for (int k = 0; k < 70; ++k)
        frequent.repeat(5, 200).then(175).then(230);
    frequent.marksAll(95, 0);
    for (int i = 6; i < frequent.size(); i += 7)
        frequent.marks(i, 30, 0);
    const _vrs_init_struct p = frequent.all();
    _vrs_spectr_init_struct setup;
    setup.Complexes = p.Complexes;
    setup.ComplexCount = p.ComplexCount;
    ASSERT_EQ(InitSpectrAnalyzer(&setup, {}, 0), 0);
    EXPECT_EQ(GetFFTSpectrum(0, frequent.size() - 1, 0), -1);
    frequent.marksAll(95, 0);
    ASSERT_EQ(InitSpectrAnalyzer(&setup, {}, 0), 0);
    EXPECT_EQ(GetFFTSpectrum(0, frequent.size() - 1, 0), 0);
    DestroyRRs();
}

// A rhythm the rhythm analysis names as not the sinus node's (an atrial rhythm of another focus,
// a junctional or an idioventricular rhythm) holds no NN interval, from the one into its first beat
// to the one out of its last, however regular its beats come; it is no fibrillation's or
// flutter's time. A sinus arrhythmia or a wandering pacemaker keeps its intervals. The spectra
// leave it out too: over a third of the fragment, too few NN intervals are left for a spectrum.
TEST_F(HevraTest, RhythmsNotOfTheSinusNodeHoldNoNnInterval)
{
    for (const std::int16_t kind : { formats::RhythmAtrial, formats::RhythmJunctional, formats::RhythmIdioventricular,
             formats::RhythmSinusArrhythmia, formats::RhythmWanderingPacemaker }) {
        SCOPED_TRACE(kind);
        const bool sinus = kind == formats::RhythmSinusArrhythmia || kind == formats::RhythmWanderingPacemaker;
        Beats b;
        b.alternate(60, 200, 10);
        b.rhythm(0, 19, formats::RhythmSinus).rhythm(20, 40, kind).rhythm(41, 60, formats::RhythmSinus);
        int nn = 0;
        const _vrs_responce_struct r = runOnce(b.all(), &nn);
        EXPECT_EQ(nn, sinus ? 60 : 60 - 22);
        EXPECT_EQ(r.EpisodeTime, 0);

        Beats fragment;
        fragment.alternate(450, 200, 10);
        fragment.rhythm(0, 149, formats::RhythmSinus).rhythm(150, 300, kind).rhythm(301, 450, formats::RhythmSinus);
        const _vrs_init_struct p = fragment.all();
        _vrs_spectr_init_struct setup;
        setup.Complexes = p.Complexes;
        setup.ComplexCount = p.ComplexCount;
        setup.Rhythms = p.Rhythms;
        setup.RhythmCount = p.RhythmCount;
        ASSERT_EQ(InitSpectrAnalyzer(&setup, {}, 0), 0);
        EXPECT_EQ(GetFFTSpectrum(0, fragment.size() - 1, 0), sinus ? 0 : -1);
        DestroyRRs();
    }
}

// Sinus rhythm at 200 samples with a steady alternation of 8 for over a minute on each side, and
// between beats 100 and 120 an irregular response without period. Called fibrillation or flutter, no interval of
// the episode, nor any that meets the margin around it, is NN (the rhythm analysis finds an
// episode late and ends it early), whatever the spans; the episode's time is its own. Called sinus
// rhythm, the NN rule finds the stretch irregular and leaves it out with the beats beside it.
TEST_F(HevraTest, FibrillationAndFlutterEpisodesWithTheirMarginsHoldNoNnInterval)
{
    const auto day = [](std::int16_t episodeKind) {
        Beats b;
        b.alternate(100, 200, 8);
        // Drawn at random between 110 and 290: no period.
        const std::int32_t response[]
            = { 227, 150, 152, 169, 211, 227, 129, 112, 194, 251, 193, 165, 275, 201, 283, 260, 286, 125, 214, 160 };
        for (const std::int32_t rr : response)
            b.then(rr);
        b.then(200).alternate(99, 200, 8);
        b.rhythm(0, 99, formats::RhythmSinus)
            .rhythm(100, 121, episodeKind)
            .rhythm(122, b.size() - 1, formats::RhythmSinus);
        return b;
    };
    for (const std::int16_t kind :
        { formats::RhythmAtrialFibrillation, formats::RhythmAtrialFlutter, formats::RhythmSinusArrhythmia }) {
        SCOPED_TRACE(kind);
        Beats b = day(kind);
        const bool episode = kind != formats::RhythmSinusArrhythmia;
        int nn = -1;
        const _vrs_responce_struct r = runOnce(b.all(), &nn);
        // Only the sinus rhythm's steps of 8 are left.
        EXPECT_EQ(r.Rmssd, 8);
        EXPECT_EQ(r.MinNn, 200);
        EXPECT_EQ(r.MaxNn, 208);
        if (episode) {
            // The intervals out of reach of the episode and its margin, by their beats' positions.
            int expected = 0;
            for (int i = 1; i < b.size(); ++i)
                expected += b.position(i) < b.position(100) - VrsEpisodeMargin
                        || b.position(i - 1) > b.position(121) + VrsEpisodeMargin
                    ? 1
                    : 0;
            EXPECT_EQ(nn, expected);
            EXPECT_LT(nn, 220 - 21 - 2 * 15);
            EXPECT_EQ(r.EpisodeTime, b.position(122) - b.position(99));
        } else {
            // The 21 irregular intervals, and on either side no more than the margin beyond the
            // differences that tell the stretch.
            EXPECT_LE(nn, 220 - 21);
            EXPECT_GE(nn, 220 - 21 - 2 * (VrsIrregularDifferences + VrsIrregularMargin));
            EXPECT_EQ(r.EpisodeTime, 0);
        }
        EXPECT_EQ(r.IntervalTime, b.position(b.size() - 1) - b.position(0));
        EXPECT_GE(r.IntervalTime - r.NnTime, r.EpisodeTime);

        // A span that starts inside the stretch finds it too.
        const _vrs_responce_struct inside = runOnce(b.params(105, 10));
        EXPECT_EQ(inside.NnCountWord, -1);
    }
}

// A sinus node at `cycleMs` swinging with the breath by `swingMs` either way, read where each
// cycle runs, the breaths' periods taken from `breaths` in turn; every `sighEvery`-th breath
// (0: none) a sigh of twice the swing and 1.7 times the period. Intervals in samples.
std::vector<std::int32_t> BreathingRhythm(
    double seconds, double cycleMs, double swingMs, std::initializer_list<double> breaths, int sighEvery = 0)
{
    constexpr double kTwoPi = 6.283185307179586;
    const std::vector<double> periods(breaths);
    std::vector<std::int32_t> out;
    double phase = 0;
    std::size_t breath = 0;
    for (double t = 0; t < seconds;) {
        const bool sigh = sighEvery > 0 && breath % static_cast<std::size_t>(sighEvery) == 0 && breath > 0;
        const double period = periods[breath % periods.size()] * (sigh ? 1.7 : 1);
        const double swing = swingMs * (sigh ? 2 : 1);
        const double cycle = cycleMs / 1000;
        const double rr = cycle - swing / 1000 * std::cos(phase + kTwoPi * cycle / 2 / period);
        out.push_back(static_cast<std::int32_t>(std::lround(rr * 250)));
        t += rr;
        phase += kTwoPi * rr / period;
        if (phase >= kTwoPi) {
            phase -= kTwoPi;
            ++breath;
        }
    }
    return out;
}

// A marked breathing sinus arrhythmia over `seconds`: the cycle of 237 samples (948 ms) swinging
// by 12 % either way with every breath, read where each cycle runs, the breath lasting 2.4 - 3.3 s
// and changing from breath to breath, so that the cycle turns back by a fifth every two or three
// beats at times (900 1060 844 940 1056 856 932 1032 840 1008 ms ...). Intervals in samples.
std::vector<std::int32_t> BreathingIntervals(double seconds)
{
    return BreathingRhythm(seconds, 948, 0.12 * 948, { 2.6, 3.0, 2.4, 3.3, 2.8, 2.5, 3.1 });
}

// A breathing sinus arrhythmia turns back by a fifth every two or three beats as fibrillation
// does, but it repeats with every breath: over minutes, the breath's period varying, it keeps every
// interval, and so does its fast phase where the P wave comes on the T wave and reads low. An
// atrial premature beat within it, early against the rhythm, is left out with its pause, and a
// zigzag without period is left out as before (FibrillationAndFlutterEpisodesWithTheirMarginsHold-
// NoNnInterval). Beside a fibrillation episode an irregular stretch is left out whatever it
// repeats: fibrillation the rhythm analysis ended early zigzags there.
TEST_F(HevraTest, ABreathingSinusArrhythmiaKeepsItsIntervalsButNotBesideFibrillation)
{
    const std::vector<std::int32_t> breathing = BreathingIntervals(300);
    ASSERT_GT(breathing.size(), 300u);
    const auto sinusDay = [&](Beats& b) {
        b.alternate(40, 237, 6);
        for (const std::int32_t rr : breathing)
            b.then(rr);
        b.alternate(40, 237, 6);
    };

    Beats plain;
    sinusDay(plain);
    int nn = 0;
    runOnce(plain.all(), &nn);
    EXPECT_EQ(nn, plain.size() - 1);

    // The recognition reads the atrial wave low at every beat of the fast phase, one ending an
    // interval shorter than both beside it.
    Beats lowWaves;
    sinusDay(lowWaves);
    lowWaves.marksAll(95, 0);
    int lowBeats = 0;
    for (int i = 1; i + 1 < lowWaves.size(); ++i) {
        const std::int32_t rr = lowWaves.position(i) - lowWaves.position(i - 1);
        if (rr < lowWaves.position(i - 1) - (i >= 2 ? lowWaves.position(i - 2) : 0)
            && rr < lowWaves.position(i + 1) - lowWaves.position(i) && rr * 10 <= 237 * 9) {
            lowWaves.marks(i, 30, 0);
            ++lowBeats;
        }
    }
    ASSERT_GT(lowBeats, 20);
    runOnce(lowWaves.all(), &nn);
    EXPECT_EQ(nn, lowWaves.size() - 1);

    // An atrial premature beat with a low wave halfway, where the rhythm slows, 15 % sooner than
    // the interval before, its pause making up for it: the two intervals are no sinus cycles.
    std::vector<std::int32_t> intervals(80, 237);
    intervals.front() = -1;
    intervals.insert(intervals.end(), breathing.begin(), breathing.end());
    intervals.insert(intervals.end(), 80, 237);
    std::size_t premature = 80 + breathing.size() / 2;
    while (intervals[premature] * 100 < intervals[premature - 1] * 105)
        ++premature;
    const std::int32_t sum = intervals[premature] + intervals[premature + 1];
    intervals[premature] = intervals[premature - 1] * 85 / 100;
    intervals[premature + 1] = sum - intervals[premature] + 12;
    std::vector<std::uint8_t> foreign(intervals.size(), 0);
    foreign[premature] = 1;
    const std::vector<bool> kept = hevra::SinusIntervals(intervals, foreign);
    EXPECT_FALSE(kept[premature]);
    EXPECT_FALSE(kept[premature + 1]);
    for (std::size_t n = 1; n < intervals.size(); ++n) {
        if (n != premature && n != premature + 1) {
            EXPECT_TRUE(kept[n]) << "interval " << n << " of " << intervals.size();
        }
    }

    // The same rhythm right after a fibrillation episode: its irregular stretches within reach of
    // the episode's margin are left out with their own margins.
    Beats beside;
    beside.alternate(40, 237, 6);
    for (int k = 0; k < 60; ++k)
        beside.then(k % 2 == 0 ? 160 : 280);
    const int episodeEnd = beside.size() - 1;
    // From a breath whose cycle turns back by a fifth again and again some 25 s on.
    for (std::size_t k = 100; k < breathing.size(); ++k)
        beside.then(breathing[k]);
    beside.alternate(40, 237, 6);
    beside.rhythm(0, 39, formats::RhythmSinus)
        .rhythm(40, episodeEnd, formats::RhythmAtrialFibrillation)
        .rhythm(episodeEnd + 1, beside.size() - 1, formats::RhythmSinus);
    int clear = 0; // the intervals out of reach of the episode and its margin
    for (int i = 1; i < beside.size(); ++i)
        clear += beside.position(i) < beside.position(40) - VrsEpisodeMargin
                || beside.position(i - 1) > beside.position(episodeEnd) + VrsEpisodeMargin
            ? 1
            : 0;
    runOnce(beside.all(), &nn);
    EXPECT_LE(nn, clear - (VrsIrregularDifferences + 1));
    // ... and only there: the rhythm's intervals from two minutes on are all kept.
    _vrs_init_struct later = beside.params(episodeEnd + 130, beside.size() - episodeEnd - 130);
    runOnce(later, &nn);
    EXPECT_EQ(nn, beside.size() - episodeEnd - 131);
}

// A breath is a smooth wave of the sinus rate: with sighs of twice the swing and 1.7 times the
// period among its breaths, at a slow and a fast rate and a large swing, every interval stays.
TEST(HevraNnRule, ABreathingRhythmWithSighsKeepsItsIntervals)
{
    struct Case
    {
        double CycleMs, SwingMs;
        std::initializer_list<double> Breaths;
    };
    for (const Case& c : { Case { 1000, 40, { 4.0, 4.6, 3.4, 5.2 } }, Case { 650, 60, { 3.0, 3.6, 2.6, 4.1 } },
             Case { 850, 30, { 5.5, 7.0, 9.5, 6.2 } } }) {
        SCOPED_TRACE(c.CycleMs);
        std::vector<std::int32_t> intervals = BreathingRhythm(300, c.CycleMs, c.SwingMs, c.Breaths, 4);
        intervals.front() = -1;
        const std::vector<bool> kept = hevra::SinusIntervals(intervals);
        for (std::size_t n = 1; n < intervals.size(); ++n)
            EXPECT_TRUE(kept[n]) << "interval " << n << " of " << intervals.size() << ": " << intervals[n];
    }
}

// Atrial premature P waves too early to be conducted, after every fourth sinus beat of a breathing
// rhythm: each leaves a pause of its coupling and one cycle (1.3 to 1.6 cycles), which is no sinus
// cycle, while the sinus node runs on across it. A period-four pattern repeats exactly, so a fit
// of the intervals before foretells the pause; still no pause is an NN interval, and the sinus
// cycles between them are, with the breath's own successive differences (the pauses' make RMSSD
// several times larger). So it is when they come every third or fifth beat, or at random.
TEST(HevraNnRule, PausesOfPrematurePWavesNotConductedAreNoSinusCycles)
{
    struct Case
    {
        int Every; // 0: at random, about one beat in five
        double Coupling, CycleMs, SwingMs;
    };
    // A coupling of 0.3 in a swing of 60 ms at 650 ms makes pauses of 1.17-1.2 of the cycle
    // around, two of them among the eight intervals about each.
    for (const Case& c : { Case { 4, 0.45, 800, 25 }, Case { 4, 0.3, 600, 25 }, Case { 3, 0.55, 1100, 15 },
             Case { 5, 0.4, 700, 40 }, Case { 0, 0.4, 900, 30 }, Case { 4, 0.35, 650, 40 }, Case { 3, 0.35, 700, 40 },
             Case { 0, 0.35, 650, 40 }, Case { 4, 0.4, 650, 60 }, Case { 0, 0.4, 650, 60 }, Case { 4, 0.3, 650, 60 },
             Case { 3, 0.3, 700, 50 }, Case { 0, 0.3, 650, 60 } }) {
        SCOPED_TRACE(testing::Message() << "every " << c.Every << ", coupling " << c.Coupling);
        std::vector<std::int32_t> intervals = BreathingRhythm(300, c.CycleMs, c.SwingMs, { 3.8, 4.4, 3.3, 4.9 });
        intervals.front() = -1;
        std::vector<bool> pause(intervals.size(), false);
        std::uint32_t draw = 12345;
        int since = 0;
        for (std::size_t n = 1; n < intervals.size(); ++n) {
            draw = draw * 1103515245u + 12345u;
            ++since;
            if (c.Every > 0 ? since < c.Every : since < 2 || (draw >> 16) % 5 != 0)
                continue;
            since = 0;
            pause[n] = true;
            intervals[n] += static_cast<std::int32_t>(std::lround(c.Coupling * intervals[n - 1]));
        }
        const std::vector<bool> kept = hevra::SinusIntervals(intervals);
        std::size_t sinus = 0, sinusKept = 0;
        double squares = 0, truthSquares = 0;
        std::size_t differences = 0, truthDifferences = 0;
        for (std::size_t n = 1; n < intervals.size(); ++n) {
            if (pause[n]) {
                EXPECT_FALSE(kept[n]) << "pause " << n << ": " << intervals[n];
                continue;
            }
            ++sinus;
            sinusKept += kept[n] ? 1 : 0;
            const double d = intervals[n] - intervals[n - 1];
            if (n >= 2 && !pause[n - 1]) {
                truthSquares += d * d;
                ++truthDifferences;
            }
            if (n >= 2 && kept[n] && kept[n - 1]) {
                squares += d * d;
                ++differences;
            }
        }
        EXPECT_GE(sinusKept * 100, sinus * 97);
        ASSERT_GT(differences, 0u);
        const double rmssd = std::sqrt(squares / static_cast<double>(differences));
        const double truth = std::sqrt(truthSquares / static_cast<double>(truthDifferences));
        EXPECT_NEAR(rmssd, truth, truth * 0.05);
    }
}

// After a P wave not conducted the node beats on at the cycle it left, and the breath's fast
// phase may bring the next beat's P wave onto the T wave, where it reads low. Such a beat is no
// earlier than the cycle, only than the pause: it and the interval after it stay. An atrial
// premature beat there, a quarter early with the longer interval after it, is still left out.
TEST(HevraNnRule, ABeatAfterAPauseIsNotEarlyForBeingShorterThanThePause)
{
    for (const bool premature : { false, true }) {
        SCOPED_TRACE(premature ? "a premature beat after each pause" : "a sinus beat whose wave reads low");
        std::vector<std::int32_t> intervals = BreathingRhythm(300, 620, 45, { 3.8, 4.4, 3.3, 4.9 });
        intervals.front() = -1;
        std::vector<std::uint8_t> foreign(intervals.size(), 0);
        std::vector<std::size_t> pauses;
        for (std::size_t n = 5; n + 2 < intervals.size(); n += 5) {
            intervals[n] += static_cast<std::int32_t>(std::lround(0.4 * intervals[n - 1]));
            if (premature) {
                const std::int32_t early = intervals[n + 1] / 4;
                intervals[n + 1] -= early;
                intervals[n + 2] += early;
            }
            foreign[n + 1] = 1;
            pauses.push_back(n);
        }
        const std::vector<bool> kept = hevra::SinusIntervals(intervals, foreign);
        int wrong = 0;
        for (std::size_t n : pauses) {
            EXPECT_FALSE(kept[n]) << "pause " << n;
            wrong += kept[n + 1] == premature ? 1 : 0;
            wrong += kept[n + 2] == premature ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0) << "of " << pauses.size() << " pauses";
    }
}

// The HRV page asks the library for each five minutes alone, so that a stretch may start or end
// on a pause, or one or two intervals before it, with no beats beyond; and a beat of another
// kind may lie two intervals from a pause. The steady rhythm on the other side, or the interval
// beside the pause, stands for what is not there: no pause is an NN interval however the stretch
// is cut, and the sinus cycles are.
TEST(HevraNnRule, APauseAtTheEdgeOfAStretchAskedAloneIsNoSinusCycle)
{
    std::vector<std::int32_t> day = BreathingRhythm(300, 750, 30, { 3.8, 4.4, 3.3, 4.9 });
    std::vector<bool> pause(day.size(), false);
    for (std::size_t n = 4; n < day.size(); n += 4) {
        pause[n] = true;
        day[n] += static_cast<std::int32_t>(std::lround(0.4 * day[n - 1]));
    }
    // A beat of another kind two intervals before a pause and one after another: the two
    // intervals about it are another stretch.
    day[37] = day[38] = 0;
    for (std::size_t from = 20; from < 60; ++from) {
        for (const std::size_t length : { std::size_t { 40 }, std::size_t { 41 }, std::size_t { 42 } }) {
            SCOPED_TRACE(testing::Message() << "from " << from << ", " << length << " intervals");
            std::vector<std::int32_t> stretch(day.begin() + static_cast<std::ptrdiff_t>(from),
                day.begin() + static_cast<std::ptrdiff_t>(from + length));
            stretch.front() = -1; // no beat before the first
            const std::vector<bool> kept = hevra::SinusIntervals(stretch);
            int sinusLost = 0;
            for (std::size_t k = 1; k < stretch.size(); ++k) {
                // An interval with no other beside it tells nothing against which to judge it.
                const bool alone = stretch[k - 1] <= 0 && (k + 1 == stretch.size() || stretch[k + 1] <= 0);
                if (pause[from + k] && !alone)
                    EXPECT_FALSE(kept[k]) << "pause " << k << ": " << stretch[k];
                else if (stretch[k] > 0)
                    sinusLost += kept[k] ? 0 : 1;
            }
            EXPECT_LE(sinusLost, 2);
        }
    }
}

// A short run of premature P waves not conducted, every third to fifth beat, after which the
// sinus node happens to beat slower by a sixth or a fifth (the breath's slow phase): added up, the
// cycles about the pauses are those before the first and after the last, and read as a vagal
// slowing. Four or more pauses that often are the focus's, whatever the cycle does after them.
TEST(HevraNnRule, ARunOfPausesEveryFewBeatsIsAFocusWhateverTheCycleDoesAfterIt)
{
    struct Case
    {
        std::size_t Every, Pauses;
        double Slower;
    };
    for (const Case& c : { Case { 3, 4, 0.15 }, Case { 3, 5, 0.15 }, Case { 3, 6, 0.2 }, Case { 5, 4, 0.2 } }) {
        SCOPED_TRACE(testing::Message() << c.Pauses << " pauses every " << c.Every << ", " << c.Slower << " slower");
        std::vector<std::int32_t> intervals = BreathingRhythm(120, 700, 15, { 3.8, 4.4, 3.3, 4.9 });
        intervals.front() = -1;
        std::vector<std::size_t> pauses;
        for (std::size_t k = 0, n = 60; k < c.Pauses; ++k, n += c.Every) {
            pauses.push_back(n);
            intervals[n] += static_cast<std::int32_t>(std::lround(0.4 * intervals[n - 1]));
        }
        for (std::size_t n = pauses.back() + 1; n < intervals.size(); ++n)
            intervals[n] = static_cast<std::int32_t>(std::lround(intervals[n] * (1 + c.Slower)));
        const std::vector<bool> kept = hevra::SinusIntervals(intervals);
        for (const std::size_t n : pauses)
            EXPECT_FALSE(kept[n]) << "pause " << n << ": " << intervals[n];
    }
}

// Premature P waves a quarter of the cycle early, not conducted, every third to fifth beat or
// every third to fifth at random: the breath's fast phase leaves some of their pauses less than
// a fifth above the wave through the intervals about them, at times two in a row. Between two
// pauses of the focus, each a few beats away, such a pause is still the focus's, and so are two
// in a row between two; the sinus cycles between them stay. At random a few are still left in (at
// most one in fifty).
TEST(HevraNnRule, APauseBetweenTwoOfAFocusNeedsLessToStandOut)
{
    struct Case
    {
        std::size_t Every; // 0: every third to fifth beat at random
        double CycleMs, SwingMs;
    };
    for (const Case& c :
        { Case { 3, 600, 30 }, Case { 3, 700, 45 }, Case { 4, 600, 45 }, Case { 4, 700, 30 }, Case { 4, 750, 45 },
            Case { 5, 600, 30 }, Case { 5, 900, 45 }, Case { 0, 600, 30 }, Case { 0, 600, 45 }, Case { 0, 900, 30 } }) {
        SCOPED_TRACE(testing::Message() << "every " << c.Every << ", " << c.CycleMs << " ms, swing " << c.SwingMs);
        std::vector<std::int32_t> intervals = BreathingRhythm(300, c.CycleMs, c.SwingMs, { 3.8, 4.4, 3.3, 4.9 });
        intervals.front() = -1;
        std::vector<bool> pause(intervals.size(), false);
        std::uint32_t draw = 2024;
        for (std::size_t n = c.Every > 0 ? c.Every : 5; n < intervals.size();) {
            pause[n] = true;
            intervals[n] += static_cast<std::int32_t>(std::lround(0.25 * intervals[n - 1]));
            draw = draw * 1103515245u + 12345u;
            n += c.Every > 0 ? c.Every : 3 + (draw >> 16) % 3;
        }
        const std::vector<bool> kept = hevra::SinusIntervals(intervals);
        std::size_t pauses = 0, pausesKept = 0;
        for (std::size_t n = 1; n < intervals.size(); ++n) {
            if (!pause[n]) {
                EXPECT_TRUE(kept[n]) << "interval " << n << ": " << intervals[n];
            } else if (c.Every > 0) {
                EXPECT_FALSE(kept[n]) << "pause " << n << ": " << intervals[n];
            }
            pauses += pause[n] ? 1 : 0;
            pausesKept += pause[n] && kept[n] ? 1 : 0;
        }
        EXPECT_LE(pausesKept * 50, pauses);
    }
}

// The first pauses of a focus's run a few intervals before a stretch asked alone ends, or its last
// ones a few after the stretch starts: the focus's other pauses lie beyond, and one pause, or two
// or three every few beats, are not known to be alone or the node's, though the node beats a
// tenth slower from the run on. A stretch that goes on for more than a focus's few beats shows the
// rest.
TEST(HevraNnRule, PausesNearTheEndOfAListAreNotKnownToBeAlone)
{
    std::vector<std::int32_t> day = BreathingRhythm(120, 750, 25, { 3.8, 4.4, 3.3, 4.9 });
    const std::size_t first = 60;
    for (std::size_t n = first + 1; n < day.size(); ++n)
        day[n] = static_cast<std::int32_t>(std::lround(day[n] * 1.1));
    for (std::size_t n = first; n < day.size(); n += 4)
        day[n] += static_cast<std::int32_t>(std::lround(0.4 * day[n - 1]));
    for (std::size_t shown = 1; shown <= 3; ++shown) {
        for (std::size_t beyond = 1; beyond <= 5; ++beyond) {
            SCOPED_TRACE(testing::Message() << shown << " pauses, the last " << beyond << " from the end");
            const std::size_t last = first + 4 * (shown - 1);
            // The run starts before the stretch ends.
            std::vector<std::int32_t> before(day.begin(), day.begin() + static_cast<std::ptrdiff_t>(last + beyond));
            before.front() = -1;
            const std::vector<bool> kept = hevra::SinusIntervals(before);
            // Read backwards, the run ends after the stretch starts.
            std::vector<std::int32_t> after(before.rbegin(), before.rend() - 1);
            after.insert(after.begin(), -1);
            const std::vector<bool> keptAfter = hevra::SinusIntervals(after);
            for (std::size_t n = first; n <= last; n += 4) {
                EXPECT_FALSE(kept[n]) << "pause " << n;
                EXPECT_FALSE(keptAfter[before.size() - n]) << "pause " << n << " read backwards";
            }
        }
    }
}

// A focus starts firing every fourth beat, or stops, and the breath's fast phase leaves its first
// or last pause less above the wave than the others: beside two pauses of the focus in a row on its
// one side, with the sinus rhythm on the other, that pause is the focus's too.
TEST(HevraNnRule, TheFirstOrLastPauseOfAFocusNeedsLessToStandOut)
{
    for (const bool first : { true, false }) {
        SCOPED_TRACE(first ? "the first pause weak" : "the last pause weak");
        std::vector<std::int32_t> intervals = BreathingRhythm(240, 700, 30, { 3.8, 4.4, 3.3, 4.9 });
        intervals.front() = -1;
        std::vector<bool> pause(intervals.size(), false);
        const std::size_t from = 100, to = 160;
        for (std::size_t n = from; n <= to; n += 4) {
            pause[n] = true;
            const bool weak = n == (first ? from : to);
            // The weak pause stands 15 % above the longer of the intervals beside it.
            const std::int32_t beside = std::max(intervals[n - 1], intervals[n + 1]);
            intervals[n] = weak ? static_cast<std::int32_t>(std::lround(beside * 1.15))
                                : intervals[n] + static_cast<std::int32_t>(std::lround(0.4 * intervals[n - 1]));
        }
        const std::vector<bool> kept = hevra::SinusIntervals(intervals);
        for (std::size_t n = 1; n < intervals.size(); ++n) {
            EXPECT_EQ(kept[n], !pause[n]) << "interval " << n << ": " << intervals[n];
        }
    }
}

// A focus fires every third or fourth beat over a breath that swings the cycle by a tenth from beat
// to beat, and a stretch asked alone starts or ends one or two intervals from one of its pauses:
// the rhythm on the pause's one side is too short to read and not steady enough to stand for
// both, but the focus's pauses a few beats away on that side tell it.
TEST(HevraNnRule, APauseOfAFocusAtTheEndOfAListIsToldByTheFocus)
{
    for (const std::size_t every : { 3u, 4u }) {
        std::vector<std::int32_t> day = BreathingRhythm(120, 600, 60, { 3.3, 3.8, 2.9 });
        std::vector<bool> pause(day.size(), false);
        for (std::size_t n = 3; n < day.size(); n += every) {
            pause[n] = true;
            day[n] += static_cast<std::int32_t>(std::lround(0.35 * day[n - 1]));
        }
        for (std::size_t from = 20; from < 20 + every; ++from) {
            for (const bool backwards : { false, true }) {
                SCOPED_TRACE(testing::Message()
                    << "every " << every << ", from " << from << (backwards ? ", read backwards" : ""));
                std::vector<std::int32_t> intervals { -1 };
                std::vector<bool> paused { false };
                for (std::size_t n = from; n < from + 60; ++n) {
                    const std::size_t k = backwards ? 2 * from + 59 - n : n;
                    intervals.push_back(day[k]);
                    paused.push_back(pause[k]);
                }
                const std::vector<bool> kept = hevra::SinusIntervals(intervals);
                for (std::size_t n = 1; n < intervals.size(); ++n) {
                    if (paused[n]) {
                        EXPECT_FALSE(kept[n]) << "pause " << n << ": " << intervals[n];
                    }
                }
            }
        }
    }
}

// The rhythm analysis puts a pause event on the longer pauses of a premature P wave not conducted
// (their intervals are then another stretch), so that a shorter one of the same focus may have no
// other pause the NN rule sees within half a minute of beats. Beside the marked ones it is not
// alone: it is left out, as the node runs on at its cycle after it. A vagal pause there, the node
// slower after it, stays.
TEST(HevraNnRule, APauseBesideOnesTheRhythmAnalysisMarkedIsNotAlone)
{
    for (const double slowing : { 0.0, 0.15 }) {
        SCOPED_TRACE(slowing);
        std::vector<std::int32_t> intervals = BreathingRhythm(300, 800, 60, { 3.8, 4.4, 3.3, 4.9 });
        intervals.front() = -1;
        std::vector<std::uint8_t> paused(intervals.size(), 0);
        std::vector<std::size_t> shorter;
        for (std::size_t n = 10; n + 12 < intervals.size(); n += 5) {
            if ((n / 5) % 8 != 0) {
                paused[n] = 1; // 0.55 of the cycle early, a pause event on it
                intervals[n] = 0;
                continue;
            }
            // In the breath's fast phase, so that the pause does not rise above the swing of the
            // rhythm around it by more than a node that swings so far may pause.
            std::size_t m = n;
            for (const std::size_t k : { n - 1, n + 1 })
                m = intervals[k] < intervals[m] ? k : m;
            shorter.push_back(m);
            intervals[m] += static_cast<std::int32_t>(std::lround(0.3 * intervals[m - 1]));
            for (std::size_t k = 1; k <= 3; ++k)
                intervals[m + k] = static_cast<std::int32_t>(std::lround(intervals[m + k] * (1 + slowing)));
        }
        ASSERT_GT(shorter.size(), 5u);
        const std::vector<bool> alone = hevra::SinusIntervals(intervals);
        const std::vector<bool> kept = hevra::SinusIntervals(intervals, {}, {}, paused);
        for (const std::size_t n : shorter) {
            EXPECT_TRUE(alone[n]) << "pause " << n << " with no other seen";
            EXPECT_EQ(kept[n], slowing > 0) << "pause " << n << ": " << intervals[n];
        }

        // Through the library: the events the study holds on the longer pauses, as pauses or as
        // another kind of event.
        int nn[2] = {};
        for (const std::int16_t type : { formats::ViolatePause, formats::ViolateSupraventricularExtrasystole }) {
            Beats b;
            for (std::size_t n = 1; n < intervals.size(); ++n) {
                const std::int32_t rr = paused[n] != 0 ? intervals[n - 1] * 155 / 100 : intervals[n];
                b.then(rr);
                if (paused[n] != 0)
                    b.event(b.position(b.size() - 2) + 1, b.position(b.size() - 1) - 1, type);
            }
            runOnce(b.all(), &nn[type == formats::ViolatePause ? 0 : 1]);
        }
        EXPECT_EQ(nn[1] - nn[0], slowing > 0 ? 0 : static_cast<int>(shorter.size()));
    }
}

// Atrial flutter conducted 2:1, 2:1, 2:1, 4:1 over and over between two stretches of a breathing
// sinus rhythm, with no episode: its short intervals two flutter waves, its long ones exactly twice
// them, a beat's timing a sample either way. A fit of the few intervals before foretells a pattern
// that repeats, but intervals in whole ratios of one short cycle are no breath: none of the
// flutter's intervals is an NN interval, nor the changes into it and out of it, while the sinus
// rhythm on both sides keeps its intervals. So it is with 2:1, 2:1, 4:1, and with 2:1 broken by a
// 4:1 at random.
TEST(HevraNnRule, FlutterConductedInWholeRatiosOfOneCycleIsNoSinusRhythm)
{
    struct Case
    {
        std::vector<int> Pattern; // conduction ratios in turn; empty: 2:1 with a 4:1 at random
        double FlutterPerMinute;
    };
    for (const Case& c :
        { Case { { 2, 2, 2, 4 }, 260 }, Case { { 2, 2, 2, 4 }, 320 }, Case { { 2, 2, 4 }, 230 }, Case { {}, 280 } }) {
        SCOPED_TRACE(c.FlutterPerMinute);
        std::vector<std::int32_t> intervals = BreathingRhythm(120, 820, 25, { 3.8, 4.4, 3.3, 4.9 });
        intervals.front() = -1;
        const std::size_t from = intervals.size();
        const double wave = 60.0 / c.FlutterPerMinute * 250; // samples
        intervals.push_back(static_cast<std::int32_t>(std::lround(wave * 2.6)));
        std::uint32_t draw = 777;
        for (std::size_t k = 0; k < 400; ++k) {
            draw = draw * 1103515245u + 12345u;
            const int ratio = c.Pattern.empty() ? ((draw >> 16) % 6 == 0 ? 4 : 2) : c.Pattern[k % c.Pattern.size()];
            const int jitter = static_cast<int>((draw >> 20) % 3) - 1;
            intervals.push_back(static_cast<std::int32_t>(std::lround(wave * ratio)) + jitter);
        }
        intervals.push_back(static_cast<std::int32_t>(std::lround(wave * 4.5)));
        const std::size_t to = intervals.size(); // the first sinus interval after the flutter
        const std::vector<std::int32_t> after = BreathingRhythm(120, 820, 25, { 4.1, 3.6, 4.7 });
        intervals.insert(intervals.end(), after.begin(), after.end());

        const std::vector<bool> kept = hevra::SinusIntervals(intervals);
        int inFlutter = 0, sinusKept = 0;
        for (std::size_t n = from; n < to; ++n)
            inFlutter += kept[n] ? 1 : 0;
        for (std::size_t n = 1; n < intervals.size(); ++n)
            sinusKept += (n < from || n >= to) && kept[n] ? 1 : 0;
        EXPECT_EQ(inFlutter, 0);
        EXPECT_GE(sinusKept, static_cast<int>(intervals.size() - (to - from)) * 9 / 10);
    }
}

// The marks of `count` beats as the recognition and the P-wave analysis leave them: each beat's
// atrial likeness in hundredths (below -100: not known), the template it was read on (0: the mark
// not kept), in noise or not, and its P-wave probability (0: the analysis did not run).
struct MarkedBeats
{
    int Likeness = 95;
    int Template = 1;
    bool Noise = false;
    int PProbability = 0;
};
hevra::SinusPEvidence EvidenceOf(const std::vector<MarkedBeats>& beats)
{
    std::vector<hevra::BeatMarks> marks(beats.size());
    for (std::size_t i = 0; i < beats.size(); ++i) {
        const MarkedBeats& m = beats[i];
        marks[i].Atrial = m.Likeness < -100 ? 0 : static_cast<std::uint8_t>(101 + m.Likeness);
        marks[i].Family = 1;
        marks[i].Noise = m.Noise;
        marks[i].PProbability = static_cast<std::uint8_t>(m.PProbability);
        marks[i].Template = static_cast<std::uint8_t>(m.Template);
    }
    return hevra::SinusPOf(marks.size(), [&](std::size_t i) { return &marks[i]; });
}
hevra::SinusPEvidence EvidenceOf(std::size_t count, const MarkedBeats& m)
{
    return EvidenceOf(std::vector<MarkedBeats>(count, m));
}

// A sinus node that drops a beat every 8 to 20 of its cycles doubles an interval as often as
// flutter conducted 2:1 with a 4:1 now and then: where the beats carry the sinus P wave, every
// interval between two conducted beats stays and only the one across the drop (two cycles) is
// left out; where they carry the waves of flutter, or a P wave the analysis finds improbable, the
// whole stretch is a conduction ratio. Beats that tell nothing (in noise, their likeness read on a
// template learnt afresh, which the flutter's own waves may have taught) leave it to the timing.
TEST(HevraNnRule, WhatTheBeatsCarryTellsADroppedSinusBeatFromAConductionRatio)
{
    struct Case
    {
        const char* What;
        MarkedBeats Marks;
        bool Sinus; // the intervals between conducted beats stay
    };
    const Case cases[] = {
        { "sinus P waves", {}, true },
        { "sinus P waves, the template mark not kept", { 95, 0 }, true },
        { "sinus P waves, probable", { 95, 1, false, 90 }, true },
        { "flutter waves", { 20 }, false },
        { "a sinus likeness, the P wave improbable", { 95, 1, false, 10 }, false },
        { "a template learnt afresh", { 95, 2 }, false },
        { "noise", { 95, 1, true }, false },
        { "likeness not known", { -101 }, false },
    };
    for (const double cycleMs : { 600.0, 1000.0 }) {
        std::vector<std::int32_t> intervals = BreathingRhythm(600, cycleMs, 25, { 3.8, 4.4, 3.3, 4.9 });
        intervals.front() = -1;
        std::vector<bool> drop(intervals.size(), false);
        std::uint32_t draw = 4242;
        for (std::size_t n = 10; n + 5 < intervals.size();) {
            drop[n] = true;
            intervals[n] += intervals[n + 1];
            intervals.erase(intervals.begin() + static_cast<std::ptrdiff_t>(n) + 1);
            drop.erase(drop.begin() + static_cast<std::ptrdiff_t>(n) + 1);
            draw = draw * 1103515245u + 12345u;
            n += 8 + (draw >> 16) % 13;
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.What << ", cycle " << cycleMs << " ms");
            const hevra::SinusPEvidence evidence = EvidenceOf(intervals.size(), c.Marks);
            const std::vector<bool> kept = hevra::SinusIntervals(intervals, {}, {}, {}, &evidence);
            std::size_t conducted = 0, conductedKept = 0;
            for (std::size_t n = 1; n < intervals.size(); ++n) {
                if (drop[n]) {
                    EXPECT_FALSE(kept[n]) << "drop " << n;
                } else {
                    ++conducted;
                    conductedKept += kept[n] ? 1 : 0;
                }
            }
            if (c.Sinus) {
                EXPECT_GE(conductedKept * 100, conducted * 99);
            } else {
                EXPECT_LE(conductedKept * 100, conducted * 5);
            }
        }
    }
}

// A pause alone between beats that carry the sinus P wave, under one and a half of the cycle
// before it, may be the node's own arrest as well as a premature P wave not conducted hidden in
// the T wave: the series keeps it. One of two cycles is a beat dropped, and pauses every few beats
// are a focus's, sinus P waves or not: those are left out. So too where the beats tell nothing, as
// the timing decides. Where the P-wave analysis ran, it finds the premature P wave on the T wave
// before the beat after the pause and reads that beat's own P wave less probable: its likeness
// and its probability disagree, it tells nothing, and the beats around still tell the pause. So
// too where noise the recognition did not flag blurs the waves of the beats about one pause of a
// focus: the beats of the focus's span tell.
TEST(HevraNnRule, APauseBetweenSinusPWavesStaysUnlessTimingTellsIt)
{
    struct Case
    {
        double Share; // of the cycle before
        std::size_t Every; // 0: at random, one in 3 to 5
        MarkedBeats Marks;
        bool Kept;
        int AfterPause = -1; // the P-wave probability of the beat after each pause; -1 as the others
        bool NoisyPause = false; // the four beats about one pause in the middle read unlike the sinus wave
    };
    const MarkedBeats sinus {}, none { -101 }, probable { 95, 1, false, 90 };
    for (const Case& c :
        { Case { 1.35, 40, sinus, true }, Case { 1.45, 25, sinus, true }, Case { 1.35, 40, none, false },
            Case { 2.0, 40, sinus, false }, Case { 1.4, 4, sinus, false }, Case { 1.35, 0, sinus, false },
            Case { 1.35, 40, probable, true, 40 }, Case { 1.4, 3, probable, false, 40 },
            Case { 1.4, 4, probable, false, 45 }, Case { 1.4, 4, sinus, false, -1, true } }) {
        SCOPED_TRACE(
            testing::Message() << "pause " << c.Share << ", every " << c.Every << ", likeness " << c.Marks.Likeness);
        std::vector<std::int32_t> intervals = BreathingRhythm(600, 850, 20, { 3.8, 4.4, 3.3, 4.9 });
        intervals.front() = -1;
        std::vector<std::size_t> pauses;
        std::uint32_t draw = 99;
        for (std::size_t n = 12; n + 12 < intervals.size();) {
            pauses.push_back(n);
            intervals[n] = static_cast<std::int32_t>(std::lround(intervals[n - 1] * c.Share));
            draw = draw * 1103515245u + 12345u;
            n += c.Every > 0 ? c.Every : 3 + (draw >> 16) % 3;
        }
        std::vector<MarkedBeats> marks(intervals.size(), c.Marks);
        for (std::size_t n : pauses)
            marks[n].PProbability = c.AfterPause >= 0 ? c.AfterPause : marks[n].PProbability;
        for (std::size_t k = 0; k < 4 && c.NoisyPause; ++k)
            marks[pauses[pauses.size() / 2] - 2 + k].Likeness = 40;
        const hevra::SinusPEvidence evidence = EvidenceOf(marks);
        const std::vector<bool> kept = hevra::SinusIntervals(intervals, {}, {}, {}, &evidence);
        std::size_t pausesKept = 0;
        for (std::size_t n : pauses)
            pausesKept += kept[n] ? 1 : 0;
        EXPECT_EQ(pausesKept, c.Kept ? pauses.size() : 0u);
        EXPECT_GE(std::count(kept.begin() + 1, kept.end(), true) * 100,
            static_cast<std::ptrdiff_t>(intervals.size() - 1 - (c.Kept ? 0 : pauses.size())) * 97);
    }
}

// Slow fibrillation the rhythm analysis missed, its intervals spread by an eighth of their mean
// and now and then one a fifth to three tenths longer than the longest of the eight before it,
// between two stretches of a breathing sinus rhythm: each long interval stands out from its
// neighbours as a premature P wave's pause does, and set aside it would take the rhythm's
// largest turns with it. Its beats carry fibrillation waves, not the sinus P wave: none of its
// intervals is an NN interval, while the sinus rhythm on both sides keeps its intervals.
TEST(HevraNnRule, LongIntervalsOfFibrillationAreNoPausesBesideItsWaves)
{
    for (const std::uint32_t seed : { 5u, 17u, 29u }) {
        SCOPED_TRACE(seed);
        std::vector<std::int32_t> intervals = BreathingRhythm(200, 880, 25, { 3.8, 4.4, 3.3, 4.9 });
        intervals.front() = -1;
        const std::size_t from = intervals.size();
        std::uint32_t draw = seed;
        const auto uniform = [&] {
            draw = draw * 1103515245u + 12345u;
            return static_cast<double>((draw >> 8) % 10000) / 10000;
        };
        std::size_t next = 10;
        for (std::size_t k = 0; k < 300; ++k) {
            const double spread = (uniform() + uniform() + uniform() - 1.5) * 2 * 0.2; // about a fifth
            double rr = 880 * (1 + std::clamp(spread, -0.4, 0.4));
            if (k == next) {
                const auto last = intervals.end();
                rr = *std::max_element(last - 8, last) * 4.0 * (1.2 + 0.1 * uniform());
                next += 8 + static_cast<std::size_t>(uniform() * 12);
            } else {
                rr *= 4.0;
            }
            intervals.push_back(static_cast<std::int32_t>(std::lround(rr / 4)));
        }
        const std::size_t to = intervals.size();
        const std::vector<std::int32_t> after = BreathingRhythm(200, 880, 25, { 4.1, 3.6, 4.7 });
        intervals.insert(intervals.end(), after.begin(), after.end());
        hevra::SinusPEvidence evidence = EvidenceOf(intervals.size(), {});
        for (std::size_t n = from - 1; n < to; ++n)
            evidence.Sinus[n] = -1;
        const std::vector<bool> kept = hevra::SinusIntervals(intervals, {}, {}, {}, &evidence);
        const std::vector<bool> timing = hevra::SinusIntervals(intervals);
        int inFibrillation = 0, byTiming = 0, sinusKept = 0;
        for (std::size_t n = from; n < to; ++n) {
            inFibrillation += kept[n] ? 1 : 0;
            byTiming += timing[n] ? 1 : 0;
        }
        for (std::size_t n = 1; n < intervals.size(); ++n)
            sinusKept += (n < from || n >= to + 16) && kept[n] ? 1 : 0;
        EXPECT_EQ(inFibrillation, 0) << "by the timing alone " << byTiming;
        EXPECT_GE(sinusKept * 10, static_cast<int>(intervals.size() - (to - from) - 16) * 9);
    }
}

// Vagal surges within a breathing rhythm: the sinus node pauses, 1.25 to 1.5 cycles, and beats a
// tenth or more slower for some beats after it, coming back to its rate over about ten beats;
// the next surge 8 to 45 beats later. Above both neighbours like the pause of a premature P wave
// not conducted, but the node does not run on at the cycle it left: every interval, the pauses
// too, is an NN interval. So is a pause alone, after which the node runs on at its cycle, in a
// rhythm that swings so far that it rises above the swing by less than twice the swing's spread:
// one pause there tells no focus from the node. Far above a steady rhythm, the node running on at
// the cycle it left, a pause alone is a P wave not conducted: it is left out, and only it.
TEST(HevraNnRule, APauseTheNodeMakesStaysInTheSeries)
{
    struct Case
    {
        double CycleMs, SwingMs, Pause, Slowing;
        std::size_t Every; // intervals from one pause to the next
        bool Kept;
    };
    for (const Case& c : { Case { 900, 25, 1.3, 0.12, 20, true }, Case { 1050, 40, 1.45, 0.1, 45, true },
             Case { 650, 15, 1.35, 0.16, 30, true }, Case { 800, 30, 1.25, 0.2, 16, true },
             Case { 1000, 35, 1.4, 0.12, 8, true }, Case { 700, 60, 1.25, 0, 45, true },
             Case { 900, 25, 1.35, 0, 45, false }, Case { 650, 15, 1.3, 0, 60, false } }) {
        SCOPED_TRACE(testing::Message() << c.CycleMs << " ms, swing " << c.SwingMs << ", pause " << c.Pause
                                        << ", slowing " << c.Slowing << ", every " << c.Every);
        std::vector<std::int32_t> intervals = BreathingRhythm(300, c.CycleMs, c.SwingMs, { 3.6, 4.3, 3.1, 4.8 });
        intervals.front() = -1;
        std::vector<std::size_t> pauses;
        for (std::size_t n = 20; n + 12 < intervals.size(); n += c.Every) {
            pauses.push_back(n);
            intervals[n] = static_cast<std::int32_t>(std::lround(intervals[n] * c.Pause));
            for (std::size_t k = 1; k <= 10; ++k)
                intervals[n + k] = static_cast<std::int32_t>(
                    std::lround(intervals[n + k] * (1 + c.Slowing * static_cast<double>(11 - k) / 10)));
        }
        const std::vector<bool> kept = hevra::SinusIntervals(intervals);
        for (std::size_t n : pauses)
            EXPECT_EQ(kept[n], c.Kept) << "pause " << n << ": " << intervals[n - 1] << " " << intervals[n] << " "
                                       << intervals[n + 1];
        EXPECT_EQ(std::count(kept.begin() + 1, kept.end(), true),
            static_cast<std::ptrdiff_t>(intervals.size() - 1 - (c.Kept ? 0 : pauses.size())));
    }
}

// A stretch asked alone starts with the pause of a premature P wave not conducted, a beat of
// another kind after it, and the focus fires again a few beats on, the rhythm steady between: the
// first pause has no known rhythm beside it, so it is none of the rhythm's swing, and the second,
// far above that swing, is left out as a pause alone is. Read backwards, the stretch ends so.
TEST(HevraNnRule, AnIntervalWithNoRhythmBesideItIsNoSwingOfTheRhythm)
{
    for (const bool backwards : { false, true }) {
        SCOPED_TRACE(backwards ? "read backwards" : "read forwards");
        std::vector<std::int32_t> intervals = BreathingRhythm(40, 640, 25, { 3.8, 4.4, 3.3 });
        intervals.resize(40);
        intervals[0] = static_cast<std::int32_t>(std::lround(intervals[0] * 1.35));
        intervals[1] = intervals[2] = 0; // the beat of another kind
        const std::size_t pause = 5;
        intervals[pause] = static_cast<std::int32_t>(std::lround(intervals[pause] * 1.4));
        if (backwards)
            std::reverse(intervals.begin(), intervals.end());
        intervals.insert(intervals.begin(), -1);
        const std::size_t at = backwards ? intervals.size() - 1 - pause : pause + 1;
        const std::size_t first = backwards ? intervals.size() - 1 : 1;
        const std::vector<bool> kept = hevra::SinusIntervals(intervals);
        EXPECT_FALSE(kept[at]) << intervals[at - 1] << " " << intervals[at] << " " << intervals[at + 1];
        for (std::size_t n = 1; n < intervals.size(); ++n) {
            if (n != at && n != first && intervals[n] > 0) {
                EXPECT_TRUE(kept[n]) << "interval " << n << ": " << intervals[n];
            }
        }
    }
}

// The generator's stretches the rule once went wrong on (recordedstretches.h), every one asked at
// once, so that a change of the rule that mends one shows what it does to the others.
TEST(HevraNnRule, RecordedStretchesOfTheGenerator)
{
    for (const hevratest::RecordedStretch& row : hevratest::RecordedStretches()) {
        SCOPED_TRACE(testing::Message() << row.Scenario << ", seed " << row.Seed << ", from " << row.Second << " s");
        std::vector<std::int32_t> intervals { -1 };
        for (const std::int32_t m : row.Ms)
            intervals.push_back(m / 4);
        std::vector<std::uint8_t> paused;
        if (!row.PauseEvents.empty())
            paused.assign(intervals.size(), 0);
        for (const std::size_t n : row.PauseEvents) {
            ASSERT_LT(n, intervals.size());
            paused[n] = 1;
            intervals[n] = 0;
        }
        const std::vector<bool> kept = hevra::SinusIntervals(intervals, {}, {}, paused);
        for (const hevratest::KeptCount& c : row.Counts) {
            ASSERT_LE(c.To, kept.size());
            EXPECT_EQ(std::count(kept.begin() + static_cast<std::ptrdiff_t>(c.From),
                          kept.begin() + static_cast<std::ptrdiff_t>(c.To), true),
                c.Kept)
                << "intervals " << c.From << " to " << c.To - 1;
        }
        if (!row.Counts.empty())
            continue;
        const std::set<std::size_t> leftOut(row.LeftOut.begin(), row.LeftOut.end());
        ASSERT_TRUE(leftOut.empty() || *leftOut.rbegin() < intervals.size());
        const std::set<std::size_t> marked(row.PauseEvents.begin(), row.PauseEvents.end());
        for (std::size_t n = 1; n < intervals.size(); ++n) {
            if (!marked.contains(n)) {
                EXPECT_EQ(kept[n], !leftOut.contains(n)) << "interval " << n << ": " << row.Ms[n - 1] << " ms";
            }
        }
    }
}

TEST_F(HevraTest, ContinuedSpansAddUpButAreNeverJoined)
{
    // Two spans of one list, the second at a slower rate: joined, the border would give a
    // difference of 60 samples and one more interval.
    Beats b;
    b.repeat(4, 200).repeat(5, 260);
    const _vrs_init_struct first = b.params(0, 5);
    const _vrs_init_struct second = b.params(5, 5);
    VRSInit(&first);
    VRSRun();
    ContinueVRSAnal(&second);
    _vrs_responce_struct r;
    EXPECT_EQ(VRSGetResponce(&r), 8);
    EXPECT_EQ(r.Nn50, 0);
    EXPECT_EQ(r.Rmssd, 0);
    EXPECT_EQ(r.MinNn, 200);
    EXPECT_EQ(r.MaxNn, 260);
    EXPECT_EQ(r.MeanNn, 230);

    // A fresh VRSInit forgets the first span.
    VRSInit(&second);
    VRSRun();
    EXPECT_EQ(VRSGetResponce(&r), 4);
}

TEST_F(HevraTest, SdannAndSdnnIndexOverSegmentsThatAreHalfCovered)
{
    // Segments of 1,000 samples from the first beat at 0: 9 intervals of 100 (mean 100, SD 0);
    // 110 to 170 in steps of 10 (mean 140, SD 21.6); then one interval of 180 covering less than
    // half of its segment, which does not count.
    const auto intervals = [](Beats& b) {
        b.repeat(9, 100);
        for (std::int32_t rr = 110; rr <= 180; rr += 10)
            b.then(rr);
    };
    Beats b(0);
    intervals(b);
    _vrs_init_struct p = b.all();
    p.VrsExtra = 1000;
    const _vrs_responce_struct r = runOnce(p);
    EXPECT_EQ(r.Sdann, 28); // SD of 100 and 140
    EXPECT_EQ(r.SdnnIndex, 11); // mean of 0 and 21.6

    // Segments are cut from each span's first beat: the same intervals from 500 on give the
    // same figures.
    Beats shifted(500);
    intervals(shifted);
    _vrs_init_struct q = shifted.all();
    q.VrsExtra = 1000;
    EXPECT_EQ(runOnce(q).Sdann, 28);

    // A length of 0 means five minutes: one segment, no SDANN.
    p.VrsExtra = 0;
    EXPECT_EQ(runOnce(p).Sdann, 0);
}

TEST_F(HevraTest, SuccessiveDifferenceCountsAtTheirThresholds)
{
    struct Case
    {
        std::int32_t d;
        int nn50, nn100, nn200;
    };
    const Case cases[] = {
        { 12, 0, 0, 0 },
        { 13, 1, 0, 0 },
        { -13, 1, 0, 0 },
        { 25, 1, 0, 0 },
        { 26, 1, 1, 0 },
        { 50, 1, 1, 0 },
        { 51, 1, 1, 1 },
    };
    for (const Case& c : cases) {
        // At 300 samples even the largest step stays within a fifth of the interval.
        Beats b;
        b.repeat(2, 300).then(300 + c.d);
        const _vrs_responce_struct r = runOnce(b.all());
        EXPECT_EQ(r.Nn50, c.nn50) << c.d;
        EXPECT_EQ(r.Nn100, c.nn100) << c.d;
        EXPECT_EQ(r.Nn200, c.nn200) << c.d;
    }
}

TEST_F(HevraTest, NnCountWordIsTheBaseOfPnn50)
{
    struct Case
    {
        const char* what;
        std::vector<std::int32_t> intervals;
        char lastClass;
        int word, pnn50;
    };
    const Case cases[] = {
        { "four intervals, one difference above 50 ms", { 200, 200, 200, 215 }, 'N', 3, 33 },
        { "two intervals, one difference", { 200, 215 }, 'N', 1, 100 },
        { "one interval", { 200 }, 'N', 0, 0 },
        { "no interval", { 200 }, 'V', -1, 0 },
    };
    for (const Case& c : cases) {
        Beats b;
        for (std::size_t i = 0; i < c.intervals.size(); ++i)
            b.then(c.intervals[i], i + 1 == c.intervals.size() ? c.lastClass : 'N');
        const _vrs_responce_struct r = runOnce(b.all());
        EXPECT_EQ(r.NnCountWord, c.word) << c.what;
        EXPECT_EQ(r.Pnn50, c.pnn50) << c.what;
    }
}

TEST_F(HevraTest, TimeDomainValues)
{
    // Intervals 200, 210, 190, 200, 230: mean 206, SDNN 15.2, differences 10, -20, 10, 30.
    Beats b;
    b.then(200).then(210).then(190).then(200).then(230);
    int nn = 0;
    const _vrs_responce_struct r = runOnce(b.all(), &nn);
    EXPECT_EQ(nn, 5);
    EXPECT_EQ(r.MeanNn, 206);
    EXPECT_EQ(r.Sdnn, 15);
    EXPECT_EQ(r.Rmssd, 19); // sqrt(1500 / 4) = 19.4
    EXPECT_EQ(r.Sdsd, 21); // mean 7.5, sample SD 20.6
    EXPECT_EQ(r.MinNn, 190);
    EXPECT_EQ(r.MinNnPosition, b.position(3));
    EXPECT_EQ(r.MaxNn, 230);
    EXPECT_EQ(r.MaxNnPosition, b.position(5));
    // Bins of 1/128 s: 200 and 200 share a bin, the others do not.
    EXPECT_DOUBLE_EQ(r.TriangularIndex, 2.5);
}

// Short stretches: VrsLength 5, VrsMinLength 3, two ranges split at 200 with values 200 and 100.
TEST_F(HevraTest, StretchesRangesPercentagesAndWeightedVariation)
{
    const TVrsRangeTable two { 2, { 200 }, { 200, 100 } };
    Beats b;
    b.then(180).then(190).then(180).then(190).then(180); // a stretch of 5, variation 40, range 0
    b.then(180).then(200).then(180); // a shorter stretch of 3: 40 x 4 / 2 = 80, range 0
    b.then(200, 'V').then(200); // the run breaks
    b.then(210).then(220).then(210).then(210).then(210); // variation 20, range 1
    b.then(210).then(210); // a remainder of 2: dropped
    _vrs_init_struct p = b.all(two);
    p.VrsLength = 5;
    p.VrsMinLength = 3;
    const _vrs_responce_struct r = runOnce(p);
    EXPECT_EQ(r.Vkrm[0], 60);
    EXPECT_EQ(r.SdVkr[0], 28);
    EXPECT_EQ(r.RangeNn[0], 8);
    EXPECT_EQ(r.Prs[0], 61); // 61.5 truncated
    EXPECT_EQ(r.Vkrm[1], 20);
    EXPECT_EQ(r.SdVkr[1], 0);
    EXPECT_EQ(r.RangeNn[1], 5);
    EXPECT_EQ(r.Prs[1], 38); // 38.5 truncated
    EXPECT_EQ(r.Vkrm[2], 0);
    EXPECT_EQ(r.Vkrm[VrsAllRanges], 47);
    EXPECT_EQ(r.RangeNn[VrsAllRanges], 13);
    EXPECT_EQ(r.Prs[VrsAllRanges], 100);
    EXPECT_EQ(r.Svvr, 82); // (8 x 2 x 60 + 5 x 1 x 20) / 13 = 81.5
}

TEST_F(HevraTest, StretchRangeIsThatOfItsMeanWithTheBoundInTheUpperRange)
{
    struct Case
    {
        std::int32_t rr;
        int range;
    };
    // Three ranges split at 162 and 250; stretches of 33 constant intervals.
    const Case cases[] = { { 161, 0 }, { 162, 1 }, { 249, 1 }, { 250, 2 }, { 2500, 2 } };
    for (const Case& c : cases) {
        Beats b;
        b.repeat(33, c.rr);
        const _vrs_responce_struct r = runOnce(b.all());
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(r.RangeNn[k], k == c.range ? 33 : 0) << c.rr << " range " << k;
    }
}

// Stretches of 33 intervals alternating rr and rr + d: a variation of 32 x d.
struct Stretch
{
    std::int32_t rr;
    std::int32_t d;
};
Beats stretches(std::initializer_list<Stretch> list)
{
    Beats b;
    for (const Stretch& s : list)
        b.alternate(33, s.rr, s.d).then(VrsMaxNn + 1); // a loss of signal between them
    return b;
}

TEST_F(HevraTest, CriteriaOfTheThreeRangeTable)
{
    // Lower limits 62, 125, 187 samples; criterion 1: СВВР below 187.
    struct Case
    {
        const char* what;
        std::initializer_list<Stretch> list;
        int answer;
    };
    const Case cases[] = {
        { "low variation in range 1", { { 200, 3 } }, 2 }, // 96 < 125, СВВР 144
        { "high variation in range 1", { { 200, 5 } }, 0 }, // 160, СВВР 240
        { "half the ranges low, СВВР high", { { 150, 3 }, { 200, 3 } }, 1 }, // 96 >= 62; СВВР 216
        { "СВВР low, a third of the ranges", { { 150, 2 }, { 200, 4 }, { 300, 0 } }, 1 }, // СВВР 128
    };
    for (const Case& c : cases) {
        Beats b = stretches(c.list);
        runOnce(b.all(StandardRanges3));
        EXPECT_EQ(VRSGetCriterium((3 << 16) | 3), c.answer) << c.what;
        EXPECT_EQ(VRSGetCriterium((3 << 16) | 1), c.answer) << c.what << ": the same for the night";
        EXPECT_EQ(VRSGetCriterium((8 << 16) | 3), -1) << c.what << ": another range count";
    }
}

TEST_F(HevraTest, CriteriaStorageOfBothStandardTables)
{
    Beats b = stretches({ { 150, 3 }, { 200, 3 } });
    const _vrs_responce_struct three = runOnce(b.all(StandardRanges3));
    _vrs_criteria_storage s;
    ASSERT_EQ(VRSPopCriterium(&s, (3 << 16) | 3), 1);
    EXPECT_EQ(s.Lower[0], 62);
    EXPECT_EQ(s.Lower[1], 125);
    EXPECT_EQ(s.Lower[2], 187);
    EXPECT_EQ(s.Upper[0], 75);
    EXPECT_EQ(s.Upper[1], 150);
    EXPECT_EQ(s.Upper[2], 225);
    EXPECT_EQ(s.Lower[3], 0);
    EXPECT_EQ(s.Percent[0], three.Prs[0]);
    EXPECT_EQ(s.Percent[1], 50);

    // The eight-range run in between, as the criteria grid makes it, keeps the page's limits.
    const _vrs_responce_struct eight = runOnce(b.all(StandardRanges8));
    EXPECT_GE(VRSGetCriterium((8 << 16) | 3), 0);
    EXPECT_EQ(VRSGetCriterium((3 << 16) | 3), -1);
    _vrs_criteria_storage t;
    ASSERT_EQ(VRSPopCriterium(&t, (8 << 16) | 3), 1);
    EXPECT_EQ(t.Lower[0], 62); // 18,700 / 304
    EXPECT_EQ(t.Upper[0], 74); // 22,500 / 304
    EXPECT_EQ(t.Lower[7], 187);
    EXPECT_EQ(t.Upper[7], 225);
    EXPECT_EQ(t.Lower[8], 0);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(t.Percent[k], eight.Prs[k]);
    ASSERT_EQ(VRSPopCriterium(&s, (3 << 16) | 3), 1);
    EXPECT_EQ(s.Lower[1], 125);
    EXPECT_EQ(s.Percent[0], eight.Prs[0]) << "the percentages are always the latest run's";
}

TEST_F(HevraTest, OtherSplitsAndEmptyRunsHaveNoCriteria)
{
    Beats b = stretches({ { 200, 3 } });
    TVrsRangeTable other = StandardRanges3;
    other.Bounds[0] = 160;
    const _vrs_responce_struct r = runOnce(b.all(other));
    EXPECT_EQ(VRSGetCriterium((3 << 16) | 3), -1);
    _vrs_criteria_storage s;
    s.Lower[0] = 77;
    EXPECT_EQ(VRSPopCriterium(&s, (3 << 16) | 3), 0);
    EXPECT_EQ(s.Lower[0], 77) << "limits untouched";
    EXPECT_EQ(s.Percent[1], r.Prs[1]);
    EXPECT_EQ(s.Percent[1], 100);

    // A standard run that holds no stretch: no answer, though its limits exist.
    Beats few;
    few.repeat(5, 200);
    runOnce(few.all(StandardRanges3));
    EXPECT_EQ(VRSGetCriterium((3 << 16) | 3), -1);
    EXPECT_EQ(VRSPopCriterium(&s, (3 << 16) | 3), 1);
    EXPECT_EQ(s.Percent[1], 0);

    // A period code outside 1-3.
    runOnce(b.all(StandardRanges3));
    EXPECT_EQ(VRSGetCriterium((3 << 16) | 4), -1);
    EXPECT_EQ(VRSGetCriterium((3 << 16) | 0), -1);
}

TEST_F(HevraTest, CallsOutOfOrderAndEmptyCalls)
{
    _vrs_responce_struct r;
    r.Sdnn = 99;
    r.NnCountWord = 99;
    r.Prs[3] = 99;
    r.TriangularIndex = 9;
    r.CallerWord = 1234;
    EXPECT_EQ(VRSGetResponce(&r), 0);
    EXPECT_EQ(r.Sdnn, 0);
    EXPECT_EQ(r.NnCountWord, 0);
    EXPECT_EQ(r.Prs[3], 0);
    EXPECT_EQ(r.TriangularIndex, 0);
    EXPECT_EQ(r.CallerWord, 1234) << "the caller's word is the caller's";
    EXPECT_EQ(VRSRun(), -1);
    EXPECT_EQ(VRSGetCriterium((3 << 16) | 3), -1);
    _vrs_criteria_storage s;
    s.Percent[0] = 9;
    EXPECT_EQ(VRSPopCriterium(&s, (3 << 16) | 3), 0);
    EXPECT_EQ(s.Percent[0], 0);
    EXPECT_EQ(VRSGetResponce(nullptr), -1);
    EXPECT_EQ(VRSPopCriterium(nullptr, (3 << 16) | 3), 0);
    EXPECT_EQ(ContinueVRSAnal(nullptr), -1);

    // A continue with no analysis started is a new one.
    Beats b;
    b.repeat(6, 200);
    const _vrs_init_struct p = b.all();
    EXPECT_EQ(ContinueVRSAnal(&p), 0);
    EXPECT_EQ(VRSGetResponce(&r), 6);

    // A run waits for its span once; a second VRSRun adds nothing.
    VRSInit(&p);
    EXPECT_EQ(VRSGetResponce(&r), 0) << "nothing analysed before VRSRun";
    EXPECT_EQ(VRSRun(), 0);
    EXPECT_EQ(VRSRun(), -1);
    EXPECT_EQ(VRSGetResponce(&r), 6);

    // Zero complexes, or a null list with a count, give an all-zero response.
    _vrs_init_struct empty = p;
    empty.ComplexCount = 0;
    r = runOnce(empty);
    EXPECT_EQ(r.NnCountWord, 0);
    EXPECT_EQ(r.MinNn, 0);
    _vrs_init_struct null = p;
    null.Complexes = nullptr;
    null.Events = nullptr;
    null.EventCount = 5;
    r = runOnce(null);
    EXPECT_EQ(r.NnCountWord, 0);

    // Null entries in the lists break the intervals around them and are skipped.
    std::vector<const TComplex*> holes(p.Complexes, p.Complexes + p.ComplexCount);
    holes[3] = nullptr;
    _vrs_init_struct withHoles = p;
    withHoles.Complexes = holes.data();
    int nn = 0;
    runOnce(withHoles, &nn);
    EXPECT_EQ(nn, 4);
}

} // namespace
