#include <cstddef>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/drivers/h12/h12fixture.h"
#include "dvxlink/kit/optionword.h"
#include "dvxlink/kit/setupsample.h"
#include "dvxlink/scratch.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A card recorder (hardware 160) with cable detection and the option bits of every field the
// blocks and options C carry.
struct H12CardRecorder : H12DriverFixture
{
    void SetUp() override
    {
        H12DriverFixture::SetUp();
        recorder.Hw = 160;
        recorder.Firmware = 0x31;
        recorder.DeviceFlags = 0x05;
        recorder.OptionsA = (1ull << 12) | (1ull << 17) | (1ull << 27);
        recorder.OptionsB = (1ull << 4) | (1ull << 10) | (1ull << 17);
        open();
    }

    static TdvxDesktopInfo setup()
    {
        TdvxDesktopInfo d = cardRecorderSetup();
        d.EcgRate = 1000;
        d.OrthogonalLeads = 1;
        d.AccelRange = 4;
        d.GainCode = 3;
        d.PaceSelector1 = 1;
        d.PaceSelector2 = 2;
        d.PaceRate = 16000;
        d.FeatureBits = 1;
        d.ShowExpress = 1;
        d.DurationLimit = 3;
        d.Drugs[7].Time = 0;
        return d;
    }
};

} // namespace

TEST_F(H12CardRecorder, PutThenGetGivesBackEveryFieldTheBlocksCarry)
{
    TdvxDesktopInfo in = setup();
    const std::size_t first = emulator.Frames.size();
    driver.PutDesktop(&in);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(commandsSince(first), (std::vector<std::uint16_t> { 0x163A, 0x1B3A, 0x943A, 0x123A }));
    EXPECT_EQ(recorder.ClockWrites.back(), (Bytes { 0, 0, 0x15, 0x30, 0x08, 0x89, 0x03, 0x26, 0x20 }));

    TdvxDesktopInfo out {};
    driver.GetDesktop(&out);
    EXPECT_EQ(driver.LastError, DvxOk);
    // What the read adds: the option word as the recorder keeps it, and the start of no recording.
    TdvxDesktopInfo expected = in;
    std::memcpy(expected.OptionWord, recorder.OptionsC.data(), sizeof expected.OptionWord);
    expected.StudyStart = out.StudyStart;
    EXPECT_EQ(FirstDifferentByte(out, expected), -1);
    const std::uint32_t word = expected.OptionWord[0]; // the record is packed: no reference into it
    EXPECT_NE(word, 0u);
}

TEST_F(H12CardRecorder, RatesBeyondTheBlocksCodeGoIntoOptionsC)
{
    TdvxDesktopInfo in = setup();
    in.EcgRate = 2000;
    driver.PutDesktop(&in);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(recorder.Setup[2] & 0xC0, 0);
    EXPECT_EQ(core::GetU64(recorder.OptionsC, 0) & EcgRateToOptionBits(2000), EcgRateToOptionBits(2000));
    TdvxDesktopInfo out {};
    driver.GetDesktop(&out);
    EXPECT_EQ(copy(out.EcgRate), 2000);
}

TEST_F(H12CardRecorder, EachLeadModeIsReadBackAsWritten)
{
    struct Case
    {
        std::uint8_t leads;
        std::uint8_t orthogonal;
        std::uint8_t easi;
    };
    // 0: the recorder chooses the leads by its cable; 2 is the mode without either lead bit.
    const Case cases[] = { { 0, 0, 0 }, { 2, 0, 0 }, { 3, 0, 0 }, { 3, 1, 0 }, { 12, 0, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.leads) * 10 + c.orthogonal);
        TdvxDesktopInfo in = setup();
        in.ChannelCount = c.leads;
        in.OrthogonalLeads = c.orthogonal;
        driver.PutDesktop(&in);
        EXPECT_EQ(driver.LastError, DvxOk);
        TdvxDesktopInfo out {};
        driver.GetDesktop(&out);
        EXPECT_EQ(out.ChannelCount, c.leads);
        EXPECT_EQ(out.OrthogonalLeads, c.orthogonal);
        EXPECT_EQ(out.EasiLeads, c.easi);
    }
}

TEST_F(H12CardRecorder, TheEightKilohertzModeTravelsInOptionsC)
{
    TdvxDesktopInfo in = setup();
    in.EcgRate = 8000;
    in.PrefixDigit = 5;
    driver.PutDesktop(&in);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(recorder.Setup[2] & 0x84, 0x84);
    EXPECT_EQ(recorder.OptionsC[0] & 0x3C, 0x04 | 5 << 3);
    TdvxDesktopInfo out {};
    driver.GetDesktop(&out);
    EXPECT_EQ(out.PrefixFlag, 1);
    EXPECT_EQ(out.PrefixDigit, 5);
    EXPECT_EQ(out.ChannelCount, 1);
    EXPECT_EQ(copy(out.EcgRate), 8000);
}

TEST_F(H12CardRecorder, EveryWriteOfTheSetUpIsChecked)
{
    // The second block carries the stamp that names the preparation file: a lost write fails.
    TdvxDesktopInfo in = setup();
    recorder.FailSecondWrite = true;
    driver.PutDesktop(&in);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_TRUE(recorder.ClockWrites.empty());

    recorder.FailSecondWrite = false;
    recorder.FailOptionsCWrite = true;
    driver.PutDesktop(&in);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_TRUE(recorder.ClockWrites.empty());
}

TEST_F(H12CardRecorder, AnEmptyBlockIsTheMissingCard)
{
    TdvxDesktopInfo out {};
    driver.GetDesktop(&out);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(out.CardAbsent, 1);
    EXPECT_EQ(out.EcgRecorded, 1);

    // With options A bit 21 the empty block gives the model's defaults and nothing more is read.
    driver.Close();
    recorder.OptionsA |= 1ull << 21 | 1ull << 0;
    open();
    const std::size_t first = emulator.Frames.size();
    driver.GetDesktop(&out);
    EXPECT_EQ(commandsSince(first), (std::vector<std::uint16_t> { 0x173A }));
    EXPECT_EQ(out.CardAbsent, 1);
    EXPECT_EQ(out.PacemakerChannels, 3);
    EXPECT_EQ(out.ChannelCount, 15);
    EXPECT_EQ(copy(out.EcgRate), 250);

    // A set-up in the block: the card is there.
    TdvxDesktopInfo in = setup();
    driver.PutDesktop(&in);
    driver.GetDesktop(&out);
    EXPECT_EQ(out.CardAbsent, 0);
}

TEST_F(H12CardRecorder, AStartOfTheOctoberStandInIsRepairedFromTheComputersDate)
{
    // Hardware 160 with firmware 5 sets January 2099 for October dates.
    driver.Close();
    recorder.Firmware = 0x05;
    recorder.OptionsB = 0;
    open();
    computer = when(2024, 11, 3, 9, 0);
    recorder.SetRecording(2099, 1, 5, 8, 30, 600);
    TdvxDesktopInfo out {};
    driver.GetDesktop(&out);
    EXPECT_EQ(driver.LastError, DvxOk);
    // November 5th would lie ahead: the recording started in October.
    EXPECT_TRUE(sameTime(out.StudyStart, at(2024, 10, 5, 8, 30)));
    EXPECT_EQ(out.StartTimeUnknown, 0);
    // The recorder's clock is set to now, since November has no stand-in.
    ASSERT_EQ(recorder.ClockWrites.size(), 1u);
    EXPECT_EQ(recorder.ClockWrites[0][5] & 0x3F, 0x03);
    EXPECT_EQ(recorder.ClockWrites[0][6], 0x11);
}

TEST_F(H12DriverFixture, TheBlockReadAgainstTheComputersDate)
{
    open();
    struct Case
    {
        const char* what;
        TDateTime computer;
        std::uint8_t birthYear;
        int startYear, startMonth;
        std::uint16_t expectBirth;
        SYSTEMTIME expectStart;
    };
    const Case cases[] = {
        { "birth 35 in 2024", when(2024, 6, 15), 35, 2021, 3, 1935, at(2024, 3, 5, 8, 30) },
        { "birth 15 in 2024", when(2024, 6, 15), 15, 2024, 3, 2015, at(2024, 3, 5, 8, 30) },
        // A start of 2021 read in 2024 is put into 2024, or into 2023 when that lies ahead.
        { "start ahead", when(2024, 6, 15), 15, 2021, 9, 2015, at(2023, 9, 5, 8, 30) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        computer = c.computer;
        recorder.Setup.assign(96, 0);
        recorder.Setup[0] = 0xFF;
        recorder.Setup[1] = 0x80;
        recorder.Setup[22] = 3;
        recorder.Setup[23] = 4;
        recorder.Setup[24] = c.birthYear;
        recorder.Setup[25] = 230;
        recorder.SetRecording(c.startYear, c.startMonth, 5, 8, 30, 90);
        TdvxDesktopInfo out {};
        driver.GetDesktop(&out);
        EXPECT_EQ(driver.LastError, DvxOk);
        EXPECT_EQ(copy(out.BirthDate).wYear, c.expectBirth);
        EXPECT_EQ(out.Sex, 198);
        EXPECT_TRUE(sameTime(out.StudyStart, c.expectStart));
        EXPECT_EQ(copy(out.DurationMinutes), 90);
    }

    // No month: no recording, whatever the duration bytes hold.
    recorder.Setup[91] = 0;
    TdvxDesktopInfo out {};
    driver.GetDesktop(&out);
    EXPECT_EQ(copy(out.DurationMinutes), 0);
    EXPECT_FALSE(driver.MemoryFull());

    // A set-up block that cannot be read leaves the record zeroed.
    emulator.On(0x173A, [](const Bytes&) { return std::optional<Bytes>(); });
    std::memset(&out, 0x55, sizeof out);
    driver.GetDesktop(&out);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_EQ(FirstDifferentByte(out, TdvxDesktopInfo {}), -1);
}

TEST_F(H12DriverFixture, StoredProgrammesTravelThroughBothBlocks)
{
    open();
    TdvxCustomProfile in {};
    in.BpProgram = 4;
    in.BpSwitches = 3;
    putSchedule(in, { 420, 1320, 20, 40, { 600, 0, 0, 0, 0, 7 } });
    putArray(in, &TdvxCustomProfile::BpProgramValues, { 1234 });
    putArray(in, &TdvxCustomProfile::ProfileValues, { 0, 77 });
    putArray(in, &TdvxCustomProfile::BpProgramSwitches, { 0, 0, 1 });
    in.HfMark = 1;
    driver.PutCustomProfile(3, &in);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(recorder.ProfileX[3][0], 3);

    TdvxCustomProfile out {};
    driver.GetCustomProfile(3, &out);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);

    driver.GetCustomProfile(8, &out);
    EXPECT_EQ(driver.LastError, DvxNotSupported);
    emulator.On(0x1B3A, [](const Bytes&) { return std::optional<Bytes>(); });
    driver.PutCustomProfile(2, &in);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
}

TEST_F(H12DriverFixture, TheActiveProgrammeOfABloodPressureRecorderOverlaysTheSetUp)
{
    // Hardware 194 (blood pressure only, fourth generation) with option A bit 2 runs a stored
    // programme: its first part and second block stand for the recorder's own.
    recorder.Hw = 194;
    recorder.OptionsA = 1ull << 2;
    recorder.Setup[0] = 0x01;
    recorder.Setup[1] = 0x01;
    recorder.Setup[3] = 9; // the set-up's own programme byte
    recorder.ActiveProfile = 2;
    recorder.ProfileX[2][3] = 4;
    recorder.ProfileY[2][8] = 0x39; // programme value 0x3039
    recorder.ProfileY[2][9] = 0x30;
    open();
    TdvxDesktopInfo out {};
    driver.GetDesktop(&out);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(out.BpProgram, 4);
    EXPECT_EQ(copy(out.BpProgramValues[0]), 0x3039);
    EXPECT_EQ(out.OscillometricBp, 1);
    EXPECT_EQ(copy(out.BpSignalRate), 1000); // the C0 series' rate when options A bit 23 is clear

    // A set-up the recorder marks as its own (byte 0 = 0xFF) is read as it is.
    recorder.Setup[0] = 0xFF;
    driver.GetDesktop(&out);
    EXPECT_EQ(out.BpProgram, 9);
}
