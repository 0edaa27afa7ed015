/*
 * Checks the AHA annotation reader on byte streams built by hand, and the lookup that turns a
 * record name into an offset in seconds. One stream of three good records is reused with different
 * tails, so each way of ending the list must give the same three annotations.
 */
#include "formats/ahaannotations.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// Appends one 6-byte record: the code, a 24-bit time with its high byte first, and two filler
// bytes that the expected values leave out. The time 0x123456 is stored as 12 34 56.
void add(std::vector<std::uint8_t>& f, char code, std::uint32_t ms)
{
    f.insert(f.end(),
        { static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(ms >> 16), static_cast<std::uint8_t>(ms >> 8),
            static_cast<std::uint8_t>(ms), 0x12, 0x34 });
}

TEST(AhaAnnotations, ReadsRecordsUntilTheEndMarkOrAShortRecord)
{
    std::vector<std::uint8_t> f;
    add(f, 'N', 1000);
    add(f, 'V', 0x123456);
    add(f, 'U', 0xFEFFFF); // the largest time below the end mark
    const std::vector<formats::TAhaAnnotation> expected = { { 'N', 1000 }, { 'V', 0x123456 }, { 'U', 0xFEFFFF } };
    EXPECT_EQ(formats::ReadAhaAnnotations(f), expected);

    // A short last record is dropped.
    std::vector<std::uint8_t> cut = f;
    cut.insert(cut.end(), { 'N', 0, 0, 1, 0 });
    EXPECT_EQ(formats::ReadAhaAnnotations(cut), expected);

    // A first time byte of 0xFF ends the list, even with more records after it.
    std::vector<std::uint8_t> ended = f;
    ended.insert(ended.end(), { 'N', 0xFF, 0, 0, 0, 0 });
    add(ended, 'V', 5000);
    EXPECT_EQ(formats::ReadAhaAnnotations(ended), expected);

    EXPECT_TRUE(formats::ReadAhaAnnotations({}).empty());
    EXPECT_TRUE(formats::ReadAhaAnnotations(std::vector<std::uint8_t>(5, 'N')).empty());
}

// Both names that give 9000 have four characters with 0 as the second. "1201" differs in that
// digit, "10011" and "101" in their length.
TEST(AhaAnnotations, RecordNameGivesTheOffsetOfTheAnnotatedPart)
{
    EXPECT_EQ(formats::AhaAnnotationOffsetSeconds("1001"), 9000);
    EXPECT_EQ(formats::AhaAnnotationOffsetSeconds("8012"), 9000);
    EXPECT_EQ(formats::AhaAnnotationOffsetSeconds("1201"), 300);
    EXPECT_EQ(formats::AhaAnnotationOffsetSeconds("10011"), 300);
    EXPECT_EQ(formats::AhaAnnotationOffsetSeconds("101"), 300);
    EXPECT_EQ(formats::AhaAnnotationOffsetSeconds(""), 300);
}

} // namespace
