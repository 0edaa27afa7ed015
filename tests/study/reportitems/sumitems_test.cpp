/*
 * Checks a trend selection kept as a 64-bit mask, in which a kind's number and its bit's number
 * can differ. Selections made by kind are compared with the mask, then saved as a version word and
 * two mask words and read back. The table test goes both ways for each kind, from selection to bit
 * and from stored bit to selection.
 */
#include "study/reportitems/sumitems.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/bytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SumReportItems, MaskSelectsKindsZeroTo54)
{
    // Kinds 0, 49 and 13 own the mask bits 0, 33 and 54.
    TSumReportItems items;
    EXPECT_EQ(items.Mask(), 0u);
    items.SelectTrend(0, true);
    items.SelectTrend(49, true);
    items.SelectTrend(13, true);
    // Kinds 55 and -1 lie just outside 0..54; selecting them must leave the mask alone, or the
    // exact comparison below fails.
    items.SelectTrend(55, true);
    items.SelectTrend(-1, true);
    EXPECT_TRUE(items.IsTrendSelected(49));
    EXPECT_FALSE(items.IsTrendSelected(55));
    EXPECT_FALSE(items.IsTrendSelected(-1));
    EXPECT_EQ(items.Mask(), (1ull << 0) | (1ull << 33) | (1ull << 54));
    items.SelectTrend(49, false);
    EXPECT_FALSE(items.IsTrendSelected(49));
    items.ClearItems();
    EXPECT_EQ(items.Mask(), 0u);
}

TEST(SumReportItems, BlockIsByteExactAndVersionZeroKeepsTheMask)
{
    TSumReportItems items;
    items.SelectTrend(1, true);
    items.SelectTrend(43, true); // mask bit 32
    Bytes out;
    core::ByteWriter w(out);
    ASSERT_TRUE(items.SaveItemsInRange(w, 5, 10));
    // Three words, low byte first: the version 2, the low mask half with bit 1 set (2), and the
    // high half, where bit 32 becomes bit 0 (1). The range 5..10 leaves no trace.
    EXPECT_EQ(out, (Bytes { 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0 }));

    TSumReportItems back;
    core::ByteReader r(out);
    ASSERT_TRUE(back.LoadItems(r));
    EXPECT_EQ(back.Mask(), items.Mask());

    // A block of version 0 ends after its version word, so four bytes load and the earlier
    // selection stays.
    const Bytes versionZero { 0, 0, 0, 0 };
    core::ByteReader r0(versionZero);
    EXPECT_TRUE(back.LoadItems(r0));
    EXPECT_EQ(back.Mask(), items.Mask());

    // Cut to nothing, inside the version, right after it, and one byte short of the end.
    for (std::size_t n : { 0u, 3u, 4u, 11u }) {
        const Bytes cut(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
        core::ByteReader rc(cut);
        TSumReportItems fresh;
        EXPECT_FALSE(fresh.LoadItems(rc)) << n;
        EXPECT_EQ(fresh.Mask(), 0u) << n;
    }
}

// The report's own table from trend kind to mask bit: every kind has its bit, no two share one,
// and a mask read from a study selects the kinds of its bits.
TEST(SumReportItems, EveryKindOwnsTheBitOfTheReportsTable)
{
    const std::vector<int> bits
        = { 0, 1, 2, 3, 4, 5, 6, 53, 7, 8, 9, 10, 11, 54, 12, 13, 14, 52, 15, 16, 39, 51, 40, 41, 42, 43, 44, 17, 18,
              19, 20, 21, 22, 45, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 46, 47, 48, 49, 50, 33, 34, 35, 36, 37, 38 };
    ASSERT_EQ(bits.size(), static_cast<std::size_t>(TSumReportItems::KindCount));
    for (int kind = 0; kind < TSumReportItems::KindCount; ++kind) {
        SCOPED_TRACE(kind);
        TSumReportItems items;
        items.SelectTrend(kind, true);
        EXPECT_EQ(items.Mask(), 1ull << bits[static_cast<std::size_t>(kind)]);

        // A stored mask of only that bit reads back as that kind alone.
        const std::uint64_t mask = 1ull << bits[static_cast<std::size_t>(kind)];
        Bytes block;
        core::ByteWriter w(block);
        // Kind 13 has bit 54, so its low word is 0 and its high word 1 << 22.
        w.u32(2);
        w.u32(static_cast<std::uint32_t>(mask));
        w.u32(static_cast<std::uint32_t>(mask >> 32));
        TSumReportItems read;
        core::ByteReader r(block);
        ASSERT_TRUE(read.LoadItems(r));
        for (int other = 0; other < TSumReportItems::KindCount; ++other)
            EXPECT_EQ(read.IsTrendSelected(other), other == kind) << other;
    }
}

} // namespace
