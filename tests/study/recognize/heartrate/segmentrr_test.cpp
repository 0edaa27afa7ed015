#include "study/recognize/heartrate/segmentrr.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/study/recognize/recognize_fixture.h"

namespace {

using recognizetest::Beat;

// Beats from sample 1000 at the given RR (samples), extents position - 10 .. position + 60.
void fill(TComplexList& beats, const std::vector<std::int32_t>& rr, const std::string& classes = {})
{
    std::int32_t position = 1000;
    for (std::size_t i = 0; i <= rr.size(); ++i) {
        TComplex c = Beat(position, i < classes.size() ? classes[i] : 'N');
        c.Rr = static_cast<std::int16_t>(i == 0 ? 400 : rr[i - 1]);
        beats.Append(std::make_unique<TComplex>(c));
        if (i < rr.size())
            position += rr[i];
    }
}

TEST(SegmentStatistics, SummarisesTheIntervals)
{
    TComplexList beats;
    // RR in ms: 800, 1000, 800, 1200, 800 ... ; beat 0's RR (400 samples) is never counted.
    fill(beats, { 200, 250, 200, 300, 200 });
    TSegmentStatistics s;
    GetSegmentStatistics(beats, 5, 0, 0, s);
    ASSERT_TRUE(s.Valid);
    EXPECT_EQ(s.Beats, 6);
    EXPECT_EQ(s.MinRr, 800);
    EXPECT_EQ(s.MinRrPosition, 1200); // the first of equal values
    EXPECT_EQ(s.MaxRr, 1200);
    EXPECT_EQ(s.MaxRrPosition, 1950);
    EXPECT_EQ(s.MeanRr, (800 * 3 + 1000 + 1200) / 5);
    EXPECT_EQ(s.Deviation, 178); // sqrt((3 * 120^2 + 80^2 + 280^2) / 4)
    EXPECT_EQ(s.Mode, 804); // bin 0: [800, 808]
    EXPECT_EQ(s.ModeShare, 3 * 100 / 6);
    // 2150 + 60 - 990 = 1220 samples: 4 s.
    EXPECT_EQ(s.Duration, " 0:00:04");

    TSegmentStatistics forward;
    GetSegmentStatistics(beats, 0, 5, 0, forward);
    EXPECT_EQ(forward.Mode, s.Mode);
    EXPECT_EQ(forward.Deviation, s.Deviation);
}

TEST(SegmentStatistics, EdgeCases)
{
    TComplexList beats;
    fill(beats, { 250, 250, 250, 2600, 250 }, "NNANNN");
    TSegmentStatistics s;
    // The artefact takes its own interval and the next; 2600 samples is over the 2500 default.
    GetSegmentStatistics(beats, 1, 5, 0, s);
    ASSERT_TRUE(s.Valid);
    EXPECT_EQ(s.MinRr, 1000);
    EXPECT_EQ(s.MaxRr, 1000);
    EXPECT_EQ(s.Mode, 1000);
    EXPECT_EQ(s.ModeShare, 2 * 100 / 5);
    EXPECT_EQ(s.Deviation, 0);
    GetSegmentStatistics(beats, 1, 5, 3000, s);
    EXPECT_EQ(s.MaxRr, 10400);

    GetSegmentStatistics(beats, 0, 0, 0, s); // one beat: its interval never counts
    EXPECT_FALSE(s.Valid);
    EXPECT_EQ(s.Beats, 1);
    EXPECT_EQ(s.Duration, " 0:00:00");
    GetSegmentStatistics(beats, 3, 3, 0, s); // after an artefact
    EXPECT_FALSE(s.Valid);
    GetSegmentStatistics(beats, 0, 6, 0, s);
    EXPECT_FALSE(s.Valid);
    EXPECT_EQ(s.Beats, 0);
    EXPECT_EQ(s.Duration, "");
}

} // namespace
