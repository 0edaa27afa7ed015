/*
 * Checks the selection of twenty trends and its stored form. With the full selection, saving
 * writes the same 14 bytes with or without a range, and loading steps over 14 bytes whatever they
 * hold.
 */
#include "study/reportitems/trenditems.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/bytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(TrendReportItems, FixedBlockWrittenAndPassedOver)
{
    TTrendReportItems items;
    EXPECT_EQ(items.Selection(), 0xFFFFFu);
    const Bytes expected { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    Bytes out;
    core::ByteWriter w(out);
    ASSERT_TRUE(items.SaveItems(w));
    ASSERT_TRUE(items.SaveItemsInRange(w, 100, 200));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 14), expected);
    EXPECT_EQ(Bytes(out.begin() + 14, out.end()), expected);

    // Content is ignored on reading; only the length matters.
    Bytes other(15, 0xAB);
    // 15 bytes are on offer and 14 are taken, so the reader must stop one short of the end.
    core::ByteReader r(other);
    EXPECT_TRUE(items.LoadItems(r));
    EXPECT_EQ(r.position(), 14u);
    const Bytes short13(13, 0);
    core::ByteReader cut(short13);
    EXPECT_FALSE(items.LoadItems(cut));
}

TEST(TrendReportItems, TrendsOutsideTheTwentyAreNeitherSelectedNorChanged)
{
    TTrendReportItems items;
    EXPECT_TRUE(items.IsTrendSelected(0));
    EXPECT_TRUE(items.IsTrendSelected(19));
    EXPECT_FALSE(items.IsTrendSelected(20));
    EXPECT_FALSE(items.IsTrendSelected(-1));
    items.SelectTrend(3, false);
    items.SelectTrend(20, false);
    items.SelectTrend(-1, true);
    // Only bit 3 (value 8) is cleared: 0xFFFFF - 8 = 0xFFFF7. Trends 20 and -1 change nothing.
    EXPECT_EQ(items.Selection(), 0xFFFF7u);
    items.ClearItems(); // every trend again
    EXPECT_EQ(items.Selection(), 0xFFFFFu);
}

} // namespace
