/*
 * Pins down the byte layout and failure rules of ByteReader and ByteWriter by writing known
 * values, reading them back, and cutting or corrupting the input. WriteRecord and ReadRecord
 * handle the same fields in the same order, so the buffer from one can be fed to the other whole
 * or truncated at a chosen byte. A reader keeps its first fault once it has failed, which is why
 * cases expecting different faults construct a new reader over the same bytes.
 */
#include "core/bytes.h"

#include <array>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace core;

namespace {

// A small record of every kind of field, as a format reader would read it.
struct Record
{
    uint8_t kind = 0;
    int16_t level = 0;
    uint32_t count = 0;
    double rate = 0;
    std::string name;
    std::string note;
    int64_t stamp = 0;
    uint16_t tag = 0;
};

// The half-open byte range [start, end) that a field takes in the written record. The field at
// fault after a cut is the first one whose end lies beyond it.
struct FieldSpan
{
    const char* name;
    size_t start;
    size_t end;
};

// The call order is the format: ReadRecord must mirror it, and the offsets in the truncation test
// are worked out from it. The name takes 8 bytes whatever its length, while the note takes a
// 4-byte count plus its text.
std::vector<uint8_t> WriteRecord(const Record& r)
{
    std::vector<uint8_t> out;
    ByteWriter w(out);
    w.u8(r.kind);
    w.i16(r.level);
    w.u32(r.count);
    w.f64(r.rate);
    w.text(r.name, 8);
    w.lengthText(r.note);
    w.i64(r.stamp);
    w.u16(r.tag);
    return out;
}

// Reads on without testing ok() between fields. This relies on a failed reader returning zero or
// empty values from then on, so the caller checks once at the end.
Record ReadRecord(ByteReader& rd)
{
    Record r;
    r.kind = rd.u8("kind");
    r.level = rd.i16("level");
    r.count = rd.u32("count");
    r.rate = rd.f64("rate");
    r.name = rd.text(8, "name");
    r.note = rd.lengthText(64, "note");
    r.stamp = rd.i64("stamp");
    r.tag = rd.u16("tag");
    return r;
}

} // namespace

TEST(ByteReader, ReadsLittleAndBigEndianFields)
{
    // One byte string for ten reads in a row, so a wrong width in one read shifts all later ones.
    // For example, 34 12 is 0x1234 in little-endian order, and the later 12 34 gives the same
    // number through u16be.
    const std::vector<uint8_t> bytes = { 0xFE, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A, 0x78, 0x56,
        0x34, 0x12, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xC0, 0x12, 0x34, 0xFF, 0xFE,
        0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0xFF, 0xFE };
    ByteReader r(bytes);
    EXPECT_EQ(r.i8("a"), -2);
    EXPECT_EQ(r.u16("b"), 0x1234);
    EXPECT_EQ(r.u32("c"), 0x12345678u);
    EXPECT_EQ(r.u64("d"), 0x123456789ABCDEF0ULL);
    EXPECT_EQ(r.f32("e"), 1.5f);
    EXPECT_EQ(r.f64("f"), -2.25);
    EXPECT_EQ(r.u16be("g"), 0x1234);
    EXPECT_EQ(r.i16be("h"), -2);
    EXPECT_EQ(r.u32be("i"), 0x12345678u);
    EXPECT_EQ(r.i32be("j"), -2);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteReader, RoundTripsEveryTypeThroughTheWriter)
{
    std::vector<uint8_t> buf = { 0xAA }; // the writer appends after what is there
    ByteWriter w(buf);
    w.u8(255);
    w.i8(-128);
    w.u16(65535);
    w.i16(-32768);
    w.u32(std::numeric_limits<uint32_t>::max());
    w.i32(std::numeric_limits<int32_t>::min());
    w.u64(std::numeric_limits<uint64_t>::max());
    w.i64(std::numeric_limits<int64_t>::min());
    w.f32(-0.1f);
    w.f64(1e300);
    const std::array<uint8_t, 3> raw = { 1, 2, 3 };
    w.bytes(raw);
    w.zeros(2);
    // The leading 0xAA counts as well, so size() is the length of the whole buffer and not of what
    // this writer added: 48 bytes here.
    EXPECT_EQ(w.size(), 1u + 1 + 1 + 2 + 2 + 4 + 4 + 8 + 8 + 4 + 8 + 3 + 2);

    ByteReader r(buf);
    EXPECT_EQ(r.u8("lead"), 0xAA);
    EXPECT_EQ(r.u8("u8"), 255);
    EXPECT_EQ(r.i8("i8"), -128);
    EXPECT_EQ(r.u16("u16"), 65535);
    EXPECT_EQ(r.i16("i16"), -32768);
    EXPECT_EQ(r.u32("u32"), std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(r.i32("i32"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(r.u64("u64"), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(r.i64("i64"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(r.f32("f32"), -0.1f);
    EXPECT_EQ(r.f64("f64"), 1e300);
    std::array<uint8_t, 3> back {};
    EXPECT_TRUE(r.bytes(back, "raw"));
    EXPECT_EQ(back, raw);
    // Both bytes from zeros(2) are taken as one 16-bit field.
    EXPECT_EQ(r.u16("zeros"), 0);
    EXPECT_TRUE(r.ok());
}

TEST(ByteReader, TruncatedRecordFailsAtEveryOffsetWithFieldAndPlace)
{
    Record full;
    full.kind = 7;
    full.level = -300;
    full.count = 123456;
    full.rate = 250.5;
    full.name = "Ivanov";
    full.note = "note";
    full.stamp = -5;
    full.tag = 0xBEEF;
    const std::vector<uint8_t> bytes = WriteRecord(full);
    // Each start equals the previous end. The note runs from 23 to 31 because its 4-byte count is
    // followed by the four letters of "note".
    const FieldSpan fields[] = { { "kind", 0, 1 }, { "level", 1, 3 }, { "count", 3, 7 }, { "rate", 7, 15 },
        { "name", 15, 23 }, { "note", 23, 31 }, { "stamp", 31, 39 }, { "tag", 39, 41 } };
    ASSERT_EQ(bytes.size(), 41u);

    {
        ByteReader rd(bytes);
        const Record r = ReadRecord(rd);
        ASSERT_TRUE(rd.ok());
        EXPECT_EQ(r.name, "Ivanov");
        EXPECT_EQ(r.note, "note");
        EXPECT_EQ(r.tag, 0xBEEF);
    }

    // A cut keeps the first cut bytes, from none up to one short of the full 41, so there is a
    // field that cannot be completed at each length.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ByteReader rd(std::span<const uint8_t>(bytes.data(), cut));
        const Record r = ReadRecord(rd);
        ASSERT_FALSE(rd.ok()) << cut;
        const FieldSpan* failing = nullptr;
        for (const FieldSpan& f : fields) {
            // With cut = 25, name ends at 23 and fits, but note ends at 31, so note must be
            // reported at offset 23 even though two bytes of its count are present.
            if (f.end > cut) {
                failing = &f;
                break;
            }
        }
        ASSERT_NE(failing, nullptr);
        EXPECT_EQ(rd.fault().code, ByteError::Truncated) << cut;
        EXPECT_EQ(rd.fault().field, failing->name) << cut;
        EXPECT_EQ(rd.fault().offset, failing->start) << cut;
        EXPECT_EQ(rd.position(), failing->start) << cut; // the failed field consumed nothing

        // Fields before the cut hold their values; the failed one and all after it are zero.
        EXPECT_EQ(r.kind, failing->start > 0 ? 7 : 0);
        EXPECT_EQ(r.count, failing->start > 3 ? 123456u : 0u);
        EXPECT_EQ(r.name, failing->start > 15 ? "Ivanov" : "");
        EXPECT_EQ(r.note, failing->start > 23 ? "note" : "");
        EXPECT_EQ(r.stamp, failing->start > 31 ? -5 : 0);
        EXPECT_EQ(r.tag, 0);
    }
}

TEST(ByteReader, FailureIsStickyAndKeepsTheFirstFault)
{
    const std::vector<uint8_t> bytes = { 1, 2, 3 };
    ByteReader r(bytes);
    // Four bytes are asked for and three exist, so the read gives zero and the fault is recorded
    // at offset 0.
    EXPECT_EQ(r.u32("header"), 0u);
    EXPECT_EQ(r.u8("after"), 0); // enough bytes, but the reader has failed
    EXPECT_FALSE(r.skip(1, "skip"));
    EXPECT_FALSE(r.seek(0, "seek"));
    // A fault raised by the caller does not replace the earlier one either; the three checks below
    // still see "header".
    r.fail(ByteError::Invalid, "later");
    EXPECT_EQ(r.fault().code, ByteError::Truncated);
    EXPECT_EQ(r.fault().field, "header");
    EXPECT_EQ(r.fault().offset, 0u);

    // Starts with nonzero values so that the zero fill can be told apart from an untouched buffer.
    std::array<uint8_t, 2> out = { 9, 9 };
    EXPECT_FALSE(r.bytes(out, "raw"));
    EXPECT_EQ(out[0], 0); // zero-filled on failure
    EXPECT_EQ(out[1], 0);
}

TEST(ByteReader, LengthPrefixedTextIsCheckedAgainstRemainingAndLimit)
{
    std::vector<uint8_t> buf;
    ByteWriter w(buf);
    w.lengthText("abcdef");
    w.u8(0x55);
    {
        ByteReader r(buf);
        EXPECT_EQ(r.lengthText(6, "text"), "abcdef");
        EXPECT_EQ(r.u8("tail"), 0x55);
        EXPECT_TRUE(r.ok());
    }
    {
        ByteReader r(buf);
        // The six bytes are there, but the limit is 5, so the fault is TooLong and not Truncated.
        // Position stays at 0, in front of the count, so the count is not consumed either.
        EXPECT_EQ(r.lengthText(5, "text"), "");
        EXPECT_EQ(r.fault().code, ByteError::TooLong);
        EXPECT_EQ(r.fault().offset, 0u);
        EXPECT_EQ(r.position(), 0u);
    }
    {
        // A lying count (4 GiB - 1) past the end: refused, nothing allocated or read.
        const std::vector<uint8_t> lying = { 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b' };
        ByteReader r(lying);
        // With the largest possible limit, the refusal can come just from comparing the count with
        // the two bytes left after it.
        EXPECT_EQ(r.lengthText(std::numeric_limits<size_t>::max(), "text"), "");
        EXPECT_EQ(r.fault().code, ByteError::Truncated);
        EXPECT_EQ(r.position(), 0u);
    }
    {
        std::vector<uint8_t> zeroLength;
        ByteWriter(zeroLength).lengthText("");
        ByteReader r(zeroLength);
        // A zero count passes a zero limit, so an empty text is a success and must be told from a
        // failure through ok().
        EXPECT_EQ(r.lengthText(0, "empty"), "");
        EXPECT_TRUE(r.ok());
    }
}

TEST(ByteReader, FixedTextSkipSeekAndCallerFaults)
{
    const std::vector<uint8_t> bytes = { 'A', 'B', 0, 'C', 'D', 'E', 'F', 'G' };
    ByteReader r(bytes);
    // The 'C' after the zero lies inside the four-byte field and is dropped with it.
    EXPECT_EQ(r.text(4, "first"), "AB"); // stops at the zero, consumes the field
    EXPECT_EQ(r.position(), 4u);
    EXPECT_EQ(r.text(4, "second"), "DEFG"); // no terminator at full length
    // An offset equal to the size is a valid place to stand, with nothing left to read; 9 is
    // refused further down.
    EXPECT_TRUE(r.seek(8, "end"));
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_TRUE(r.seek(1, "back"));
    EXPECT_TRUE(r.skip(2, "reserved"));
    // Seeking to 1 and skipping 2 leads to index 3. Reading 'C' there moves to 4, the offset that
    // fail() then records.
    EXPECT_EQ(r.u8("d"), 'C');
    r.fail(ByteError::Invalid, "signature");
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.fault().code, ByteError::Invalid);
    EXPECT_EQ(r.fault().offset, 4u);
    EXPECT_EQ(r.fault().field, "signature");

    ByteReader s(bytes);
    EXPECT_FALSE(s.seek(9, "offset table"));
    EXPECT_EQ(s.fault().code, ByteError::BadOffset);
    ByteReader t(bytes);
    EXPECT_FALSE(t.skip(9, "padding"));
    EXPECT_EQ(t.fault().code, ByteError::Truncated);
    EXPECT_EQ(t.position(), 0u);

    ByteReader empty(std::span<const uint8_t> {});
    // A zero-width field needs no bytes and succeeds even on empty input, whereas the eight-byte
    // read below fails.
    EXPECT_EQ(empty.text(0, "none"), "");
    EXPECT_TRUE(empty.ok());
    EXPECT_EQ(empty.f64("value"), 0.0);
    EXPECT_FALSE(empty.ok());
}

TEST(ByteWriter, FixedTextsZerosAndPatching)
{
    std::vector<uint8_t> buf;
    ByteWriter w(buf);
    w.text("abc", 5);
    w.text("abcdefgh", 4); // cut, no terminator
    w.text("", 2);
    // The offset is 5 + 4 + 2 = 11. It is taken before the placeholder is written so that the
    // value can be filled in later.
    const size_t sizeAt = w.size();
    w.u32(0);
    w.zeros(3);
    const std::vector<uint8_t> expected = { 'a', 'b', 'c', 0, 0, 'a', 'b', 'c', 'd', 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ(buf, expected);

    EXPECT_TRUE(w.patchU32(sizeAt, 0x01020304));
    EXPECT_EQ(buf[sizeAt], 0x04);
    EXPECT_EQ(buf[sizeAt + 3], 0x01);
    // The buffer holds 18 bytes, so offset 14 is the last at which four bytes fit; 15 would run
    // one byte over.
    EXPECT_TRUE(w.patchU32(buf.size() - 4, 7));
    EXPECT_FALSE(w.patchU32(buf.size() - 3, 7));
    // Adding 4 to this offset wraps round to 2, so a bounds check written as offset + 4 <= size
    // would wrongly accept it.
    EXPECT_FALSE(w.patchU32(std::numeric_limits<size_t>::max() - 1, 7));
    EXPECT_EQ(buf.size(), expected.size());
}
