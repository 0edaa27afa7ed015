#include "dvxlink/drivers/dma/dmadriver.h"

#include <gtest/gtest.h>

#include "dvxlink/drivers/factories/factories.h"
#include "dvxlink/links/dmaemulator.h"
#include "dvxlink/links/usbemulator.h"
#include "dvxlink/support/benches.h"
#include "dvxlink/kit/setupsample.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

struct DmaComFixture : ::testing::Test, TSerialBench
{
    TDmaRecorder recorder;
    TDmaDriver driver;
    TComInfo port { "ttyS0", "/dev/ttyS0", "", 0, "" };

    DmaComFixture() { serial.Peers["/dev/ttyS0"] = &recorder; }
    // The line changes after the port's own opening ones.
    std::vector<std::string> lineChanges() const
    {
        const auto& lines = serial.LastPort->Lines;
        return { lines.begin() + std::min<std::size_t>(2, lines.size()), lines.end() };
    }
};

struct DmaFtdiFixture : ::testing::Test, TBulkBench
{
    TDmaRecorder recorder;
    TDmaDriver driver;

    DmaFtdiFixture() { usb.BulkPeers[BulkLocation] = &recorder; }
    bool open(std::vector<std::uint8_t> identity)
    {
        recorder.Identity = std::move(identity);
        return driver.OpenFtdi(FtdiAdapter(BulkLocation));
    }
};

} // namespace

// Without bulk reads the recorder puts a 0 before its two identification bytes.
TEST_F(DmaComFixture, ASerialAnswerWithoutBulkDropsItsLeadingZero)
{
    recorder.Identity = { 0x00, 0x22, 0x05 };
    ASSERT_TRUE(driver.OpenCom(port, false));
    EXPECT_EQ(driver.HardwareCode(), 0x22);
    EXPECT_EQ(driver.SubVersion(), 5);
    EXPECT_EQ(driver.LinkKind, LinkSerial);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(lineChanges(), (std::vector<std::string> { "RTS 0" }));
}

// With bulk reads the two bytes stand as they came, DTR is low around the identification and RTS
// high.
TEST_F(DmaComFixture, ASerialAnswerWithBulkIsTakenAsItCame)
{
    recorder.Identity = { 0x22, 0x05 };
    ASSERT_TRUE(driver.OpenCom(port, true));
    EXPECT_EQ(driver.HardwareCode(), 0x22);
    EXPECT_EQ(driver.LinkKind, LinkSerialBulk);
    EXPECT_EQ(lineChanges(), (std::vector<std::string> { "DTR 0", "RTS 1", "DTR 1" }));
}

TEST_F(DmaFtdiFixture, OnlyFirstGenerationHardwareWithAKnownSubVersionIsTaken)
{
    struct Case
    {
        std::vector<std::uint8_t> identity;
        bool taken;
    };
    const Case cases[] = {
        { { 0x22, 0x05 }, true }, { { 0x22, 0xFF }, false }, // no sub-version
        { { 0x01, 0x05 }, false }, // not first-generation hardware
        { { 0x22 }, false }, // one byte only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.identity));
        EXPECT_EQ(open(c.identity), c.taken);
        EXPECT_EQ(driver.LinkKind, c.taken ? LinkUsb : LinkNone);
        EXPECT_EQ(driver.LastError, c.taken ? DvxOk : DvxNoDevice);
        EXPECT_EQ(driver.Link().Mode(), c.taken ? 1 : 0);
        driver.Close();
    }
}

TEST_F(DmaFtdiFixture, TheFactoryKeepsOnlyAnIdentifiedRecorder)
{
    recorder.Identity = { 0x22, 0x05 };
    TBaseDriver* found = NewDmaDriverUsb(FtdiAdapter(BulkLocation));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->LinkKind, LinkUsb);
    delete found;
    recorder.Identity = { 0x22, 0xFF };
    EXPECT_EQ(NewDmaDriverUsb(FtdiAdapter(BulkLocation)), nullptr);
}

TEST_F(DmaFtdiFixture, TheEventTableIsRefusedBeforeADownload)
{
    ASSERT_TRUE(open({ 0x22, 0x05 }));
    TdvxEvent events[TdvxEventTableSize];
    std::memset(events, 0x55, sizeof events);
    driver.GetEventTable(events);
    EXPECT_EQ(driver.LastError, DvxNotSupported);
    for (const TdvxEvent& e : events) {
        EXPECT_EQ(+e.Kind, 0);
        EXPECT_EQ(+e.Value, 0u);
    }
}

TEST_F(DmaFtdiFixture, PowerIsTheMeanOfFourReadingsAndBpOnlyRecordersUpToSubVersion10HaveNone)
{
    ASSERT_TRUE(open({ 17, 10 }));
    EXPECT_EQ(driver.GetPower(), 0);
    EXPECT_EQ(driver.LastError, DvxNotSupported);
    EXPECT_TRUE(recorder.Commands.Seen.empty());

    // An ECG recorder: 1400 × 1024 / 4096 × 1.064453125 = 372.56, low at 379 or less.
    ASSERT_TRUE(open({ 0x22, 0x05 }));
    recorder.Commands.Commands[0x0B3A] = { 0, { 0x78, 0x05 } };
    EXPECT_EQ(driver.GetPower(), 372);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(std::count(recorder.Commands.Seen.begin(), recorder.Commands.Seen.end(), 0x0B3A), 4);
    EXPECT_TRUE(driver.PowerLow());

    // A blood-pressure recorder above sub-version 10: the readings are bracketed, no ECG factor.
    ASSERT_TRUE(open({ 17, 11 }));
    recorder.Commands.Seen.clear();
    recorder.Commands.Commands[0x0B3A] = { 0, { 0x40, 0x06 } };
    EXPECT_EQ(driver.GetPower(), 400);
    EXPECT_EQ(recorder.Commands.Seen.front(), 0x0A3A);
    EXPECT_EQ(recorder.Commands.Seen.back(), 0x0C3A);
    EXPECT_FALSE(driver.PowerLow());
}

TEST_F(DmaFtdiFixture, DeviceInformationCarriesSerialDateAndFirmware)
{
    ASSERT_TRUE(open({ 0x22, 0x05 }));
    // serial = u16 at 4 × 65536 + u16 at 2; BCD date at 8, 7, 6.
    recorder.Commands.Commands[0x153A]
        = { 0, { 0, 0x12, 0x39, 0x30, 0x01, 0x00, 0x15, 0x07, 0x09, 0, 0, 0, 0, 0, 0, 0 } };
    TdvxDeviceInfo info {};
    driver.GetDeviceInfo(&info);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(+info.LinkKind, LinkUsb);
    EXPECT_EQ(+info.HardwareCode, 0x22);
    EXPECT_STREQ(info.SerialNumber, "77881");
    EXPECT_EQ(+info.DateYear, 9);
    EXPECT_EQ(+info.DateMonth, 7);
    EXPECT_EQ(+info.DateDay, 15);
    EXPECT_STREQ(info.Firmware, "1.2");
    EXPECT_EQ(+info.AdcBits, 12);
}

// The erase ends at the recorder's 0xFF or after 12000 ms; the set-up block then tells whether
// the memory is empty.
TEST_F(DmaFtdiFixture, TheEraseWaitsForItsEndAndChecksTheMemory)
{
    ASSERT_TRUE(open({ 0x22, 0x05 }));
    std::vector<std::uint8_t> empty(96, 0);
    std::vector<std::uint8_t> full(96, 0);
    full[91] = 0x12; // December
    full[94] = 0x30; // 30 minutes
    struct Case
    {
        std::vector<std::uint8_t> eraseAnswer;
        std::vector<std::uint8_t> setup;
        bool timesOut;
        std::int32_t error;
    };
    const Case cases[] = {
        { { 1, 2, 0xFF }, empty, false, DvxOk },
        { { 1, 2 }, empty, true, DvxOk },
        { { 0xFF }, full, false, DvxNoAnswer },
    };
    for (const Case& c : cases) {
        recorder.Commands.Commands[0x0F3A] = { 0, c.eraseAnswer };
        recorder.Commands.Commands[0x173A] = { 0, c.setup };
        const int before = usb.PausedMs;
        driver.ClearMemory();
        EXPECT_EQ(driver.LastError, c.error);
        EXPECT_EQ(usb.PausedMs - before >= 12000, c.timesOut);
        EXPECT_EQ(driver.MemoryFull(), c.error != DvxOk);
    }
}

// The research code is the last of four answers after the dialogue's opening, which must end with
// 0x0F answered by 0x0F.
TEST_F(DmaFtdiFixture, TheResearchCodeComesThroughTheByteWiseDialogue)
{
    ASSERT_TRUE(open({ 0x22, 0x05 }));
    int reads = 0;
    std::uint8_t opening = 0x0F;
    recorder.ByteDialogue = [&](std::uint8_t byte) -> std::optional<std::uint8_t> {
        if (byte == 0x0F)
            return opening;
        if (byte == 0x0A)
            return static_cast<std::uint8_t>(0x40 + ++reads);
        return byte;
    };
    EXPECT_EQ(driver.ResearchCode(), 0x44);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(recorder.DialogueBytes,
        (std::vector<std::uint8_t> { 0xA5, 0x10, 0x10, 0x9C, 0xA5, 0x0F, 0x0A, 0x0A, 0x0A, 0x0A, 0x0B }));

    opening = 0x0E;
    EXPECT_EQ(driver.ResearchCode(), 0);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
}

TEST_F(DmaFtdiFixture, ConverterFiguresFallBackOutsideTheirRange)
{
    ASSERT_TRUE(open({ 0x22, 0x05 }));
    struct Case
    {
        std::uint16_t r0, r1;
        double a, c;
    };
    const Case cases[] = {
        { 200, 1000, 0.1, 200 * 1.9535828709853872e-5 },
        { 0, 4096, 100.0 / 980, 133 * 1.9535828709853872e-5 },
    };
    for (const Case& c : cases) {
        recorder.Commands.Commands[0x193A] = { 0,
            { 9, static_cast<std::uint8_t>(c.r0), static_cast<std::uint8_t>(c.r0 >> 8), static_cast<std::uint8_t>(c.r1),
                static_cast<std::uint8_t>(c.r1 >> 8), 0, 0, 0, 0 } };
        double a = 0, b = 0, third = 0;
        driver.GetDacParams(&a, &b, &third);
        EXPECT_EQ(driver.LastError, DvxOk);
        EXPECT_DOUBLE_EQ(a, c.a);
        EXPECT_DOUBLE_EQ(b, 2.5);
        EXPECT_DOUBLE_EQ(third, c.c);
    }
    double onlyB = 0;
    driver.GetDacParams(nullptr, &onlyB, nullptr);
    EXPECT_DOUBLE_EQ(onlyB, 2.5);
}

TEST_F(DmaFtdiFixture, TheClockGoesAsPackedBcd)
{
    ASSERT_TRUE(open({ 0x22, 0x05 }));
    recorder.Commands.Commands[0x123A] = { 9, std::vector<std::uint8_t>(9, 0) };
    SYSTEMTIME time = at(2026, 12, 13, 18, 49, 5);
    driver.SetTime(&time);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(recorder.Commands.Params.back(),
        (std::vector<std::uint8_t> { 0, 0, 0x05, 0x49, 0x18, 0x13 | 2 << 6, 0x12, 0x26, 0x20 }));
}

// The recording switches: byte 1's methods, overruled by what the hardware records.
TEST_F(DmaFtdiFixture, TheSetUpReadsTheMethodsTheHardwareAllows)
{
    struct Case
    {
        std::uint8_t hw;
        std::uint8_t methods; // set-up byte 1
        int ecg, osc, aus, channels;
    };
    const Case cases[] = {
        { 48, 0x03, 1, 0, 0, 2 }, // ECG only, whatever byte 1 says
        { 3, 0x00, 1, 0, 0, 3 },
        { 64, 0x82, 1, 0, 1, 2 },
        { 0x22, 0x01, 0, 1, 0, 3 },
        { 17, 0x80, 0, 1, 0, 0 }, // no method: oscillometric
        { 21, 0x02, 0, 0, 1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(+c.hw);
        ASSERT_TRUE(open({ c.hw, 0x05 }));
        std::vector<std::uint8_t> s(96, 0);
        s[0] = 0xFF;
        s[1] = c.methods;
        recorder.Commands.Commands[0x173A] = { 0, s };
        TdvxDesktopInfo d {};
        driver.GetDesktop(&d);
        EXPECT_EQ(driver.LastError, DvxOk);
        EXPECT_EQ(+d.EcgRecorded, c.ecg);
        EXPECT_EQ(+d.OscillometricBp, c.osc);
        EXPECT_EQ(+d.AuscultatoryBp, c.aus);
        EXPECT_EQ(+d.ChannelCount, c.channels);
        EXPECT_EQ(+d.DurationMinutes, 0); // no month: no study
        driver.Close();
    }
}

// What PutDesktop writes, GetDesktop reads back: both blocks, the patient and the study's start,
// and the clock set to the set-up stamp.
TEST_F(DmaFtdiFixture, TheSetUpRoundTripsThroughBothBlocks)
{
    ASSERT_TRUE(open({ 48, 0x05 }));
    auto& c = recorder.Commands;
    c.Commands[0x163A] = { 96, std::vector<std::uint8_t>(96, 0) };
    c.Commands[0x1B3A] = { 40, std::vector<std::uint8_t>(40, 0) };
    c.Commands[0x123A] = { 9, std::vector<std::uint8_t>(9, 0) };
    TdvxDesktopInfo put {};
    put.Valid = 1;
    put.EcgRecorded = 1;
    std::strcpy(put.StudyNumber, "4711");
    std::strcpy(put.Surname, "Petrov");
    put.Sex = 204;
    put.BirthDate = SYSTEMTIME { 1961, 4, 0, 12, 0, 0, 0, 0 };
    put.NameStamp = SYSTEMTIME { 2026, 3, 0, 9, 8, 0, 15, 0 };
    put.StudyStart = SYSTEMTIME { 2026, 3, 0, 9, 8, 30, 0, 0 };
    put.DurationMinutes = 24 * 60 + 5;
    put.DayInterval = 15;
    put.BpProgramValues[0] = 140;
    put.Drugs[2].Time = 480;
    driver.PutDesktop(&put);
    EXPECT_EQ(driver.LastError, DvxOk);
    ASSERT_EQ(c.Seen, (std::vector<std::uint16_t> { 0x163A, 0x1B3A, 0x123A }));
    EXPECT_EQ(c.Params[2][7], 0x26); // the stamp's year on the clock

    c.Commands[0x173A] = { 0, c.Params[0] };
    c.Commands[0x1C3A] = { 0, c.Params[1] };
    EXPECT_EQ(c.Params[1][0], 0xAA);
    TdvxDesktopInfo got {};
    driver.GetDesktop(&got);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_STREQ(got.StudyNumber, "4711");
    EXPECT_STREQ(got.Surname, "Petrov");
    EXPECT_EQ(+got.Sex, 204);
    EXPECT_EQ(+got.BirthDate.wYear, 1961);
    EXPECT_EQ(+got.StudyStart.wYear, 2026);
    EXPECT_EQ(+got.StudyStart.wMinute, 30);
    EXPECT_EQ(+got.DurationMinutes, 24 * 60 + 5);
    EXPECT_EQ(+got.DayInterval, 15);
    EXPECT_EQ(+got.NameStamp.wSecond, 15);
    EXPECT_EQ(+got.BpProgramValues[0], 140);
    EXPECT_EQ(+got.Drugs[2].Time, 480);
    EXPECT_EQ(+got.ChannelCount, 2);

    // An unanswered write stops the exchange before the clock.
    c.Commands[0x1B3A] = { 40, {} };
    c.Seen.clear();
    driver.PutDesktop(&put);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_EQ(std::count(c.Seen.begin(), c.Seen.end(), 0x123A), 0);
}

// Open tries the listed FTDI adapters first, then every port with bulk reads, then without.
TEST(DmaOpen, AdaptersComeFirstThenPortsWithAndWithoutBulk)
{
    TOpenSearchBench<TDmaRecorder> bench("/dev/ttyS0");
    bench.serial.Listed = { { "ttyS0", "", 0, "" } };
    bench.onFtdi.Identity = { 48, 5 };
    bench.onPort.Identity = { 0x22, 5 };

    TDmaDriver driver;
    bench.usb.Ftdi = { BulkLocation };
    ASSERT_TRUE(driver.Open());
    EXPECT_EQ(driver.LinkKind, LinkUsb);
    EXPECT_EQ(driver.HardwareCode(), 48);
    EXPECT_EQ(bench.onPort.Identifications, 0);
    driver.Close();

    bench.usb.Ftdi.clear();
    ASSERT_TRUE(driver.Open());
    EXPECT_EQ(driver.LinkKind, LinkSerialBulk);
    EXPECT_EQ(driver.HardwareCode(), 0x22);
    driver.Close();

    // A recorder that puts its 0 first is not taken with bulk reads, but without.
    bench.onPort.Identity = { 0, 0x22, 5 };
    ASSERT_TRUE(driver.Open());
    EXPECT_EQ(driver.LinkKind, LinkSerial);
    EXPECT_EQ(driver.SubVersion(), 5);
    EXPECT_EQ(bench.onPort.Identifications, 3);
    driver.Close();

    bench.serial.Listed.clear();
    EXPECT_FALSE(driver.Open());
    EXPECT_EQ(driver.LastError, DvxNoDevice);
}

// The raw command of the device export: the answer when the recorder gives it whole, -2 when not,
// and sizes no command carries are never sent.
TEST_F(DmaFtdiFixture, TheRawCommandAnswersOrFails)
{
    ASSERT_TRUE(open({ 0x22, 0x05 }));
    recorder.Commands.Commands[0x303A] = { 2, { 7, 8, 9 } };
    std::uint8_t params[2] = { 1, 2 };
    std::uint8_t answer[3] = {};
    EXPECT_TRUE(driver.SendCommand(0x303A, params, 2, answer, 3));
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(answer[2], 9);
    EXPECT_EQ(recorder.Commands.Params.back(), (std::vector<std::uint8_t> { 1, 2 }));

    EXPECT_FALSE(driver.SendCommand(0x303A, params, 2, answer, 4));
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    recorder.Commands.Seen.clear();
    EXPECT_FALSE(driver.SendCommand(0x303A, params, 0x10000, answer, 3));
    EXPECT_TRUE(recorder.Commands.Seen.empty());
}

// A dual-module recorder passes the set-up on to its blood-pressure module: the module is entered,
// both write commands go again without data, and the module is left before the clock is set.
TEST_F(DmaFtdiFixture, ADualModuleRecorderRepeatsTheSetUpInItsBloodPressureModule)
{
    ASSERT_TRUE(open({ 64, 0x05 }));
    auto& c = recorder.Commands;
    c.Commands[0x163A] = { 96, std::vector<std::uint8_t>(96, 0) };
    c.Commands[0x1B3A] = { 40, std::vector<std::uint8_t>(40, 0) };
    c.Commands[0x123A] = { 9, std::vector<std::uint8_t>(9, 0) };
    recorder.ByteDialogue = [&c](std::uint8_t b) {
        if (b == 0x0C) // inside the module the writes carry nothing
            c.Commands[0x163A].ParamSize = c.Commands[0x1B3A].ParamSize = 0;
        return std::optional(b);
    };
    TdvxDesktopInfo put {};
    put.Valid = 1;
    put.NameStamp = SYSTEMTIME { 2026, 3, 0, 9, 8, 0, 15, 0 };
    driver.PutDesktop(&put);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(c.Seen, (std::vector<std::uint16_t> { 0x163A, 0x1B3A, 0x163A, 0x1B3A, 0x0D3A, 0x123A }));
    EXPECT_EQ(recorder.DialogueBytes, (std::vector<std::uint8_t> { 0xA5, 0x0C }));
}
