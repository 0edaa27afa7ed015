#include "study/recognize/beats/selector.h"

#include <vector>

#include <gtest/gtest.h>

#include "tests/study/recognize/recognize_fixture.h"

namespace {

using recognizetest::Beat;
using recognizetest::Environment;
using recognizetest::TestSignal;

// Beats at 1000, 1500, ... 3500 (extents position - 10 .. position + 60) in a signal of 10000.
class SelectorTest : public ::testing::Test
{
protected:
    SelectorTest()
        : signal(10000, 1, [](std::int64_t, int) { return 0; })
        , results(&signal.Source(), env.Defaults, env.Settings, nullptr)
        , selector(results)
    {
        for (int i = 0; i < 6; ++i)
            results.AppendComplex(Beat(1000 + 500 * i));
        selector.OnChange = [this](TSelector&) { ++changes; };
    }

    std::vector<std::int32_t> indexes() const { return selector.Complexes; }

    Environment env;
    TestSignal signal;
    TRecognize results;
    TSelector selector;
    int changes = 0;
};

TEST_F(SelectorTest, SelectIntervalTakesTheBeatsInside)
{
    struct Case
    {
        std::int32_t start, end;
        std::vector<TSelInterval> intervals;
        std::vector<std::int32_t> beats;
    };
    const Case cases[] = {
        { 1400, 2600, { { 1400, 2600 } }, { 1, 2, 3 } }, { 2600, 1400, { { 1400, 2600 } }, { 1, 2, 3 } }, // swapped
        { -50, 1200, { { 0, 1200 } }, { 0 } }, // start raised to 0
        { 3400, 99999, { { 3400, 9999 } }, { 5 } }, // end held to the recording
        { 1100, 1400, { { 1100, 1400 } }, {} }, // no beat position inside
        { 0, 9999, { { 0, 9999 } }, { 0, 1, 2, 3, 4, 5 } }, { 1495, 1500, { { 1495, 1500 } }, { 1 } },
        { 1500, 1500, {}, {} }, // start equal to end selects nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        selector.SelectInterval(c.start, c.end);
        EXPECT_EQ(selector.Intervals, c.intervals);
        EXPECT_EQ(indexes(), c.beats);
        EXPECT_FALSE(selector.ComplexMode);
    }
    // An interval beyond the beats selects what one clamped to their extents selects.
    selector.SelectInterval(10, 9000);
    const auto wide = indexes();
    selector.SelectInterval(990, 3560);
    EXPECT_EQ(indexes(), wide);
}

TEST_F(SelectorTest, ComplexModeBatchesAndNotifications)
{
    selector.SelectInterval(1400, 2600);
    changes = 0;
    selector.AddComplex(results.Complexes[4]); // leaves interval mode: Clear notifies, then the add
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(selector.ComplexMode);
    EXPECT_EQ(indexes(), (std::vector<std::int32_t> { 4 }));
    EXPECT_EQ(selector.Intervals, (std::vector<TSelInterval> { { 2990, 3060 } }));

    changes = 0;
    selector.BeginUpdate();
    for (int i : { 5, 0, 5, 2 })
        selector.AddComplex(results.Complexes[i]);
    EXPECT_TRUE(selector.Contains(1000)); // answered from the indexes while updating
    EXPECT_FALSE(selector.Contains(1500));
    EXPECT_EQ(changes, 0);
    selector.EndUpdate();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(indexes(), (std::vector<std::int32_t> { 0, 2, 4, 5 }));
    EXPECT_EQ(selector.GetIntervalCount(), 5); // the beat added twice has two intervals
    EXPECT_EQ(selector.GetInterval(0)->Start, 990);
    EXPECT_EQ(selector.GetInterval(5), nullptr);
    EXPECT_EQ(selector.GetInterval(-1), nullptr);
    EXPECT_EQ(selector.GetStart(), -1);
    EXPECT_TRUE(selector.Contains(3510));
    EXPECT_FALSE(selector.InSingleInterval(3510));
    EXPECT_EQ(selector.FindInterval(2000), 1);
    EXPECT_EQ(selector.FindInterval(1200), -1);

    // A beat whose position lies in no extent adds an interval but no index.
    TComplex stray = Beat(1250);
    selector.Clear();
    selector.AddComplex(&stray);
    EXPECT_FALSE(selector.ComplexMode);
    EXPECT_EQ(selector.GetIntervalCount(), 1);
    EXPECT_TRUE(indexes().empty());
}

TEST_F(SelectorTest, RemoveAtAndClear)
{
    selector.SelectInterval(900, 2600);
    selector.RemoveAt(2000); // inside the single interval: it goes, and only beat 2's index
    EXPECT_EQ(selector.GetIntervalCount(), 0);
    EXPECT_EQ(indexes(), (std::vector<std::int32_t> { 0, 1, 3 }));
    EXPECT_TRUE(selector.ComplexMode);

    changes = 0;
    selector.Clear(); // no interval: nothing happens, indexes stay
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(indexes(), (std::vector<std::int32_t> { 0, 1, 3 }));

    selector.SelectInterval(900, 2600);
    selector.Clear();
    EXPECT_TRUE(indexes().empty());
    EXPECT_FALSE(selector.ComplexMode);
    EXPECT_EQ(changes, 2);
}

TEST_F(SelectorTest, RemappingAfterTheBeatListChanged)
{
    selector.BeginUpdate();
    for (int i : { 1, 3, 5 })
        selector.AddComplex(results.Complexes[i]);
    selector.EndUpdate();

    // Beats changed in place: intervals follow the beats; an index past the list is dropped.
    results.Complexes[3]->TEnd = 100;
    selector.Complexes.push_back(17);
    changes = 0;
    selector.IntervalsFromComplexes();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(indexes(), (std::vector<std::int32_t> { 1, 3, 5 }));
    EXPECT_EQ(selector.Intervals[1], (TSelInterval { 2490, 2600 }));

    // A rebuilt list: beat 1 gone, a beat added before everything; the interval whose middle
    // lies in no beat any more is dropped, the others re-mapped.
    results.DeleteComplex(1);
    results.InsertComplex(Beat(500));
    changes = 0;
    selector.ComplexesFromIntervals();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(indexes(), (std::vector<std::int32_t> { 3, 5 }));
    EXPECT_EQ(selector.GetIntervalCount(), 2);

    // Interval mode re-selects its interval; two intervals there clear the selection.
    selector.SelectInterval(400, 1100);
    selector.ComplexesFromIntervals();
    EXPECT_EQ(indexes(), (std::vector<std::int32_t> { 0, 1 }));
    selector.Intervals.push_back(TSelInterval { 5000, 5100 });
    selector.ComplexesFromIntervals();
    EXPECT_EQ(selector.GetIntervalCount(), 0);
    EXPECT_TRUE(indexes().empty());
}

TEST(SelectorWithoutSignal, IntervalEndIsNotHeld)
{
    Environment env;
    TRecognize results(nullptr, env.Defaults, env.Settings, nullptr);
    TSelector selector(results);
    selector.SelectInterval(5, 40000);
    EXPECT_EQ(selector.GetEnd(), 40000);
    EXPECT_TRUE(selector.InSingleInterval(40000));
}

} // namespace
