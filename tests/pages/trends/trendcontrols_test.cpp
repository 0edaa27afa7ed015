/*
 * Checks how the trend page's controls are packed into a fixed 32-byte block and read back from
 * the settings store. One test pins the byte layout, the other what a wrong block size or an
 * out-of-range width does to the object being read.
 */
#include "pages/trends/trendcontrols.h"

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "foundation/settings.h"
#include "tests/pages/storedcontrols.h"

namespace {

TEST(TrendControls, BlockLayoutAndReadBackAfterAWrite)
{
    TTrnControls c;
    c.FixHrt = true;
    c.MeanItem = 3;
    c.MeanSeconds = 45;
    c.Scale = 150;
    c.Filter = 5;
    c.HystoWidth = 40;
    c.Hysto = true;
    c.Mark = false;
    c.HystoIntvs = 12;
    // The differing values 3, 45, 150, 5, 40 and 12 fix the places of the numbers at offsets 4, 8,
    // 12, 16, 20 and 28, low byte first.
    const std::array<std::uint8_t, 32> expected { 1, 0, 0, 0, 3, 0, 0, 0, 45, 0, 0, 0, 150, 0, 0, 0, 5, 0, 0, 0, 40, 0,
        0, 0, 1, 0, 0, 0, 12, 0, 0, 0 };
    pagetest::ExpectStoredAs(c, expected, ProcessSettingsStore());
}

TEST(TrendControls, OtherSizesAndWidthsOutsideTenToNinetyAreIgnored)
{
    TSettingsStore& store = ProcessSettingsStore();
    const std::array<std::uint8_t, 31> shorter {};
    pagetest::StoreBlock(store, "Preference", "TrnControls", shorter);
    TTrnControls read;
    // Set beforehand so that the failed read can be seen to leave the object as it was.
    read.MeanItem = 1;
    EXPECT_FALSE(read.Read(store));
    EXPECT_EQ(read.MeanItem, 1);

    TTrnControls wide;
    wide.HystoWidth = 95;
    const auto block = wide.Encode();
    TTrnControls decoded;
    decoded.HystoWidth = 30;
    ASSERT_TRUE(decoded.Decode(block.data(), block.size()));
    // A width of 95 does not fail the decoding; the field just keeps its earlier 30. The bound 10
    // below is still accepted.
    EXPECT_EQ(decoded.HystoWidth, 30);
    wide.HystoWidth = 10;
    const auto edge = wide.Encode();
    ASSERT_TRUE(decoded.Decode(edge.data(), edge.size()));
    EXPECT_EQ(decoded.HystoWidth, 10);
}

} // namespace
