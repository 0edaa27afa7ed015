/*
 * Checks the steps around the P-wave search that need no library: choosing the stretch to search
 * before each beat, writing a found wave into the beat, clearing unlikely PQ values and storing
 * the distribution. Positions are in samples, 250 a second, and a beat made here extends from 10
 * before its position to 60 after it. Windows and PQ are measured from that start, whereas the P
 * offset counts from the position itself.
 */
#include "study/recognize/measures/pwave.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/study/recognize/recognize_fixture.h"

namespace {

using recognizetest::Beat;

// Confidence is a step of the probability whose upper limits belong to the lower step: 0.5 gives 1
// and 0.7 gives 2, but 0.71 gives 3. The percentage is rounded, so 0.455 becomes 46. Amplitudes
// change sign on the way into the beat, and leads without an amplitude read 0.
TEST(PWave, ApplyConfidenceProbabilityOffsetAndAmplitudes)
{
    struct Case
    {
        double p;
        int confidence, percent;
    };
    const std::int16_t amplitudes[2] = { 30, -12 };
    for (const Case c : { Case { 0.7, 2, 70 }, Case { 0.71, 3, 71 }, Case { 0.455, 1, 46 }, Case { 0.2, 0, 20 },
             Case { 0.5, 1, 50 } }) {
        TComplex beat = Beat(1000);
        const PWaveInfo info { 0, amplitudes, 2, c.p, 960, 0 };
        ApplyPWave(beat, info);
        EXPECT_EQ(beat.PConfidence, c.confidence) << c.p;
        EXPECT_EQ(beat.PProbability, c.percent) << c.p;
        EXPECT_EQ(beat.POffset, -40);
        EXPECT_EQ(beat.PWave[0], -30);
        EXPECT_EQ(beat.PWave[1], 12);
        EXPECT_EQ(beat.PWave[2], 0);
    }
    // 80 samples before the beat: not its P wave, the fields are cleared.
    TComplex far = Beat(1000);
    // Old values are set first, so that the zeros below prove clearing and not just an untouched
    // beat.
    far.POffset = -30;
    far.PProbability = 90;
    ApplyPWave(far, PWaveInfo { 0, amplitudes, 2, 0.9, 920, 0 });
    EXPECT_EQ(far.POffset, 0);
    EXPECT_EQ(far.PProbability, 0);
}

// A window ends where its beat starts and begins where the previous beat ends, but holds at most
// 625 samples: the gap of 750 is cut, the gap of 500 is taken whole. The first beat has no
// predecessor and gets 125 samples.
TEST(PWave, WindowsFollowTheGapsAndSkipOtherClasses)
{
    TComplexList list;
    // Gaps of 3 s and 2 s before the second and the third beat; a 'V' beat gets no window.
    list.Append(std::make_unique<TComplex>(Beat(200)));
    list.Append(std::make_unique<TComplex>(Beat(200 + 60 + 750 + 10)));
    list.Append(std::make_unique<TComplex>(Beat(1020 + 60 + 500 + 10)));
    list.Append(std::make_unique<TComplex>(Beat(2000, 'V')));
    const auto windows = BuildPWaveWindows(list, 0, 3);
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[0].From, 200 - 10 - 125);
    EXPECT_EQ(windows[0].To, 190);
    EXPECT_EQ(windows[1].To - windows[1].From, 625);
    EXPECT_EQ(windows[2].To - windows[2].From, 500);
    EXPECT_EQ(windows[2].Complex, list[2]);
    // A range from the middle starts at the end of the beat before it.
    const auto tail = BuildPWaveWindows(list, 2, 2);
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_EQ(tail[0].From, 1020 + 60);
}

TEST(PWave, PqOutliersAreClearedFromTheSparseTop)
{
    TComplexList list;
    // 99 beats with PQ 160 ms, one with PQ 400 ms: the top bin holds 1 % and is cut.
    for (int i = 0; i < 100; ++i) {
        TComplex c = Beat(1000 * (i + 1));
        // PQ runs from the P onset to the beat's start, 10 samples before its position: (50 - 10)
        // * 4 ms = 160 and (110 - 10) * 4 ms = 400.
        c.POffset = static_cast<std::int16_t>(i == 50 ? -110 : -50);
        list.Append(std::make_unique<TComplex>(c));
    }
    CleanPqOutliers(list);
    EXPECT_EQ(list[50]->POffset, 0);
    EXPECT_EQ(list[49]->POffset, -50);

    // All equal: nothing is cleared.
    TComplexList equal;
    for (int i = 0; i < 10; ++i) {
        TComplex c = Beat(1000 * (i + 1));
        c.POffset = -50;
        equal.Append(std::make_unique<TComplex>(c));
    }
    CleanPqOutliers(equal);
    for (const TComplex* c : equal.View())
        EXPECT_EQ(c->POffset, -50);
}

TEST(PWave, DistributionSectionRoundTripsAndRefusesBadCounts)
{
    TPWaveDistribution d;
    d.Resize(2);
    d.Head.Words[4] = 9;
    d.Second[1].Words[0] = -3;
    EXPECT_TRUE(d.Filled());
    std::vector<std::uint8_t> bytes;
    core::ByteWriter w(bytes);
    d.Write(w);
    // A count of 4 bytes, a head of 20 and 40 for each of the two entries.
    EXPECT_EQ(bytes.size(), 4u + 20 + 2 * 40);
    TPWaveDistribution back;
    core::ByteReader r(bytes);
    ASSERT_TRUE(back.Read(r));
    EXPECT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Second[1].Words[0], -3);

    // A count of 5 with nothing behind it fails, and the two entries read earlier are dropped as
    // well.
    const std::vector<std::uint8_t> five { 5, 0, 0, 0 };
    core::ByteReader r5(five);
    EXPECT_FALSE(back.Read(r5));
    EXPECT_EQ(back.Count(), 0);

    // A count of zero is valid and reads as an empty distribution.
    const std::vector<std::uint8_t> zero { 0, 0, 0, 0 };
    core::ByteReader r0(zero);
    EXPECT_TRUE(back.Read(r0));
    EXPECT_FALSE(back.Filled());

    // One byte short: the read fails and leaves no partly read entries.
    bytes.pop_back();
    core::ByteReader rs(bytes);
    EXPECT_FALSE(back.Read(rs));
    EXPECT_EQ(back.Count(), 0);
}

} // namespace
