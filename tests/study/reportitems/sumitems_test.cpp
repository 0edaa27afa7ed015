#include "study/reportitems/sumitems.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/bytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SumReportItems, MaskSelectsKindsZeroTo54)
{
    TSumReportItems items;
    EXPECT_EQ(items.Mask(), 0u);
    items.SelectTrend(0, true);
    items.SelectTrend(33, true);
    items.SelectTrend(54, true);
    items.SelectTrend(55, true);
    items.SelectTrend(-1, true);
    EXPECT_TRUE(items.IsTrendSelected(33));
    EXPECT_FALSE(items.IsTrendSelected(55));
    EXPECT_FALSE(items.IsTrendSelected(-1));
    EXPECT_EQ(items.Mask(), (1ull << 0) | (1ull << 33) | (1ull << 54));
    items.SelectTrend(33, false);
    EXPECT_FALSE(items.IsTrendSelected(33));
    items.ClearItems();
    EXPECT_EQ(items.Mask(), 0u);
}

TEST(SumReportItems, BlockIsByteExactAndVersionZeroKeepsTheMask)
{
    TSumReportItems items;
    items.SelectTrend(1, true);
    items.SelectTrend(32, true);
    Bytes out;
    core::ByteWriter w(out);
    ASSERT_TRUE(items.SaveItemsInRange(w, 5, 10));
    EXPECT_EQ(out, (Bytes { 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0 }));

    TSumReportItems back;
    core::ByteReader r(out);
    ASSERT_TRUE(back.LoadItems(r));
    EXPECT_EQ(back.Mask(), items.Mask());

    const Bytes versionZero { 0, 0, 0, 0 };
    core::ByteReader r0(versionZero);
    EXPECT_TRUE(back.LoadItems(r0));
    EXPECT_EQ(back.Mask(), items.Mask());

    for (std::size_t n : { 0u, 3u, 4u, 11u }) {
        const Bytes cut(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
        core::ByteReader rc(cut);
        TSumReportItems fresh;
        EXPECT_FALSE(fresh.LoadItems(rc)) << n;
        EXPECT_EQ(fresh.Mask(), 0u) << n;
    }
}

} // namespace
