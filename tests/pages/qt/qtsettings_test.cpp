#include "pages/qt/qtsettings.h"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/settings.h"

namespace {

void storeQtBlock(const char* name, const std::vector<std::uint8_t>& block)
{
    TSettingsStore& store = ProcessSettingsStore();
    ASSERT_TRUE(store.storeInSection("Preference", [&] { return store.writeBinary(name, block.data(), block.size()); }));
}

TEST(QtControls, EveryFieldAtItsOffsetAndBackThroughTheStore)
{
    TQtControls c;
    c.FixHrtCheck = true;
    c.MeanCombo = 0;
    c.MeanEdit = 10;
    c.ScaleSlider = 50;
    c.ShowMarkCheck = true;
    c.PlaySlider = 10;
    c.AxisX = 11;
    c.AxisY = 2;
    c.VisualCombo = 2;
    c.QuantView3D = true;
    const std::array<std::uint8_t, 40> expected { 1, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 10, 0,
        0, 0, 11, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0 };
    EXPECT_EQ(c.Encode(), expected);

    TSettingsStore& store = ProcessSettingsStore();
    ASSERT_TRUE(c.Write(store));
    TQtControls read;
    ASSERT_TRUE(read.Read(store));
    EXPECT_EQ(read, c);

    storeQtBlock("QtControls", std::vector<std::uint8_t>(44, 0));
    TQtControls untouched;
    EXPECT_FALSE(untouched.Read(store));
    EXPECT_EQ(untouched, TQtControls {});
}

} // namespace
