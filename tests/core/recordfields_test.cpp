/*
 * Reads fields of one to eight bytes from a ten-byte array and writes fields into a six-byte
 * record, comparing both with literal values.
 */
#include "core/recordfields.h"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

// Fields at fixed offsets: little-endian, and a field that does not lie wholly inside the record
// reads as zero and is never written, at every width and at the record's last bytes.
TEST(RecordFields, FieldsInsideAreLittleEndianAndFieldsAcrossTheEndAreLeftAlone)
{
    const std::array<std::uint8_t, 10> bytes { 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xFE, 0xFF };
    EXPECT_EQ(core::GetU8(bytes, 9), 0xFF);
    EXPECT_EQ(core::GetU16(bytes, 0), 0x0201);
    // The bytes FE FF form 0xFFFE, which is -2 as a signed 16-bit number.
    EXPECT_EQ(core::GetI16(bytes, 8), -2);
    EXPECT_EQ(core::GetU32(bytes, 1), 0x05040302u);
    // The field ends exactly at the record's last byte, so it is still inside.
    EXPECT_EQ(core::GetI32(bytes, 6), static_cast<std::int32_t>(0xFFFE0807u));
    EXPECT_EQ(core::GetU64(bytes, 0), 0x0807060504030201u);

    struct Case
    {
        std::size_t Offset;
        std::size_t Width;
    };
    // Offset 9 with width 2 lacks one byte, offset 10 begins just past the end, and offset 99 lies
    // far outside.
    for (const Case c :
        { Case { 9, 2 }, Case { 8, 4 }, Case { 7, 4 }, Case { 3, 8 }, Case { 10, 1 }, Case { 99, 2 } }) {
        SCOPED_TRACE(c.Offset);
        switch (c.Width) {
        case 1:
            EXPECT_EQ(core::GetU8(bytes, c.Offset), 0);
            break;
        case 2:
            EXPECT_EQ(core::GetU16(bytes, c.Offset), 0);
            EXPECT_EQ(core::GetI16(bytes, c.Offset), 0);
            break;
        case 4:
            EXPECT_EQ(core::GetU32(bytes, c.Offset), 0u);
            EXPECT_EQ(core::GetI32(bytes, c.Offset), 0);
            break;
        default:
            EXPECT_EQ(core::GetU64(bytes, c.Offset), 0u);
        }
    }

    std::vector<std::uint8_t> record(6, 0xAA);
    EXPECT_TRUE(core::PutU16(record, 0, 0x1234));
    EXPECT_TRUE(core::PutU32(record, 2, 0x89ABCDEFu));
    EXPECT_EQ(record, (std::vector<std::uint8_t> { 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89 }));
    // Bytes 5 and 6 would be needed but the last index is 5; a partial write would turn the 0x89
    // there into zero.
    EXPECT_FALSE(core::PutU16(record, 5, 0));
    EXPECT_FALSE(core::PutU32(record, 3, 0));
    EXPECT_FALSE(core::PutI32(record, 6, 0));
    EXPECT_EQ(record, (std::vector<std::uint8_t> { 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89 }));
}
