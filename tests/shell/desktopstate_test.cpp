#include "shell/desktopstate.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopState, WindowStateRoundTripsAndRejectsOtherSizes)
{
    TWindowStateRecord record { -8, 12, 1280, 990, 2, 400 };
    const auto bytes = EncodeWindowState(record);
    EXPECT_EQ(bytes[0], 0xF8); // little-endian -8
    EXPECT_EQ(bytes[3], 0xFF);
    for (std::size_t i = 24; i < 32; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    const auto back = DecodeWindowState(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Left, -8);
    EXPECT_EQ(back->Top, 12);
    EXPECT_EQ(back->Width, 1280);
    EXPECT_EQ(back->Height, 990);
    EXPECT_EQ(back->State, 2);
    EXPECT_EQ(back->Extra1, 400);
    EXPECT_FALSE(DecodeWindowState(std::span(bytes.data(), 31)).has_value());
    const std::array<uint8_t, 33> longer {};
    EXPECT_FALSE(DecodeWindowState(longer).has_value());
}

TEST(DesktopState, StoredPlacementMustFitTheFormsLimits)
{
    struct Case
    {
        const char* what;
        TWindowStateRecord record;
        bool valid;
    };
    const std::vector<Case> cases = {
        { "ordinary", { 0, 0, 1024, 700, 0, 300 }, true },
        { "minimum sizes", { 0, 0, 780, 520, 1, 172 }, true },
        { "too narrow", { 0, 0, 779, 700, 0, 300 }, false },
        { "too low", { 0, 0, 1024, 519, 0, 300 }, false },
        { "upper below its minimum", { 0, 0, 1024, 700, 0, 171 }, false },
        { "upper equals the height", { 0, 0, 1024, 700, 0, 700 }, false },
        { "window state 3", { 0, 0, 1024, 700, 3, 300 }, false },
        { "negative window state", { 0, 0, 1024, 700, -1, 300 }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWindowStateValid(c.record), c.valid) << c.what;
}

TEST(DesktopState, DefaultLayoutCoversTheWorkArea)
{
    EXPECT_EQ(DefaultWindowRect(QRect(0, 0, 1280, 1000)), QRect(0, -1, 1280, 1002));
    // (client - tool bar - status bar) / 2, less 26 / 14 / r + 1.
    EXPECT_EQ(DefaultUpperHeight(900, 26, 23, 1024), (900 - 26 - 23) / 2 - 26);
    EXPECT_EQ(DefaultUpperHeight(700, 26, 23, 768), (700 - 26 - 23) / 2 - 14);
    EXPECT_EQ(DefaultUpperHeight(800, 26, 23, 900), (800 - 26 - 23) / 2 - 24); // 22.5 rounds to 23
    EXPECT_EQ(DefaultUpperHeight(1000, 26, 23, 1080), (1000 - 26 - 23) / 2 - 28); // 27 + 1
}

TEST(DesktopState, CollapsedFlagsFollowThePages)
{
    int total = 0;
    for (int count : kCollapsiblePerPage)
        total += count;
    EXPECT_EQ(total, kCollapsiblePanelCount);
    EXPECT_EQ(FirstCollapsedFlag(0), 0);
    EXPECT_EQ(FirstCollapsedFlag(4), 11); // HRV
    EXPECT_EQ(FirstCollapsedFlag(6), 20); // QT
    EXPECT_EQ(FirstCollapsedFlag(9), 30); // conclusion
}

TEST(DesktopState, SplitKeepsItsProportion)
{
    TSplitRatio split;
    split.Set(300);
    split.WindowResizing(1000, 500);
    EXPECT_DOUBLE_EQ(split.StoredUpperHeight(), 600);
    split.WindowResizing(500, 1000);
    EXPECT_EQ(split.UpperHeight(), 300);
    split.WindowResizing(200, 500); // would fall below the minimum
    EXPECT_EQ(split.UpperHeight(), kUpperMinHeight);
    split.WindowResizing(100, 200); // at the minimum and shrinking: stays
    EXPECT_EQ(split.UpperHeight(), kUpperMinHeight);
    split.WindowResizing(400, 200); // growing scales even from the minimum
    EXPECT_EQ(split.UpperHeight(), 2 * kUpperMinHeight);
    split.WindowResizing(10, 0); // no current height: ratio 1
    EXPECT_EQ(split.UpperHeight(), 2 * kUpperMinHeight);
}

TEST(DesktopState, CommandLineTakesAFileAndTheDataFlagInAnyCase)
{
    EXPECT_TRUE(ParseStartArguments({}).FilePath.isEmpty());
    const auto plain = ParseStartArguments({ QStringLiteral("/data/a.rsh") });
    EXPECT_EQ(plain.FilePath, QStringLiteral("/data/a.rsh"));
    EXPECT_FALSE(plain.AskPatientData);
    EXPECT_TRUE(ParseStartArguments({ QStringLiteral("a.rsh"), QStringLiteral("-D") }).AskPatientData);
    EXPECT_TRUE(ParseStartArguments({ QStringLiteral("a.rsh"), QStringLiteral("-d") }).AskPatientData);
    EXPECT_FALSE(ParseStartArguments({ QStringLiteral("a.rsh"), QStringLiteral("-dx") }).AskPatientData);
}

} // namespace
