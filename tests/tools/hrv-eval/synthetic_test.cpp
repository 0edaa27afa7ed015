#include "tools/hrv-eval/synthetic.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/ecg-eval/synthetic.h"
#include "tools/hrv-eval/definitions.h"

namespace {

constexpr std::int64_t First = 2500; // the first sample the analysis looks at
constexpr std::int64_t Rr = 200;

std::int64_t at(int k)
{
    return First + k * Rr;
}

// NN intervals of a series, by the library; the definitions must pick the same ones.
std::int64_t nnCount(const hrveval::Series& s)
{
    const std::int64_t library = hrveval::LibraryTimeDomain(s, VrsDefaultSegment).Nn;
    EXPECT_EQ(hrveval::DirectTimeDomain(s, VrsDefaultSegment).Nn, library);
    return library;
}

// Normal beats at at(k), some changed or dropped, with episodes.
struct Truth
{
    ecgsynth::Truth Made;

    explicit Truth(int beats)
    {
        for (int k = 0; k < beats; ++k)
            Made.Beats.push_back({ at(k), 'N' });
    }
    Truth& cls(int k, char c)
    {
        Made.Beats[static_cast<std::size_t>(k)].Class = c;
        return *this;
    }
    Truth& drop(int k)
    {
        std::erase_if(Made.Beats, [&](const ecgsynth::TruthBeat& b) { return b.Position == at(k); });
        return *this;
    }
    // Beats k and after `samples` later.
    Truth& later(int k, std::int64_t samples)
    {
        for (ecgsynth::TruthBeat& b : Made.Beats)
            b.Position += b.Position >= at(k) ? samples : 0;
        return *this;
    }
    Truth& episode(const char* kind, std::int64_t start, std::int64_t end)
    {
        Made.Episodes.push_back({ kind, start, end, 0 });
        return *this;
    }
};

// 20 beats give 19 intervals.
TEST(HrvSynthetic, TheTruthLeavesOutTheIntervalsThatTheProgramWouldNotCountAsNn)
{
    struct Case
    {
        const char* what;
        Truth truth;
        std::int64_t from;
        std::int64_t nn;
    };
    const Case cases[] = {
        { "plain rhythm", Truth(20), First, 19 },
        { "ventricular beat: both its intervals", Truth(20).cls(10, 'V'), First, 17 },
        { "paced beat: both its intervals", Truth(20).cls(10, 'P'), First, 17 },
        { "supraventricular ectopic beat: both its intervals", Truth(20).cls(10, 'S'), First, 17 },
        // From beat 9 to beat 11 with none between: that interval only, not the ones beside it.
        { "pause", Truth(20).drop(10).episode("PAUSE", at(9), at(11)), First, 17 },
        // A beat left out with no pause of the generator's: the library's rule drops the interval.
        { "a missed beat", Truth(20).drop(10), First, 17 },
        { "ventricular flutter between two beats", Truth(20).drop(10).episode("VFL", at(10) - 50, at(10) + 50), First,
            17 },
        // Noise changes the signal, not when the heart beat.
        { "muscle noise", Truth(20).episode("MUSCLE", at(5), at(15)), First, 19 },
        { "electrode motion", Truth(20).episode("MOTION", at(5) + 20, at(6) - 20), First, 19 },
        // The base rhythm reaches the library: the episode with the margin around it takes in
        // every interval of these 4 seconds.
        { "atrial fibrillation", Truth(20).episode("AF", at(5), at(15)), First, 0 },
        { "atrial flutter", Truth(20).episode("FLUTTER", at(5), at(15)), First, 0 },
        // Beats 5-19 lie where the analysis looks.
        { "before the analysed region", Truth(20), at(5), 14 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nnCount(hrveval::TruthSeries("truth", c.truth.Made, c.from)), c.nn);
    }
}

TEST(HrvSynthetic, TheTruthKeepsSupraventricularBeatsAsNormalBeatsInsideAnEvent)
{
    const hrveval::Series s = hrveval::TruthSeries("truth", Truth(5).cls(2, 'S').Made, First);
    ASSERT_EQ(s.Beats.size(), 5u);
    EXPECT_EQ(s.Beats[2].Class, 'N');
    EXPECT_EQ(s.Beats[2].Rr, Rr);
    ASSERT_EQ(s.Events.size(), 1u);
    EXPECT_EQ(s.Events[0].Type, formats::ViolateSupraventricularExtrasystole);
    EXPECT_EQ(s.EventPointers.size(), 1u);
}

// The truth's own NN series takes the generator's labels for what they are, with nothing of the
// program's rules: a junctional rhythm or a 2:1 block is no sinus rhythm whatever its timing, and a
// sinus beat the library would take for an early ectopic one is a sinus beat.
TEST(HrvSynthetic, TheTruthsNnSeriesComesFromTheGeneratorsLabelsAlone)
{
    struct Case
    {
        const char* what;
        Truth truth;
        std::size_t nn;
    };
    // 20 beats give 19 intervals, the first beat none.
    const Case cases[] = {
        { "plain rhythm", Truth(20), 19 },
        { "ventricular beat: both its intervals", Truth(20).cls(10, 'V'), 17 },
        { "supraventricular ectopic beat: both its intervals", Truth(20).cls(10, 'S'), 17 },
        { "paced beat: both its intervals", Truth(20).cls(10, 'P'), 17 },
        { "the generator's pause: its own interval", Truth(20).drop(10).episode("PAUSE", at(9), at(11)), 17 },
        { "a long interval the generator calls no pause", Truth(20).drop(10), 18 },
        { "junctional rhythm of beats 5-14: from the one into it to the one out of it",
            Truth(20).episode("JUNCTIONAL", at(5), at(14)), 8 },
        { "2:1 block from beat 5 to beat 14", Truth(20).episode("AVBLOCK", at(5), at(14)), 10 },
        { "atrial fibrillation of beats 5-14", Truth(20).episode("AF", at(5), at(14)), 8 },
        { "ventricular flutter between beats 9 and 10", Truth(20).episode("VFL", at(9) + 50, at(10) - 50), 18 },
        { "muscle noise", Truth(20).episode("MUSCLE", at(5), at(15)), 19 },
        { "a P wave not conducted between beats 9 and 10: their interval",
            Truth(20).episode("BLOCKEDP", at(9) + 60, at(9) + 60), 18 },
        { "P waves not conducted before beats 4, 8 and 12",
            Truth(20)
                .episode("BLOCKEDP", at(3) + 90, at(3) + 90)
                .episode("BLOCKEDP", at(7) + 90, at(7) + 90)
                .episode("BLOCKEDP", at(11) + 90, at(11) + 90),
            16 },
        { "a beat dropped whole between beats 9 and 11: their interval",
            Truth(20).drop(10).episode("DROPPED", at(10), at(10)), 17 },
        // The beats 800 ms apart: the definition's pause is 1.4 s and 1.5 times that.
        { "a sinus arrest of 1.2 s: the node's own interval",
            Truth(20).later(10, 100).episode("ARREST", at(9), at(10) + 100), 19 },
        { "a sinus arrest of 1.2 s that the generator calls a pause too: the definition decides",
            Truth(20).later(10, 100).episode("ARREST", at(9), at(10) + 100).episode("PAUSE", at(9), at(10) + 100), 19 },
        { "a sinus arrest of 1.6 s: the definition's pause",
            Truth(20).later(10, 200).episode("ARREST", at(9), at(10) + 200), 18 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<bool> beats = hrveval::TruthNnBeats(c.truth.Made, First);
        const hrveval::AnnotatedSeries series = hrveval::TruthNnSeries(c.truth.Made, First);
        EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(beats, true)), c.nn);
        ASSERT_EQ(series.Nn.size(), c.nn);
        EXPECT_EQ(series.Beats.size(), c.truth.Made.Beats.size());
        EXPECT_FALSE(beats.front());
    }

    // A sinus beat 60 samples early, which the library takes for an ectopic beat and leaves out
    // with the interval after it, stays in the truth: both intervals, unrounded, and adjacent.
    Truth early(12);
    early.Made.Beats[6].Position -= 60;
    const hrveval::AnnotatedSeries s = hrveval::TruthNnSeries(early.Made, First);
    ASSERT_EQ(s.Nn.size(), 11u);
    EXPECT_DOUBLE_EQ(s.Nn[5].Rr, 140 * 4.0);
    EXPECT_DOUBLE_EQ(s.Nn[6].Rr, 260 * 4.0);
    EXPECT_TRUE(s.Nn[6].FollowsNn);
    EXPECT_DOUBLE_EQ(s.Nn[6].Time, at(7) / 250.0);
}

// The analysis's beats every 200 samples from 2,500 with their extents, some changed or dropped.
ecgeval::Analysis analysed(int beats, const std::vector<int>& dropped, int ventricular, int artefact)
{
    ecgeval::Analysis a;
    for (int k = 0; k < beats; ++k) {
        if (std::find(dropped.begin(), dropped.end(), k) != dropped.end())
            continue;
        TComplex c;
        c.Position = static_cast<std::int32_t>(at(k));
        c.QrsOnset = -10;
        c.QrsEnd = 12;
        c.TEnd = 80;
        c.Class = k == ventricular ? 'V' : k == artefact ? 'A' : 'N';
        if (!a.Beats.empty())
            c.Rr = static_cast<std::int16_t>(c.Position - a.Beats.back().Position);
        a.Beats.push_back(c);
    }
    return a;
}

// The rhythm library reports a pause from the beat before it to the sample before the beat after
// it; as the study keeps it, it no longer reaches the interval that ends at the beat before.
TEST(HrvSynthetic, TheAnalysisPausesLeaveOutTheirOwnIntervalOnly)
{
    struct Case
    {
        const char* what;
        ecgeval::Analysis analysis;
        std::int64_t nn;
    };
    const auto pause = [](ecgeval::Analysis a) {
        a.Events.push_back(
            { static_cast<std::int32_t>(at(9)), static_cast<std::int32_t>(at(11) - 1), formats::ViolatePause });
        return a;
    };
    const auto extrasystole = [](ecgeval::Analysis a) {
        a.Events.push_back({ static_cast<std::int32_t>(at(15) - 10), static_cast<std::int32_t>(at(15) + 80),
            formats::ViolateVentricularExtrasystole });
        return a;
    };
    // 19 beats with beat 10 missing: 18 intervals, the one over the missing beat twice the cycle
    // and no NN interval even without the pause.
    const Case cases[] = {
        { "no events", analysed(20, { 10 }, -1, -1), 17 },
        { "pause", pause(analysed(20, { 10 }, -1, -1)), 17 },
        { "pause and an extrasystole", extrasystole(pause(analysed(20, { 10 }, 15, -1))), 15 },
        { "artefact mark", analysed(20, { 10 }, -1, 5), 15 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const hrveval::Series s = hrveval::AnalysisSeries("program", c.analysis);
        EXPECT_EQ(s.Beats.size(), c.analysis.Beats.size());
        EXPECT_EQ(nnCount(s), c.nn);
    }
}

} // namespace

// Normal beats at the given positions, Rr from them.
hrveval::Series beatsAt(const std::vector<std::int32_t>& positions)
{
    hrveval::Series s;
    for (const std::int32_t p : positions) {
        TComplex c;
        c.Position = p;
        c.Class = 'N';
        if (!s.Beats.empty())
            c.Rr = static_cast<std::int16_t>(p - s.Beats.back().Position);
        s.Beats.push_back(c);
    }
    s.link();
    return s;
}

TEST(HrvSynthetic, ThePairedRmssdComparesTheSameDifferencesOnly)
{
    // Intervals 200, 210, 190, 220, 200, 205: differences 10, -20, 30, -20, 5.
    const std::vector<std::int32_t> truthBeats = { 1000, 1200, 1410, 1600, 1820, 2020, 2225 };
    const hrveval::Series truth = beatsAt(truthBeats);

    // A pause only the program reports leaves out the 220 and both differences around it, on
    // both sides alike.
    hrveval::Series paused = truth;
    paused.Events.push_back({ 1601, 1819, formats::ViolatePause });
    paused.link();
    const std::vector<bool> truthNn = hrveval::NnBeats(truth);
    const hrveval::PairedRmssd p = hrveval::RmssdOverPairedIntervals(paused, truth, truthNn, 37);
    EXPECT_EQ(p.Differences, 3);
    EXPECT_DOUBLE_EQ(p.Program, p.Truth);
    EXPECT_NE(hrveval::DirectRmssd(paused), hrveval::DirectRmssd(truth));

    // One beat found 4 samples late changes three differences and pairs still.
    std::vector<std::int32_t> late = truthBeats;
    late[2] += 4;
    const hrveval::PairedRmssd l = hrveval::RmssdOverPairedIntervals(beatsAt(late), truth, truthNn, 37);
    EXPECT_EQ(l.Differences, 5);
    EXPECT_DOUBLE_EQ(l.Truth, std::sqrt((100.0 + 400 + 900 + 400 + 25) / 5));
    EXPECT_DOUBLE_EQ(l.Program, std::sqrt((196.0 + 784 + 1156 + 400 + 25) / 5));

    // A false beat inside the 220: of the differences, those that reach it are not paired (10,
    // -20 and 5 are).
    std::vector<std::int32_t> extra = truthBeats;
    extra.insert(extra.begin() + 4, 1690);
    EXPECT_EQ(hrveval::RmssdOverPairedIntervals(beatsAt(extra), truth, truthNn, 37).Differences, 3);
}

namespace {

bool isAtrialEpisode(const TViolate& r)
{
    return r.Type == formats::RhythmAtrialFibrillation || r.Type == formats::RhythmAtrialFlutter;
}

} // namespace

// The usual synthetic day, three hours of it, as the program analyses it: no NN interval lies
// inside the atrial fibrillation the analysis finds, and the quarters of an hour that hold the
// fibrillation show the successive differences of the sinus rhythm around it, not the irregular
// response (which would give an RMSSD of 150-200 ms against some 20).
TEST(HrvSynthetic, TheDaysFibrillationKeepsOutOfTheNnSeries)
{
    const ecgeval::SyntheticRecord record
        = ecgeval::MakeSyntheticRecord({ ecgsynth::ScenarioKind::UsualDay, 3 * 3600, 1, {}, false });
    const hrveval::Series program = hrveval::AnalysisSeries("day", ecgeval::Analyse(record.Signal));
    ASSERT_TRUE(std::ranges::any_of(program.Rhythms, isAtrialEpisode)) << "the analysis finds the fibrillation";

    const std::vector<bool> nn = hrveval::NnBeats(program);
    EXPECT_EQ(hrveval::LibraryTimeDomain(program, VrsDefaultSegment).Nn, std::ranges::count(nn, true));
    for (std::size_t i = 1; i < program.Beats.size(); ++i) {
        if (!nn[i])
            continue;
        for (const TViolate& r : program.Rhythms)
            EXPECT_FALSE(
                isAtrialEpisode(r) && program.Beats[i - 1].Position <= r.End && program.Beats[i].Position >= r.Start)
                << "NN interval ending at " << program.Beats[i].Position << " inside " << r.Start << "-" << r.End;
    }

    std::int64_t afStart = -1, afEnd = -1;
    for (const ecgsynth::TruthEpisode& e : record.Truth.Episodes)
        if (e.Kind == "AF") {
            afStart = afStart < 0 ? e.Start : afStart;
            afEnd = e.End;
        }
    ASSERT_GE(afStart, 0);
    constexpr std::int64_t Quarter = 15 * 60 * 250;
    double sinusLow = 1e9, sinusHigh = 0;
    std::vector<double> fibrillation;
    for (std::int64_t from = 0; from + Quarter <= 3 * 3600 * 250; from += Quarter) {
        const double rmssd
            = 4.0 * hrveval::LibraryTimeDomain(hrveval::Window(program, from, from + Quarter), VrsDefaultSegment).Rmssd;
        if (from + Quarter <= afStart || from >= afEnd) {
            sinusLow = std::min(sinusLow, rmssd);
            sinusHigh = std::max(sinusHigh, rmssd);
        } else {
            fibrillation.push_back(rmssd);
        }
    }
    ASSERT_FALSE(fibrillation.empty());
    // The episode takes in the irregular beats of its onset and end that the windows find late,
    // so that few of them stay in the NN series (with all of them a fibrillation quarter's RMSSD
    // doubles, to 40-48 ms against 8-24 in sinus rhythm; the fibrillation itself would make it
    // 150-210 ms).
    for (const double rmssd : fibrillation) {
        EXPECT_GE(rmssd, 0.8 * sinusLow) << sinusLow << "-" << sinusHigh << " ms";
        EXPECT_LE(rmssd, 1.5 * sinusHigh) << sinusLow << "-" << sinusHigh << " ms";
    }
}

// The program's NN intervals over true episodes: those with both beats in one (within the
// tolerance), those with one, none for an interval beside one or across a whole episode too short
// to hold a beat, and the most on one episode.
TEST(HrvSynthetic, NnIntervalsInTrueFibrillationAreCountedInsideAndAtItsEdges)
{
    hrveval::Series truth;
    truth.Rhythms = { { 1400, 2000, formats::RhythmAtrialFibrillation }, { 2650, 2660, formats::RhythmAtrialFlutter },
        { 3000, 3200, formats::RhythmAtrialFlutter } };
    // Beats every 200 samples from 1000 to 3400: intervals 1000-1200 and 1200-1400 lead in (the
    // second ends 4 samples early, within the tolerance of 10), 1400-1600 to 1800-2000 inside,
    // 2000-2200 out; 2600-2800 spans the short flutter (2650-2660), where the program has no
    // beat; 2800-3000 leads into the last episode, 3000-3200 is inside, 3200-3400 leads out.
    std::vector<std::int32_t> positions;
    for (std::int32_t p = 1000; p <= 3400; p += 200)
        positions.push_back(p == 1400 ? 1396 : p);
    const hrveval::Series program = beatsAt(positions);
    const hrveval::NnInEpisodes n = hrveval::NnIntervalsInEpisodes(program, truth.Rhythms, 10);
    EXPECT_EQ(n.Inside, 3 + 1);
    EXPECT_EQ(n.Touching, 2 + 2 + 0 + 0);
    EXPECT_EQ(n.MostOnOne, 5);
    EXPECT_EQ(n.Intervals, n.Inside + n.Touching);
}

// The program's intervals across a P wave not conducted are counted once however many P waves
// they span, NN or not; and what the rhythm analysis put on a pattern's stretches is told apart
// from what it put beside them.
TEST(HrvSynthetic, IntervalsAcrossPWavesNotConductedAndTheAnalysisOnThePattern)
{
    std::vector<std::int32_t> positions;
    for (std::int32_t p = 1000; p <= 3000; p += 200)
        positions.push_back(p);
    hrveval::Series program = beatsAt(positions);
    const std::vector<std::int64_t> waves = { 900, 1300, 1350, 2100, 5000 };
    const hrveval::AcrossBlockedP across = hrveval::NnAcrossBlockedP(program, waves);
    EXPECT_EQ(across.Intervals, 2);
    // Normal beats at one steady cycle with no event: both intervals across (1200-1400 and
    // 2000-2200) are NN intervals to the library, whatever P wave they span.
    EXPECT_EQ(across.Nn, 2);

    program.Rhythms = { { 1000, 1900, formats::RhythmSinus }, { 2000, 2400, formats::RhythmAtrialFlutter },
        { 2600, 3000, formats::RhythmAtrialFibrillation } };
    program.Events = { { 1210, 1390, formats::ViolatePause }, { 1500, 1600, formats::ViolatePause },
        { 2150, 2300, formats::ViolateSupraventricularExtrasystole } };
    const hrveval::AnalysisOnPattern on = hrveval::AnalysisOn(program, { { 2100, 2200 }, { 1200, 1400 } });
    EXPECT_EQ(on.Rhythms, 1);
    EXPECT_EQ(on.Events, 2);
    EXPECT_EQ(on.EventKinds.at(formats::ViolatePause), 1);
}
