/*
 * Checks the fixed 70-byte header that opens a study file. A sample header is written to bytes,
 * and the tests then compare offsets, read it back, or alter single bytes before reading. Bytes 0
 * to 65 are covered by the checksum stored in the last four, so a test that edits a header and
 * expects it to load must seal it again with setChecksum. The remaining tests cover the
 * conversions behind the name and start time, and loading by file name.
 */
#include "study/research/rsheader.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/checksum.h"
#include "core/codepage.h"
#include "core/datetime.h"
#include "support/scratchfolder.h"
#include "support/writtenbytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes the header by non-const reference because writing also stores the computed checksum in its
// Checksum field.
Bytes written(TRsHeader& header)
{
    return testsupport::WrittenBytes([&](core::ByteWriter& w) { return header.Write(w); });
}

std::uint32_t u32At(const Bytes& b, std::size_t offset)
{
    std::uint32_t v = 0;
    // Copied byte by byte because the fields are packed and offsets such as 15 are not aligned for
    // a 32-bit read.
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

// Recomputes the checksum after an edit, so that the reader gets past it to the behaviour under
// test. The buffer must hold at least 70 bytes.
void setChecksum(Bytes& b)
{
    const std::uint32_t sum = Checksum32(b.data(), 66);
    std::memcpy(b.data() + 66, &sum, 4);
}

TRsHeader sample()
{
    TRsHeader h;
    h.Flags = 1;
    h.Screening = 1;
    h.Length = 21600000;
    h.SetName("Иванов И. И.");
    h.SetTime(core::EncodeDateTime(2024, 3, 5, 10, 30, 15, 250));
    h.Kind = 0x0011;
    h.HasBeats = 1;
    return h;
}

TEST(RsHeader, LayoutOfAWrittenHeader)
{
    TRsHeader h = sample();
    const Bytes b = written(h);
    ASSERT_EQ(b.size(), 70u);
    EXPECT_EQ(std::memcmp(b.data(), "QOR Research\0", 13), 0);
    EXPECT_EQ(b[13], 1);
    EXPECT_EQ(b[14], 0);
    EXPECT_EQ(u32At(b, 15), 1u);
    EXPECT_EQ(u32At(b, 19), 21600000u);
    EXPECT_EQ(u32At(b, 23), 3u);
    // The name is stored in code page 1251, one byte per letter, so these 12 characters take 12
    // bytes from offset 27 and a NUL follows.
    EXPECT_EQ(core::Cp1251ToUtf8(std::string(reinterpret_cast<const char*>(b.data() + 27), 12)), "Иванов И. И.");
    EXPECT_EQ(b[27 + 12], 0);
    FILETIME ft;
    ASSERT_TRUE(core::TryDateTimeToFileTime(core::EncodeDateTime(2024, 3, 5, 10, 30, 15, 250), ft));
    EXPECT_EQ(u32At(b, 50), ft.dwLowDateTime);
    EXPECT_EQ(u32At(b, 54), ft.dwHighDateTime);
    EXPECT_EQ(u32At(b, 58), 0x11u);
    EXPECT_EQ(u32At(b, 62), 1u);
    EXPECT_EQ(u32At(b, 66), Checksum32(b.data(), 66));
    EXPECT_EQ(h.Checksum, u32At(b, 66));
}

TEST(RsHeader, ReadsBackWhatWasWritten)
{
    TRsHeader h = sample();
    const Bytes b = written(h);
    TRsHeader back;
    core::ByteReader r(b);
    ASSERT_TRUE(back.Read(r));
    EXPECT_EQ(back, h);
    EXPECT_EQ(back.GetName(), "Иванов И. И.");
    EXPECT_NEAR(back.GetTime(), core::EncodeDateTime(2024, 3, 5, 10, 30, 15, 250), 1e-9);
    // Reading must consume exactly the header, since the next section starts right behind it.
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(RsHeader, AnyChangedByteBeforeTheChecksumFailsTheRead)
{
    TRsHeader h = sample();
    const Bytes good = written(h);
    for (std::size_t i = 0; i < 66; ++i) {
        Bytes b = good;
        // Flipping one bit is enough at each covered position, including the signature and the
        // unused tail of the name.
        b[i] ^= 0x01;
        TRsHeader back;
        core::ByteReader r(b);
        EXPECT_FALSE(back.Read(r)) << i;
    }
    Bytes b = good;
    // Damages the stored checksum itself, whose last byte is 69, while the data stays intact.
    b[69] ^= 0x80;
    TRsHeader back;
    core::ByteReader r(b);
    EXPECT_FALSE(back.Read(r));
}

TEST(RsHeader, ShortHeaderFails)
{
    TRsHeader h = sample();
    const Bytes good = written(h);
    // 66 bytes hold all the fields but no checksum, and 69 bytes fall one short of a full header.
    for (const std::size_t size : { 0u, 1u, 66u, 69u }) {
        const Bytes b(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        TRsHeader back;
        core::ByteReader r(b);
        EXPECT_FALSE(back.Read(r)) << size;
    }
}

TEST(RsHeader, SignatureIsNotChecked)
{
    TRsHeader h = sample();
    Bytes b = written(h);
    std::memcpy(b.data(), "Something els", 13);
    // Without the new checksum the read would fail for that reason and say nothing about the
    // signature.
    setChecksum(b);
    TRsHeader back;
    core::ByteReader r(b);
    EXPECT_TRUE(back.Read(r));
}

TEST(RsHeader, OlderVersionReadsWithFlagsScreeningAndLengthZero)
{
    TRsHeader h = sample();
    Bytes b = written(h);
    // Only the low byte of the version at offset 23 changes, from 3 to 2. The bytes of flags,
    // screening and length still hold the sample's values, so the zeros below come from the reader
    // ignoring them.
    b[23] = 2;
    setChecksum(b);
    TRsHeader back;
    core::ByteReader r(b);
    ASSERT_TRUE(back.Read(r));
    EXPECT_EQ(back.Version, 2);
    EXPECT_EQ(back.Flags, 0);
    EXPECT_EQ(back.Screening, 0u);
    EXPECT_EQ(back.Length, 0);
    EXPECT_EQ(back.Kind, 0x11u);
    EXPECT_EQ(back.GetName(), "Иванов И. И.");
}

TEST(RsHeader, NameIsCutTo23BytesWithoutTerminator)
{
    TRsHeader h;
    h.SetName("Константинопольский К. К.");
    // The name has 25 characters in code page 1251 and the field has 23 bytes, so the cut falls
    // after "К. " and leaves no room for a NUL. GetName therefore has to stop at the field's
    // length.
    const Bytes b = written(h);
    for (std::size_t i = 27; i < 50; ++i)
        EXPECT_NE(b[i], 0) << i;
    EXPECT_EQ(h.GetName(), "Константинопольский К. ");
    h.SetName("Ли");
    EXPECT_EQ(h.GetName(), "Ли");
    // The shorter name must wipe what the long one left: bytes 2 to 22 would otherwise still carry
    // its letters.
    EXPECT_EQ(h.Name[2], '\0');
    EXPECT_EQ(h.Name[22], '\0');
}

TEST(RsHeader, ZeroStartIsStoredAsZero)
{
    TRsHeader h = sample();
    // The sample starts with a real time, so the zeros show that the old value is overwritten.
    h.SetTime(0);
    EXPECT_EQ(h.StartLow, 0u);
    EXPECT_EQ(h.StartHigh, 0u);
    EXPECT_EQ(h.GetTime(), 0.0);
    h.SetTime(-700000); // before 1601: no FILETIME
    EXPECT_EQ(h.StartLow, 0u);
    EXPECT_EQ(h.StartHigh, 0u);
}

TEST(RsHeader, ChannelsTextOfTheKindAndFlags)
{
    TRsHeader h;
    h.Kind = 0x0001;
    h.Flags = 0;
    // The text without the flag serves as the baseline, so the test depends on the difference and
    // not on the full wording.
    const std::string ecg = h.GetChannelsText();
    h.Flags = 1;
    EXPECT_NE(h.GetChannelsText(), ecg);
    EXPECT_NE(h.GetChannelsText().find("ЭКС"), std::string::npos);
}

class RsHeaderFile : public ScratchFolderTest
{
};

TEST_F(RsHeaderFile, LoadFromFileReplacesTheExtension)
{
    TRsHeader h = sample();
    Bytes b = written(h);
    b.resize(200, 0xEE); // the sections that follow do not matter
    writeFile("study.rsh", b);
    TRsHeader back;
    // No "study.ecg" exists; the name supplies the folder and base, and the header comes from
    // "study.rsh".
    EXPECT_TRUE(back.LoadFromFile(path("study.ecg")));
    EXPECT_EQ(back, h);
    EXPECT_TRUE(back.LoadFromFile(path("study")));
    EXPECT_FALSE(back.LoadFromFile(path("other.rsh")));
    // 50 bytes end inside the 70-byte header, so the file opens but the read fails.
    writeFile("short.rsh", Bytes(b.begin(), b.begin() + 50));
    EXPECT_FALSE(back.LoadFromFile(path("short.rsh")));
}

} // namespace
