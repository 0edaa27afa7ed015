/*
 * Checks the conversions between the recorder's raw byte blocks and the library's structures, in
 * both directions where both exist. Each test fills a source with values that reveal their origin,
 * converts it, and compares fixed offsets in the result. Targets are often prefilled with a
 * non-zero pattern, so that a byte the conversion fails to write shows up. The last test covers
 * the card layout, which depends on the model code and an option mask.
 */
#include "dvxlink/kit/converters.h"

#include <array>
#include <cstring>

#include <gtest/gtest.h>

#include "dvxlink/kit/setupsample.h"

using namespace DVX;

namespace {

void putI32(std::uint8_t* p, std::int32_t v)
{
    std::memcpy(p, &v, 4);
}

// Reads by byte offset rather than by member, so the checks pin the memory layout of the
// structure; memcpy keeps the read valid at an unaligned address.
std::int32_t word(const void* record, std::size_t offset)
{
    std::int32_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(record) + offset, 4);
    return v;
}

std::uint16_t u16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

} // namespace

TEST(Converters, ScreeningWordsArePermutedAndAveraged)
{
    std::array<std::uint8_t, DeviceScreeningSize> r {};
    for (int i = 0; i < 24; ++i)
        putI32(r.data() + 4 * i, 1000 + 4 * i); // each word names its own offset
    // The last three words are not moved but combined: two sums at 84 and 88, and the count at 92
    // that divides them.
    putI32(r.data() + 84, 700);
    putI32(r.data() + 88, -700);
    putI32(r.data() + 92, 3);
    TdvxScreening out;
    // The pattern makes the zeros expected at offsets 76 and 112 meaningful, since they must have
    // been written.
    std::memset(&out, 0x55, sizeof out);
    ScreeningFromDevice(r, out);
    // Pairs of target offset and source offset. Target 12, for example, takes the word from source
    // 52, which holds 1052.
    const std::pair<int, int> moves[]
        = { { 0, 0 }, { 4, 4 }, { 8, 8 }, { 12, 52 }, { 16, 36 }, { 20, 40 }, { 24, 16 }, { 28, 20 }, { 32, 24 },
              { 36, 56 }, { 40, 44 }, { 44, 48 }, { 48, 28 }, { 52, 12 }, { 56, 64 }, { 60, 60 }, { 64, 68 } };
    for (const auto& [to, from] : moves)
        EXPECT_EQ(word(&out, static_cast<std::size_t>(to)), 1000 + from) << to;
    // 700 / 3 = 233.3 and -700 / 3 = -233.3: both are cut toward zero, not rounded down.
    EXPECT_EQ(int { out.StShiftDispersion }, 233);
    EXPECT_EQ(int { out.StSlopeDispersion }, -233);
    EXPECT_EQ(word(&out, 76), 0);
    EXPECT_EQ(word(&out, 112), 0);

    putI32(r.data() + 92, 0); // no count: no averages
    ScreeningFromDevice(r, out);
    EXPECT_EQ(int { out.StShiftDispersion }, 0);
    // The quotient of INT32_MIN and -1 does not fit in 32 bits, and a plain integer division can
    // stop the process. Only survival is tested, not a result.
    putI32(r.data() + 84, INT32_MIN);
    putI32(r.data() + 92, -1); // must not trap
    ScreeningFromDevice(r, out);
}

TEST(Converters, CustomProfileRoundTripsThroughTheRecorderBlocks)
{
    TdvxCustomProfile p {};
    p.BpProgram = 0x42;
    p.BpSwitches = 0b11;
    p.BpSwitches2 = 0b10;
    DVXTEST::putSchedule(p, { 420, 1380, 15, 30, { 600, 660, 5, 700, 760, 10 } });
    for (int i = 0; i < 6; ++i)
        p.BpProgramValues[i] = static_cast<std::uint16_t>(0x1000 + i);
    DVXTEST::putArray(p, &TdvxCustomProfile::ProfileValues, { 0x2222, 0x3333, 0x44 });
    DVXTEST::putArray(p, &TdvxCustomProfile::BpProgramSwitches, { 1, 0, 0, 1 });
    p.ExtBpSetting1 = 3;
    p.ExtBpSetting2 = 12;
    p.BpSwitch417 = 1;
    p.HfMark = 1;

    std::array<std::uint8_t, ProfileBlockXSize> x;
    std::array<std::uint8_t, ProfileBlockYSize> y;
    // Filled with a pattern so that the zeros checked at both ends of the first block prove that
    // the conversion clears it.
    x.fill(0xAA);
    y.fill(0xAA);
    CustomProfileToDevice(p, x, y);
    EXPECT_EQ(x[3], 0x42);
    // The first switch byte, 0b11, sets bits 0 and 4; the second, 0b10, sets only bit 5 and leaves
    // bit 1 clear.
    EXPECT_EQ(x[2], 0b0011'0001); // P1 bits to 0 and 4, P2 bits to 1 and 5
    EXPECT_EQ(u16(&x[4]), 420);
    EXPECT_EQ(x[8], 15);
    EXPECT_EQ(x[18], 5);
    EXPECT_EQ(u16(&x[14]), 700);
    EXPECT_EQ(x[19], 10);
    EXPECT_EQ(u16(&y[8]), 0x1000);
    EXPECT_EQ(y[16], 0x02); // byte field: the low byte of 0x1002
    // The three profile values are not stored in index order: the third, a single byte, sits at 20
    // between the two words at 18 and 22.
    EXPECT_EQ(u16(&y[18]), 0x2222);
    EXPECT_EQ(u16(&y[22]), 0x3333);
    EXPECT_EQ(y[20], 0x44);
    // The four program switches run backwards: the first lands in bit 3 and the last in bit 0.
    EXPECT_EQ(y[24], 0b0110'1001); // 41 -> bit 3, 44 -> bit 0, 47 -> bit 5, 48 -> bit 6
    // Two settings share the byte: 3 in the low half and 12 in the high half.
    EXPECT_EQ(y[25], 0xC3);
    EXPECT_EQ(x[0], 0); // zeroed: the caller puts the program number there
    EXPECT_EQ(x[95], 0);

    TdvxCustomProfile back;
    std::memset(&back, 0xFF, sizeof back);
    CustomProfileFromDevice(x, y, back);
    // What the blocks keep comes back; the byte fields lose their high bytes.
    TdvxCustomProfile expected = p;
    expected.BpProgramValues[2] &= 0xFF;
    expected.BpProgramValues[5] &= 0xFF;
    // Compares the whole object, so a field the reverse conversion skips would still hold 0xFF and
    // fail.
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0);
}

TEST(Converters, BpHeaderFieldsFromTheStudyBlock)
{
    std::array<std::uint8_t, BpHeaderSize> h {};
    h[4] = 21; // hardware with the extra settings from sub-version 17 on
    h[27] = 17;
    std::array<std::uint8_t, StudyBlockSize> b {};
    b[0] = 0xAA;
    b[1] = 30; // second
    b[2] = 15; // minute
    b[3] = 9; // hour
    b[4] = 7; // day
    b[5] = 3; // month
    b[6] = 0xE8; // year 2024
    b[7] = 0x07;
    b[18] = 0x34;
    b[19] = 0x12;
    b[20] = 0x99;
    b[22] = 0x78;
    b[23] = 0x56;
    b[24] = 0b0110'0101;
    b[25] = 0x50; // first 0 (becomes 3), second 5
    DesktopFromDeviceV1(b, h);
    EXPECT_EQ(h[38], 1);
    // The order is that of SYSTEMTIME, with the day of the week third; it is left 0, as are the
    // milliseconds.
    const std::uint16_t expectedTime[8] = { 2024, 3, 0, 7, 9, 15, 30, 0 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(u16(&h[39 + 2 * i]), expectedTime[i]) << i;
    EXPECT_EQ(u16(&h[55]), 0x1234);
    EXPECT_EQ(h[57], 0x99);
    EXPECT_EQ(u16(&h[58]), 0x5678);
    // Bits 0 to 3 of the switch byte 0b0110'0101 spread over four header bytes, lowest bit first;
    // its bits 5 and 6 give the ones at 66 and 67.
    EXPECT_EQ((std::array<int, 4> { h[60], h[61], h[62], h[63] }), (std::array<int, 4> { 1, 0, 1, 0 }));
    EXPECT_EQ(h[64], 3);
    EXPECT_EQ(h[65], 5);
    EXPECT_EQ(h[66], 1);
    EXPECT_EQ(h[67], 1);

    h[27] = 16; // now without the extra settings: both 0
    DesktopFromDeviceV1(b, h);
    EXPECT_EQ(h[64], 0);
    EXPECT_EQ(h[65], 0);
}

TEST(Converters, BpHeaderFieldsFromTheSetUpRecord)
{
    std::array<std::uint8_t, BpHeaderSize> h {};
    h[4] = 194; // C0 series with blood pressure: has the extra settings
    TdvxDesktopInfo s {};
    s.Valid = 1;
    s.NameStamp = SYSTEMTIME { 2024, 2, 0, 30, 8, 0, 0, 0 }; // no valid date
    DVXTEST::putArray(s, &TdvxDesktopInfo::ProfileValues, { 0x1111, 0x2222, 0x0133 });
    DVXTEST::putArray(s, &TdvxDesktopInfo::BpProgramSwitches, { 4, 0, 0, 7 });
    s.OscillometricBp = 1;
    s.ExtBpSetting2 = 9;
    s.HfMark = 1;
    DesktopFromDeviceV2(s, h);
    EXPECT_EQ(h[38], 0); // cleared: the stamp is no date
    // An impossible date clears only the valid mark; the stamp itself is still copied.
    EXPECT_EQ(u16(&h[39]), 2024);
    EXPECT_EQ(u16(&h[55]), 0x1111);
    // The third value keeps only its low byte, 0x33 of 0x0133, and again lies between the two
    // words.
    EXPECT_EQ(h[57], 0x33);
    EXPECT_EQ(u16(&h[58]), 0x2222);
    // The switches are reversed here as well: the last one goes to the first header byte, which
    // matches the bit order of the recorder block.
    EXPECT_EQ(h[60], 7);
    EXPECT_EQ(h[63], 4);
    EXPECT_EQ(h[64], 3);
    EXPECT_EQ(h[65], 9);
    EXPECT_EQ(h[67], 1);

    s.NameStamp.wDay = 29;
    s.Valid = 2; // only the value 1 is ever cleared
    s.OscillometricBp = 0; // no method on: the extra settings are 0
    DesktopFromDeviceV2(s, h);
    EXPECT_EQ(h[38], 2);
    EXPECT_EQ(h[64], 0);
    EXPECT_EQ(h[65], 0);

    DesktopBpDefaults(s, 194, 0, 0);
    EXPECT_EQ(s.ExtBpSetting2, 0);
    // Either measuring method is enough to keep the extra settings: the first, still 0, becomes 3,
    // and the second keeps its 6.
    s.AuscultatoryBp = 1;
    s.ExtBpSetting2 = 6;
    DesktopBpDefaults(s, 194, 0, 0);
    EXPECT_EQ(s.ExtBpSetting1, 3);
    EXPECT_EQ(s.ExtBpSetting2, 6);
}

TEST(Converters, CardGeometryByModel)
{
    EXPECT_EQ(CardIndexCapacity(160, std::uint64_t { 1 } << 23), 1023);
    EXPECT_EQ(CardIndexCapacity(176, 0), 500);
    EXPECT_EQ(CardIndexCapacity(194, 0), 500); // blood pressure only, generation 4
    EXPECT_EQ(CardIndexCapacity(17, 0), 300);
    EXPECT_EQ(CardIndexCapacity(208, 0), 300);
    // The data follows the index, at 1024 bytes per entry plus a lead of 1024 bytes, or 2048 for
    // model 2.
    EXPECT_EQ(CardDataStart(208, 0), 300 * 1024 + 1024);
    EXPECT_EQ(CardDataStart(2, 0), 300 * 1024 + 2048);
}
