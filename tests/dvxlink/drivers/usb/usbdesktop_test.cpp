#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/drivers/usb/usbdriver.h"
#include "dvxlink/drivers/usb/usbfixture.h"
#include "dvxlink/kit/setupblock.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

using Bytes = std::vector<std::uint8_t>;

SYSTEMTIME at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    SYSTEMTIME t {};
    t.wYear = static_cast<std::uint16_t>(y);
    t.wMonth = static_cast<std::uint16_t>(mo);
    t.wDay = static_cast<std::uint16_t>(d);
    t.wHour = static_cast<std::uint16_t>(h);
    t.wMinute = static_cast<std::uint16_t>(mi);
    t.wSecond = static_cast<std::uint16_t>(s);
    return t;
}

TDateTime when(int y, int mo, int d, int h = 0, int mi = 0)
{
    return core::EncodeDateTime(y, mo, d, h, mi, 0, 0);
}

bool sameTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour && a.wMinute == b.wMinute
        && a.wSecond == b.wSecond;
}

// A set-up as the program hands it to a recorder of hardware 48.
TdvxDesktopInfo sampleSetup()
{
    TdvxDesktopInfo d {};
    d.Valid = 1;
    std::strcpy(d.StudyNumber, "70001"); // 70001 & 0xFFFF = 4465
    std::strcpy(d.Surname, "\xC8\xE2\xE0\xED\xEE\xE2"); // Иванов in CP1251
    std::strcpy(d.FirstName, "Petr");
    std::strcpy(d.Patronymic, "Ilyich");
    d.BirthDate = at(1950, 7, 14);
    d.Sex = 236; // the lower-case letter travels as the capital one
    d.EcgRecorded = 1;
    d.MotionChannel = 1;
    d.EcgRate = 500;
    d.BpSwitches = 3;
    d.BpSwitches2 = 0x12;
    d.BpProgram = 9;
    d.DayStart = 420;
    d.NightStart = 1380;
    d.DayInterval = 15;
    d.NightInterval = 30;
    d.ExtraPeriods[0] = 600;
    d.ExtraPeriods[2] = 5;
    d.ExtraPeriods[4] = 700;
    d.NameStamp = at(2026, 3, 9, 8, 30, 15);
    d.StudyStart = at(2026, 3, 9, 8, 45, 0);
    d.DurationMinutes = 24 * 60 + 5;
    d.BpProgramValues[0] = 1111;
    d.BpProgramValues[2] = 33;
    d.BpProgramValues[5] = 66;
    d.ProfileValues[1] = 4242;
    d.ProfileValues[2] = 7;
    d.BpProgramSwitches[1] = 1;
    d.HfMark = 1;
    d.ExtBpSetting1 = 3;
    d.ExtBpSetting2 = 4;
    d.Drugs[0].Time = 480;
    d.Drugs[6].Time = 1200;
    d.Drugs[7].Time = 1300; // beyond what the recorder keeps
    return d;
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

namespace {

// A recorder of hardware 48 that keeps its set-up blocks like the real one: a write is read back.
struct UsbDesktopFixture : UsbDriverFixture
{
    TSetupBlock stored {};
    TSecondSetupBlock stored2 {};
    TUsbDriver driver;
    TDateTime computer = when(2026, 3, 10, 12, 0);

    void SetUp() override
    {
        UsbDriverFixture::SetUp();
        attach(1);
        recorder.On(0x173A, [this](const Bytes&) { return std::optional(Bytes(stored.begin(), stored.end())); });
        recorder.On(0x1C3A, [this](const Bytes&) { return std::optional(Bytes(stored2.begin(), stored2.end())); });
        recorder.On(0x163A, [this](const Bytes& p) {
            if (p.size() == 96 && !(p[0] >= 0x80 && p[0] <= 0x88)) // not a programme query
                std::copy(p.begin(), p.end(), stored.begin());
            return std::optional(Bytes(stored.begin(), stored.end()));
        });
        recorder.On(0x1B3A, [this](const Bytes& p) {
            if (p.size() == 40)
                std::copy(p.begin(), p.end(), stored2.begin());
            return std::optional(Bytes(stored2.begin(), stored2.end()));
        });
        recorder.Answer(0x123A, Bytes(9, 0));
        recorder.Answer(0x0020, {});
        driver.SetComputerClock([this] { return computer; });
    }

    void open(int kind = 1)
    {
        attachAndOpen(driver, kind);
    }

    std::vector<std::uint16_t> commandsSince(std::size_t first) const
    {
        std::vector<std::uint16_t> cmds;
        for (std::size_t i = first; i < recorder.Frames.size(); ++i)
            cmds.push_back(recorder.Frames[i].Cmd);
        return cmds;
    }
};

class UsbDesktopKinds : public UsbDesktopFixture, public ::testing::WithParamInterface<int>
{
};

} // namespace

TEST_P(UsbDesktopKinds, PutThenGetGivesTheSetUpBackAndSetsTheClockToTheStamp)
{
    open(GetParam());
    TdvxDesktopInfo in = sampleSetup();
    const std::size_t first = recorder.Frames.size();
    driver.PutDesktop(&in);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(commandsSince(first), (std::vector<std::uint16_t> { 0x163A, 0x1B3A, 0x123A }));
    // The clock is set to the stamp the study's files are named by.
    std::uint8_t clock[9];
    TUsbDriver::MakeClockBlock(at(2026, 3, 9, 8, 30, 15), clock);
    EXPECT_EQ(recorder.Frames.back().Params, Bytes(clock, clock + 9));

    TdvxDesktopInfo out {};
    driver.GetDesktop(&out);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_STREQ(out.Surname, in.Surname);
    EXPECT_TRUE(sameTime(out.StudyStart, in.StudyStart));
    EXPECT_TRUE(sameTime(out.NameStamp, in.NameStamp));
    EXPECT_EQ(out.StartTimeUnknown, 0);
    EXPECT_TRUE(driver.MemoryFull());
    EXPECT_EQ(recorder.ProtocolErrors, 0);
}

TEST_F(UsbDesktopFixture, AFailedBlockWriteEndsWithoutSettingTheClock)
{
    open();
    TdvxDesktopInfo in = sampleSetup();
    recorder.On(0x1B3A, [](const Bytes&) { return std::optional<Bytes>(); });
    const std::size_t first = recorder.Frames.size();
    driver.PutDesktop(&in);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_EQ(commandsSince(first), (std::vector<std::uint16_t> { 0x163A, 0x1B3A }));
}

TEST_F(UsbDesktopFixture, DualModuleAndFastEcgRecordersGetTheirExtraSteps)
{
    identifyAs(34, 0x42);
    recorder.Answer(0x0CA5, {});
    recorder.Answer(0x0D3A, {});
    open();
    TdvxDesktopInfo in = sampleSetup();
    std::size_t first = recorder.Frames.size();
    driver.PutDesktop(&in);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(commandsSince(first), (std::vector<std::uint16_t> { 0x163A, 0x1B3A, 0x0CA5, 0x163A, 0x1B3A, 0x0D3A, 0x123A }));
    EXPECT_TRUE(recorder.Frames[first + 3].Params.empty());

    identifyAs(80, 0x61);
    open();
    first = recorder.Frames.size();
    driver.PutDesktop(&in);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(commandsSince(first), (std::vector<std::uint16_t> { 0x163A, 0x1B3A, 0x0020, 0x0020, 0x123A }));
    EXPECT_EQ(recorder.Frames[first + 2].Params, Bytes { 2 });
    EXPECT_EQ(recorder.Frames[first + 3].Params, Bytes { 1 });
}

TEST_F(UsbDesktopFixture, AnOldStartYearIsRaisedAndNeverLiesInTheFuture)
{
    open();
    TdvxDesktopInfo in = sampleSetup();
    in.NameStamp = at(2024, 1, 1);
    in.StudyStart = at(2024, 6, 1, 10, 0); // the recorder kept a year of its own
    stored = EncodeSetupBlock(in);
    TdvxDesktopInfo out {};
    driver.GetDesktop(&out);
    EXPECT_TRUE(sameTime(out.StudyStart, at(2025, 6, 1, 10, 0))); // June 2026 would be ahead of March 2026

    in.StudyStart = at(2024, 2, 1, 10, 0);
    stored = EncodeSetupBlock(in);
    driver.GetDesktop(&out);
    EXPECT_TRUE(sameTime(out.StudyStart, at(2026, 2, 1, 10, 0)));

    // A start that is no date at all is flagged.
    stored[91] = 0x13; // month 13
    driver.GetDesktop(&out);
    EXPECT_EQ(out.StartTimeUnknown, 1);
}

TEST_F(UsbDesktopFixture, AClockThatRestartedDuringTheStudyIsCorrectedFromTheRecordersRunningClock)
{
    identifyAs(2, 0x30);
    Bytes params(16, 0);
    params[1] = 0x30;
    recorder.Answer(0x153A, params);
    open();
    TdvxDesktopInfo in = sampleSetup();
    in.NameStamp = at(2026, 1, 1);
    in.StudyStart = at(2026, 1, 1, 8, 0);
    stored = EncodeSetupBlock(in);
    // The recorder's clock ran 2 days 2 hours since it restarted at the recorded start.
    recorder.On(0x123A, [](const Bytes&) {
        Bytes answer(9, 0);
        EncodeRecorderTime(at(2026, 1, 3, 10, 0), &answer[2]);
        return std::optional(answer);
    });
    TdvxDesktopInfo out {};
    driver.GetDesktop(&out);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_TRUE(sameTime(out.StudyStart, at(2026, 3, 8, 10, 0)));
    EXPECT_EQ(recorder.Frames.back().Cmd, 0x123A);

    // A clock answer that is no date puts the start one day back.
    recorder.On(0x123A, [](const Bytes&) { return std::optional(Bytes(9, 0)); });
    driver.GetDesktop(&out);
    EXPECT_TRUE(sameTime(out.StudyStart, at(2026, 3, 9, 12, 0)));
}

TEST_P(UsbDesktopKinds, ClearingReportsTheRecordersProgressAndChecksTheMemoryAfterwards)
{
    identifyAs(80, 0x61); // second generation: the recorder counts the erase out
    open(GetParam());
    TdvxDesktopInfo in = sampleSetup();
    stored = EncodeSetupBlock(in);
    static std::vector<int> percents;
    percents.clear();
    driver.SetClearCallback([](int p) { percents.push_back(p); });
    recorder.On(0x0F3A, [this](const Bytes&) {
        // ECG with motion: 32 progress bytes, 100 ms apart; then the memory is empty.
        for (int i = 1; i <= 32; ++i)
            recorder.SendLater(100 * i, 0x55);
        stored[91] = 0;
        stored[94] = stored[95] = 0;
        return std::optional(Bytes {});
    });
    driver.ClearMemory();
    EXPECT_EQ(driver.LastError, DvxOk);
    ASSERT_EQ(percents.size(), 33u);
    EXPECT_EQ(percents.front(), 3);
    EXPECT_EQ(percents[31], 100);
    EXPECT_EQ(percents.back(), 100);
    // The link was switched off after the erase (and on again to read the set-up).
    ASSERT_GE(recorder.LinkBytes.size(), 2u);
    EXPECT_FALSE(recorder.LinkBytes[recorder.LinkBytes.size() - 2]);
}

TEST_F(UsbDesktopFixture, ARecorderThatNeverReportsIsWaitedForUntilTheDeadline)
{
    identifyAs(48, 0x61); // first generation: one byte ends the erase
    open();
    stored = EncodeSetupBlock(sampleSetup());
    recorder.Answer(0x0F3A, {});
    const int before = backend.PausedMs;
    driver.ClearMemory();
    EXPECT_GE(backend.PausedMs - before, 12000);
    EXPECT_LT(backend.PausedMs - before, 13000);
    EXPECT_EQ(driver.LastError, DvxNoAnswer); // the study is still there

    // Erased, but the set-up cannot be read afterwards: no success either.
    recorder.On(0x0F3A, [this](const Bytes&) {
        recorder.SendLater(10, 1);
        recorder.On(0x173A, [](const Bytes&) { return std::optional<Bytes>(); });
        return std::optional(Bytes {});
    });
    driver.ClearMemory();
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_FALSE(driver.MemoryFull());
}

INSTANTIATE_TEST_SUITE_P(AllKinds, UsbDesktopKinds, ::testing::Values(1, 2, 3), [](const auto& info) {
    return std::string(info.param == 1 ? "Ftdi" : info.param == 2 ? "MakerUsb" : "UsbToSpi");
});
