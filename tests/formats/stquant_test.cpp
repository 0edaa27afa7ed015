#include "formats/stquant.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "formats/pwavedist.h"
#include "formats/qtquant.h"
#include "formats/quantpicture.h"

namespace {

std::vector<std::uint8_t> countingBytes(std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

TEST(QuantRecords, StQuantFieldsSitAtTheirOffsets)
{
    TStQuant q;
    q.Position = 0x01020304;
    q.ComplexCount = 0x0506;
    q.LongestRun = 0x0708;
    q.ComplexMask = 0xA00000FF;
    q.Level1[0] = -1;
    q.Level2[1] = 0x11;
    q.Level3[2] = 0x22;
    std::vector<std::uint8_t> out;
    core::ByteWriter w(out);
    formats::WriteStQuant(w, q);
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
    EXPECT_EQ(q.Status(), 0x07080506u);
}

TEST(QuantRecords, QtQuantFieldsSitAtTheirOffsets)
{
    QTQuant q;
    q.Position = 1000;
    q.ComplexCount = 8;
    q.Qt = 0x61;
    q.RtM = 0x62;
    q.Qtc = 0x63;
    q.RtMc = 0x64;
    q.Rr = 0x65;
    q.Reserved48 = 0x66;
    std::vector<std::uint8_t> out;
    core::ByteWriter w(out);
    formats::WriteQtQuant(w, q);
    ASSERT_EQ(out.size(), formats::QtQuantRecordSize);
    EXPECT_EQ(out[4], 8);
    EXPECT_EQ(out[12], 0x61);
    EXPECT_EQ(out[24], 0x62);
    EXPECT_EQ(out[28], 0x63);
    EXPECT_EQ(out[40], 0x64);
    EXPECT_EQ(out[44], 0x65);
    EXPECT_EQ(out[48], 0x66);
}

template <class Record> using RecordReader = Record (*)(core::ByteReader&);
template <class Record> using RecordWriter = void (*)(core::ByteWriter&, const Record&);

// What `read` takes from every byte of a record, `write` gives back.
template <class Record>
void expectEveryByteBack(std::size_t size, RecordReader<Record> read, RecordWriter<Record> write)
{
    const auto bytes = countingBytes(size);
    core::ByteReader r(bytes);
    const Record record = read(r);
    ASSERT_TRUE(r.ok());
    std::vector<std::uint8_t> again;
    core::ByteWriter w(again);
    write(w, record);
    EXPECT_EQ(again, bytes);
}

// A record one byte short fails the reader and reads as the zero record.
template <class Record> void expectShortRecordGivesZero(std::size_t size, RecordReader<Record> read)
{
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
    EXPECT_EQ(sizeof(TQuantPicture), 3080u);
    EXPECT_EQ(offsetof(TQuantPicture, Samples), 8u);
}

} // namespace
