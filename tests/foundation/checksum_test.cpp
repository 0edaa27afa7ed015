/*
 * Pins the checksum to fixed values, because stored data is compared with it. The checks cover the
 * table, known texts, empty and null input, and a single changed bit. An ordinary CRC-32 is
 * computed alongside to show that the two differ.
 */
#include "foundation/checksum.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

uint32_t checksumOf(const std::string& text)
{
    return Checksum32(text.data(), static_cast<int>(text.size()));
}

// The ordinary CRC-32 (logical shifts, final inversion), which stored values must not match.
uint32_t ordinaryCrc32(const std::string& text)
{
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : text) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

TEST(Checksum32, TableKeepsTheSignBitOnEveryShift)
{
    const ChecksumTable table = BuildChecksumTable();
    EXPECT_EQ(table[0], 0u);
    // From 1 the first step gives 0xEDB88320. Five shifts that copy the sign bit lead to
    // 0xFF6DC419, the next step to 0x120E612C and the last to 0x09073096.
    EXPECT_EQ(table[1], 0x09073096u);
    // Seven shifts bring 128 down to 1 with the top bit clear, so both kinds of shift agree.
    EXPECT_EQ(table[128], 0xEDB88320u);
    // Only entries 0 and 128 coincide with the CRC-32 table.
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        if (i == 0 || i == 128)
            EXPECT_EQ(table[i], crc) << i;
        else
            EXPECT_NE(table[i], crc) << i;
    }
}

TEST(Checksum32, StoredCheckValues)
{
    EXPECT_EQ(checksumOf("abc"), 0x14B0553Du);
    EXPECT_EQ(checksumOf("a"), 0xFC4841BCu);
    EXPECT_NE(checksumOf("ab"), checksumOf("ba"));
    EXPECT_NE(checksumOf("abc"), ordinaryCrc32("abc"));
    // Every call starts afresh.
    EXPECT_EQ(checksumOf("abc"), 0x14B0553Du);
}

TEST(Checksum32, NothingAndRunsOfFFGiveTheInitialValue)
{
    const unsigned char ff[70] = { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    unsigned char allFf[70];
    std::memset(allFf, 0xFF, sizeof allFf);
    EXPECT_EQ(Checksum32("abc", 0), 0xFFFFFFFFu);
    EXPECT_EQ(Checksum32("abc", -5), 0xFFFFFFFFu);
    EXPECT_EQ(Checksum32(nullptr, 10), 0xFFFFFFFFu);
    // An FF byte against a register of all ones selects entry 0, which is zero, and the
    // sign-keeping shift leaves all ones.
    EXPECT_EQ(Checksum32(ff, 1), 0xFFFFFFFFu);
    EXPECT_EQ(Checksum32(allFf, sizeof allFf), 0xFFFFFFFFu);
}

TEST(Checksum32, HeaderChangeIsDetected)
{
    unsigned char header[66] = {};
    std::memcpy(header, "QOR header", 10);
    const uint32_t stored = Checksum32(header, sizeof header);
    header[40] ^= 0x01;
    EXPECT_NE(Checksum32(header, sizeof header), stored);
}

} // namespace
