#include "tools/hrv-eval/reference.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "tools/hrv-eval/definitions.h"
#include "tools/hrv-eval/spectra.h"

namespace {

// Normal beats every `rr` samples at 250 per second from sample 250, with annotations added.
struct Record
{
    std::vector<wfdb::Annotation> List;

    Record(int beats, std::int64_t rr)
    {
        for (int k = 0; k < beats; ++k)
            List.push_back({ .Time = 250 + k * rr, .Type = wfdb::Normal, .Aux = {} });
    }
    Record& add(std::int64_t time, int type, int subtype = 0, const char* aux = "")
    {
        wfdb::Annotation a;
        a.Time = time;
        a.Type = type;
        a.Subtype = subtype;
        a.Aux = aux;
        auto at = List.begin();
        while (at != List.end() && at->Time <= time)
            ++at;
        List.insert(at, a);
        return *this;
    }
    // Moves every annotation from `from` on by `by` samples.
    Record& shift(std::int64_t from, std::int64_t by)
    {
        for (wfdb::Annotation& a : List)
            a.Time += a.Time >= from ? by : 0;
        return *this;
    }
    Record& drop(std::int64_t time)
    {
        std::erase_if(List, [&](const wfdb::Annotation& a) { return a.Time == time; });
        return *this;
    }
    Record& type(std::int64_t time, int code)
    {
        for (wfdb::Annotation& a : List)
            if (a.Time == time && wfdb::IsQrs(a.Type))
                a.Type = code;
        return *this;
    }
    std::int64_t nnCount() const { return static_cast<std::int64_t>(hrveval::AnnotatedNnSeries(List, 250).Nn.size()); }
};

// Beats at 250 + 200 k (0.8 s): 20 beats give 19 intervals. The annotators' beats are the truth:
// nothing but the definition leaves an interval out, however it jumps.
TEST(HrvReference, TheAnnotatorsNnSeriesFollowsTheDefinitionAlone)
{
    struct Case
    {
        const char* what;
        Record record;
        std::int64_t nn;
    };
    const Case cases[] = {
        { "plain rhythm", Record(20, 200), 19 },
        { "bundle branch blocks are normal beats",
            Record(20, 200).type(650, wfdb::Lbbb).type(850, wfdb::Rbbb).type(1050, wfdb::Bbb), 19 },
        { "a ventricular beat loses both its intervals", Record(20, 200).type(1050, wfdb::Pvc), 17 },
        { "so does an atrial premature beat", Record(20, 200).type(1050, wfdb::Apc), 17 },
        // An early normal beat and its pause, a jump of the cycle: the annotators called them normal.
        { "an early beat called normal stays", Record(20, 200).shift(2250, -50).shift(2300, 30), 19 },
        { "a rhythm change to another rhythm breaks nothing",
            Record(20, 200).add(1150, wfdb::Rhythm, 0, "(B").add(2150, wfdb::Rhythm, 0, "(N"), 19 },
        { "a non-conducted P wave", Record(20, 200).add(1150, wfdb::Napc), 18 },
        { "an artefact mark", Record(20, 200).add(1150, wfdb::Arfct), 18 },
        // The noise marks themselves, not the stretch between them: the annotators' beats hold there.
        { "noise marks", Record(20, 200).add(1100, wfdb::Noise, 1).add(1900, wfdb::Noise, 0), 17 },
        { "a comment on a beat leaves out both its intervals", Record(20, 200).add(1050, wfdb::Note), 17 },
        { "ventricular flutter", Record(20, 200).add(1500, wfdb::VfOn).add(1600, wfdb::Flwav).add(2100, wfdb::VfOff),
            17 },
        // From 1150 to 2150 the beats at 1250 .. 2050 lie in the episode: their six intervals are out.
        { "atrial fibrillation", Record(20, 200).add(1150, wfdb::Rhythm, 0, "(AFIB").add(2150, wfdb::Rhythm, 0, "(N"),
            13 },
        { "atrial flutter", Record(20, 200).add(1150, wfdb::Rhythm, 0, "(AFL").add(2150, wfdb::Rhythm, 0, "(N"), 13 },
        { "fibrillation to the end", Record(20, 200).add(3150, wfdb::Rhythm, 0, "(AFIB"), 14 },
        // 1.6 s: 1.4 s and more, and 1.5 x the median of the intervals before or more.
        { "a pause", Record(20, 200).drop(2250), 17 },
        { "no pause below 1.4 s", Record(20, 150).drop(1750), 18 },
        // 1.6 s after intervals of 1.2 s: not 1.5 x their median.
        { "no pause below 1.5 x the median before", Record(20, 300).shift(2050, 100), 19 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.record.nnCount(), c.nn);
    }

    // Unrounded milliseconds, the successive differences within runs only.
    const hrveval::AnnotatedSeries s = hrveval::AnnotatedNnSeries(Record(6, 180).shift(810, 9).List, 360);
    ASSERT_EQ(s.Nn.size(), 5u);
    EXPECT_DOUBLE_EQ(s.Nn[3].Rr, 525);
    EXPECT_DOUBLE_EQ(s.Nn[4].Rr, 500);
    const hrveval::NnFigures f = hrveval::FiguresOf(s.Nn);
    EXPECT_NEAR(f.Rmssd, std::sqrt((625.0 + 625) / 4), 1e-9);
    EXPECT_NEAR(f.Pnn50, 0, 1e-9);
}

// The program's list is compared as the program holds it: none of the annotators' marks reaches
// it, its pauses are its own rule's, and the reference starts at its first beat.
TEST(HrvReference, TheProgramsBeatsMeetTheAnnotatorsSeriesWithNothingShared)
{
    // Reference: beats at 250 + 200 k, a non-conducted P wave between 2250 and 2450.
    Record reference(40, 200);
    reference.add(2350, wfdb::Napc);
    // Program: the beats from 650 on, three missed from 4850 (a pause of 3.2 s).
    Record program(40, 200);
    program.List.erase(program.List.begin(), program.List.begin() + 2);
    program.drop(4850).drop(5050).drop(5250);

    const hrveval::ComparedSeries compared = hrveval::CompareWithReference("test", reference.List, program.List, 250);
    // 37 intervals from 650: the mark leaves out one.
    EXPECT_EQ(compared.Reference.Nn.size(), 36u);
    EXPECT_DOUBLE_EQ(compared.Reference.Beats.front(), 650.0 / 250);
    // 34 intervals; the pause is the program's own.
    ASSERT_FALSE(compared.Program.Events.empty());
    EXPECT_EQ(compared.Program.Events.front().Type, formats::ViolatePause);
    EXPECT_EQ(hrveval::LibraryTimeDomain(compared.Program, VrsDefaultSegment).Nn, 33);
}

// A sinus rhythm swinging at 0.25 Hz: the annotators' series gives the library's HF over the
// same beats, stretch by stretch.
TEST(HrvReference, TheAnnotatorsHfIsTheLibrarysFigureOverTheSameBeats)
{
    hrveval::SeriesPlan plan;
    plan.Seconds = 1200;
    plan.FastAmplitude = 12.5;
    const hrveval::Series series = hrveval::BuildSeries(plan);
    std::vector<wfdb::Annotation> list;
    for (const TComplex& c : series.Beats)
        list.push_back({ .Time = c.Position, .Type = wfdb::Normal, .Aux = {} });
    const std::vector<double> library = hrveval::StretchHf(series, hrveval::ShortTermStretch, 1200 * 250);
    const std::vector<double> annotated = hrveval::AnnotatedStretchHf(hrveval::AnnotatedNnSeries(list, 250), 300, 1200);
    ASSERT_EQ(annotated.size(), library.size());
    for (std::size_t k = 0; k < library.size(); ++k) {
        ASSERT_FALSE(std::isnan(annotated[k])) << k;
        EXPECT_NEAR(annotated[k], library[k], 0.01 * library[k]) << k;
        EXPECT_NEAR(annotated[k], 1250, 125) << k;
    }
}

// The tool's own spectral estimate reads the power of a sine, A²/2, whatever its frequency in the
// band, its length (one padded piece or many) and a trend under it; what lies outside the band
// stays out.
TEST(HrvReference, TheToolsOwnEstimateReadsTheKnownPowerOfASine)
{
    struct Case
    {
        const char* what;
        double seconds, frequency, amplitude, slope; // s, Hz, s, s per s
        double expected; // s², of the band 0.15-0.4 Hz
    };
    const Case cases[] = {
        { "5 minutes at 0.25 Hz", 300, 0.25, 0.05, 0, 0.05 * 0.05 / 2 },
        { "5 minutes at 0.2 Hz on a trend", 300, 0.2, 0.02, 1e-4, 0.02 * 0.02 / 2 },
        { "an hour at 0.33 Hz", 3600, 0.33, 0.03, 0, 0.03 * 0.03 / 2 },
        { "an hour at 0.1 Hz, below the band", 3600, 0.1, 0.05, 0, 0 },
        { "5 minutes at 0.45 Hz, above it", 300, 0.45, 0.05, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> values;
        for (int j = 0; j < static_cast<int>(c.seconds * 4); ++j) {
            const double t = j / 4.0;
            values.push_back(0.8 + c.slope * t + c.amplitude * std::sin(2 * std::numbers::pi * c.frequency * t));
        }
        const double power = hrveval::BandPower(values, 4, 4096, 0.15, 0.4);
        EXPECT_NEAR(power, c.expected, 0.03 * c.expected + 2e-3 * c.amplitude * c.amplitude);
        EXPECT_LT(hrveval::TachogramStationarity(values), c.slope > 0 ? 100 : 10);
    }

    // A step halfway is no stationary series; a flat one gives 0.
    std::vector<double> step(1200, 0.8);
    std::fill(step.begin() + 600, step.end(), 0.6);
    EXPECT_GE(hrveval::TachogramStationarity(step), 80);
    EXPECT_EQ(hrveval::TachogramStationarity(std::vector<double>(1200, 0.8)), 0);
}

} // namespace
