/*
 * Checks the stored form of a blood pressure measurement and the rules around it: derived values,
 * the comment field, rounding, the information block, copying and display text. The layout tests
 * poke known values into a byte image, parse it with ReadBlock and compare what WriteBlock gives
 * back with that same image. Since one image serves both directions, an offset moved in the reader
 * or the writer shows up as a wrong field or a differing byte. Damaged and extreme inputs stand
 * beside the normal ones, with the expected fallback written out.
 */
#include "abpm/bpmeasure.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "tests/support/scratchfolder.h"

namespace {

// A stored block poked field by field at the offsets of its layout, with pulse pressure and double
// product consistent with the selected values, so that a write must give these bytes back.
ByteImage blockFixture()
{
    ByteImage b(TBpMeasure::BlockSize);
    // Stores the low byte first, so 131 becomes 83 00 in hexadecimal whatever the byte order of
    // the machine running the test.
    auto u16 = [&](size_t at, uint16_t v) {
        b.u8(at, static_cast<uint8_t>(v));
        b.u8(at + 1, static_cast<uint8_t>(v >> 8));
    };
    u16(0, 131);
    u16(2, 101);
    u16(4, 86);
    u16(6, 71);
    u16(8, 0);
    u16(10, 128);
    u16(12, 99);
    u16(14, 84);
    u16(16, 70);
    u16(18, 85);
    b.i32(20, 1501);
    b.i32(24, 12345);
    b.i32(28, 2400);
    b.i32(32, 777000);
    b.i32(36, 7);
    b.f64(40, 45000.5 + 1.0 / 1440);
    b.u8(48, 0x81);
    b.u8(49, 3);
    b.u8(50, 1);
    b.u8(51, 5);
    b.i32(52, 131);
    b.i32(56, 101);
    b.i32(60, 86);
    // 131 - 86 = 45. WriteBlock recomputes this field, so another number here would break the byte
    // comparison of the round trip.
    b.i32(64, 45);
    b.i32(68, 71);
    b.i32(72, 93); // 131 x 71 / 100 = 93.01
    b.i32(76, 85);
    b.u8(80, 3);
    b.u8(81, 1);
    b.bytes(82, "\xCF\xEE\xF1\xEB\xE5 \xED\xE0\xE3\xF0\xF3\xE7\xEA\xE8"); // "После нагрузки" cut at 14 bytes
    b.f32(104, 12.34f);
    b.i32(108, 140);
    b.i32(112, 90);
    b.u8(116, 1);
    // The count is 3 although the loop below fills every point, so the round trip also covers
    // points beyond the count.
    b.i32(120, 3);
    for (int i = 0; i < TBpMeasure::MaxPoints; ++i) {
        // A point takes 20 bytes. Its five values follow different formulas, which exposes a
        // swapped column or a wrong stride: point 65 starts at 124 + 65 x 20 = 1424 and holds 135,
        // 65, 130, -65, 1065.
        const size_t at = 124 + static_cast<size_t>(i) * 20;
        b.i32(at, 200 - i);
        b.i32(at + 4, i);
        b.i32(at + 8, 2 * i);
        b.i32(at + 12, -i);
        b.i32(at + 16, 1000 + i);
    }
    return b;
}

// Uses expectations because a fatal googletest assertion cannot stand in a function that returns a
// value. The position check shows that exactly one block was consumed; a reader stopping elsewhere
// would misplace whatever follows.
TBpMeasure readBlock(const std::vector<uint8_t>& bytes)
{
    TBpMeasure m;
    core::ByteReader r(bytes);
    EXPECT_TRUE(m.ReadBlock(r));
    EXPECT_EQ(r.position(), TBpMeasure::BlockSize);
    return m;
}

std::vector<uint8_t> writeBlock(const TBpMeasure& m)
{
    std::vector<uint8_t> out;
    core::ByteWriter w(out);
    m.WriteBlock(w);
    return out;
}

// The top byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted by
// 24 would not fit a signed int. The bytes 99 FF FF FF give -103. An offset past the end throws
// through at().
int32_t i32At(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<int32_t>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | uint32_t(b.at(at + 3)) << 24);
}

TEST(BpMeasure, ReadsEveryFieldAtItsOffsetAndWritesTheBlockBackByteForByte)
{
    const ByteImage fixture = blockFixture();
    const TBpMeasure m = readBlock(fixture.data());

    // The five values stand in the order SBP, MAP, DBP, heart rate, result code, which is also
    // their order in the block.
    EXPECT_EQ(m.Osc, (TBpMethodValues { 131, 101, 86, 71, 0 }));
    EXPECT_EQ(m.Ausc, (TBpMethodValues { 128, 99, 84, 70, 85 }));
    EXPECT_EQ(m.Minutes, 1501);
    EXPECT_EQ(m.SignalOffset, 12345);
    EXPECT_EQ(m.SignalLength, 2400);
    EXPECT_EQ(m.EcgPosition, 777000);
    EXPECT_EQ(m.Index, 7);
    EXPECT_DOUBLE_EQ(m.Time, 45000.5 + 1.0 / 1440);
    EXPECT_EQ(m.Flags, 0x81);
    EXPECT_EQ(m.Method, 3);
    EXPECT_EQ(m.DoctorChoice, 1);
    EXPECT_EQ(m.StartKind, 5);
    EXPECT_EQ(m.Sbp, 131);
    EXPECT_EQ(m.Map, 101);
    EXPECT_EQ(m.Dbp, 86);
    EXPECT_EQ(m.PulsePressure, 45);
    EXPECT_EQ(m.Hr, 71);
    EXPECT_EQ(m.DoubleProduct, 93);
    EXPECT_EQ(m.Code, 85u);
    EXPECT_EQ(m.Status, 3);
    EXPECT_EQ(m.Excluded, 1);
    // The block holds one byte per character in CP1251 while Comment() returns UTF-8, so these 14
    // stored bytes come back as 27.
    EXPECT_EQ(m.Comment(), "После нагрузки");
    EXPECT_FLOAT_EQ(m.RecorderValue, 12.34f);
    EXPECT_EQ(m.RefSbp, 140);
    EXPECT_EQ(m.RefDbp, 90);
    EXPECT_EQ(m.RefInForce, 1);
    EXPECT_EQ(m.PointCount, 3);
    EXPECT_EQ(m.Points[0], (TBpPoint { 200, 0, 0, 0, 1000 }));
    EXPECT_EQ(m.Points[65], (TBpPoint { 135, 65, 130, -65, 1065 }));

    // The object was filled from the fixture alone, so a field that is read but not written leaves
    // a differing byte here. A result of -1 means that no byte differs.
    const std::vector<uint8_t> written = writeBlock(m);
    ASSERT_EQ(written.size(), TBpMeasure::BlockSize);
    EXPECT_EQ(FirstDifference(written, fixture.data()), -1);
}

TEST(BpMeasure, WriteRefreshesPulsePressureAndDoubleProduct)
{
    struct Case
    {
        int32_t sbp, dbp, hr, pulsePressure, doubleProduct;
    };
    // The double product is SBP x HR / 100: 120 x 60 gives 72, and 135 x -77 = -10395 gives -103
    // where rounding down would give -104. In the last row both the difference and the product
    // exceed 32 bits and stop at the maximum.
    const Case cases[] = {
        { 120, 125, 60, 0, 72 }, // DBP above SBP: no pulse pressure
        { 120, 120, 60, 0, 72 }, { 135, 80, 77, 55, 103 }, // 10395 / 100 truncated
        { 135, 80, -77, 55, -103 }, // truncated toward zero
        { std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
            std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max() }, // saturates, no overflow
    };
    for (const Case& c : cases) {
        TBpMeasure m;
        m.Sbp = c.sbp;
        m.Dbp = c.dbp;
        m.Hr = c.hr;
        // 999 is not an expected result in any row, so a derived value left stale cannot pass.
        m.PulsePressure = 999;
        m.DoubleProduct = 999;
        // WriteBlock works on a const object, so its refreshed values are looked up in the bytes,
        // at offsets 64 and 72. RefreshDerived is then checked on the fields themselves.
        const std::vector<uint8_t> b = writeBlock(m);
        EXPECT_EQ(i32At(b, 64), c.pulsePressure) << c.sbp << "/" << c.dbp;
        EXPECT_EQ(i32At(b, 72), c.doubleProduct) << c.sbp << " x " << c.hr;
        m.RefreshDerived();
        EXPECT_EQ(m.PulsePressure, c.pulsePressure);
        EXPECT_EQ(m.DoubleProduct, c.doubleProduct);
    }
}

TEST(BpMeasure, CommentKeepsTwentyCharactersAndAlwaysItsTerminator)
{
    TBpMeasure m;
    m.SetComment("abcdefghijklmnopqrstuvwxy"); // 25 characters
    EXPECT_EQ(m.Comment(), "abcdefghijklmnopqrst");
    // The limit counts characters, not UTF-8 bytes: 9 + 1 + 5 + 1 + 4 = 20 are kept. Cutting the
    // UTF-8 text at 20 bytes would lose about half of them.
    m.SetComment("Измерение после нагрузки"); // 24 Cyrillic characters, 46 UTF-8 bytes
    EXPECT_EQ(m.Comment(), "Измерение после нагр");
    std::vector<uint8_t> b = writeBlock(m);
    EXPECT_EQ(b[82], 0xC8); // "И" in CP1251
    EXPECT_EQ(b[101], 0xF0); // "р", the 20th byte
    EXPECT_EQ(b[102], 0); // the terminator
    EXPECT_EQ(b[103], 0);

    // 16 characters leave room for four more, so the six-character note is cut to "E:Si" and the
    // existing text stays whole.
    m.SetComment("1234567890123456");
    m.AppendNote("E:Sig ");
    EXPECT_EQ(m.Comment(), "1234567890123456E:Si");

    // A stored comment that fills all 21 bytes is cut to 20 when written again.
    ByteImage full(TBpMeasure::BlockSize);
    full.bytes(82, std::string(21, 'x'));
    TBpMeasure read = readBlock(full.data());
    // Byte 102 held an 'x' in the stored block; the write must turn it into the terminator.
    b = writeBlock(read);
    EXPECT_EQ(b[101], 'x');
    EXPECT_EQ(b[102], 0);
}

TEST(BpMeasure, ShortBlockAndBadPointCountAreRefused)
{
    const ByteImage fixture = blockFixture();
    std::vector<uint8_t> cut(fixture.data().begin(), fixture.data().end() - 1);
    TBpMeasure m;
    // A marker value: a read that fails on the last missing byte must not have changed the object
    // on the way.
    m.Sbp = 55;
    core::ByteReader r(cut);
    EXPECT_FALSE(m.ReadBlock(r));
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(m.Sbp, 55); // untouched

    // 67 is one more than the number of points a block holds. A bad count does not fail the read,
    // as readBlock expects success; it only becomes 0.
    for (int32_t count : { -1, 67, std::numeric_limits<int32_t>::max() }) {
        ByteImage b = blockFixture();
        b.i32(120, count);
        const TBpMeasure read = readBlock(b.data());
        EXPECT_EQ(read.PointCount, 0) << count;
        EXPECT_EQ(read.Points[65].AuscSecond, 1065); // the points themselves are kept
    }
}

TEST(BpMeasure, BpRoundingTruncatesAndAddsOneFromOneHalf)
{
    // Library rounding does not fit this table: lround turns -0.5 into -1, and lrint in its
    // default mode turns 122.5 into 122. Values beyond 32 bits stop at the limit, and NaN gives 0.
    const std::pair<double, int32_t> cases[] = {
        { 0.0, 0 },
        { 0.49999, 0 },
        { 0.5, 1 },
        { 123.3, 123 },
        { 122.5, 123 },
        { -0.5, 0 }, // negative values are only truncated
        { -1.7, -1 },
        { 1e20, std::numeric_limits<int32_t>::max() },
        { -1e20, std::numeric_limits<int32_t>::min() },
        { std::nan(""), 0 },
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(BpRound(value), expected) << value;
}

TEST(BpMeasure, InformationBlockGivesCapacityAndRegionSizeOrTheDefaults)
{
    // Builds a block of the given size and fills only the fields that fit whole: signature at 2,
    // capacity at 34, region size at 512.
    auto block = [](uint16_t signature, uint16_t capacity, uint32_t region, size_t size = 1024) {
        ByteImage b(size);
        if (size >= 4) {
            b.u8(2, static_cast<uint8_t>(signature));
            b.u8(3, static_cast<uint8_t>(signature >> 8));
        }
        if (size >= 36) {
            b.u8(34, static_cast<uint8_t>(capacity));
            b.u8(35, static_cast<uint8_t>(capacity >> 8));
        }
        if (size >= 516)
            b.i32(512, static_cast<int32_t>(region));
        return b.data();
    };
    EXPECT_EQ(BpRecordCapacity(block(0x55AA, 500, 1000)), 500);
    EXPECT_EQ(BpRecordCapacity(block(0x55AA, 0xFFFF, 1000)), 300);
    EXPECT_EQ(BpRecordCapacity(block(0x55AA, 0, 1000)), 300);
    // The signature with its bytes swapped is rejected, and the capacity of 500 is then ignored.
    EXPECT_EQ(BpRecordCapacity(block(0xAA55, 500, 1000)), 300);
    EXPECT_EQ(BpRecordCapacity({}), 300);
    EXPECT_EQ(BpRecordCapacity(block(0x55AA, 500, 0, 35)), 300); // cut inside the field

    EXPECT_EQ(BpDataRegionSize(block(0x55AA, 500, 200000)), 200000u);
    // The default region is 309248 bytes. It replaces a size of 0 even though the signature and
    // the capacity are good.
    EXPECT_EQ(BpDataRegionSize(block(0x55AA, 500, 0)), 0x4B800u);
    EXPECT_EQ(BpDataRegionSize(block(0x55AA, 500, 0xFFFFFFFF)), 0x4B800u);
    EXPECT_EQ(BpDataRegionSize(block(0x1234, 500, 200000)), 0x4B800u);
    // 515 bytes end one short of the region field, which occupies bytes 512 to 515.
    EXPECT_EQ(BpDataRegionSize(block(0x55AA, 500, 200000, 515)), 0x4B800u);
    EXPECT_EQ(BpDataRegionSize({}), 0x4B800u);
}

TEST(BpMeasure, ResultCopyKeepsArraysWithinTheirLimits)
{
    TPostProcessData source;
    source.Valid = true;
    source.Result.Sbp = 125;
    source.Result.Hr = 66;
    source.Result.Text = "osc ok";
    source.Result.Opaque = { 1, 2, 3 };
    // 67 x 6 = 402 values exceed the 396 allowed. The array is dropped whole rather than cut to
    // the limit.
    source.Result.First.assign(67 * 6, 1); // one entry too many: not copied
    source.Result.SecondPresent = true;
    // Exactly at the limit of 396, and marked present, so it is copied.
    source.Result.Second.assign(66 * 6, 2);
    source.Result.ThirdFourthPresent = false;
    source.Result.Third.assign(10, 3); // not present: not copied
    source.Result.FifthPresent = true;
    source.Result.Fifth.assign(100 * 8, 5);

    TPostProcessData copy;
    copy.Result.First.assign(12, 9); // whatever the copy held goes
    copy.Assign(source);
    EXPECT_TRUE(copy.Valid);
    EXPECT_EQ(copy.Result.Sbp, 125);
    EXPECT_EQ(copy.Result.Hr, 66);
    EXPECT_EQ(copy.Result.Text, "osc ok");
    EXPECT_EQ(copy.Result.Opaque, source.Result.Opaque);
    EXPECT_TRUE(copy.Result.First.empty());
    EXPECT_EQ(copy.Result.Second.size(), 66u * 6);
    EXPECT_TRUE(copy.Result.Third.empty());
    EXPECT_EQ(copy.Result.Fifth.size(), 800u);

    TBpMeasure m;
    m.AutoCorr.Sources = { 0, 4, 6, -1 };
    m.AutoCorr.Valid = true;
    m.OscPost = source;
    m.SetComment("x");
    TBpMeasure other;
    // Assigning a whole measurement applies the same array limits to its post-processed data.
    other.Assign(m);
    EXPECT_EQ(other.AutoCorr.Sources, m.AutoCorr.Sources);
    EXPECT_TRUE(other.AutoCorr.AnyExcluded());
    EXPECT_TRUE(other.OscPost.Result.First.empty());
    EXPECT_EQ(other.Comment(), "x");

    TBpMeasure fresh;
    EXPECT_EQ(fresh.AutoCorr.Sources, (std::array<int32_t, 4> { -1, -1, -1, -1 }));
    fresh.OscPost.Clear();
    EXPECT_FALSE(fresh.OscPost.Valid);
}

TEST(BpMeasure, NoteShowsLibraryDiagnosticsOnlyInDebugModeWithFlagSix)
{
    TBpMeasure m;
    m.SetComment("comment");
    m.OscPost.Valid = true;
    m.OscPost.Result.Text = "osc";
    m.AuscPost.Valid = true;
    m.AuscPost.Result.Text = "ausc";
    EXPECT_EQ(m.GetNote(true), "comment");
    m.Flags = TBpMeasure::FlagPreferPostProcessed;
    EXPECT_EQ(m.GetNote(false), "comment");
    EXPECT_EQ(m.GetNote(true), "osc");
    m.OscPost.Valid = false;
    EXPECT_EQ(m.GetNote(true), "ausc");
    // A result that is valid but has no text is passed over, so the note falls back to the
    // measurement's own comment.
    m.AuscPost.Result.Text.clear();
    EXPECT_EQ(m.GetNote(true), "comment");
}

TEST(BpMeasure, MarkTextForTheEcgView)
{
    TBpMeasure m;
    m.Sbp = 128;
    m.Dbp = 84;
    m.Hr = 70;
    m.Time = core::EncodeDateTime(2024, 3, 5, 9, 5, 7, 0);
    // A nonzero rate from the caller is printed first and hides the measurement's own 70. With 0,
    // the measurement's rate follows the pressure under another label.
    EXPECT_EQ(FormatBpMark(m, 72), "ЧСС: 72 уд/мин, АД: 128/84 мм рт.ст (09:05:07)");
    EXPECT_EQ(FormatBpMark(m, 0), "АД: 128/84 мм рт.ст, Пульс: 70 уд/мин (09:05:07)");
}

TEST(BpMeasure, MethodDataFollowsTheResultCodes)
{
    struct Case
    {
        uint16_t code;
        bool osc, ausc;
    };
    // A failed result such as 86 still counts as data. The pair 149 and 150 fixes the border from
    // which both methods report none.
    const Case cases[] = {
        { 0, true, true }, { 86, true, true }, { 80, true, false }, // cancelled: no auscultatory data
        { 100, false, false }, // not performed
        { 149, true, true }, { 150, false, false }, // service record
    };
    for (const Case& c : cases) {
        TBpMeasure m;
        m.Osc.Code = c.code;
        m.Ausc.Code = c.code;
        EXPECT_EQ(m.HasOscillometricData(), c.osc) << c.code;
        EXPECT_EQ(m.HasAuscultatoryData(), c.ausc) << c.code;
    }
}

} // namespace
