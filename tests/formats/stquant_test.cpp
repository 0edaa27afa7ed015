/*
 * Checks the fixed-size records for ST, QT and P wave measurements and the memory layout of the
 * picture structure. Two tests write a record with known values and look at single bytes, which
 * fixes the offsets. The others use templates that take a record type's read and write functions,
 * so the same checks for a full round trip and for short input run on all three types. The data
 * passes through ByteReader and ByteWriter, and the reader's ok() tells whether the input was long
 * enough.
 */
#include "formats/stquant.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "formats/pwavedist.h"
#include "formats/qtquant.h"
#include "formats/quantpicture.h"

namespace {

// Neighbouring bytes differ by 7, and since 7 is odd no value repeats within 256 bytes. Swapped or
// shifted fields therefore show up in a comparison.
std::vector<std::uint8_t> countingBytes(std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

// The record type is part of both signatures, so the helpers below deduce it from the function
// they are given.
template <class Record> using RecordReader = Record (*)(core::ByteReader&);
template <class Record> using RecordWriter = void (*)(core::ByteWriter&, const Record&);

// The bytes `write` makes of `record`.
template <class Record> std::vector<std::uint8_t> written(const Record& record, RecordWriter<Record> write)
{
    std::vector<std::uint8_t> out;
    core::ByteWriter w(out);
    write(w, record);
    return out;
}

TEST(QuantRecords, StQuantFieldsSitAtTheirOffsets)
{
    // Position has a different value in each byte, which makes the byte order visible. Members and
    // array elements not named here are zero. Each level array takes three 4-byte values, which
    // puts them at 12, 24 and 36.
    const TStQuant q { .Position = 0x01020304,
        .ComplexCount = 0x0506,
        .LongestRun = 0x0708,
        .ComplexMask = 0xA00000FF,
        .Level1 = { -1 },
        .Level2 = { 0, 0x11 },
        .Level3 = { 0, 0, 0x22 } };
    const auto out = written(q, formats::WriteStQuant);
    ASSERT_EQ(out.size(), formats::StQuantRecordSize);
    EXPECT_EQ(out[0], 0x04);
    EXPECT_EQ(out[3], 0x01);
    EXPECT_EQ(out[4], 0x06); // ComplexCount, low half of the status word
    EXPECT_EQ(out[6], 0x08); // LongestRun, high half
    EXPECT_EQ(out[8], 0xFF);
    EXPECT_EQ(out[11], 0xA0);
    EXPECT_EQ(out[12], 0xFF);
    EXPECT_EQ(out[15], 0xFF);
    EXPECT_EQ(out[28], 0x11); // Level2[1] = 24 + 4
    EXPECT_EQ(out[44], 0x22); // Level3[2] = 36 + 8
    // The status word is LongestRun shifted up by 16 bits, with ComplexCount in the lower half.
    EXPECT_EQ(q.Status(), 0x07080506u);
}

TEST(QuantRecords, QtQuantFieldsSitAtTheirOffsets)
{
    // The values fit in one byte and are stored low byte first, so looking at the first byte of
    // each field is enough.
    const QTQuant q { .Position = 1000,
        .ComplexCount = 8,
        .Qt = 0x61,
        .RtM = 0x62,
        .Qtc = 0x63,
        .RtMc = 0x64,
        .Rr = 0x65,
        .Reserved48 = 0x66 };
    const auto out = written(q, formats::WriteQtQuant);
    ASSERT_EQ(out.size(), formats::QtQuantRecordSize);
    EXPECT_EQ(out[4], 8);
    EXPECT_EQ(out[12], 0x61);
    EXPECT_EQ(out[24], 0x62);
    EXPECT_EQ(out[28], 0x63);
    EXPECT_EQ(out[40], 0x64);
    EXPECT_EQ(out[44], 0x65);
    EXPECT_EQ(out[48], 0x66);
}

// What `read` takes from every byte of a record, `write` gives back.
template <class Record>
void expectEveryByteBack(std::size_t size, RecordReader<Record> read, RecordWriter<Record> write)
{
    const auto bytes = countingBytes(size);
    core::ByteReader r(bytes);
    const Record record = read(r);
    // A failed ASSERT leaves only this helper, so the caller still goes on to the next record
    // type.
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(written(record, write), bytes);
}

// A record one byte short fails the reader and reads as the zero record.
template <class Record> void expectShortRecordGivesZero(std::size_t size, RecordReader<Record> read)
{
    // Only the last byte is missing, so the fields before it could be read. The first byte is 3,
    // so a partly filled record would not equal the zero record.
    const auto bytes = countingBytes(size - 1);
    core::ByteReader r(bytes);
    EXPECT_EQ(read(r), Record {});
    EXPECT_FALSE(r.ok());
}

TEST(QuantRecords, EveryByteSurvivesARoundTrip)
{
    // Bytes the program does not interpret (the library's mask bits, its QT words) come back as read.
    expectEveryByteBack(formats::StQuantRecordSize, formats::ReadStQuant, formats::WriteStQuant);
    expectEveryByteBack(formats::QtQuantRecordSize, formats::ReadQtQuant, formats::WriteQtQuant);
    expectEveryByteBack(formats::PWaveDistRecordSize, formats::ReadPWaveDistRecord, formats::WritePWaveDistRecord);
}

TEST(QuantRecords, ShortInputFailsTheReaderAndGivesZero)
{
    expectShortRecordGivesZero(formats::StQuantRecordSize, formats::ReadStQuant);
    expectShortRecordGivesZero(formats::QtQuantRecordSize, formats::ReadQtQuant);
    expectShortRecordGivesZero(formats::PWaveDistRecordSize, formats::ReadPWaveDistRecord);
}

TEST(QuantRecords, PictureHoldsThreeLeadsOf512Samples)
{
    // 3 * 512 samples of two bytes make 3072, and with the 8 bytes in front of them 3080. The
    // exact size also rules out padding at the end.
    EXPECT_EQ(sizeof(TQuantPicture), 3080u);
    EXPECT_EQ(offsetof(TQuantPicture, Samples), 8u);
}

} // namespace
