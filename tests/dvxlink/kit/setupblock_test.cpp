// The first-generation set-up blocks: a set-up through both blocks and back, the two-digit
// birth years, and the recording switches each hardware group reads.

#include "dvxlink/kit/setupblock.h"

#include <gtest/gtest.h>

#include "dvxlink/kit/setupsample.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

// Fields of packed records are compared through a copy: a reference to them may be misaligned.
template <typename T> T copy(T value)
{
    return value;
}

} // namespace

TEST(UsbSetupBlocks, ASetUpTravelsThroughBothBlocksAndBack)
{
    const TdvxDesktopInfo in = sampleSetup();
    const TSetupBlock block = EncodeSetupBlock(in);
    const TSecondSetupBlock second = EncodeSecondSetupBlock(in);
    EXPECT_EQ(block[0], 0xFF);
    EXPECT_EQ(block[1], 0x80 | 0x10);
    EXPECT_EQ(block[2], 0xC0 | 0x01 | 0x10 | 0x20); // 500 Hz, both bits of 142, the second of 143
    EXPECT_EQ(block[20] | block[21] << 8, 70001 & 0xFFFF);
    EXPECT_EQ(block[25], 204);
    EXPECT_EQ(block[94], 0x05);
    EXPECT_EQ(block[95], 0x24);
    EXPECT_EQ(second[0], SecondSetupMarker);

    TdvxDesktopInfo out {};
    DecodeSetupBlock(block, 48, 0, 2026, out);
    DecodeSecondSetupBlock(second, out);
    EXPECT_EQ(out.Valid, 1);
    EXPECT_STREQ(out.StudyNumber, "4465");
    EXPECT_STREQ(out.Surname, in.Surname);
    EXPECT_STREQ(out.FirstName, "Petr");
    EXPECT_STREQ(out.Patronymic, "Ilyich");
    EXPECT_TRUE(sameTime(out.BirthDate, at(1950, 7, 14)));
    EXPECT_EQ(out.Sex, 204);
    EXPECT_EQ(out.EcgRecorded, 1);
    EXPECT_EQ(out.MotionChannel, 1);
    EXPECT_EQ(out.RheogramChannel, 0);
    EXPECT_EQ(copy(out.EcgRate), 500);
    EXPECT_EQ(out.BpSwitches, 3);
    EXPECT_EQ(out.BpSwitches2, 0x12);
    EXPECT_EQ(out.BpProgram, 9);
    EXPECT_EQ(copy(out.DayStart), 420);
    EXPECT_EQ(copy(out.NightStart), 1380);
    EXPECT_EQ(copy(out.DayInterval), 15);
    EXPECT_EQ(copy(out.NightInterval), 30);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(copy(out.ExtraPeriods[i]), copy(in.ExtraPeriods[i])) << i;
    EXPECT_TRUE(sameTime(out.StudyStart, in.StudyStart));
    EXPECT_EQ(copy(out.DurationMinutes), 24 * 60 + 5);
    EXPECT_TRUE(sameTime(out.NameStamp, in.NameStamp));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(copy(out.BpProgramValues[i]), copy(in.BpProgramValues[i])) << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(copy(out.ProfileValues[i]), copy(in.ProfileValues[i])) << i;
    EXPECT_EQ(out.BpProgramSwitches[1], 1);
    EXPECT_EQ(out.BpProgramSwitches[0] + out.BpProgramSwitches[2] + out.BpProgramSwitches[3], 0);
    EXPECT_EQ(out.HfMark, 1);
    EXPECT_EQ(out.ExtBpSetting1, 3);
    EXPECT_EQ(out.ExtBpSetting2, 4);
    EXPECT_EQ(copy(out.Drugs[0].Time), 480);
    EXPECT_EQ(copy(out.Drugs[6].Time), 1200);
    EXPECT_EQ(copy(out.Drugs[7].Time), 0);

    // The name trailer takes the place of the third name part.
    TdvxDesktopInfo withTrailer = in;
    SetNameTrailer(withTrailer, 123456, -7);
    TdvxDesktopInfo back {};
    DecodeSetupBlock(EncodeSetupBlock(withTrailer), 48, 0, 2026, back);
    std::int32_t first = 0;
    std::int32_t second2 = 0;
    ASSERT_EQ(back.NameTrailer, 1);
    GetNameTrailer(back, first, second2);
    EXPECT_EQ(first, 123456);
    EXPECT_EQ(second2, -7);

    // A block without the marker leaves the record alone.
    TSecondSetupBlock blank {};
    TdvxDesktopInfo untouched {};
    DecodeSecondSetupBlock(blank, untouched);
    EXPECT_EQ(copy(untouched.NameStamp.wYear), 0);
}

TEST(UsbSetupBlocks, TwoDigitBirthYearsAndTheStudyMonth)
{
    TSetupBlock block {};
    block[22] = 1;
    block[23] = 2;
    block[24] = 30;
    TdvxDesktopInfo d {};
    DecodeSetupBlock(block, 48, 0, 2025, d);
    EXPECT_EQ(copy(d.BirthDate.wYear), 1930);
    block[24] = 20;
    d = {};
    DecodeSetupBlock(block, 48, 0, 2025, d);
    EXPECT_EQ(copy(d.BirthDate.wYear), 2020);

    // A duration counts only while the start's month byte shows a study.
    block[94] = 0x30;
    block[95] = 0x02;
    d = {};
    DecodeSetupBlock(block, 48, 0, 2025, d);
    EXPECT_EQ(copy(d.DurationMinutes), 0);
    block[91] = 0x10; // October
    d = {};
    DecodeSetupBlock(block, 48, 0, 2025, d);
    EXPECT_EQ(copy(d.DurationMinutes), 150);
    EXPECT_EQ(copy(d.StudyStart.wMonth), 10);
}

TEST(UsbSetupBlocks, RecordingSwitchesFollowTheHardwareGroup)
{
    struct Case
    {
        std::uint8_t hw;
        std::uint8_t byte1;
        std::uint64_t caps;
        int osc, aus, ecg, channels, pace, paceChannels, orthogonal, motion;
    };
    const Case cases[] = {
        { 2, 0x00, 0, 0, 0, 1, 4, 1, 1, 1, 0 }, // always ECG; pacemaker by the hardware list
        { 3, 0x00, 0, 0, 0, 1, 3, 0, 0, 1, 0 },
        { 35, 0x82, 0, 0, 1, 1, 4, 1, 1, 1, 0 }, // dual module: ECG and BP methods from byte 1
        { 34, 0x01, 0, 1, 0, 0, 3, 0, 0, 1, 0 },
        { 18, 0x00, 0, 1, 0, 0, 0, 0, 0, 0, 0 }, // no method chosen: oscillometric
        { 25, 0x02, 0, 0, 1, 0, 0, 0, 0, 0, 0 },
        { 20, 0x00, 0, 1, 0, 0, 0, 0, 0, 0, 0 },
        { 48, 0x10, 0, 0, 0, 1, 2, 0, 0, 0, 1 },
        { 51, 0x00, 0, 0, 0, 1, 4, 1, 1, 0, 0 }, // 3 leads and one pacemaker channel
        { 51, 0x00, 1, 0, 0, 1, 6, 1, 3, 0, 0 }, // a pacemaker channel per lead
        { 66, 0x81, 0, 1, 0, 1, 3, 1, 1, 0, 0 },
        { 97, 0x02, 0, 0, 1, 0, 3, 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        TSetupBlock block {};
        block[1] = c.byte1;
        TdvxDesktopInfo d {};
        DecodeSetupBlock(block, c.hw, c.caps, 2026, d);
        SCOPED_TRACE(static_cast<int>(c.hw));
        EXPECT_EQ(d.OscillometricBp, c.osc);
        EXPECT_EQ(d.AuscultatoryBp, c.aus);
        EXPECT_EQ(d.EcgRecorded, c.ecg);
        EXPECT_EQ(d.ChannelCount, c.channels);
        EXPECT_EQ(d.PacemakerChannel, c.pace);
        EXPECT_EQ(d.PacemakerChannels, c.paceChannels);
        EXPECT_EQ(d.OrthogonalLeads, c.orthogonal);
        EXPECT_EQ(d.MotionChannel, c.motion);
    }
}
