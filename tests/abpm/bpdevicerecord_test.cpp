/*
 * Checks the byte layout of a device record and the counting of its steps. One filled record is
 * encoded, spot-checked at fixed little-endian offsets and decoded into an equal record. Input
 * that is one byte short and steps with a gap are covered separately.
 */
#include "abpm/bpdevicerecord.h"

#include <gtest/gtest.h>

namespace {

TBpDeviceRecord sampleRecord()
{
    TBpDeviceRecord r;
    r.SignalEnd = 0x01020304;
    r.EcgPosition = -5;
    r.Minutes = 1500;
    r.Flags = 0x0043;
    r.Osc = { 120, 93, 80, 72, 0 };
    r.Ausc = { 118, 91, 79, 70, 85 };
    r.OscSteps[0] = { 11, 150, 12 };
    r.OscSteps[65] = { 21, 40, 22 };
    r.AuscSteps[3] = { 31, 60, 32 };
    r.Value = 1234;
    return r;
}

TEST(BpDeviceRecord, EncodesEveryFieldAtItsOffsetAndDecodesBack)
{
    const TBpDeviceRecord r = sampleRecord();
    std::vector<uint8_t> bytes;
    r.Encode(bytes);
    ASSERT_EQ(bytes.size(), TBpDeviceRecord::Size);
    const auto u16 = [&](size_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); };
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[3], 0x01);
    EXPECT_EQ(u16(8), 1500);
    EXPECT_EQ(u16(12), 0x0043);
    EXPECT_EQ(u16(14), 120);
    EXPECT_EQ(u16(TBpDeviceRecord::OscCodeOffset), 0);
    EXPECT_EQ(u16(24), 118);
    EXPECT_EQ(u16(TBpDeviceRecord::AuscCodeOffset), 85);
    EXPECT_EQ(u16(34), 11);
    EXPECT_EQ(u16(36), 150);
    // Step 65 is the last of the 66 six-byte steps from 34: it starts at 424, its pressure at 426.
    // The auscultatory steps follow at 430, and Value at 430 + 396 = 826.
    EXPECT_EQ(u16(34 + 6 * 65 + 2), 40);
    EXPECT_EQ(u16(430 + 6 * 3 + 2), 60);
    EXPECT_EQ(u16(826), 1234);

    TBpDeviceRecord back;
    ASSERT_TRUE(TBpDeviceRecord::Decode(bytes, back));
    EXPECT_EQ(back, r);
}

TEST(BpDeviceRecord, ShortBytesDecodeToAZeroRecord)
{
    std::vector<uint8_t> bytes;
    sampleRecord().Encode(bytes);
    bytes.pop_back();
    // Starts out filled, so the check proves that a failed decode clears the output instead of
    // leaving the old values.
    TBpDeviceRecord out = sampleRecord();
    EXPECT_FALSE(TBpDeviceRecord::Decode(bytes, out));
    EXPECT_EQ(out, TBpDeviceRecord {});
}

TEST(BpDeviceRecord, PresentStepsStopAtTheFirstStepWithoutPressureInEitherMethod)
{
    TBpDeviceRecord r;
    EXPECT_EQ(r.PresentSteps(), 0);
    r.OscSteps[0].Pressure = 150;
    r.AuscSteps[1].Pressure = 140; // the auscultatory pressure alone keeps the step
    r.OscSteps[3].Pressure = 120; // after the gap at step 2: not counted
    EXPECT_EQ(r.PresentSteps(), 2);
    for (auto& s : r.OscSteps)
        s.Pressure = 1;
    EXPECT_EQ(r.PresentSteps(), TBpDeviceRecord::StepCount);
}

} // namespace
