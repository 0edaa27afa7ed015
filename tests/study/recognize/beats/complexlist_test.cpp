/*
 * Checks a list that owns heartbeats and answers lookups by sample number. The helper appends
 * beats in the order given, and the tests compare what each search returns inside a beat, in the
 * gaps and past both ends. Others cover an empty list, offsets that leave the 32-bit range,
 * sorting of late arrivals and the handover of ownership. Searches rest on position order, so a
 * list filled out of order goes through EnsureSorted first.
 */
#include "study/recognize/beats/complexlist.h"

#include <climits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/study/recognize/recognize_fixture.h"

namespace {

using recognizetest::Beat;
using recognizetest::Positions;

// Beats at 100, 300, 500 with extents 90..160, 290..360, 490..560.
void fill(TComplexList& list, std::vector<std::int32_t> positions = { 100, 300, 500 })
{
    for (std::int32_t p : positions)
        list.Append(std::make_unique<TComplex>(Beat(p)));
}

TEST(ComplexList, SearchesBySample)
{
    TComplexList list;
    fill(list);
    struct Case
    {
        std::int32_t sample;
        std::int32_t index, nearest, slot, prev, next;
    };
    // Inside a beat, prev and next jump to the neighbouring beats' positions: 300 gives 100 and
    // 500. Outside every beat they move by one sample, so 161 gives 160 and 162, and next stays at
    // INT32_MAX instead of wrapping.
    const Case cases[] = {
        // before everything: no beat, the first is nearest, slot of the first beat starts at 0
        { 0, -1, 0, 0, -1, 1 },
        { 89, -1, 0, 0, 88, 90 },
        { 90, 0, 0, 0, 89, 300 }, // the first beat: prev gives sample - 1
        { 160, 0, 0, 0, 159, 300 },
        { 161, -1, 0, 1, 160, 162 }, // gap: 1 after the first beat's end, 129 before the second
        { 225, -1, 0, 1, 224, 226 }, // 65 and 65: the tie keeps the beat probed last
        { 226, -1, 1, 1, 225, 227 },
        { 300, 1, 1, 1, 100, 500 },
        { 560, 2, 2, 2, 300, 561 }, // the last beat: next gives sample + 1
        { 561, -1, 2, -1, 560, 562 },
        { INT32_MAX, -1, 2, -1, INT32_MAX - 1, INT32_MAX },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        EXPECT_EQ(list.FindComplexIndex(c.sample), c.index);
        // For a sample in no beat the index is -1, so At must accept -1 and return the same as the
        // failed FindComplex.
        EXPECT_EQ(list.FindComplex(c.sample), list.At(c.index));
        EXPECT_EQ(list.FindNearestComplexIndex(c.sample), c.nearest);
        EXPECT_EQ(list.FindComplexSlot(c.sample), c.slot);
        EXPECT_EQ(list.PrevComplexPosition(c.sample), c.prev);
        EXPECT_EQ(list.NextComplexPosition(c.sample), c.next);
    }
}

TEST(ComplexList, EmptyListFindsNothing)
{
    const TComplexList list;
    EXPECT_EQ(list.FindComplexIndex(5), -1);
    EXPECT_EQ(list.FindNearestComplexIndex(5), -1);
    EXPECT_EQ(list.FindComplexSlot(5), -1);
    EXPECT_EQ(list.PrevComplexPosition(5), 4);
    EXPECT_EQ(list.NextComplexPosition(5), 6);
    EXPECT_EQ(list.At(0), nullptr);
    EXPECT_EQ(list.First(), nullptr);
}

TEST(ComplexList, ExtremeOffsetsNeitherOverflowNorMisplaceTheExtent)
{
    TComplexList list;
    // Position plus T end passes INT32_MAX here, and the next beat's onset falls below INT32_MIN,
    // so both sums must be held at the limit instead of wrapping.
    TComplex far = Beat(INT32_MAX - 5, 'N', -10, 12, 32767);
    TComplex low = Beat(INT32_MIN + 5, 'N', -32768, 12, 0);
    list.Append(std::make_unique<TComplex>(low));
    list.Append(std::make_unique<TComplex>(far));
    EXPECT_EQ(formats::ComplexEnd(*list[1]), INT32_MAX);
    EXPECT_EQ(formats::ComplexStart(*list[0]), INT32_MIN);
    EXPECT_EQ(list.FindComplexIndex(INT32_MAX), 1);
    EXPECT_EQ(list.FindComplexIndex(INT32_MIN), 0);
    // The low beat ends at INT32_MIN + 17, which is 2147483631 samples from 0; the far one starts
    // at INT32_MAX - 15, which is 2147483632 away. The low beat wins by one sample, and its
    // distance must be computed without overflow.
    EXPECT_EQ(list.FindNearestComplexIndex(0), 0);
}

TEST(ComplexList, OutOfOrderAppendClearsSortedAndSortIsStable)
{
    TComplexList list;
    fill(list, { 100, 300 });
    EXPECT_TRUE(list.Sorted());
    TComplex a = Beat(200);
    // The two beats at 200 are otherwise equal, so this byte marks which one arrived first.
    a.Reserved80[0] = 1;
    TComplex b = Beat(200);
    b.Reserved80[0] = 2;
    list.Append(std::make_unique<TComplex>(a));
    EXPECT_FALSE(list.Sorted());
    list.Append(std::make_unique<TComplex>(b));
    list.EnsureSorted();
    EXPECT_TRUE(list.Sorted());
    EXPECT_EQ(Positions(list), (std::vector<std::int32_t> { 100, 200, 200, 300 }));
    // Equal positions keep their order of arrival, so that the same input gives the same list.
    EXPECT_EQ(list[1]->Reserved80[0], 1);
    EXPECT_EQ(list[2]->Reserved80[0], 2);

    TComplex c = Beat(200);
    c.Reserved80[0] = 3;
    // An insert goes behind beats of equal position: after 100, 200, 200 and before 300, hence
    // index 3.
    EXPECT_EQ(list.InsertSorted(std::make_unique<TComplex>(c)), 3);
    EXPECT_EQ(list.IndexOf(list[3]), 3);
    EXPECT_EQ(list.IndexOf(nullptr), -1);
}

TEST(ComplexList, TakeHandsOverOwnership)
{
    TComplexList list;
    fill(list);
    std::unique_ptr<TComplex> taken = list.Take(1);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->Position, 300);
    EXPECT_EQ(list.Take(7), nullptr);
    // The range is cut to what the list holds, so -3 to 99 takes the two beats left after Take(1).
    auto range = list.TakeRange(-3, 99);
    EXPECT_EQ(range.size(), 2u);
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.Append(nullptr), -1);
}

} // namespace
