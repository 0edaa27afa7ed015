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

TEST(QuantRecords, EveryByteSurvivesARoundTrip)
{
    // Bytes the program does not interpret (the library's mask bits, its QT words) come back as read.
    {
        const auto bytes = countingBytes(formats::StQuantRecordSize);
        core::ByteReader r(bytes);
        const TStQuant q = formats::ReadStQuant(r);
        ASSERT_TRUE(r.ok());
        std::vector<std::uint8_t> again;
        core::ByteWriter w(again);
        formats::WriteStQuant(w, q);
        EXPECT_EQ(again, bytes);
    }
    {
        const auto bytes = countingBytes(formats::QtQuantRecordSize);
        core::ByteReader r(bytes);
        const QTQuant q = formats::ReadQtQuant(r);
        ASSERT_TRUE(r.ok());
        std::vector<std::uint8_t> again;
        core::ByteWriter w(again);
        formats::WriteQtQuant(w, q);
        EXPECT_EQ(again, bytes);
    }
    {
        const auto bytes = countingBytes(formats::PWaveDistRecordSize);
        core::ByteReader r(bytes);
        const TPWaveDistRecord d = formats::ReadPWaveDistRecord(r);
        ASSERT_TRUE(r.ok());
        std::vector<std::uint8_t> again;
        core::ByteWriter w(again);
        formats::WritePWaveDistRecord(w, d);
        EXPECT_EQ(again, bytes);
    }
}

TEST(QuantRecords, ShortInputFailsTheReaderAndGivesZero)
{
    const auto st = countingBytes(formats::StQuantRecordSize - 1);
    core::ByteReader rs(st);
    EXPECT_EQ(formats::ReadStQuant(rs), TStQuant {});
    EXPECT_FALSE(rs.ok());

    const auto qt = countingBytes(formats::QtQuantRecordSize - 1);
    core::ByteReader rq(qt);
    EXPECT_EQ(formats::ReadQtQuant(rq), QTQuant {});
    EXPECT_FALSE(rq.ok());

    const auto dist = countingBytes(formats::PWaveDistRecordSize - 1);
    core::ByteReader rd(dist);
    EXPECT_EQ(formats::ReadPWaveDistRecord(rd), TPWaveDistRecord {});
    EXPECT_FALSE(rd.ok());
}

TEST(QuantRecords, PictureHoldsThreeLeadsOf512Samples)
{
    EXPECT_EQ(sizeof(TQuantPicture), 3080u);
    EXPECT_EQ(offsetof(TQuantPicture, Samples), 8u);
}

} // namespace
