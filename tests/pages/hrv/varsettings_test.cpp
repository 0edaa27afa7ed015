/*
 * Checks how three groups of HRV page settings turn into fixed-size byte blocks and come back from
 * the settings store. The tests compare exact bytes, then read blocks of a wrong size and, for two
 * of the groups, a missing value, where Read must return false. They share the process-wide store
 * and can leave values in it, so each one writes or removes its value before reading it.
 */
#include "pages/hrv/varsettings.h"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/settings.h"
#include "tests/pages/storedcontrols.h"

namespace {

// Writes raw bytes without going through Encode, which is how the tests plant blocks of a size
// that Encode does not produce.
template <class TBytes> void storeBlock(const char* section, const char* name, const TBytes& block)
{
    pagetest::StoreBlock(ProcessSettingsStore(), section, name, block);
}

void removeValue(const char* section, const char* name)
{
    TSettingsStore& store = ProcessSettingsStore();
    if (store.openSection(section, false)) {
        store.deleteValue(name);
        store.closeSection();
    }
}

// The two numbers are 32-bit little-endian at offsets 4 and 12; the checks are single bytes at 0,
// 1, 8 and 9, and the bytes between stay zero.
TEST(VrsControls, LayoutAndRoundTripThroughTheStore)
{
    EXPECT_EQ(
        TVrsControls {}.Encode(), (std::array<std::uint8_t, 16> { 0, 0, 0, 0, 10, 0, 0, 0, 1, 0, 0, 0, 10, 0, 0, 0 }));

    TVrsControls c;
    c.ShowShortSegValues = true;
    c.ShowDistribValues = false;
    c.HystoEdit = 100;
    c.OnlyNNCheck = false;
    c.View3DCheck = true;
    c.View3DSlider = 19;
    const std::array<std::uint8_t, 16> expected { 1, 0, 0, 0, 100, 0, 0, 0, 0, 1, 0, 0, 19, 0, 0, 0 };
    pagetest::ExpectStoredAs(c, expected, ProcessSettingsStore());
}

// The round trip clamps HystoEdit to 1..100 and View3DSlider to 0..19, so 0 and 40 come back as 1
// and 19, while Decode still succeeds.
TEST(VrsControls, StoredValuesAreBroughtIntoTheControlsRanges)
{
    const struct
    {
        std::int32_t hysto;
        std::int32_t slider;
        std::int32_t hystoRead;
        std::int32_t sliderRead;
    } cases[] {
        { 1, 0, 1, 0 },
        { 100, 19, 100, 19 },
        { 0, 40, 1, 19 },
        { 101, -1, 100, 0 },
        { -7, 20, 1, 19 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slider);
        TVrsControls stored;
        stored.HystoEdit = c.hysto;
        stored.View3DSlider = c.slider;
        TVrsControls read;
        ASSERT_TRUE(read.Decode(stored.Encode()));
        EXPECT_EQ(read.HystoEdit, c.hystoRead);
        EXPECT_EQ(read.View3DSlider, c.sliderRead);
    }
}

TEST(VrsControls, AValueOfAnotherSizeLeavesTheControls)
{
    // Values other than the defaults, so that a failed Read that reset the controls would show up
    // as well as one that copied part of the block.
    TVrsControls changed;
    changed.View3DSlider = 3;
    changed.OnlyNNCheck = false;
    for (std::size_t size : { 15u, 17u }) {
        SCOPED_TRACE(size);
        TSettingsStore& store = ProcessSettingsStore();
        storeBlock("Preference", "VrsControls", std::vector<std::uint8_t>(size, 1));
        TVrsControls read = changed;
        EXPECT_FALSE(read.Read(store));
        EXPECT_EQ(read, changed);
    }
    removeValue("Preference", "VrsControls");
    TVrsControls read = changed;
    EXPECT_FALSE(read.Read(ProcessSettingsStore()));
    EXPECT_EQ(read, changed);
}

TEST(RhythmState, SevenBytesAndTheSpectralSubPageAlwaysShowsTheRhythmogram)
{
    TRhythmState state;
    EXPECT_EQ(state.Encode(), (std::array<std::uint8_t, 7> { 1, 0, 0, 0, 0, 0, 1 }));

    // Flag 7 is set but has no byte in the block, so it reads back as false; flag 6 is stored as 0
    // yet reads back as true.
    state.Flags = { false, true, true, false, true, false, false, true };
    EXPECT_EQ(state.Encode(), (std::array<std::uint8_t, 7> { 0, 1, 1, 0, 1, 0, 0 }));
    TSettingsStore& store = ProcessSettingsStore();
    ASSERT_TRUE(state.Write(store));
    TRhythmState read;
    ASSERT_TRUE(read.Read(store));
    EXPECT_EQ(read.Flags, (std::array<bool, 8> { false, true, true, false, true, false, true, false }));

    storeBlock("Desktop", "RhythmState", std::array<std::uint8_t, 8> { 1, 1, 1, 1, 1, 1, 1, 1 });
    TRhythmState other;
    other.Flags = { false, false, false, false, false, false, false, false };
    // Read reports failure for eight bytes and ignores them, yet still turns flag 6 on.
    EXPECT_FALSE(other.Read(store));
    EXPECT_EQ(other.Flags, (std::array<bool, 8> { false, false, false, false, false, false, true, false }));

    removeValue("Desktop", "RhythmState");
    TRhythmState missing;
    missing.Flags[6] = false;
    EXPECT_FALSE(missing.Read(store));
    EXPECT_TRUE(missing.Flags[6]);
}

TEST(RhythmGrid, SlotsFollowTheColumnsTheyAreTakenFrom)
{
    TRhythmGridWidths widths;
    EXPECT_EQ(widths.ColumnWidths(2), (std::vector<std::int32_t> { 200, 100, 100, 100, 100, 100, 280 }));

    // Columns 0 and 1, three RR ranges, then n + 2, n + 3, n + 4.
    const std::vector<std::int32_t> columns { 10, 20, 30, 40, 51, 60, 70, 80 };
    ASSERT_TRUE(widths.TakeColumnWidths(columns, 3));
    // Slots are not in column order: with n = 3, slots 3, 4 and 5 come from columns 6, 7 and 5.
    // The ranges 30, 40 and 51 share one slot holding 40, so their separate widths are lost.
    EXPECT_EQ(widths.Widths, (std::array<std::int32_t, 6> { 10, 20, 40, 70, 80, 60 }));
    EXPECT_EQ(widths.ColumnWidths(3), (std::vector<std::int32_t> { 10, 20, 40, 40, 40, 60, 70, 80 }));
    EXPECT_EQ(widths.Encode(),
        (std::array<std::uint8_t, 24> {
            10, 0, 0, 0, 20, 0, 0, 0, 40, 0, 0, 0, 70, 0, 0, 0, 80, 0, 0, 0, 60, 0, 0, 0 }));

    const TRhythmGridWidths before = widths;
    // Four ranges need nine columns, so eight are refused. Five columns do match zero ranges, but
    // leave no range width to take; either refusal keeps the old widths.
    EXPECT_FALSE(widths.TakeColumnWidths(columns, 4));
    EXPECT_FALSE(widths.TakeColumnWidths(std::vector<std::int32_t> { 1, 2, 3, 4, 5 }, 0));
    EXPECT_EQ(widths, before);
}

TEST(RhythmGrid, RoundTripAndValuesOfAnotherSize)
{
    TRhythmGridWidths widths;
    // 300 and 1000 do not fit in one byte, so the upper bytes of a width are exercised too.
    widths.Widths = { 150, 90, 64, 300, 1000, 75 };
    TSettingsStore& store = ProcessSettingsStore();
    ASSERT_TRUE(widths.Write(store));
    TRhythmGridWidths read;
    ASSERT_TRUE(read.Read(store));
    EXPECT_EQ(read, widths);

    storeBlock("Desktop", "RhythmGrid", std::array<std::uint8_t, 20> { 9, 9, 9, 9 });
    TRhythmGridWidths defaults;
    EXPECT_FALSE(defaults.Read(store));
    EXPECT_EQ(defaults, TRhythmGridWidths {});
}

} // namespace
