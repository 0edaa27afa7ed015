/*
 * Exercises the measurement block of a protocol image: device records are appended, pairs of
 * successful results feed a comparison of the two methods, and rows are derived from the stored
 * records. The block works on the image's own bytes, so the tests plant and inspect values at
 * image offsets and read them back through the block. Records are added after a Reset, and
 * BuildRows follows the last of them because it derives the rows from what is stored by then.
 */
#include "abpm/pcpmeasureblock.h"

#include <cmath>
#include <gtest/gtest.h>

#include "abpm/pcpprotocol.h"

namespace {

// Makes a record with an oscillometric result only. The mean pressure is rounded down, (120 + 2 *
// 80) / 3 = 93, and the pulse is fixed at 70; code 0 means success.
TBpDeviceRecord oscRecord(int minutes, uint16_t sbp, uint16_t dbp, uint16_t code = 0)
{
    TBpDeviceRecord r;
    r.Minutes = minutes;
    r.Flags = TBpDeviceRecord::FlagOscillometric;
    r.Osc = { sbp, uint16_t((sbp + 2 * dbp) / 3), dbp, 70, code };
    return r;
}

class MeasureBlock : public ::testing::Test
{
protected:
    TPcpProtocol image;
    // Declared after `image` because members are initialized in declaration order and the block is
    // obtained from the image.
    TPcpMeasureBlock block = image.MeasureBlock();
};

TEST_F(MeasureBlock, ResetSetsTheNeutralValuesAndLeavesTheUnusedBytes)
{
    // Bytes that Reset must clear, and one not-used byte that it must leave.
    image.SetU8(TPcpProtocol::MeasureBlockOffset + 4 + 100, 7);
    image.SetU8(TPcpProtocol::MeasureBlockOffset + TPcpMeasureBlock::RowsOffset + 5, 7);
    image.SetU8(TPcpProtocol::MeasureBlockOffset + TPcpMeasureBlock::AutoSwitchOffset, 1);
    image.SetU8(TPcpProtocol::MeasureBlockOffset + 248641, 9);
    image.SetU16(TPcpProtocol::MeasureBlockOffset + TPcpMeasureBlock::CountOffset, 12);

    block.Reset();

    EXPECT_EQ(block.Count(), 0);
    EXPECT_EQ(image.U8(TPcpProtocol::MeasureBlockOffset + 4 + 100), 0);
    EXPECT_EQ(image.U8(TPcpProtocol::MeasureBlockOffset + TPcpMeasureBlock::RowsOffset + 5), 0);
    EXPECT_EQ(image.U8(TPcpProtocol::MeasureBlockOffset + 248641), 9);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(image.F64(TPcpProtocol::MeasureBlockOffset + TPcpMeasureBlock::SpareOnesOffset + 8 * k), 1.0);
    const TPcpComparison c = block.Comparison();
    EXPECT_EQ(c.Count, 0);
    // With no pairs counted the ratio means are 1.0, the neutral factor, not the result of a
    // division by a zero count.
    for (double mean : c.RatioMeans)
        EXPECT_EQ(mean, 1.0);
    EXPECT_EQ(block.StudyMethod(), 1);
    EXPECT_EQ(block.Weight(), 1.0);
    EXPECT_EQ(block.AutoSwitch(), 0);
    EXPECT_FALSE(block.BothMethods());
    EXPECT_FALSE(block.RowsBuilt());
}

TEST_F(MeasureBlock, AddRecordMarksTheMethodsNotPerformedWithCode100)
{
    struct Case
    {
        uint16_t flags;
        uint16_t oscCode, auscCode; // as given
        uint16_t wantOsc, wantAusc; // as stored
        bool both;
    };
    const Case cases[] = {
        { 0x0001, 85, 7, 85, 100, false }, // oscillometric only
        { 0x0000, 85, 7, 100, 100, false }, // neither: a given code is overwritten
        { 0x0002, 3, 4, 100, 4, false }, // auscultatory by bit 1
        { 0x0040, 3, 4, 100, 4, false }, // auscultatory by bit 6
        { 0x0043, 3, 4, 3, 4, true },
    };
    for (const Case& c : cases) {
        // Empties the block so that each case's record lands in slot 0, where it is read back
        // below.
        block.Reset();
        TBpDeviceRecord r;
        r.Flags = c.flags;
        r.Osc.Code = c.oscCode;
        r.Ausc.Code = c.auscCode;
        ASSERT_TRUE(block.AddRecord(r));
        const TBpDeviceRecord stored = block.Record(0);
        EXPECT_EQ(stored.Osc.Code, c.wantOsc) << "flags " << c.flags;
        EXPECT_EQ(stored.Ausc.Code, c.wantAusc) << "flags " << c.flags;
        EXPECT_EQ(block.BothMethods(), c.both) << "flags " << c.flags;
        EXPECT_EQ(block.Comparison().Count, 0);
    }
}

TEST_F(MeasureBlock, RecordsWithBothMethodsSuccessfulEnterTheComparison)
{
    block.Reset();
    TBpDeviceRecord a;
    a.Flags = 0x0003;
    a.Osc = { 120, 100, 80, 60, 0 };
    a.Ausc = { 100, 100, 100, 50, 0 };
    TBpDeviceRecord b = a;
    b.Osc = { 150, 90, 90, 80, 0 };
    b.Ausc = { 150, 100, 60, 80, 0 };
    TBpDeviceRecord failed = a;
    failed.Ausc.Code = 85;
    TBpDeviceRecord zero = a; // a zero value would divide by zero: kept out
    zero.Osc.Pulse = 0;

    // All four records are stored, but only `a` and `b` are compared: `failed` has a nonzero
    // auscultatory code and `zero` a zero pulse.
    ASSERT_TRUE(block.AddRecord(a));
    ASSERT_TRUE(block.AddRecord(failed));
    ASSERT_TRUE(block.AddRecord(zero));
    ASSERT_TRUE(block.AddRecord(b));

    const TPcpComparison c = block.Comparison();
    EXPECT_EQ(c.Count, 2);
    // Ratios 0 to 3 are auscultatory over oscillometric and 4 to 7 the inverse, both in the order
    // SBP, mean, DBP, pulse.
    EXPECT_DOUBLE_EQ(c.RatioSums[0], 100.0 / 120 + 1.0); // ausc/osc SBP
    EXPECT_DOUBLE_EQ(c.RatioMeans[0], (100.0 / 120 + 1.0) / 2);
    EXPECT_DOUBLE_EQ(c.RatioMeans[2], (100.0 / 80 + 60.0 / 90) / 2); // ausc/osc DBP
    EXPECT_DOUBLE_EQ(c.RatioMeans[4], (120.0 / 100 + 1.0) / 2); // osc/ausc SBP
    EXPECT_DOUBLE_EQ(c.RatioMeans[7], (60.0 / 50 + 1.0) / 2); // osc/ausc pulse
    EXPECT_DOUBLE_EQ(c.DifferenceSums[0], 20.0);
    EXPECT_DOUBLE_EQ(c.DifferenceMeans[0], 10.0);
    // Differences are oscillometric minus auscultatory and leave out the mean pressure, so index 1
    // is DBP: 80 - 100 = -20 and 90 - 60 = 30, with a mean of 5.
    EXPECT_DOUBLE_EQ(c.DifferenceMeans[1], (-20.0 + 30.0) / 2);
    for (double v : c.RatioMeans)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(block.Count(), 4);
}

TEST_F(MeasureBlock, TheThreeHundredAndFirstRecordIsRefused)
{
    block.Reset();
    for (int i = 0; i < TPcpMeasureBlock::Capacity; ++i)
        ASSERT_TRUE(block.AddRecord(oscRecord(i, 120, 80)));
    // The minute 999 occurs in no stored record, so it would show up in slot 299 if the refused
    // record replaced the last one.
    EXPECT_FALSE(block.AddRecord(oscRecord(999, 130, 85)));
    EXPECT_EQ(block.Count(), 300);
    EXPECT_EQ(block.Record(299).Minutes, 299);
    // The values right after the last slot are untouched.
    EXPECT_EQ(image.U8(TPcpProtocol::MeasureBlockOffset + TPcpMeasureBlock::SpareOnesOffset + 7), 0x3F);
}

TEST_F(MeasureBlock, BuildRowsDerivesEachRowAndKeepsTheDoctorsChoices)
{
    block.Reset();
    TBpDeviceRecord first = oscRecord(70000, 120, 80); // time beyond 16 bits
    first.SignalEnd = 400000;
    first.EcgPosition = 12345;
    first.Value = 257;
    first.Flags = 1 | (3 << 2); // start code 3
    first.OscSteps[0].Pressure = 160;
    first.OscSteps[1].Pressure = 150;
    TBpDeviceRecord second = oscRecord(800, 90, 95, 85); // SBP below DBP, a failure
    second.SignalEnd = 300000; // before the running start: the length wraps
    second.Flags = 1 | (5 << 2); // start code 5 is not stored
    ASSERT_TRUE(block.AddRecord(first));
    ASSERT_TRUE(block.AddRecord(second));

    // The doctor's choices of a ".pcp" row, and a start-code byte, must survive.
    const size_t row1 = TPcpProtocol::MeasureBlockOffset + TPcpMeasureBlock::RowsOffset + 80;
    image.SetU8(row1 + 17, 2);
    image.SetU8(row1 + 42, 1);
    image.SetRawText({ row1 + 43, 30 }, "\xEF\xEE\xE2\xF2\xEE\xF0"); // "повтор"
    image.SetU16(row1 + 73, 140);
    image.SetU16(row1 + 75, 90);
    image.SetU8(row1 + 77, 1);
    image.SetU8(TPcpProtocol::MeasureBlockOffset + TPcpMeasureBlock::AutoSwitchOffset, 1);
    image.SetU8(TPcpProtocol::MeasureBlockOffset + TPcpMeasureBlock::StudyMethodOffset, 3);

    block.BuildRows();

    const TPcpMeasureRow r0 = block.Row(0);
    // The signal start is a running position: row 0 begins at 309248, and each later row begins
    // where the record before it ended, so row 1 starts at 400000.
    EXPECT_EQ(r0.SignalStart, 309248u);
    EXPECT_EQ(r0.SignalLength, 400000u - 309248u);
    EXPECT_EQ(r0.EcgPosition, 12345);
    EXPECT_EQ(r0.Index, 0);
    // The row keeps only the low 16 bits of the minutes: 70000 - 65536 = 4464. The full time
    // remains in the record.
    EXPECT_EQ(r0.Time, uint16_t(70000));
    EXPECT_EQ(r0.Method, 1);
    EXPECT_EQ(r0.StartCode, 3);
    EXPECT_DOUBLE_EQ(r0.Value, 2.57);
    EXPECT_EQ(r0.Sbp, 120);
    EXPECT_EQ(r0.Dbp, 80);
    EXPECT_EQ(r0.PulsePressure, 40);
    EXPECT_EQ(r0.Pulse, 70);
    EXPECT_EQ(r0.Status, 0);
    EXPECT_EQ(r0.Steps, 2);

    const TPcpMeasureRow r1 = block.Row(1);
    EXPECT_EQ(r1.SignalStart, 400000u);
    // Unsigned arithmetic wraps modulo 2^32, so 300000 - 400000 gives 4294867296 instead of a
    // negative length.
    EXPECT_EQ(r1.SignalLength, uint32_t(300000u - 400000u));
    EXPECT_EQ(r1.Index, 1);
    EXPECT_EQ(r1.StartCode, 2); // left as it was
    // 90 - 95 would be negative, so the pulse pressure is held at 0.
    EXPECT_EQ(r1.PulsePressure, 0);
    EXPECT_EQ(r1.Code, 85);
    EXPECT_EQ(r1.Status, 3);
    EXPECT_EQ(r1.Excluded, 1);
    EXPECT_EQ(r1.Comment, "повтор");
    EXPECT_EQ(r1.ReferenceSbp, 140);
    EXPECT_EQ(r1.ReferenceDbp, 90);
    EXPECT_EQ(r1.HasReference, 1);

    // Unlike the choices kept in the row, these block-wide settings are overwritten by BuildRows:
    // the planted 3 becomes 1 and the planted 1 becomes 0.
    EXPECT_EQ(block.StudyMethod(), 1);
    EXPECT_EQ(block.AutoSwitch(), 0);
    EXPECT_TRUE(block.RowsBuilt());
}

TEST_F(MeasureBlock, PointEntriesStayInsideTheirBlocks)
{
    EXPECT_TRUE(block.SetPointEntry(299, 197, { 1, 2, 3, 4 }));
    EXPECT_EQ(block.PointEntry(299, 197), (std::array<uint16_t, 4> { 1, 2, 3, 4 }));
    // The last word of the last entry lies directly before the record count, so an entry written
    // past it would corrupt the count; the refused writes below must leave that at 0.
    EXPECT_EQ(image.U16(TPcpProtocol::MeasureBlockOffset + TPcpMeasureBlock::CountOffset - 2), 4);
    EXPECT_FALSE(block.SetPointEntry(300, 0, { 9, 9, 9, 9 }));
    EXPECT_FALSE(block.SetPointEntry(0, 198, { 9, 9, 9, 9 }));
    EXPECT_EQ(block.Count(), 0);
    EXPECT_EQ(block.Row(-1).Index, 0);
    // A read past the last slot gives a default record instead of bytes from beyond the record
    // area.
    EXPECT_EQ(block.Record(300), TBpDeviceRecord {});
}

} // namespace
