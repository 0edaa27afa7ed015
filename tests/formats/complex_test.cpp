/*
 * Pins down the 84-byte beat record: where each field sits, that reading and writing keep all
 * bytes, and how short input is handled. sample() supplies one record with recognisable values
 * that most tests share. The functions come in two forms, one on a fixed buffer that returns
 * success and one on a ByteReader or ByteWriter that works through a longer stream. The last test
 * covers ComplexStart and ComplexEnd, which turn a beat's relative offsets into absolute
 * positions.
 */
#include "formats/complex.h"

#include <array>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Negative values test the sign of the 16-bit fields, and the descriptors are multiples of 0.25,
// which a float holds exactly, so records can be compared with ==.
TComplex sample()
{
    TComplex c;
    c.VentricularSpike = -3;
    c.AtrialSpike = -40;
    c.PWave[0] = 11;
    c.PWave[1] = -12;
    c.PWave[2] = 13;
    c.Reserved10 = 0xA5;
    c.PProbability = 87;
    c.POffset = -45;
    c.QrsOnset = -12;
    c.Position = 21600000;
    c.QrsEnd = 14;
    c.TEnd = 98;
    c.Rr = 32767;
    c.Class = 'V';
    c.PConfidence = 3;
    c.Cluster = -1;
    c.Family = 7;
    for (int i = 0; i < 12; ++i)
        c.Descriptor[i] = 0.5f * static_cast<float>(i) - 2.25f;
    c.Reserved80[0] = 0xDE;
    c.Reserved80[1] = 0xAD;
    c.Reserved80[2] = 0xBE;
    c.Reserved80[3] = 0xEF;
    return c;
}

TEST(Complex, FieldsSitAtTheirOffsets)
{
    std::array<std::uint8_t, 84> bytes {};
    ASSERT_TRUE(formats::WriteComplex(sample(), bytes));
    // Puts two bytes together, low byte first, and casts to 16 bits so that the sign returns: FD
    // FF gives -3.
    auto i16 = [&](std::size_t at) { return static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8)); };
    EXPECT_EQ(i16(0), -3);
    EXPECT_EQ(i16(2), -40);
    EXPECT_EQ(i16(4), 11);
    EXPECT_EQ(i16(6), -12);
    EXPECT_EQ(i16(8), 13);
    EXPECT_EQ(bytes[10], 0xA5);
    EXPECT_EQ(bytes[11], 87);
    EXPECT_EQ(i16(12), -45);
    EXPECT_EQ(i16(14), -12);
    EXPECT_EQ(bytes[16] | (bytes[17] << 8) | (bytes[18] << 16) | (bytes[19] << 24), 21600000);
    EXPECT_EQ(i16(20), 14);
    EXPECT_EQ(i16(22), 98);
    EXPECT_EQ(i16(24), 32767);
    EXPECT_EQ(bytes[26], 'V');
    EXPECT_EQ(bytes[27], 3);
    EXPECT_EQ(i16(28), -1);
    EXPECT_EQ(i16(30), 7);
    float f = 0;
    // Descriptor[5] starts at 32 + 4 * 5 = 52 and holds 0.5 * 5 - 2.25 = 0.25. The twelve floats
    // end at 80, where the four reserved bytes follow.
    std::memcpy(&f, &bytes[32 + 4 * 5], 4);
    EXPECT_EQ(f, 0.25f);
    EXPECT_EQ(bytes[80], 0xDE);
    EXPECT_EQ(bytes[83], 0xEF);
}

TEST(Complex, RoundTripKeepsEveryByteIncludingUninterpretedOnes)
{
    // Arbitrary bytes (as another program may have written them) survive read then write.
    std::array<std::uint8_t, 84> original {};
    // The factor 37 is odd, so all 84 bytes differ, and a field that is dropped or put in
    // another's place changes the result.
    for (std::size_t i = 0; i < original.size(); ++i)
        original[i] = static_cast<std::uint8_t>(i * 37 + 11);
    TComplex c;
    ASSERT_TRUE(formats::ReadComplex(original, c));
    std::array<std::uint8_t, 84> again {};
    ASSERT_TRUE(formats::WriteComplex(c, again));
    EXPECT_EQ(original, again);

    TComplex back;
    ASSERT_TRUE(formats::ReadComplex(again, back));
    EXPECT_EQ(std::memcmp(&back.Reserved80, &c.Reserved80, 4), 0);
    EXPECT_EQ(back.Reserved10, c.Reserved10);
    EXPECT_EQ(formats::ComplexRecordSize, 84u);
}

TEST(Complex, ShortBuffersAreRefusedWithoutTouchingTheOutput)
{
    // One byte too few. The record is filled beforehand, so even a partial read would show as a
    // difference from sample().
    std::vector<std::uint8_t> bytes(83, 0xFF);
    TComplex c = sample();
    EXPECT_FALSE(formats::ReadComplex(bytes, c));
    EXPECT_EQ(c, sample());
    std::array<std::uint8_t, 83> small {};
    EXPECT_FALSE(formats::WriteComplex(sample(), small));
    EXPECT_EQ(small, (std::array<std::uint8_t, 83> {}));

    // Inside a longer stream a cut record fails the reader and names the field.
    core::ByteReader r(std::span<const std::uint8_t>(bytes.data(), 40));
    const TComplex cut = formats::ReadComplex(r);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(cut, TComplex {});
}

TEST(Complex, WriterAppendsConsecutiveRecords)
{
    // The two leading bytes must survive, and they put the first record at offset 2, which is not
    // a multiple of four.
    std::vector<std::uint8_t> out { 1, 2 };
    core::ByteWriter w(out);
    formats::WriteComplex(w, sample());
    TComplex second = sample();
    second.Position = 5;
    formats::WriteComplex(w, second);
    ASSERT_EQ(out.size(), 2u + 2 * 84u);
    core::ByteReader r(out);
    r.skip(2, "lead");
    EXPECT_EQ(formats::ReadComplex(r), sample());
    EXPECT_EQ(formats::ReadComplex(r).Position, 5);
    EXPECT_TRUE(r.ok());
}

} // namespace

namespace {

TEST(Complex, ExtentRunsFromTheEarliestOnsetToTheLatestSetEnd)
{
    struct Case
    {
        std::int32_t position;
        std::int16_t p, onset, qrsEnd, tEnd;
        std::int32_t start, end;
    };
    // The start is the position plus the smallest of 0, p and onset: 1000 - 40 = 960. The end uses
    // tEnd unless it is 0, which counts as not set, and then qrsEnd. In the fourth case the end is
    // therefore 1000 - 4 = 996, although 0 is larger than -4.
    const Case cases[] = {
        { 1000, -40, -12, 14, 98, 960, 1098 }, // P wave first, T end last
        { 1000, 0, -12, 14, 0, 988, 1014 }, // no P wave, no T end: QRS end
        { 1000, 0, 0, 0, 0, 1000, 1000 }, // nothing set: the position
        { 1000, 5, 3, -4, 0, 1000, 996 }, // offsets after the position never start it later
        { INT32_MAX - 3, 0, -2, 0, 30000, INT32_MAX - 5, INT32_MAX }, // held to the 32-bit range
        { INT32_MIN + 3, -30000, 0, -30000, 0, INT32_MIN, INT32_MIN },
    };
    for (const Case& c : cases) {
        TComplex beat;
        beat.Position = c.position;
        beat.POffset = c.p;
        beat.QrsOnset = c.onset;
        beat.QrsEnd = c.qrsEnd;
        beat.TEnd = c.tEnd;
        EXPECT_EQ(formats::ComplexStart(beat), c.start) << c.position;
        EXPECT_EQ(formats::ComplexEnd(beat), c.end) << c.position;
    }
}

} // namespace
