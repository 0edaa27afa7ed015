#include "outside/vantarfix/shape.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "recording.h"

namespace {

using vantarfix::AllShifts;
using vantarfix::LeadSignal;
using vantarfix::Shape;
using vantarfixtest::Recording;

const int kLeads[] = { 0, 1, 2 };

struct Fixture
{
    std::vector<std::int16_t> Codes;
    LeadSignal Signal;

    explicit Fixture(const Recording& r, std::span<const int> leads = kLeads)
        : Codes(r.Codes())
        , Signal { Codes.data(), r.Frames, r.Channels, leads }
    {
    }
};

// The correlation of the joined windows of slopes, each lead about its own mean, computed plainly.
double plainCorrelation(const LeadSignal& s, std::int64_t a, std::int64_t b, int first, int last)
{
    std::vector<double> x, y;
    for (const int lead : s.Leads) {
        double mx = 0, my = 0;
        for (int i = first; i <= last; ++i) {
            mx += s.Slope(a + i, lead);
            my += s.Slope(b + i, lead);
        }
        mx /= last - first + 1;
        my /= last - first + 1;
        for (int i = first; i <= last; ++i) {
            x.push_back(s.Slope(a + i, lead) - mx);
            y.push_back(s.Slope(b + i, lead) - my);
        }
    }
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        xy += x[i] * y[i];
        xx += x[i] * x[i];
        yy += y[i] * y[i];
    }
    return xy / std::sqrt(xx * yy);
}

TEST(VantarfixShape, SimilarityIsTheCorrelationOfTheJoinedLeadsAtTheBestShift)
{
    Recording r(2000, 3);
    r.Draw('A', 200);
    r.Draw('A', 700); // an exact copy
    r.Draw('a', 1200, 0.8); // smaller, on a raised baseline in lead 1
    r.Draw('B', 1700);
    r.Noise(0.005);
    const Fixture f(r);
    const Shape shape(f.Signal, 200);
    ASSERT_FALSE(shape.Flat());
    EXPECT_EQ(shape.First(), -25);
    EXPECT_EQ(shape.Last(), 38);

    // Scored 3 samples early, the copy is found at shift 3 with the plain correlation there.
    const auto early = shape.Match(697, AllShifts);
    EXPECT_EQ(early.Shift, 3);
    EXPECT_NEAR(early.Similarity, plainCorrelation(f.Signal, 200, 700, -25, 38), 1e-12);
    EXPECT_GT(early.Similarity, 0.99);

    // A difference of size and of one lead's baseline counts for nothing.
    EXPECT_GT(shape.Match(1200, AllShifts).Similarity, 0.98);
    // The wide beat of the other polarity is not alike.
    const auto wide = shape.Match(1700, AllShifts);
    EXPECT_LT(wide.Similarity, 0.5);
    double best = -1;
    for (int s = -4; s <= 4; ++s)
        best = std::max(best, plainCorrelation(f.Signal, 200, 1700 + s, -25, 38));
    EXPECT_NEAR(wide.Similarity, best, 1e-12);
}

// Bumps of one height, one twice as wide as the other: their samples correlate at about 0.89,
// their slopes at about 0.7, so the wide one is not "similar" at the usual 0.8.
TEST(VantarfixShape, AWideComplexIsNotSimilarToANarrowOne)
{
    Recording r(600, 1);
    for (std::int64_t n = 0; n < r.Frames; ++n) {
        const double a = (n - 150) / 4.0, b = (n - 450) / 8.0;
        r.Millivolts[static_cast<std::size_t>(n)] = std::exp(-0.5 * a * a) + std::exp(-0.5 * b * b);
    }
    const int leads[] = { 0 };
    const Fixture f(r, leads);
    const Shape shape(f.Signal, 150);
    const auto wide = shape.Match(450, AllShifts);
    EXPECT_EQ(wide.Shift, 0);
    EXPECT_LT(wide.Similarity, 0.8);
    EXPECT_GT(wide.Similarity, 0.6);
}

TEST(VantarfixShape, ShiftsOutsideTheMaskOrTheSignalAreNotScored)
{
    Recording r(400, 2);
    r.Draw('A', 100);
    r.Draw('A', 300);
    const int leads[] = { 0, 1 };
    const Fixture f(r, leads);
    const Shape shape(f.Signal, 100);

    // Only shift -2 allowed: it is taken, even though shift 0 fits better.
    const auto forced = shape.Match(300, vantarfix::ShiftMask { 1 } << (-2 + vantarfix::MaxShift));
    EXPECT_TRUE(forced.Scored);
    EXPECT_EQ(forced.Shift, -2);
    EXPECT_FALSE(shape.Match(300, 0).Scored);

    // Window p + 38 + s must stay within the slopes (up to frame 398): shifts up to 4 fit at 356,
    // none beyond 364.
    EXPECT_TRUE(shape.Match(356, AllShifts).Scored);
    EXPECT_EQ(shape.Match(364, AllShifts).Shift, -4);
    EXPECT_FALSE(shape.Match(365, AllShifts).Scored);
}

TEST(VantarfixShape, TheWindowIsCutWhereTheSignalBeginsOrEnds)
{
    Recording r(100, 1);
    r.Draw('A', 10);
    const int leads[] = { 0 };
    const Fixture f(r, leads);
    // Slopes are measured from frame 1 to frame 98.
    const Shape start(f.Signal, 10);
    EXPECT_EQ(start.First(), -9);
    EXPECT_EQ(start.Last(), 38);
    const Shape end(f.Signal, 90);
    EXPECT_EQ(end.First(), -25);
    EXPECT_EQ(end.Last(), 8);
    EXPECT_FALSE(end.Flat());

    // A flat stretch has no shape to compare.
    const Fixture flat(Recording(100, 1), leads);
    EXPECT_TRUE(Shape(flat.Signal, 50).Flat());
}

TEST(VantarfixShape, SlopePeaksAreTheLargestWithin12SamplesEitherSide)
{
    // Steps of chosen heights on one lead: a step of h at n makes x[m+1] - x[m-1] = h at both
    // m = n - 1 and m = n, so the earlier frame is the peak.
    Recording r(200, 1);
    auto step = [&](std::int64_t at, double mv) {
        for (std::int64_t n = at; n < r.Frames; ++n)
            r.Millivolts[static_cast<std::size_t>(n)] += mv;
    };
    step(20, 1.0); // peak at 19
    step(30, 0.5); // within 12 of the larger one: no peak
    step(60, 0.5); // alone: a peak at 59
    step(100, 0.5); // equal to the next one, which lies 12 samples later: the earlier wins
    step(112, 0.5);
    step(150, 0.2); // below the floor
    step(199, 1.0); // the last frame's slope is not measured: the peak is at 198
    const int leads[] = { 0 };
    const Fixture f(r, leads);
    const std::int64_t floor = 200 * 200 / 4; // a quarter of the slope of 0.5 mV (200 codes)
    const auto peaks = vantarfix::SlopePeaks(f.Signal, floor);
    EXPECT_EQ(peaks, (std::vector<std::int64_t> { 19, 59, 99, 198 }));
}

} // namespace
