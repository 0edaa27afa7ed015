/*
 * Checks how beat labels, runs of ectopic beats and rhythm episodes are scored against a
 * reference. Most inputs are strings with one label a character, which become beats at fixed
 * times; runs are then found in the reference and the test separately and compared by overlap in
 * time. Rhythm annotations are turned into spans, and spans are compared by the time they share
 * within a period. The last test pairs single beats within a window and reads the resulting
 * matrix. Expected counts are worked out by hand from these small inputs.
 */
#include "tools/ecg-eval/scoring.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using ecgeval::CompareDurations;
using ecgeval::CompareRuns;
using ecgeval::FindRuns;

using ecgeval::RunCounts;
using ecgeval::ScoredBeat;
using ecgeval::Spans;

// Beats 100 samples apart from sample 1000, one label a character.
std::vector<ScoredBeat> beats(const std::string& labels)
{
    std::vector<ScoredBeat> out;
    for (std::size_t k = 0; k < labels.size(); ++k)
        out.push_back({ 1000 + 100 * static_cast<std::int64_t>(k), labels[k] });
    return out;
}

// The period from 0 to 100000 takes in every beat of the short strings, and the window of 54
// samples is less than the 100 between beats, so runs a whole beat apart do not touch.
RunCounts compareLabels(const std::string& reference, const std::string& test, char label = 'V')
{
    const std::vector<ScoredBeat> r = beats(reference), t = beats(test);
    return CompareRuns(FindRuns(r, label), FindRuns(t, label), 0, 100000, 54);
}

TEST(EcgEvalRuns, StretchesOfOneLabelAreRunsOfTheirLengthClass)
{
    // Character k lies at 1000 + 100 * k, so the pair at characters 2 and 3 spans 1200 to 1300.
    // The single V at either end and the lone S at character 8 are no runs.
    const std::vector<ScoredBeat> b = beats("VNVVNVVVSNVVVVVVSSV");
    const std::vector<ecgeval::Run> v = FindRuns(b, 'V');
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].First, 1200);
    EXPECT_EQ(v[0].Last, 1300);
    EXPECT_EQ(v[0].Length(), ecgeval::Couplet);
    EXPECT_EQ(v[1].Beats, 3);
    EXPECT_EQ(v[1].Length(), ecgeval::ShortRun);
    EXPECT_EQ(v[2].First, 2000);
    EXPECT_EQ(v[2].Beats, 6);
    EXPECT_EQ(v[2].Length(), ecgeval::LongRun);
    const std::vector<ecgeval::Run> s = FindRuns(b, 'S');
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].Beats, 2);
}

TEST(EcgEvalRuns, DetectionIsByOverlapAndTheLengthClassIsCountedBeside)
{
    struct Case
    {
        const char* what;
        const char* reference;
        const char* test;
        // Reference, Detected and AsSuch are filed under the reference run's class, Test and True
        // under the test run's. A long run broken into two short ones is thus one long run
        // detected, not as such, and two true short runs.
        RunCounts expected;
    };
    // Counts per class: couplet, short run, long run.
    const Case cases[] = {
        { "a run found whole", "NNVVVNN", "NNVVVNN",
            { { 0, 1, 0 }, { 0, 1, 0 }, { 0, 1, 0 }, { 0, 1, 0 }, { 0, 1, 0 } } },
        { "a run split into a couplet and a single beat", "NVVVNN", "NVVNVN",
            { { 0, 1, 0 }, { 0, 1, 0 }, { 0, 0, 0 }, { 1, 0, 0 }, { 1, 0, 0 } } },
        { "a run found shifted by one beat", "NVVVNNN", "NNVVVNN",
            { { 0, 1, 0 }, { 0, 1, 0 }, { 0, 1, 0 }, { 0, 1, 0 }, { 0, 1, 0 } } },
        { "a long run broken into two short ones", "NVVVVVVVVN", "NVVVVNVVVN",
            { { 0, 0, 1 }, { 0, 0, 1 }, { 0, 0, 0 }, { 0, 2, 0 }, { 0, 2, 0 } } },
        { "a couplet missed and a false run elsewhere", "NVVNNNNNNN", "NNNNNVVVNN",
            { { 1, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, { 0, 1, 0 }, { 0, 0, 0 } } },
        { "a couplet called a run takes in the beat after it", "NVVNNN", "NVVVNN",
            { { 1, 0, 0 }, { 1, 0, 0 }, { 0, 0, 0 }, { 0, 1, 0 }, { 0, 1, 0 } } },
        { "two couplets met by one long run", "NVVNVVNN", "NVVVVVVN",
            { { 2, 0, 0 }, { 2, 0, 0 }, { 0, 0, 0 }, { 0, 0, 1 }, { 0, 0, 1 } } },
    };
    for (const Case& c : cases) {
        const RunCounts got = compareLabels(c.reference, c.test);
        EXPECT_EQ(got.Reference, c.expected.Reference) << c.what;
        EXPECT_EQ(got.Detected, c.expected.Detected) << c.what;
        EXPECT_EQ(got.AsSuch, c.expected.AsSuch) << c.what;
        EXPECT_EQ(got.Test, c.expected.Test) << c.what;
        EXPECT_EQ(got.True, c.expected.True) << c.what;
    }
}

// Calls CompareRuns with hand-made runs of first sample, last sample and beats, so that the gap
// and the period can be set apart from the 100-sample grid.
TEST(EcgEvalRuns, OverlapAllowsTheMatchWindowAndOnlyRunsStartingInThePeriodCount)
{
    const std::vector<ecgeval::Run> reference = { { 1000, 1200, 3 }, { 5000, 5100, 2 } };
    // Ends 50 samples before the reference run begins: within a 54-sample window, not a 40 one.
    const std::vector<ecgeval::Run> near = { { 850, 950, 2 } };
    // The count is looked up under ShortRun because the reference run has three beats, though the
    // test run that meets it is a couplet.
    EXPECT_EQ(CompareRuns(reference, near, 0, 10000, 54).Detected[ecgeval::ShortRun], 1);
    EXPECT_EQ(CompareRuns(reference, near, 0, 10000, 40).Detected[ecgeval::ShortRun], 0);
    EXPECT_EQ(CompareRuns(reference, near, 0, 10000, 40).True[ecgeval::Couplet], 0);

    // The same runs serve as both sides, so the start at 2000 is seen to drop the run at 1000 from
    // the reference and the couplet at 5000 to stay on both.
    const RunCounts late = CompareRuns(reference, reference, 2000, 10000, 54);
    EXPECT_EQ(late.Reference[ecgeval::ShortRun], 0);
    EXPECT_EQ(late.Reference[ecgeval::Couplet], 1);
    EXPECT_EQ(late.Test[ecgeval::Couplet], 1);
}

TEST(EcgEvalRuns, CountsAddUp)
{
    // The first comparison gives a short run met by a couplet, the second a couplet that nothing
    // meets. The sum therefore holds one reference run in each of two classes but only one
    // detection.
    RunCounts a = compareLabels("NVVVNN", "NVVNVN");
    a.Add(compareLabels("NVVNNN", "NNNNNN"));
    EXPECT_EQ(a.Reference, (std::array<std::int64_t, 3> { 1, 1, 0 }));
    EXPECT_EQ(a.Detected, (std::array<std::int64_t, 3> { 0, 1, 0 }));
    EXPECT_EQ(a.True, (std::array<std::int64_t, 3> { 1, 0, 0 }));
}

wfdb::Annotation rhythmChange(std::int64_t time, std::string aux)
{
    wfdb::Annotation a;
    a.Time = time;
    a.Type = wfdb::Rhythm;
    a.Aux = std::move(aux);
    return a;
}

TEST(EcgEvalFibrillation, RhythmChangesGiveTheSpansOfOneRhythmUpToTheNextChange)
{
    // An ordinary beat inside the first fibrillation span: only rhythm changes may end a span, so
    // 1000 to 3000 must come out whole.
    wfdb::Annotation beat;
    beat.Time = 2000;
    beat.Type = wfdb::Normal;
    // Some texts carry a trailing NUL, kept by giving the length 6, and must still match "(AFIB".
    // The repeat at 4500 continues the span begun at 4000, and the last span, which no change
    // ends, runs to the given end of 9000.
    const std::vector<wfdb::Annotation> annotations = { rhythmChange(0, "(N"), rhythmChange(1000, "(AFIB"), beat,
        rhythmChange(3000, "(AFL"), rhythmChange(4000, "(AFIB"), rhythmChange(4500, std::string("(AFIB\0", 6)),
        rhythmChange(6000, "(N"), rhythmChange(7000, std::string("(AFIB\0", 6)) };
    EXPECT_EQ(
        ecgeval::RhythmSpans(annotations, "(AFIB", 9000), (Spans { { 1000, 3000 }, { 4000, 6000 }, { 7000, 9000 } }));
    EXPECT_EQ(ecgeval::RhythmSpans(annotations, "(AFL", 9000), (Spans { { 3000, 4000 } }));
    EXPECT_TRUE(ecgeval::RhythmSpans(annotations, "(VT", 9000).empty());
}

TEST(EcgEvalFibrillation, DurationsCountTheTimeBothCoverWithinThePeriod)
{
    struct Case
    {
        const char* what;
        Spans reference, test;
        std::int64_t start, end;
        ecgeval::DurationCounts expected;
    };
    // Expected values are reference, test and shared time. In the second case the period 2500 to
    // 7000 leaves 500 + 2000 of the reference, 3500 of the test and 500 + 1000 shared. Spans that
    // only touch, as at 1000 and 3000 in the third case, share nothing.
    const Case cases[] = {
        { "partly overlapping episodes", { { 1000, 3000 }, { 5000, 8000 } }, { { 2000, 6000 } }, 0, 10000,
            { 5000, 4000, 2000 } },
        { "the period cuts them", { { 1000, 3000 }, { 5000, 8000 } }, { { 2000, 6000 } }, 2500, 7000,
            { 2500, 3500, 1500 } },
        { "one test episode inside another's gap", { { 0, 1000 }, { 3000, 4000 } }, { { 1000, 3000 } }, 0, 5000,
            { 2000, 2000, 0 } },
        { "many test episodes in one", { { 0, 10000 } }, { { 100, 200 }, { 300, 400 }, { 9900, 12000 } }, 0, 10000,
            { 10000, 300, 300 } },
        { "no fibrillation anywhere", {}, {}, 0, 10000, { 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        const ecgeval::DurationCounts got = CompareDurations(c.reference, c.test, c.start, c.end);
        EXPECT_EQ(got.Reference, c.expected.Reference) << c.what;
        EXPECT_EQ(got.Test, c.expected.Test) << c.what;
        EXPECT_EQ(got.Overlap, c.expected.Overlap) << c.what;
    }
}

TEST(EcgEvalBeats, TheMatrixCountsEachPairOnceWithMissedAndExtraBeatsInTheNoBeatRowAndColumn)
{
    ecgeval::Reference reference;
    reference.Beats = beats("NNSVVNFN");
    std::vector<ScoredBeat> test = beats("NSNVNNFN");
    test.erase(test.begin() + 5); // a missed N
    test.push_back({ 1000 + 100 * 7 + 50, 'V' }); // an extra beat half-way to the next reference beat
    // Both added beats lie farther than the 30-sample window from any reference beat, the V at
    // 1750 being 50 from the one at 1700, so neither can be paired.
    test.push_back({ 5000, 'Q' });
    const ecgeval::Confusion c = ecgeval::Compare(reference, test, 0, 10000, 30);
    // Rows are the reference label and columns the test label, in the order N, S, V, F, Q, with
    // index 5 for no beat.
    EXPECT_EQ(c.Count[0][0], 2); // N as N
    EXPECT_EQ(c.Count[0][1], 1); // N as S
    EXPECT_EQ(c.Count[0][5], 1); // N missed
    EXPECT_EQ(c.Count[1][0], 1); // S as N
    EXPECT_EQ(c.Count[2][2], 1);
    EXPECT_EQ(c.Count[2][0], 1); // V as N
    EXPECT_EQ(c.Count[3][3], 1);
    EXPECT_EQ(c.Count[5][2], 1); // extra V
    EXPECT_EQ(c.Count[5][4], 1); // extra Q
    // Eight reference beats less the missed one; a pair counts here even when its labels differ.
    EXPECT_EQ(c.QrsTruePositives(), 7);
    // The extra V alone: the no-beat row counts as a false positive too.
    EXPECT_EQ(c.VebFalsePositives(), 1);
    EXPECT_EQ(c.SvebFalseNegatives(), 1);
}

} // namespace
