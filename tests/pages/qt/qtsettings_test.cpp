/*
 * Pins the stored form of the QT page's settings to 40 bytes and checks that a block of another
 * size is refused.
 */
#include "pages/qt/qtsettings.h"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/settings.h"
#include "tests/pages/storedcontrols.h"

namespace {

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
    // Four bytes a field, low byte first: MeanEdit 10 lands at offset 8, AxisX 11 at 24.
    const std::array<std::uint8_t, 40> expected { 1, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 10, 0,
        0, 0, 11, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0 };
    TSettingsStore& store = ProcessSettingsStore();
    pagetest::ExpectStoredAs(c, expected, store);

    // 44 bytes instead of 40: Read must fail and leave the defaults.
    pagetest::StoreBlock(store, "Preference", "QtControls", std::vector<std::uint8_t>(44, 0));
    TQtControls untouched;
    EXPECT_FALSE(untouched.Read(store));
    EXPECT_EQ(untouched, TQtControls {});
}

} // namespace
