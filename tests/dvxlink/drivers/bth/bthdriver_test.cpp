/*
 * Runs the Bluetooth recorder driver against an emulated recorder and Bluetooth stack, from
 * connecting to reading and writing the set-up. A test sets the recorder's hardware code, flags
 * and memory first and then opens the driver, because identification reads them at that moment. It
 * then checks the returned values, LastError and the command words that went over the link. Tables
 * of cases share one driver, so a case closes it before the next one changes the hardware. Waits
 * are measured on the fixture's clock, read with now().
 */
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/api/searchpasses.h"
#include "dvxlink/drivers/bth/bthfixture.h"
#include "dvxlink/drivers/factories/factories.h"
#include "dvxlink/kit/debuglog.h"
#include "dvxlink/scratch.h"
#include "dvxlink/searchcontext.h"
#include "core/registry.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The clear callback is a plain function with no state of its own, so the percentages are gathered
// here. A test has to empty the list before it counts the reports.
std::vector<int> g_cleared;
void noteClear(int percent)
{
    g_cleared.push_back(percent);
}

} // namespace

// ---- Connection and identification ----

TEST_F(BthDriverFixture, ANameWithoutTheMakersPrefixIsRefusedBeforeAnyConnection)
{
    // The prefix must stand at the very start and in capitals: "Holter QOR" has it in the wrong
    // place, "qor-12" in the wrong case, and the last two names are too short for it.
    for (const char* name : { "Holter QOR", "qor-12", "", "QO" }) {
        SCOPED_TRACE(name);
        device.Name = name;
        EXPECT_FALSE(tryOpen());
        EXPECT_EQ(driver.LastError, DvxNoDevice);
        EXPECT_EQ(driver.LinkKind, LinkNone);
    }
    EXPECT_TRUE(bluez.Connected.empty());
    EXPECT_TRUE(emulator.Frames.empty());
    EXPECT_EQ(NewBthDriver(device), nullptr);

    // The prefix alone is a sufficient name; nothing has to follow it.
    device.Name = "QOR";
    open();
    EXPECT_EQ(driver.LinkKind, LinkBluetooth);
    EXPECT_EQ(bluez.Connected, (std::vector<std::uint64_t> { Address }));
}

// The order of the commands is checked as well as the result, since the hardware code and the
// flags decide which questions follow 0x005A and 0x153A. A recorder is asked for option words only
// where its kind has them, and a missing answer for options B does not stop the opening.
TEST_F(BthDriverFixture, IdentificationFollowsTheRecordersKind)
{
    struct Case
    {
        const char* What;
        std::uint8_t Hw;
        std::uint8_t Flags;
        std::uint8_t Firmware;
        bool FailB;
        std::vector<std::uint16_t> Commands;
        std::uint8_t KeptFirmware;
        bool OptionsA;
        bool OptionsB;
    };
    // The firmware byte shows the differences between kinds: hardware 24 masks bit 7, so 0x95 is
    // kept as 0x15, while hardware 25 keeps 0x95 whole. Hardware 192 asks once more with 0x0021
    // and keeps that answer, 0x34, in place of 0x21.
    const Case cases[] = {
        { "ECG recorder with its option words", 240, 0x01, 0x21, false, { 0x005A, 0x153A, 0x183A, 0x933A }, 0x21, true,
            true },
        { "options B unanswered: empty, and the recorder still opens", 240, 0x01, 0x21, true,
            { 0x005A, 0x153A, 0x183A, 0x933A }, 0x21, true, false },
        { "ECG recorder without option words", 240, 0x00, 0x21, false, { 0x005A, 0x153A }, 0x21, false, false },
        { "hardware 24: bit 7 of the firmware byte is no version", 24, 0x01, 0x95, false, { 0x005A, 0x153A }, 0x15,
            false, false },
        { "BP recorder of generation 4: options A from its own command, no options B", 25, 0x00, 0x95, false,
            { 0x005A, 0x153A, 0x893A }, 0x95, true, false },
        { "dual-module hardware: the main module's firmware", 192, 0x01, 0x21, false,
            { 0x005A, 0x153A, 0x183A, 0x933A, 0x0021 }, 0x34, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        recorder.Hw = c.Hw;
        recorder.DeviceFlags = c.Flags;
        recorder.Firmware = c.Firmware;
        recorder.OptionsA = 0x0000000000200008ull;
        recorder.OptionsB = 0x8000000000000010ull;
        bth.FailOptionsB = c.FailB;
        const std::size_t first = emulator.Frames.size();
        open();
        EXPECT_EQ(commandsSince(first), c.Commands);
        EXPECT_EQ(driver.Identity().HwCode, c.Hw);
        EXPECT_EQ(driver.Identity().Firmware, c.KeptFirmware);
        // The recorder holds option words in every case, so a zero here means that they were not
        // asked for or not answered.
        EXPECT_EQ(driver.Identity().OptionsA, c.OptionsA ? recorder.OptionsA : 0u);
        EXPECT_EQ(driver.Identity().OptionsB, c.OptionsB ? recorder.OptionsB : 0u);
        EXPECT_EQ(driver.LastError, DvxOk);
        driver.Close();
        // Close also forgets the device it was opened with, leaving an empty name and Stack 4.
        EXPECT_EQ(driver.Device().Stack, 4);
        EXPECT_TRUE(driver.Device().Name.empty());
    }
}

// A refusal after the connection was made must also take the connection down again, so the link is
// checked as well as the result of opening.
TEST_F(BthDriverFixture, OnlyTheRecordersOfTheBluetoothListAreTaken)
{
    struct Case
    {
        const char* What;
        std::optional<std::uint8_t> Hw; // none: no answer
        bool Stall153A;
    };
    const Case cases[] = {
        { "a first-generation recorder", 34, false },
        { "a later-generation recorder without Bluetooth", 208, false },
        { "no identification", std::nullopt, false },
        { "no parameter block", 240, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Without a hardware code of its own a case uses 240, which is otherwise accepted, so the
        // missing answer is the sole reason for the refusal.
        recorder.Hw = c.Hw.value_or(240);
        if (!c.Hw)
            emulator.Stall = true;
        // The handler stays registered, so a case that needs an answer to 0x153A has to stand
        // before this one.
        if (c.Stall153A)
            emulator.On(0x153A, [](const Bytes&) { return std::optional<Bytes>(); });
        EXPECT_FALSE(tryOpen());
        EXPECT_EQ(driver.LinkKind, LinkNone);
        EXPECT_FALSE(driver.Bth().IsConnected());
    }
}

// The PIN is handed out for the connected address alone and withdrawn by Close. A registry value
// replaces the default at the next opening. The debug log runs through both sessions and must
// contain neither PIN.
TEST_F(BthDriverFixture, ThePinOfTheSettingsReachesOnlyThePairingAgentOfTheConnectedDevice)
{
    const auto path = ScratchFolder() / "bth-driver.log";
    Config().SetDebugMode(true);
    DebugLog().Open(path.string());
    open();
    EXPECT_EQ(bluez.RequestPin(Address), std::optional<std::string>("8264"));
    EXPECT_EQ(bluez.RequestPin(0x00AABBCCDDEE), std::nullopt);
    SYSTEMTIME t { 2024, 6, 6, 15, 12, 0, 0, 0 };
    driver.SetTime(&t);
    driver.Close();
    EXPECT_EQ(bluez.RequestPin(Address), std::nullopt);

    core::RegistryHive& hive = core::ProcessRegistry();
    ASSERT_TRUE(hive.createKey(DriverConfigKey));
    ASSERT_TRUE(hive.writeValue(DriverConfigKey, "BthRecorderPin", core::RegValue::String("1357")));
    open();
    EXPECT_EQ(bluez.RequestPin(Address), std::optional<std::string>("1357"));
    // The registry is shared by the whole process, so the value is removed to let later tests see
    // the default again.
    hive.deleteValue(DriverConfigKey, "BthRecorderPin");
    // The log is closed before it is read, so that its text is complete in the file.
    DebugLog().Close();
    Config().SetDebugMode(false);

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // Finding the connection message proves that the log was written; in an empty file the two PIN
    // checks below would pass without showing anything.
    EXPECT_NE(text.str().find("Socket connected"), std::string::npos);
    EXPECT_EQ(text.str().find("8264"), std::string::npos);
    EXPECT_EQ(text.str().find("1357"), std::string::npos);
}

// The pass returns an open driver that the caller must delete. A paired device of the same class
// is passed over when its name lacks the prefix.
TEST_F(BthDriverFixture, TheSearchsBluetoothPassOpensAPairedRecorder)
{
    bluez.Known = { { Address, 0x0918, "QOR-Holter 12", "", true } };
    TNeverAborted context;
    TBaseDriver* found = BluetoothSearchPass(context);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->LinkKind, LinkBluetooth);
    delete found;

    bluez.Known = { { Address, 0x0918, "Phone", "", true } };
    EXPECT_EQ(BluetoothSearchPass(context), nullptr);
}

// Reconnect must not clear LastError even when it succeeds, so an error set before it survives. It
// takes at least 3600 ms between the old and the new connection, and after Close it fails because
// the device to return to is gone.
TEST_F(BthDriverFixture, AReconnectKeepsTheLastErrorAndTheDevice)
{
    open();
    driver.LastError = DvxNoAnswer;
    const int before = now();
    EXPECT_TRUE(driver.Reconnect());
    EXPECT_GE(now() - before, 3600);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_EQ(driver.LinkKind, LinkBluetooth);
    EXPECT_EQ(bluez.Connected, (std::vector<std::uint64_t> { Address, Address }));
    driver.Close();
    EXPECT_FALSE(driver.Reconnect());
}

// ---- Slots ----

TEST_F(BthDriverFixture, SetTimeSucceedsWhenOnlyTheRepeatIsAnswered)
{
    open();
    SYSTEMTIME t { 2024, 6, 6, 15, 12, 30, 0, 0 };
    emulator.Stall = true; // the first 0x123A only
    const std::size_t first = emulator.Frames.size();
    const int before = now();
    driver.SetTime(&t);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(commandsSince(first), (std::vector<std::uint16_t> { 0x123A, 0x123A }));
    // The command was sent twice but reached the clock once, since the first frame was lost.
    EXPECT_EQ(recorder.ClockWrites.size(), 1u);
    EXPECT_GE(now() - before, 350);

    // Both unanswered: -2 after the one repeat.
    emulator.On(0x123A, [](const Bytes&) { return std::optional<Bytes>(); });
    driver.SetTime(&t);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    // Two commands come from the successful call above and two from this one, so a failing call
    // does not go beyond its single repeat.
    EXPECT_EQ(countOf(0x123A), 4);
}

// Hardware 25 is given 1000 ms for the first progress byte, the other two 29000 ms. A recorder
// that sends no progress at all still counts as cleared if its recording is gone afterwards.
TEST_F(BthDriverFixture, ClearMemoryWaitsForTheFirstProgressByteAsLongAsTheHardwareNeeds)
{
    struct Case
    {
        std::uint8_t Hw;
        int FirstWaitMs;
    };
    for (const Case c : { Case { 25, 1000 }, Case { 24, 29000 }, Case { 240, 29000 } }) {
        SCOPED_TRACE(static_cast<int>(c.Hw));
        recorder.Hw = c.Hw;
        // With no steps there is no progress byte, so the first wait runs to its full limit and
        // can be measured.
        recorder.ClearSteps = 0;
        recorder.SetRecording(2024, 6, 14, 9, 0, 1440);
        open();
        const int before = now();
        driver.ClearMemory();
        // The clearing takes 50 ms besides this wait. For hardware 25 the whole call must
        // therefore last from 1050 to 1099 ms, for the others from 29050 to 29099.
        const int waited = now() - before - 50;
        EXPECT_GE(waited, c.FirstWaitMs);
        EXPECT_LT(waited, c.FirstWaitMs + 50);
        EXPECT_EQ(driver.LastError, DvxOk);
        driver.Close();
    }
}

// Step i of 16 is reported as i * 100 / 16 before it is counted, so the list begins with 0,
// reaches 1500 / 16 = 93 at index 15 and ends with a separate 100, which makes 17 reports.
TEST_F(BthDriverFixture, ClearMemoryReportsEachStepBeforeCountingItAndChecksTheRecordingIsGone)
{
    recorder.SetRecording(2024, 6, 14, 9, 0, 1440);
    recorder.ClearSteps = 16;
    open();
    g_cleared.clear();
    driver.SetClearCallback(noteClear);
    driver.ClearMemory();
    EXPECT_EQ(driver.LastError, DvxOk);
    ASSERT_EQ(g_cleared.size(), 17u);
    EXPECT_EQ(g_cleared.front(), 0);
    EXPECT_EQ(g_cleared[15], 15 * 100 / 16);
    EXPECT_EQ(g_cleared.back(), 100);

    recorder.SetRecording(2024, 6, 14, 9, 0, 1440);
    // The progress looks normal here but the recording remains, so the driver must judge by the
    // recording and report DvxNoAnswer.
    recorder.ClearKeepsRecording = true;
    driver.ClearMemory();
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
}

TEST_F(BthDriverFixture, DacParamsOfABloodPressureRecorderComeFromItsCalibrationWords)
{
    struct Case
    {
        const char* What;
        std::uint8_t Hw;
        std::array<std::uint16_t, 4> Words;
        double Bp;
        double Ecg;
        double Third;
    };
    // The first word scales the third result and the second word divides 100 for the first result.
    // A word that is zero or above 4095 is replaced by its default, 66 or 980. An ECG recorder
    // ignores the words and gives fixed values, 10240 / 4096 = 2.5 for the second result.
    const Case cases[] = {
        { "BP-only, words unset", 25, { 0, 0, 0, 0 }, 100.0 / 980, 0.0, 66 * 1.953582870985387e-5 },
        { "BP-only, words beyond 12 bits", 25, { 5000, 4096, 0, 0 }, 100.0 / 980, 0.0, 66 * 1.953582870985387e-5 },
        { "BP-only, its own words", 25, { 70, 1000, 0, 0 }, 100.0 / 1000, 0.0, 70 * 1.953582870985387e-5 },
        { "ECG only", 240, { 70, 1000, 0, 0 }, 0.0, 10240.0 / 4096, 0.0025 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        recorder.Hw = c.Hw;
        recorder.DeviceFlags = 0;
        recorder.Calibration = c.Words;
        open();
        // The results start at -1 because 0 is a valid answer; a value the driver did not write
        // would show.
        double bp = -1;
        double ecg = -1;
        double third = -1;
        driver.GetDacParams(&bp, &ecg, &third);
        EXPECT_EQ(driver.LastError, DvxOk);
        EXPECT_DOUBLE_EQ(bp, c.Bp);
        EXPECT_DOUBLE_EQ(ecg, c.Ecg);
        EXPECT_DOUBLE_EQ(third, c.Third);
        driver.Close();
    }
}

TEST_F(BthDriverFixture, TheAuscultatorySensorIsAskedOnlyWhereTheRecorderHasOne)
{
    struct Case
    {
        std::uint8_t Hw;
        std::uint8_t State;
        int Code;
        std::int32_t Error;
    };
    // The same state can mean different things: 0 gives no sensor on hardware 25 but code 4 on
    // 0xC1. On 25 state 1 gives 2 and state 5 gives 6, while state 3 gives 0 again.
    const Case cases[] = {
        { 25, 0x00, 0, DvxOk },
        { 25, 0x01, 2, DvxOk },
        { 25, 0x03, 0, DvxOk },
        { 25, 0x05, 6, DvxOk },
        { 0xC1, 0x01, 2, DvxOk },
        { 0xC1, 0x00, 4, DvxOk },
        { 240, 0x01, 0, DvxNotSupported },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Hw) << " state " << int(c.State));
        recorder.Hw = c.Hw;
        recorder.DeviceFlags = 0;
        // Both states are set, so a case does not depend on which of the two its hardware reads.
        bth.SensorState = bth.C0SensorState = c.State;
        open();
        EXPECT_EQ(driver.AusSensorCode(), c.Code);
        // LastError is checked before ConnectedAusSensor is called, so it belongs to
        // AusSensorCode.
        EXPECT_EQ(driver.LastError, c.Error);
        EXPECT_EQ(driver.ConnectedAusSensor(), c.Code != 0);
        driver.Close();
    }
}

TEST_F(BthDriverFixture, TheCableTestWaitsLongerOnTheFirstC0Recorders)
{
    struct Case
    {
        std::uint8_t Hw;
        std::optional<std::uint8_t> Answer;
        int Mode;
        int WaitMs;
    };
    // On hardware 240 the answers 2 and 4 become modes 3 and 4, and the unknown 7 becomes 0. A
    // missing answer still yields mode 3, but with DvxNoAnswer, so callers have to look at
    // LastError too.
    const Case cases[] = {
        { 240, 2, 3, 2000 },
        { 240, 4, 4, 2000 },
        { 240, 7, 0, 2000 },
        { 240, std::nullopt, 3, 2000 },
        { 0xC1, 0, 1, 2500 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Hw) << " answer " << (c.Answer ? int(*c.Answer) : -1));
        recorder.Hw = c.Hw;
        recorder.DeviceFlags = 0x05;
        recorder.CableAnswer = c.Answer.value_or(0);
        emulator.On(0x6241, [&c](const Bytes&) { return std::optional(c.Hw == 0xC1 ? Bytes { 1 } : Bytes {}); });
        // A handler is set in both branches, because the silent one of an earlier case would
        // otherwise stay in force.
        if (!c.Answer)
            emulator.On(0x6141, [](const Bytes&) { return std::optional<Bytes>(); });
        else
            emulator.On(0x6141, [this](const Bytes&) { return std::optional(Bytes { recorder.CableAnswer }); });
        open();
        const int before = now();
        EXPECT_EQ(driver.ConnectedCable(), c.Mode);
        EXPECT_GE(now() - before, c.WaitMs);
        EXPECT_LT(now() - before, c.WaitMs + 600); // an unanswered result takes the link's read limit
        EXPECT_EQ(driver.LastError, c.Answer ? DvxOk : DvxNoAnswer);
        driver.Close();
    }
    // A blood-pressure recorder without ECG has no cable to test and gets mode 0 with
    // DvxNotSupported.
    recorder.Hw = 25;
    open();
    EXPECT_EQ(driver.ConnectedCable(), 0);
    EXPECT_EQ(driver.LastError, DvxNotSupported);
}

TEST_F(BthDriverFixture, TheStudyCodeAndTheLockStateOnlyWhereTheRecorderHasThem)
{
    recorder.Hw = 24; // blood pressure only, one method
    open();
    EXPECT_EQ(driver.ResearchCode(), 0);
    EXPECT_EQ(driver.LastError, DvxNotSupported);
    EXPECT_FALSE(driver.AusMethodLocked());
    EXPECT_EQ(driver.LastError, DvxNotSupported);
    // The refusal comes from the hardware code alone; neither command may go out.
    EXPECT_EQ(countOf(0x0FA5) + countOf(0x2A3A), 0);
}

TEST_F(BthDriverFixture, AnEcgRecordersDownloadIsRefusedWithoutACommand)
{
    for (const std::uint8_t hw : { std::uint8_t { 240 }, std::uint8_t { 224 } }) {
        SCOPED_TRACE(static_cast<int>(hw));
        recorder.Hw = hw;
        open();
        // Taken after opening, so the identification commands are left out of the comparison.
        const std::size_t first = emulator.Frames.size();
        driver.LoadData((ScratchFolder() / "study").string().c_str(), nullptr);
        EXPECT_EQ(driver.LastError, DvxNotSupported);
        EXPECT_TRUE(commandsSince(first).empty());
        driver.Close();
    }
}

// ---- Set-up ----

TEST_F(BthDriverFixture, BloodPressureRecordersTellOfVoiceAndMotionByTheirMemoryHeader)
{
    struct Case
    {
        const char* What;
        std::uint8_t Flags;
        std::uint16_t Voice;
        std::uint32_t Motion;
        bool Recorded;
        int Headers;
        bool VoiceNote;
        bool MotionChannel;
    };
    // All bits set in a header word mean that nothing is stored there. The last two cases differ
    // in the recording alone: without one the motion bit of the set-up block decides, with one the
    // blank header does.
    const Case cases[] = {
        { "no flag: the header is not asked", 0x00, 0x0001, 0x100, false, 0, false, false },
        { "voice notes and motion in the header", 0x40, 0x0001, 0x100, true, 1, true, true },
        { "none in the header", 0x40, 0xFFFF, 0xFFFFFFFF, false, 1, false, false },
        { "flag 7, no motion in the header, nothing recorded: the block's bit", 0x80, 0xFFFF, 0xFFFFFFFF, false, 1,
            false, true },
        { "flag 7, no motion in the header, a recording: none", 0x80, 0xFFFF, 0xFFFFFFFF, true, 1, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        recorder.Hw = 25;
        recorder.DeviceFlags = c.Flags;
        // The block starts from zeros in each case, so bytes set for an earlier one do not carry
        // over. It has to come before SetRecording.
        recorder.Setup.assign(96, 0);
        recorder.Setup[0] = 0xFF;
        recorder.Setup[1] = 0x11; // BP, and the motion bit of the block
        if (c.Recorded)
            recorder.SetRecording(2024, 6, 14, 9, 0, 1440);
        bth.VoiceWord = c.Voice;
        bth.MotionWord = c.Motion;
        open();
        // Counted after opening, so that the difference holds the header reads of GetDesktop
        // alone.
        const int before = countOf(0x6353);
        TdvxDesktopInfo d {};
        driver.GetDesktop(&d);
        EXPECT_EQ(driver.LastError, DvxOk);
        EXPECT_EQ(countOf(0x6353) - before, c.Headers);
        EXPECT_EQ(+d.VoiceNote, c.VoiceNote);
        EXPECT_EQ(+d.MotionChannel, c.MotionChannel);
        EXPECT_EQ(+d.ShowExpress, 0);
        driver.Close();
    }
}

TEST_F(BthDriverFixture, TheSetUpCarriesTheCablePlacementsAndTheOptionsCFields)
{
    recorder.Hw = 0xC0; // C0 series with ECG and blood pressure, card recorder with options C
    recorder.DeviceFlags = 0x01;
    recorder.OptionsB = 1ull << 58;
    recorder.Setup.assign(96, 0);
    recorder.Setup[0] = 0xFF;
    recorder.Setup[1] = 0x91; // ECG, BP and motion
    recorder.SetRecording(2024, 6, 14, 9, 0, 1440);
    recorder.OptionsC.assign(16, 0);
    // Bit n of options C lies in byte n / 8: bit 12 is 0x10 in byte 1, and bit 36 is 0x10 in byte
    // 4.
    recorder.OptionsC[1] = 0x10; // bit 12
    recorder.OptionsC[4] = 0x10; // bit 36
    bth.CablePlacements = 0x0123;
    open();
    bool slowRead = false;
    // The handler runs while the driver waits for the answer, so it sees the read limit in force
    // for this one command: 1200 ms, which must be back at 500 afterwards. The bytes 0x23, 0x01
    // come low byte first and make 0x0123.
    emulator.On(0x35A5, [&](const Bytes&) {
        slowRead = driver.Bth().ReadTimeout() == 1200;
        return std::optional(Bytes { 0x23, 0x01 });
    });
    TdvxDesktopInfo d {};
    driver.GetDesktop(&d);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_TRUE(slowRead);
    EXPECT_EQ(driver.Bth().ReadTimeout(), 500);
    EXPECT_EQ(+d.CablePlacements, 0x0123);
    EXPECT_EQ(+d.AccelLeadM, 1);
    EXPECT_EQ(+d.EcgNotReceivable, 1);

    // Without options C bit 12 the ECG can be received; without B58 the placements are not asked.
    recorder.OptionsC[1] = 0;
    recorder.OptionsB = 0;
    // Options B are read during identification, so the cleared bit takes effect only after a new
    // opening.
    driver.Close();
    open();
    const int asked = countOf(0x35A5);
    driver.GetDesktop(&d);
    EXPECT_EQ(countOf(0x35A5), asked);
    // The structure still holds 0x0123 from the first call, so the zero shows that the field is
    // written even when the command is skipped.
    EXPECT_EQ(+d.CablePlacements, 0);
    EXPECT_EQ(+d.EcgNotReceivable, 0);
}

// The set-up goes out as two blocks, 0x163A and 0x1B3A, and then the clock is set. A failed block
// leads to one reconnect and one repeat; if that fails as well, the write stops with DvxNoAnswer
// and the clock is left alone.
TEST_F(BthDriverFixture, ASetUpWriteThatFailsIsRepeatedOnceAfterAReconnect)
{
    struct Case
    {
        const char* What;
        int FailFirst; // 0x163A writes unanswered
        int FailSecond; // 0x1B3A writes unanswered
        std::int32_t Error;
        int Reconnects;
        bool ClockSet;
    };
    const Case cases[] = {
        { "all answered", 0, 0, DvxOk, 0, true },
        { "the set-up block's repeat answered", 1, 0, DvxOk, 1, true },
        { "the set-up block unanswered twice", 2, 0, DvxNoAnswer, 1, false },
        { "the second block's repeat answered", 0, 1, DvxOk, 1, true },
        { "the second block unanswered twice: the stamp is not in the recorder", 0, 2, DvxNoAnswer, 1, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        open();
        int failFirst = c.FailFirst;
        int failSecond = c.FailSecond;
        // An accepted block is answered by sending it back. The test for a positive count comes
        // first, so the counter stops at zero and later writes are answered. The handler refers to
        // this pass's counter and is therefore registered anew for each case.
        emulator.On(0x163A, [&](const Bytes& p) -> std::optional<Bytes> {
            if (failFirst > 0 && failFirst--)
                return std::nullopt;
            return p;
        });
        emulator.On(0x1B3A, [&](const Bytes& p) -> std::optional<Bytes> {
            if (failSecond > 0 && failSecond--)
                return std::nullopt;
            return p;
        });
        // Counted after opening, so the growth is the number of reconnects alone.
        const std::size_t connections = bluez.Connected.size();
        const std::size_t clocks = recorder.ClockWrites.size();
        TdvxDesktopInfo d {};
        d.Valid = 1;
        d.NameStamp = SYSTEMTIME { 2024, 6, 6, 15, 12, 0, 0, 0 };
        driver.PutDesktop(&d);
        EXPECT_EQ(driver.LastError, c.Error);
        EXPECT_EQ(bluez.Connected.size() - connections, static_cast<std::size_t>(c.Reconnects));
        EXPECT_EQ(recorder.ClockWrites.size() - clocks, c.ClockSet ? 1u : 0u);
        driver.Close();
    }
}

TEST_F(BthDriverFixture, TheDescriptionFollowsTheBluetoothMap)
{
    struct Case
    {
        const char* What;
        std::uint8_t Hw;
        std::uint8_t Flags;
        std::uint64_t OptionsA;
        std::uint8_t Ecg86; // piece recording: ECG recorders only
        std::uint8_t Motion83;
        std::uint8_t Flag96;
        std::uint8_t Extra82;
        std::uint16_t AdcRates127;
        bool Bp8;
        std::uint8_t Programmes150;
        const char* Firmware;
    };
    // The same flags give different descriptions by kind: 0xC0 brings motion and extra channels on
    // hardware 25 but nothing on 24. The firmware text is made from the two halves of the version
    // byte, so the main module's 0x34 of the C0 series reads "3.4".
    const Case cases[] = {
        { "BP recorder of generation 4 with motion, rheogram and programmes", 25, 0xC0, 1ull << 2, 0, 1, 1, 2, 0, true,
            1, "2.1" },
        { "BP recorder of generation 4 without extras", 25, 0x00, 0, 0, 0, 0, 0, 0, false, 0, "2.1" },
        { "BP recorder of generation 3: no extra bytes", 24, 0xC0, 0, 0, 0, 0, 0, 0, false, 0, "2.1" },
        { "ECG recorder", 240, 0x81, 1ull << 4, 1, 1, 1, 1, 0x0F, false, 0, "2.1" },
        { "C0 series with ECG and BP: one firmware text", 0xC0, 0x01, 0, 1, 0, 1, 0, 0x0E, true, 0, "3.4" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        recorder.Hw = c.Hw;
        recorder.DeviceFlags = c.Flags;
        recorder.OptionsA = c.OptionsA;
        recorder.OptionsB = 0;
        open();
        TdvxDeviceInfo info {};
        driver.GetDeviceInfo(&info);
        EXPECT_EQ(driver.LastError, DvxOk);
        EXPECT_EQ(+info.LinkKind, LinkBluetooth);
        EXPECT_EQ(+info.OptionA1, 1);
        EXPECT_EQ(+info.PieceRecording, c.Ecg86);
        EXPECT_EQ(+info.MotionChannel, c.Motion83);
        EXPECT_EQ(+info.Flag96, c.Flag96);
        EXPECT_EQ(+info.ExtraChannels, c.Extra82);
        EXPECT_EQ(+info.AdcRates, c.AdcRates127);
        EXPECT_EQ((info.BpFlags & 8) != 0, c.Bp8);
        EXPECT_EQ(+info.BpProgrammes, c.Programmes150);
        EXPECT_STREQ(info.Firmware, c.Firmware);
        EXPECT_STREQ(info.SerialNumber, "123456");
        driver.Close();
    }
}
