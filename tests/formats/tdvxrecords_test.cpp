/*
 * Pins the byte layout of TdvxDesktopInfo by writing through its helpers and inspecting the raw
 * record, then reading the same values back.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "formats/tdvxdesktopinfo.h"

TEST(TdvxDesktopInfo, NameTrailerValuesSitInTheThirdNamePart)
{
    TdvxDesktopInfo setup {};
    SetNameTrailer(setup, -2, 0x01020304);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&setup);
    // The two numbers lie unaligned and little-endian: -2 is FE FF FF FF at 66 to 69, and the
    // second follows at 70 to 73. Byte 428 was zero before the call, so SetNameTrailer sets it
    // too.
    EXPECT_EQ(bytes[64], 0);
    EXPECT_EQ(bytes[66], 0xFE);
    EXPECT_EQ(bytes[69], 0xFF);
    EXPECT_EQ(bytes[70], 0x04);
    EXPECT_EQ(bytes[73], 0x01);
    EXPECT_EQ(bytes[428], 1);
    std::int32_t first = 0, second = 0;
    GetNameTrailer(setup, first, second);
    EXPECT_EQ(first, -2);
    EXPECT_EQ(second, 0x01020304);
}

TEST(TdvxDesktopInfo, DateTimesConvertToAndFromSystemTime)
{
    TdvxDesktopInfo setup {};
    setup.StudyStart = SYSTEMTIME { 2024, 3, 4, 7, 9, 5, 7, 250 };
    const SYSTEMTIME start = setup.StudyStart;
    EXPECT_EQ(start.wYear, 2024);
    EXPECT_EQ(start.wDayOfWeek, 4);
    EXPECT_EQ(start.wMilliseconds, 250);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&setup);
    EXPECT_EQ(bytes[123], 0xE8); // 2024, little-endian at its odd offset
    EXPECT_EQ(bytes[124], 0x07);
    EXPECT_EQ(bytes[123 + 6], 7); // the day after the day of week
    EXPECT_EQ(bytes[123 + 14], 250);
}
