/*
 * Runs the H12 driver against an emulated recorder and checks what it makes of the recorder's
 * answers. A test typically sets fields of the recorder, opens the driver through the fixture,
 * makes a call, and then compares LastError, the results and the frames the emulator logged.
 * Hardware code, firmware and option words are set before the open, because identification reads
 * them there; values such as the cable answer or calibration words are changed on an open link.
 * The frame log keeps growing across opens within a test, so checks on new traffic first note its
 * size. Waiting is measured on the backend's PausedMs counter.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/drivers/factories/factories.h"
#include "dvxlink/drivers/h12/h12fixture.h"
#include "dvxlink/kit/search.h"
#include "dvxlink/kit/setupsample.h"
#include "dvxlink/searchcontext.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The parameter is the adapter kind given to open(), so the same expectations hold for the three
// kinds of link.
class H12Kinds : public H12DriverFixture, public ::testing::WithParamInterface<int>
{
};

// Counts over the whole log, which includes the frames of the open. Each comparison adds 0 or 1.
int countOf(const TRecorderEmulator& e, std::uint16_t cmd)
{
    int n = 0;
    for (const auto& f : e.Frames)
        n += f.Cmd == cmd;
    return n;
}

} // namespace

TEST_P(H12Kinds, OpensWithTheOptionWordsOnlyWhenTheRecorderSaysItHasThem)
{
    // Bits 3 and 21 here, bits 4 and 63 in the other word: different patterns show up swapped
    // words, and bit 63 a word cut to 32 bits.
    recorder.OptionsA = 0x0000000000200008ull;
    recorder.OptionsB = 0x8000000000000010ull;
    open(GetParam());
    EXPECT_EQ(driver.LinkKind, LinkUsb);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(driver.Identity().HwCode, 240);
    EXPECT_EQ(driver.Identity().Firmware, 0x21);
    EXPECT_EQ(driver.Identity().OptionsA, recorder.OptionsA);
    EXPECT_EQ(driver.Identity().OptionsB, recorder.OptionsB);
    driver.Close();

    // Byte 5 bit 0 clear: the words are neither asked for nor kept.
    recorder.DeviceFlags = 0x04;
    const std::size_t first = emulator.Frames.size();
    open(GetParam());
    // The whole list is compared, so one extra query during the open fails the test.
    EXPECT_EQ(commandsSince(first), (std::vector<std::uint16_t> { 0x005A, 0x153A }));
    EXPECT_EQ(driver.Identity().OptionsA, 0u);
    EXPECT_EQ(driver.Identity().OptionsB, 0u);
    EXPECT_EQ(driver.Identity().DeviceFlags, 0x04);
}

INSTANTIATE_TEST_SUITE_P(AdapterKinds, H12Kinds, ::testing::Values(1, 2, 3));

TEST_F(H12DriverFixture, OnlyLaterGenerationHardwareIsTakenAndTheSearchFindsIt)
{
    recorder.Hw = 48; // a first-generation recorder
    EXPECT_FALSE(tryOpen());
    EXPECT_EQ(driver.LinkKind, LinkNone);
    EXPECT_FALSE(driver.Usb().IsOpen());

    recorder.Hw = 240;
    // The search is not handed an adapter as tryOpen's driver is, so one has to be attached for it
    // to find.
    backend.AttachOnly(1);
    TNeverAborted context;
    TBaseDriver* found = UsbSearchPass(context);
    ASSERT_NE(found, nullptr);
    EXPECT_NE(dynamic_cast<TH12Driver*>(found), nullptr);
    // The search pass gives its driver to the caller, who has to delete it.
    delete found;

    // A failed identification closes the link again.
    emulator.On(0x153A, [](const Bytes&) { return std::optional<Bytes>(); });
    EXPECT_FALSE(tryOpen());
    EXPECT_FALSE(driver.Usb().IsOpen());
}

TEST_F(H12DriverFixture, DualModuleRecordersTellBothFirmwareVersions)
{
    recorder.Hw = 176;
    open();
    EXPECT_EQ(driver.Identity().Firmware, 0x34);
    EXPECT_EQ(driver.Identity().Firmware2, 0x12);
    TdvxDeviceInfo info {};
    driver.GetDeviceInfo(&info);
    EXPECT_EQ(driver.LastError, DvxOk);
    // Each firmware byte holds major and minor in its two hex digits: 0x34 reads 3.4 and 0x12
    // reads 1.2.
    EXPECT_STREQ(info.Firmware, "3.4 / 1.2");
    EXPECT_STREQ(info.SerialNumber, "123456");
    EXPECT_EQ(copy(+info.DateYear), 2023);
    EXPECT_EQ(copy(+info.DateMonth), 6);
    EXPECT_EQ(copy(+info.DateDay), 15);
    // The unary plus yields a promoted temporary, so EXPECT_EQ's reference parameters do not bind
    // to the field itself and a byte prints as a number.
    EXPECT_EQ(+info.HardwareCode, 176);
    EXPECT_EQ(+info.CardRecorder, 1);
    // The identification leaves the recorder on its main module.
    EXPECT_EQ(emulator.Frames.back().Cmd, 0x153A);
    // The counts cover the whole log, so a 0x0CA5 without its matching 0x0D3A would make them
    // differ.
    EXPECT_EQ(countOf(emulator, 0x0CA5), countOf(emulator, 0x0D3A));
}

TEST_F(H12DriverFixture, DeviceInfoCarriesTheOptionBitsTheSetUpWindowsRead)
{
    recorder.DeviceFlags = 0x01 | 0x04 | 0x80; // option words, cable detection, motion channel
    recorder.OptionsA = (1ull << 3) | (1ull << 20) | (1ull << 21) | (1ull << 22) | (1ull << 12) | (1ull << 17);
    recorder.OptionsB = (1ull << 4);
    open();
    TdvxDeviceInfo info {};
    driver.GetDeviceInfo(&info);
    EXPECT_STREQ(info.Firmware, "2.1");
    EXPECT_EQ(+info.OptionA3, 1);
    EXPECT_EQ(+info.OptionA20, 1);
    EXPECT_EQ(+info.OptionA21, 1);
    EXPECT_EQ(+info.EasiLeads, 1);
    EXPECT_EQ(+info.AutoLeadSelection, 1);
    EXPECT_EQ(+info.MotionChannel, 1);
    EXPECT_EQ(+info.ExtraChannels, 1);
    EXPECT_EQ(copy(+info.Features99), 1);
    EXPECT_EQ(+info.ExpressOnDisplay, 1);
    EXPECT_EQ(+info.GainChoice, 3);
    EXPECT_EQ(copy(+info.AdcRates), 0x0E);
    // EASI leads take the orthogonal choice's bit 1 out of the ECG flags.
    EXPECT_EQ(copy(+info.EcgFlags), (6 | 0x10 | 0x20) & ~2);
    EXPECT_EQ(copy(+info.OptionsA), recorder.OptionsA);
}

TEST_F(H12DriverFixture, AnOctoberClockGoesToRecordersWithTheDateFaultAsJanuary2099)
{
    // The expected bytes are two zeros, then second, minute, hour, day, month, year and century,
    // with two decimal digits in each byte. Hardware 160 also gets 0xC0 in the day byte: day 31 is
    // 0x31 | 0xC0 = 0xF1, and day 9 is 0xC9. In the replaced date only month and year change, to
    // 0x01 and 0x99 0x20; day and time stay.
    struct Case
    {
        std::uint8_t hw;
        std::uint8_t firmware;
        SYSTEMTIME time;
        Bytes expected;
    };
    const Case cases[] = {
        // 31 October 2024 on hardware 160 with firmware 5: the recorder's stand-in date.
        { 160, 0x05, at(2024, 10, 31, 13, 45, 20), { 0, 0, 0x20, 0x45, 0x13, 0xF1, 0x01, 0x99, 0x20 } },
        // The same date on hardware without the fault.
        { 240, 0x05, at(2024, 10, 31, 13, 45, 20), { 0, 0, 0x20, 0x45, 0x13, 0x31, 0x10, 0x24, 0x20 } },
        // Another month on the faulty hardware: sent as it is.
        { 160, 0x05, at(2023, 9, 9, 8, 7, 6), { 0, 0, 0x06, 0x07, 0x08, 0xC9, 0x09, 0x23, 0x20 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.hw));
        recorder.Hw = c.hw;
        recorder.Firmware = c.firmware;
        open();
        SYSTEMTIME t = c.time;
        driver.SetTime(&t);
        EXPECT_EQ(driver.LastError, DvxOk);
        // This must be an ASSERT, since back() on an empty list is undefined.
        ASSERT_FALSE(recorder.ClockWrites.empty());
        EXPECT_EQ(recorder.ClockWrites.back(), c.expected);
        driver.Close();
    }
}

TEST_F(H12DriverFixture, SupplyAndConverterFigures)
{
    // The rows separate the conditions: bit 0 of the option word doubles the result, hardware 192
    // gets the doubled result without any bit, and bit 8 set beside bit 0 brings it back to 250.
    struct PowerCase
    {
        std::uint8_t hw;
        std::uint64_t optionsB;
        int expected;
    };
    // A raw 1000 is 250 hundredths of a volt, or 500 where the recorder halves a 16-bit reading.
    const PowerCase power[] = { { 240, 0, 250 }, { 240, 1, 500 }, { 192, 0, 500 }, { 240, 1 | (1 << 8), 250 } };
    for (const PowerCase& c : power) {
        SCOPED_TRACE(static_cast<int>(c.hw));
        recorder.Hw = c.hw;
        recorder.OptionsB = c.optionsB;
        open();
        EXPECT_EQ(driver.GetPower(), c.expected);
        EXPECT_EQ(driver.LastError, DvxOk);
        driver.Close();
    }

    struct DacCase
    {
        std::uint16_t word;
        double bp;
    };
    // The pressure word 0 or beyond 12 bits is replaced by 980.
    const DacCase dac[] = { { 0, 100.0 / 980 }, { 5000, 100.0 / 980 }, { 2000, 100.0 / 2000 } };
    recorder.Hw = 192;
    recorder.OptionsB = 0;
    open();
    for (const DacCase& c : dac) {
        // Changed while the link is open, so the driver has to fetch the word for each call and
        // not keep the one from the open.
        recorder.Calibration[1] = c.word;
        // No expected result is -1, so an output left unwritten is caught.
        double bp = -1;
        double ecg = -1;
        double third = -1;
        driver.GetDacParams(&bp, &ecg, &third);
        EXPECT_EQ(driver.LastError, DvxOk);
        EXPECT_DOUBLE_EQ(bp, c.bp) << c.word;
        EXPECT_DOUBLE_EQ(ecg, 2.5); // 12-bit converter
        EXPECT_DOUBLE_EQ(third, 0.0025);
    }
    driver.Close();
    // An ECG-only recorder has no pressure factor.
    recorder.Hw = 240;
    open();
    double bp = -1;
    // Null is passed for the factors the caller does not want.
    driver.GetDacParams(&bp, nullptr, nullptr);
    EXPECT_EQ(bp, 0.0);
}

TEST_F(H12DriverFixture, MemoryChipOrCard)
{
    open();
    int kind = -1;
    int size = -1;
    driver.GetRamParams(&kind, &size);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(kind, 5);
    EXPECT_EQ(size, 1024);
    // The recorder is put back into its normal mode after the query.
    EXPECT_EQ(emulator.Frames.back().Cmd, 0x0020);
    EXPECT_EQ(emulator.Frames.back().Params, Bytes { 1 });

    // Set without reopening, so the chip is queried on each call. The 0 expected below must
    // replace the 5 left in kind by the first query.
    recorder.ChipMaker = 0xEC;
    driver.GetRamParams(&kind, &size);
    EXPECT_EQ(driver.LastError, DvxNotSupported);
    EXPECT_EQ(kind, 0);
    driver.Close();

    recorder.Hw = 160; // keeps its studies on a card
    open();
    driver.GetRamParams(&kind, &size);
    EXPECT_EQ(kind, 255);
    EXPECT_EQ(size, 0);
}

TEST_F(H12DriverFixture, CableDetectionAndOverride)
{
    recorder.DeviceFlags = 0x05;
    open();
    struct Case
    {
        std::uint8_t answer;
        int mode;
        int channels;
    };
    // Modes 2 and 4 both have three channels; only Probe8000 tells them apart. Answer 7 gives mode
    // 0 and no channels.
    const Case cases[] = { { 0, 1, 2 }, { 1, 2, 3 }, { 2, 3, 12 }, { 4, 4, 3 }, { 7, 0, 0 } };
    for (const Case& c : cases) {
        recorder.CableAnswer = c.answer;
        const int before = backend.PausedMs;
        EXPECT_EQ(driver.ConnectedCable(), c.mode);
        EXPECT_EQ(driver.LastError, DvxOk);
        EXPECT_GE(backend.PausedMs - before, 2000); // the recorder's detection time, on the link's clock
        EXPECT_EQ(driver.ProbeChannels(), c.channels);
        EXPECT_EQ(driver.Probe8000(), c.mode == 4);
    }

    // The recorder still answers 7, nothing connected, so the 12 channels can only come from the
    // override.
    driver.OverrideCable(3);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(driver.ProbeChannels(), 12);
    driver.OverrideCable(0);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(driver.ProbeChannels(), 0);
    driver.Close();

    // Without cable detection the mode is the model's and cannot be overridden.
    recorder.DeviceFlags = 0x01;
    open();
    const std::size_t first = emulator.Frames.size();
    EXPECT_EQ(driver.ConnectedCable(), 3);
    // The mode comes from the model alone, without a frame to the recorder.
    EXPECT_TRUE(commandsSince(first).empty());
    driver.OverrideCable(1);
    EXPECT_EQ(driver.LastError, DvxNotSupported);
}

TEST_F(H12DriverFixture, UnlockWritesEachCalibrationWordUntilTheRecorderEchoesIt)
{
    recorder.Hw = 192;
    // The words travel low byte first: 1000 is 0x03E8 and is written as E8 03.
    recorder.Calibration = { 70, 1000, 91, 33 };
    open();
    std::vector<Bytes> written;
    // Only the first command counts this down, because the && stops before the decrement for the
    // others. Two wrong echoes and one right one make three writes of 70, so six writes in all.
    int refusals = 2; // the first word is echoed wrongly twice
    for (const std::uint16_t cmd : { 0x233A, 0x243A, 0x263A, 0x283A })
        emulator.On(cmd, [&, cmd](const Bytes& p) {
            written.push_back(p);
            if (cmd == 0x233A && refusals-- > 0)
                return std::optional(Bytes { 0, 0 });
            return std::optional(p);
        });
    emulator.Answer(0x253A, { 0, 0 });
    driver.LockAusMethod(false);
    EXPECT_EQ(driver.LastError, DvxOk);
    const std::vector<Bytes> expected = { { 70, 0 }, { 70, 0 }, { 70, 0 }, { 0xE8, 0x03 }, { 91, 0 }, { 33, 0 } };
    EXPECT_EQ(written, expected);

    // A recorder that never echoes gets three tries per word.
    written.clear();
    for (const std::uint16_t cmd : { 0x233A, 0x243A, 0x263A, 0x283A })
        emulator.On(cmd, [&](const Bytes& p) {
            written.push_back(p);
            return std::optional(Bytes { 0xFF, 0xFF });
        });
    driver.LockAusMethod(false);
    // Four words at three tries each: a word that fails does not keep the driver from trying the
    // next ones.
    EXPECT_EQ(written.size(), 12u);

    // A recorder that does not open its calibration is not unlocked.
    emulator.On(0x253A, [](const Bytes&) { return std::optional<Bytes>(); });
    driver.LockAusMethod(false);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    driver.Close();

    recorder.Hw = 240; // no blood pressure
    open();
    driver.LockAusMethod(true);
    EXPECT_EQ(driver.LastError, DvxNotSupported);
}

TEST_F(H12DriverFixture, ResearchCodeAndDownloadsThatCannotStart)
{
    emulator.Answer(0x0FA5, { 0, 0, 0, 0x85 });
    open();
    // The last byte, 0x85, yields 5, so its top bit is not part of the code.
    EXPECT_EQ(driver.ResearchCode(), 5);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(emulator.Frames.back().Params, (Bytes { 0x9C, 0x10, 0x04, 0x00 }));
    driver.LoadData("/nonexistent/study", nullptr); // the study's folder cannot take its files
    EXPECT_EQ(driver.LastError, DvxFileError);
    driver.LoadAudioNote("/nonexistent/study", nullptr); // this recorder does not answer the voice header
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    TdvxEvent events[TdvxEventTableSize] {};
    driver.GetEventTable(events);
    EXPECT_EQ(driver.LastError, DvxNotSupported);
}

TEST_F(H12DriverFixture, AClearWithoutProgressGivesUpAfterTwelveSecondsAndFailsWhileTheRecordingStays)
{
    // Static, so that the callback can reach it without a capture. It outlives the test body,
    // hence the clear before use.
    static std::vector<int> reported;
    reported.clear();
    driver.SetClearCallback([](int percent) { reported.push_back(percent); });
    recorder.SetRecording(2024, 6, 14, 10, 0, 24 * 60);

    // A recorder that clears and reports its 16 steps.
    open();
    driver.ClearMemory();
    EXPECT_EQ(driver.LastError, DvxOk);
    // Sixteen steps and a closing 100. Step 1 is 100 / 16 = 6.25, reported as 6; step 16, at index
    // 15, is already 100.
    ASSERT_EQ(reported.size(), 17u);
    EXPECT_EQ(reported.front(), 6);
    EXPECT_EQ(reported[15], 100);
    EXPECT_EQ(reported.back(), 100);
    EXPECT_FALSE(driver.MemoryFull());

    // A recorder that sends no step and keeps its recording.
    reported.clear();
    recorder.SetRecording(2024, 6, 14, 10, 0, 24 * 60);
    recorder.ClearSteps = 0;
    recorder.ClearKeepsRecording = true;
    const int before = backend.PausedMs;
    driver.ClearMemory();
    const int waited = backend.PausedMs - before;
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_TRUE(reported.empty());
    EXPECT_GE(waited, 12000 + 1000);
    // Twelve seconds without a step plus one further second make 13000 ms; the upper bound leaves
    // 500 ms for other pauses.
    EXPECT_LT(waited, 12000 + 1000 + 500);
    EXPECT_TRUE(driver.MemoryFull());
}
