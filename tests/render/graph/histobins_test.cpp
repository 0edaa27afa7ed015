#include "render/graph/histobins.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct HistoBinCase
{
    const char* name;
    TIntRange range;
    bool differential;
    int bins;
    double index;
    std::int32_t low;
    std::int32_t high;
};

TEST(HistogramBins, BoundsFollowTheRRAndTheSymmetricDiffRules)
{
    const std::vector<HistoBinCase> cases {
        // One bin is [min, max): the maximum itself is outside.
        { "one RR bin", { 150, 250 }, false, 1, 0, 150, 250 },
        { "one dRR bin", { -50, 50 }, true, 1, 0, -50, 50 },
        // Of two or more, the last is closed one higher.
        { "first of two", { 150, 250 }, false, 2, 0, 150, 200 },
        { "last of two", { 150, 250 }, false, 2, 1, 200, 251 },
        { "middle of ten", { 150, 250 }, false, 10, 3, 180, 190 },
        { "half rounds up", { 0, 5 }, false, 2, 0, 0, 3 },
        // dRR bins lie around 0 whatever the range's min: -50 ... 50, the last closed at 51.
        { "first dRR of ten", { -50, 50 }, true, 10, 0, -50, -40 },
        { "last dRR of ten", { -50, 50 }, true, 10, 9, 40, 51 },
        // Edges are whole milliseconds, rounded in magnitude and cut back to samples towards 0.
        { "uneven dRR width", { -13, 13 }, true, 10, 0, -13, -10 },
        { "uneven dRR second", { -13, 13 }, true, 10, 1, -10, -7 },
        // A real index (the axis labels ask for x + 0.5) is not the last bin unless its whole
        // part is.
        { "real index", { 150, 250 }, false, 10, 0.5, 155, 165 },
        { "real last index", { 150, 250 }, false, 10, 9.5, 245, 256 },
    };
    for (const HistoBinCase& c : cases) {
        std::int32_t low = -999;
        std::int32_t high = -999;
        HistogramBinBounds(c.range, &low, c.differential, &high, c.index, c.bins);
        EXPECT_EQ(low, c.low) << c.name;
        EXPECT_EQ(high, c.high) << c.name;
    }
    std::int32_t high = 0;
    HistogramBinBounds({ 150, 250 }, nullptr, false, &high, 9, 10); // either output may be absent
    EXPECT_EQ(high, 251);
}

// The lookup gives the first bin with low <= v < high, also where narrow ranges leave empty bins
// and where the one-bin maximum falls outside.
TEST(HistogramBins, ValuesFallIntoTheFirstBinThatHoldsThem)
{
    struct Setup
    {
        TIntRange range;
        bool differential;
        int bins;
    };
    for (const Setup& s : { Setup { { 150, 155 }, false, 10 }, Setup { { 150, 250 }, false, 1 },
             Setup { { 150, 250 }, false, 7 }, Setup { { -13, 13 }, true, 10 }, Setup { { -3, 3 }, true, 100 } }) {
        const THistogramBins bins(s.range, s.differential, s.bins);
        ASSERT_EQ(bins.Count(), s.bins);
        for (std::int32_t v = s.range.Min - 5; v <= s.range.Max + 5; ++v) {
            int expected = -1;
            for (int i = 0; i < bins.Count() && expected < 0; ++i)
                if (bins.Low(i) <= v && v < bins.High(i))
                    expected = i;
            EXPECT_EQ(bins.BinOf(v), expected) << "value " << v << " of " << s.bins << " bins";
        }
    }
    EXPECT_EQ(THistogramBins({ 150, 250 }, false, 1).BinOf(250), -1);
    // The report closes a single bin too: every value of [min, max] is counted.
    const THistogramBins closed({ 150, 250 }, false, 1, true);
    EXPECT_EQ(closed.BinOf(150), 0);
    EXPECT_EQ(closed.BinOf(250), 0);
    EXPECT_EQ(closed.BinOf(251), -1);
    EXPECT_EQ(THistogramBins({ -40, 40 }, true, 1, true).BinOf(40), 0);
    EXPECT_EQ(THistogramBins({ 150, 250 }, false, 2).BinOf(250), 1);
}

TEST(HistogramBins, RoundingHalfUpKeepsTheIntegerPartOfNegatives)
{
    EXPECT_EQ(DistribRoundHalfUp(2.5), 3);
    EXPECT_EQ(DistribRoundHalfUp(2.49), 2);
    EXPECT_EQ(DistribRoundHalfUp(-2.7), -2);
    EXPECT_EQ(DistribRoundHalfUp(0), 0);
}

} // namespace
