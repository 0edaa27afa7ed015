/*
 * Pins the stored byte layout of TStControls and checks that a stored block of the wrong length is
 * rejected.
 */
#include "pages/st/stsettings.h"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/settings.h"
#include "tests/pages/storedcontrols.h"

namespace {

TEST(StControls, EveryFieldAtItsOffsetAndBackThroughTheStore)
{
    TStControls c;
    c.FixHrtCheck = true;
    c.MeanCombo = 4;
    c.MeanEdit = 0x0E10; // 3600
    c.ScaleSlider = 200;
    c.AutostopCheck = false;
    c.PlaySlider = 0x01F4; // 500
    c.AxisX = 7;
    c.AxisY = -1;
    c.QuantImposition = true;
    c.QuantView3D = true;
    // Each value is little-endian in a four-byte slot, so 0x0E10 becomes 0x10, 0x0E and -1 becomes
    // four 0xFF.
    const std::array<std::uint8_t, 44> expected { 1, 0, 0, 0, 4, 0, 0, 0, 0x10, 0x0E, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0,
        0xF4, 0x01, 0, 0, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0 };
    pagetest::ExpectStoredAs(c, expected, ProcessSettingsStore());
}

TEST(StControls, AValueOfAnotherSizeLeavesTheRecord)
{
    for (std::size_t size : { std::size_t { 40 }, std::size_t { 43 }, std::size_t { 45 }, std::size_t { 0 } }) {
        // Filled with ones, so even a partial read would change a field and fail the comparison
        // with a default record.
        pagetest::StoreBlock(ProcessSettingsStore(), "Preference", "StControls", std::vector<std::uint8_t>(size, 1));
        TStControls read;
        EXPECT_FALSE(read.Read(ProcessSettingsStore())) << size;
        EXPECT_EQ(read, TStControls {}) << size;
        EXPECT_EQ(read.AxisX, -1);
    }
}

} // namespace
