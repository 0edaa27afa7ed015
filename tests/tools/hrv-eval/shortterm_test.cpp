#include "tools/hrv-eval/shortterm.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "tools/hrv-eval/definitions.h"

namespace {

using hrveval::StretchJudgement;

constexpr double StretchSeconds = 300;

// Stretches of five minutes at 75 beats a minute whose intervals swing by 50 ms at 0.25 Hz: a
// spectrum and SDNN and RMSSD in each.
hrveval::Series breathing(int stretches)
{
    hrveval::SeriesPlan plan;
    plan.Seconds = StretchSeconds * stretches;
    plan.FastAmplitude = 12.5;
    return hrveval::BuildSeries(plan);
}

// Too few NN intervals for any figure: 30 beats.
hrveval::Series firstBeats(hrveval::Series s)
{
    s.Beats.resize(30);
    s.link();
    return s;
}

// Every fourth beat ventricular: half the intervals are NN intervals, in pairs, enough for SDNN
// and RMSSD and too scattered for a spectrum.
hrveval::Series everyFourthVentricular(hrveval::Series s)
{
    for (std::size_t k = 3; k < s.Beats.size(); k += 4)
        s.Beats[k].Class = 'V';
    s.link();
    return s;
}

using Change = std::function<double(std::size_t k, const hrveval::NnInterval&)>;

// The program's own NN intervals (the whole series at once) and beats as the truth, each interval
// changed by `change` (ms), those it gives NaN for left out.
hrveval::AnnotatedSeries truthOf(const hrveval::Series& program, const Change& change)
{
    hrveval::AnnotatedSeries truth;
    for (const TComplex& c : program.Beats)
        truth.Beats.push_back(c.Position / hrveval::Rate);
    const std::vector<hrveval::NnInterval> nn = hrveval::NnIntervalsOf(program);
    bool kept = false;
    for (std::size_t k = 0; k < nn.size(); ++k) {
        const double rr = change(k, nn[k]);
        if (!std::isnan(rr))
            truth.Nn.push_back({ nn[k].Time, rr, nn[k].FollowsNn && kept });
        kept = !std::isnan(rr);
    }
    return truth;
}

double meanRr(const hrveval::Series& program)
{
    double sum = 0;
    const std::vector<hrveval::NnInterval> nn = hrveval::NnIntervalsOf(program);
    for (const hrveval::NnInterval& i : nn)
        sum += i.Rr;
    return sum / static_cast<double>(nn.size());
}

const Change asIs = [](std::size_t, const hrveval::NnInterval& i) { return i.Rr; };

// The swing around the mean `factor` times as wide from `from` to `to` seconds: SDNN and RMSSD
// change by the factor, HF by its square.
Change widened(double mean, double factor, double from = 0, double to = 1e9)
{
    return [=](std::size_t, const hrveval::NnInterval& i) {
        return i.Time >= from && i.Time < to ? mean + factor * (i.Rr - mean) : i.Rr;
    };
}

constexpr int SdnnOff = 1, RmssdOff = 2, HfOff = 4; // the figures more than 5 % from the truth's

constexpr StretchJudgement within = StretchJudgement::Within, outside = StretchJudgement::Outside;

struct ShortTermCase
{
    const char* what;
    hrveval::Series program;
    hrveval::AnnotatedSeries truth;
    std::vector<StretchJudgement> expected; // per stretch
    int off = 0; // for a single stretch judged Within or Outside
};

std::vector<ShortTermCase> shortTermCases()
{
    const hrveval::Series one = breathing(1), three = breathing(3);
    const hrveval::Series scattered = everyFourthVentricular(one);
    const double mean = meanRr(one);
    // 30 ms at 0.02 Hz, far below the HF band and too slow to move the successive differences.
    const Change slowSwing = [](std::size_t, const hrveval::NnInterval& i) {
        return i.Rr + 30 * std::sin(2 * std::numbers::pi * 0.02 * i.Time);
    };
    // 10 ms every other interval, above the HF band and too small to move SDNN by 5 %.
    const Change alternation
        = [](std::size_t k, const hrveval::NnInterval& i) { return i.Rr + (k % 2 == 0 ? 10.0 : -10.0); };
    const Change oneInThree
        = [](std::size_t k, const hrveval::NnInterval& i) { return k % 3 == 0 ? i.Rr : std::nan(""); };
    const Change firstThirtyTwiceAsWide
        = [=](std::size_t k, const hrveval::NnInterval& i) { return k < 30 ? mean + 2 * (i.Rr - mean) : std::nan(""); };
    return {
        { "the truth's own intervals", one, truthOf(one, asIs), { within } },
        { "a swing 2 % wider in the truth: HF 4 % apart", one, truthOf(one, widened(mean, 1.02)), { within } },
        { "a swing 3 % wider in the truth: HF 6 % apart", one, truthOf(one, widened(mean, 1.03)), { outside }, HfOff },
        { "SDNN alone apart: a slow swing in the truth", one, truthOf(one, slowSwing), { outside }, SdnnOff },
        { "RMSSD alone apart: an alternation in the truth", one, truthOf(one, alternation), { outside }, RmssdOff },
        { "a spectrum on the program's side only", one, {}, { StretchJudgement::SpectrumOneSided } },
        { "a spectrum on the truth's side only", firstBeats(one), truthOf(one, asIs),
            { StretchJudgement::SpectrumOneSided } },
        { "SDNN and RMSSD on the program's side only", scattered, {}, { StretchJudgement::FiguresOneSided } },
        { "SDNN and RMSSD on the truth's side only", firstBeats(one), truthOf(one, oneInThree),
            { StretchJudgement::FiguresOneSided } },
        { "SDNN and RMSSD alone on both, alike", scattered, truthOf(scattered, asIs), { within } },
        { "SDNN and RMSSD alone on both, 10 % apart", scattered, truthOf(scattered, widened(mean, 1.1)), { outside },
            SdnnOff | RmssdOff },
        { "too few NN intervals on both sides, however unlike", firstBeats(one), truthOf(one, firstThirtyTwiceAsWide),
            { StretchJudgement::Neither } },
        { "one stretch of three 10 % apart", three,
            truthOf(three, widened(mean, 1.1, StretchSeconds, 2 * StretchSeconds)), { within, outside, within } },
    };
}

// A stretch whose figures stand on one side only, or lie more than 5 % from the truth's on both,
// fails, and any failing stretch fails the whole comparison; one with no figure on either side is
// not judged.
TEST(HrvShortTerm, AStretchFailsOnAFigureOfOneSideOrMoreThanFivePercentApartAndFailsTheRun)
{
    for (const ShortTermCase& c : shortTermCases()) {
        SCOPED_TRACE(c.what);
        const auto seconds = static_cast<std::int64_t>(StretchSeconds * static_cast<double>(c.expected.size()));
        const hrveval::ShortTermComparison r = hrveval::CompareShortTerm(c.program, c.truth, seconds);
        ASSERT_EQ(r.Stretches.size(), c.expected.size());
        int failing = 0;
        for (std::size_t k = 0; k < c.expected.size(); ++k) {
            const hrveval::StretchComparison& s = r.Stretches[k];
            SCOPED_TRACE(testing::Message() << "stretch " << k << ": NN " << s.Program.Nn << "/" << s.Truth.Nn << " HF "
                                            << s.HfProgram << "/" << s.HfTruth << " differences " << s.Difference[0]
                                            << "% " << s.Difference[1] << "% " << s.Difference[2] << "%");
            EXPECT_EQ(s.Judgement, c.expected[k]);
            EXPECT_EQ(s.fails(), c.expected[k] != within && c.expected[k] != StretchJudgement::Neither);
            failing += s.fails() ? 1 : 0;
            if (c.expected.size() == 1 && (c.expected[k] == within || c.expected[k] == outside)) {
                EXPECT_EQ(std::fabs(s.Difference[0]) > 5, (c.off & SdnnOff) != 0);
                EXPECT_EQ(std::fabs(s.Difference[1]) > 5, (c.off & RmssdOff) != 0);
                EXPECT_EQ(std::fabs(s.Difference[2]) > 5, (c.off & HfOff) != 0);
            }
        }
        EXPECT_EQ(r.failures(), failing);
        EXPECT_EQ(r.passes(), failing == 0);
    }
}

} // namespace
