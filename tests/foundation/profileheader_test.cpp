/*
 * Pins down the stored form of a set-up header record, the rule by which two headers count as
 * equal, and the reading and searching of files that hold such records back to back. One helper
 * builds a header from plain values, and another encodes a list of them into bytes that are
 * compared directly or written to a scratch file. The file tests read those bytes back as a list,
 * by index, or through a lookup that tries the built-in header first, then the file, then a
 * fallback name.
 */
#include "foundation/profileheader.h"
#include "foundation/profileheaderlist.h"

#include <functional>

#include <gtest/gtest.h>

#include "core/codepage.h"
#include "support/scratchfolder.h"

namespace {

ProfileHeader header(
    uint8_t a, uint8_t b, int32_t c, int32_t d, int32_t e, uint8_t f, uint8_t byte46, const char* name = "")
{
    // Designated initialisers must follow declaration order; Name, Byte44 and Byte47 are not
    // listed and get their defaults.
    ProfileHeader h { .SetupA = a, .SetupB = b, .SetupC = c, .SetupD = d, .SetupE = e, .SetupF = f, .Byte46 = byte46 };
    // A Cyrillic letter takes one byte in CP1251, so an 11-letter name uses 11 bytes of the
    // 30-byte field; callers must not pass more than the field holds.
    const std::string raw = core::Utf8ToCp1251(name);
    std::copy(raw.begin(), raw.end(), h.Name.begin());
    return h;
}

std::vector<uint8_t> encode(std::initializer_list<ProfileHeader> headers)
{
    std::vector<uint8_t> bytes;
    for (const ProfileHeader& h : headers)
        EncodeProfileHeader(h, bytes);
    return bytes;
}

} // namespace

TEST(ProfileHeaderRecord, BuiltInHeaderIsByteExact)
{
    // Literal offsets keep the expectation independent of the encoder: a moved field fails here
    // even when encoding and decoding still agree with each other.
    ByteImage expected(kProfileHeaderSize);
    expected.bytes(0, core::Utf8ToCp1251("Стандартный"));
    expected.u8(30, 3);
    expected.u8(31, 4);
    expected.i32(32, 180);
    expected.i32(36, 8);
    expected.i32(40, 300);
    expected.u8(47, 1);
    EXPECT_EQ(encode({ BuiltInProfileHeader() }), expected.data());
    EXPECT_EQ(BuiltInProfileHeader().NameText(), "Стандартный");
}

TEST(ProfileHeaderRecord, RoundTripsByteForByte)
{
    const std::vector<uint8_t> bytes = PatternBytes(kProfileHeaderSize, 3);
    ProfileHeader h;
    ASSERT_TRUE(DecodeProfileHeader(bytes, h));
    EXPECT_EQ(encode({ h }), bytes);
    // Byte 47 belongs to the record, so 47 bytes are too few and must be refused.
    EXPECT_FALSE(DecodeProfileHeader(std::span(bytes).first(47), h));
}

TEST(ProfileHeaderRecord, ComparisonLooksAtTheSetUpValuesOnly)
{
    // Byte46 starts as 0x80 because only its top bit counts: 0x00 clears that bit and differs,
    // while 0xFF keeps it and still compares equal.
    const ProfileHeader base = header(3, 4, 180, 8, 300, 2, 0x80, "Один");
    struct Case
    {
        const char* what;
        std::function<void(ProfileHeader&)> change;
        bool same;
    };
    const Case cases[] = {
        { "A", [](ProfileHeader& h) { h.SetupA = 5; }, false },
        { "B", [](ProfileHeader& h) { h.SetupB = 5; }, false },
        { "C", [](ProfileHeader& h) { h.SetupC = 181; }, false },
        { "D", [](ProfileHeader& h) { h.SetupD = 9; }, false },
        { "E", [](ProfileHeader& h) { h.SetupE = 301; }, false },
        { "F", [](ProfileHeader& h) { h.SetupF = 3; }, false },
        { "G", [](ProfileHeader& h) { h.Byte46 = 0x00; }, false },
        { "bits 0-6 of byte 46", [](ProfileHeader& h) { h.Byte46 = 0xFF; }, true },
        { "name", [](ProfileHeader& h) { h.Name.fill('z'); }, true },
        { "byte 44", [](ProfileHeader& h) { h.Byte44 = 9; }, true },
        { "byte 47", [](ProfileHeader& h) { h.Byte47 = 9; }, true },
    };
    for (const Case& c : cases) {
        ProfileHeader other = base;
        c.change(other);
        // Checked in both orders, since the result must not depend on which header is the
        // reference.
        EXPECT_EQ(CompareProfileHeaders(base, other), c.same) << c.what;
        EXPECT_EQ(CompareProfileHeaders(other, base), c.same) << c.what;
    }
}

class ProfileHeaderFiles : public ScratchFolderTest
{
};

TEST_F(ProfileHeaderFiles, ReadsWholeFilesOnly)
{
    const auto bytes = encode({ header(1, 1, 1, 1, 1, 0, 0, "Первый"), header(2, 2, 2, 2, 2, 0, 0, "Второй") });
    const auto headers = ReadProfileHeaders(writeFile("aligned.pfm", bytes));
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[1].NameText(), "Второй");

    std::vector<uint8_t> misaligned = bytes;
    misaligned.push_back(0);
    // Two complete records plus one byte: by default the whole file is refused, not just its tail.
    EXPECT_TRUE(ReadProfileHeaders(writeFile("misaligned.pfm", misaligned)).empty());
    // Listing the set-ups keeps the complete records before a short tail.
    const auto listed = ReadProfileHeaders(path("misaligned.pfm"), ProfileHeaderTail::Drop);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].NameText(), "Второй");
    EXPECT_TRUE(ReadProfileHeaders(path("missing.pfm"), ProfileHeaderTail::Drop).empty());
    EXPECT_TRUE(ReadProfileHeaders(path("missing.pfm")).empty());
    EXPECT_TRUE(ReadProfileHeaders(m_dir.string()).empty()); // a folder

    ProfileHeader out = BuiltInProfileHeader();
    EXPECT_TRUE(ReadProfileHeaderAt(path("aligned.pfm"), 1, out));
    EXPECT_EQ(out.SetupC, 2);
    // Reset to a known value, so that the name check at the end shows the failed reads left it
    // alone.
    out = BuiltInProfileHeader();
    // Valid indexes are 0 and 1; the huge one gives a byte offset that does not fit in 32 bits.
    for (int index : { -1, 2, 1000000000 })
        EXPECT_FALSE(ReadProfileHeaderAt(path("aligned.pfm"), index, out)) << index;
    // Record 0 is complete here, yet the extra byte at the end makes the read fail.
    EXPECT_FALSE(ReadProfileHeaderAt(path("misaligned.pfm"), 0, out));
    EXPECT_EQ(out.NameText(), "Стандартный");
}

TEST_F(ProfileHeaderFiles, LookupNamesTheSetUp)
{
    const std::string pfm = writeFile("set-ups.pfm",
        encode({ header(1, 1, 1, 1, 1, 0, 0, "Первый"), header(2, 2, 2, 2, 2, 7, 0x80, "Суточный АД"),
            header(2, 2, 2, 2, 2, 7, 0x80, "Повтор") }));

    ProfileHeader out;
    // The built-in set-up wins over the file, whatever the name of the reference.
    EXPECT_EQ(LookupProfileHeader(header(3, 4, 180, 8, 300, 0, 0x7F, "x"), out, pfm), &out);
    EXPECT_EQ(out.NameText(), "Стандартный");
    // 0 and not 0x7F: the caller gets the built-in record itself, not a renamed copy of the
    // reference.
    EXPECT_EQ(out.Byte46, 0);

    // The first matching record of the file.
    LookupProfileHeader(header(2, 2, 2, 2, 2, 7, 0x80), out, pfm);
    // The third record holds the same set-up values, so a search that kept the last match would
    // give its name instead.
    EXPECT_EQ(out.NameText(), "Суточный АД");

    // No match: the reference under the name "Неизвестный"; only the first 12 name bytes change.
    ProfileHeader in = header(9, 9, 9, 9, 9, 9, 0, "");
    in.Name.fill('q');
    in.Byte44 = 5;
    LookupProfileHeader(in, out, pfm);
    EXPECT_EQ(out.NameText(), "Неизвестный");
    // The fallback name is 11 letters and a zero, 12 bytes, which leaves 18 of the 30 untouched.
    EXPECT_EQ(std::string(out.Name.begin() + 12, out.Name.end()), std::string(18, 'q'));
    EXPECT_EQ(out.SetupC, 9);
    EXPECT_EQ(out.Byte44, 5);

    // In and out may be one header.
    ProfileHeader same = header(2, 2, 2, 2, 2, 7, 0x80, "ссылка");
    // The search must finish with the reference before the result is written, or the values being
    // looked for would be lost.
    LookupProfileHeader(same, same, pfm);
    EXPECT_EQ(same.NameText(), "Суточный АД");
}

TEST_F(ProfileHeaderFiles, LookupIgnoresAMisalignedFile)
{
    std::vector<uint8_t> bytes = encode({ header(2, 2, 2, 2, 2, 7, 0x80, "Суточный АД") });
    bytes.push_back(0);
    ProfileHeader out;
    // The file's only complete record would match, so the fallback name shows that the odd byte
    // rules out the entire file.
    LookupProfileHeader(header(2, 2, 2, 2, 2, 7, 0x80), out, writeFile("odd.pfm", bytes));
    EXPECT_EQ(out.NameText(), "Неизвестный");
    LookupProfileHeader(header(2, 2, 2, 2, 2, 7, 0x80), out, path("none.pfm"));
    EXPECT_EQ(out.NameText(), "Неизвестный");
}
