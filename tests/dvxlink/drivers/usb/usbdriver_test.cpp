/*
 * Drives the USB recorder driver, directly and through the dispatcher, against an emulated
 * recorder that sits behind emulated adapters. A test picks the adapter with attach, scripts the
 * recorder's replies by command code, opens the driver and then checks return values, the error
 * left behind and the frames the recorder received. Identification and the parameter block are
 * read while opening, so their replies have to be scripted before the driver is opened. Replies
 * for later calls can be replaced between calls, and a new script for a code takes over from the
 * earlier one. The error field reflects the latest call, so it is checked before the next one is
 * made.
 */
#include "dvxlink/drivers/usb/usbdriver.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/api/searchpasses.h"
#include "dvxlink/kit/converters.h"
#include "dvxlink/kit/dispatch.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/drivers/factories/factories.h"
#include "dvxlink/drivers/usb/usbfixture.h"
#include "dvxlink/links/usbemulator.h"
#include "dvxlink/kit/setupsample.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

// Combines the shared fixture with an int parameter, the adapter kind handed to attach, so that
// one test body runs once per kind.
class UsbSearch : public UsbDriverFixture, public ::testing::WithParamInterface<int>
{
};

// Follows one full open and close through the dispatcher with the default search passes. The
// ASSERT checks stop the test before a null driver could be dereferenced; the EXPECT checks let
// the remaining fields be compared after a mismatch.
TEST_P(UsbSearch, TheSearchFindsTheRecorderOnEveryAdapterKind)
{
    attach(GetParam());
    TDriverDispatch dispatch;
    dispatch.SetSearchPasses(DefaultSearchPasses());
    ASSERT_TRUE(dispatch.OpenDevice());
    EXPECT_EQ(dispatch.StoredLastError(), 0);
    // The cast gives null when the search settled on a driver of some other type, so the next
    // check also proves which driver family took the recorder.
    auto* driver = dynamic_cast<TUsbDriver*>(dispatch.CurrentDriver());
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->LinkKind, LinkUsb);
    EXPECT_EQ(driver->HardwareCode(), 48);
    EXPECT_EQ(driver->Firmware1(), 0x61);
    EXPECT_EQ(driver->Capabilities(), 0x0807060504030201u);
    EXPECT_EQ(recorder.ProtocolErrors, 0);

    // All checks through the driver pointer come before this call, because the dispatcher gives up
    // its current driver here.
    dispatch.CloseDevice();
    EXPECT_EQ(dispatch.CurrentDriver(), nullptr);
    EXPECT_FALSE(recorder.LinkOn);
}

// The generator turns 1, 2 and 3 into readable test names. GoogleTest requires these suffixes to
// be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(AllKinds, UsbSearch, ::testing::Values(1, 2, 3), [](const auto& info) {
    return std::string(info.param == 1 ? "Ftdi" : info.param == 2 ? "MakerUsb" : "UsbToSpi");
});

// Three ways to end without a device: a foreign hardware code, a recorder that identifies itself
// but gives no parameter block, and no adapter. The first two have already opened the link, so the
// refusal must close it again.
TEST_F(UsbDriverFixture, OtherHardwareOrASilentRecorderIsNotTakenAndTheLinkIsClosed)
{
    attach(1);
    identifyAs(160, 1); // a later-generation recorder
    EXPECT_EQ(NewUsbDriver(FtdiAdapter(7)), nullptr);
    EXPECT_FALSE(recorder.LinkOn);

    identifyAs(48, 0x61);
    // An optional without a value stands for no answer at all. An optional holding an empty vector
    // is something else: an answer that carries no data.
    recorder.On(0x153A, [](const auto&) { return std::optional<std::vector<std::uint8_t>>(); });
    TUsbDriver driver;
    EXPECT_FALSE(driver.OpenAdapter(FtdiAdapter(7)));
    EXPECT_EQ(driver.LastError, DvxNoDevice);
    EXPECT_FALSE(driver.Link().IsOpen());

    // No adapter at all: the search ends with -1.
    attach(1);
    backend.Ftdi.clear();
    TDriverDispatch dispatch;
    dispatch.SetSearchPasses(DefaultSearchPasses());
    EXPECT_FALSE(dispatch.OpenDevice());
    EXPECT_EQ(dispatch.StoredLastError(), DvxNoDevice);
}

// Checks that a silent adapter does not end the search, and that the search stops as soon as a
// recorder is found.
TEST_F(UsbDriverFixture, TheFirstAdapterWithARecorderWins)
{
    backend.Ftdi = { 1, 2 };
    // The first FTDI device answers nothing; the second is the recorder.
    recorder.On(0x005A, [&](const auto&) {
        // The reply depends on the adapter opened last, which lets one emulated recorder play both
        // a dead device and a live one.
        return backend.Opened.back() == "ftdi:1" ? std::optional<std::vector<std::uint8_t>>()
                                                 : std::optional(std::vector<std::uint8_t> { 48, 0x61 });
    });
    TDriverDispatch dispatch;
    dispatch.SetSearchPasses(DefaultSearchPasses());
    ASSERT_TRUE(dispatch.OpenDevice());
    // Each adapter is offered to the later-generation factory first, then to this family's; an
    // adapter that neither takes goes on to the bulk-link and legacy factories.
    EXPECT_EQ(backend.Opened,
        (std::vector<std::string> { "ftdi:1", "ftdi:1", "ftdi:1", "ftdi:1", "ftdi:2", "ftdi:2" }));
    dispatch.CloseDevice();
}

TEST_F(UsbDriverFixture, DualModuleHardwareReadsTheSecondFirmwareInBpMode)
{
    attach(2);
    identifyAs(34, 0x42);
    std::vector<std::uint8_t> params(16, 0);
    params[1] = 0x42;
    recorder.Answer(0x153A, params);
    bool bpMode = false;
    // This handler and the next model the recorder's mode as a flag, and the identification reply
    // below depends on it. The driver therefore gets 0x17 only if it asks again between the two
    // mode commands.
    recorder.On(0x0CA5, [&](const auto&) {
        bpMode = true;
        return std::optional(std::vector<std::uint8_t> {});
    });
    recorder.On(0x0D3A, [&](const auto&) {
        bpMode = false;
        return std::optional(std::vector<std::uint8_t> {});
    });
    recorder.On(0x005A, [&](const auto&) { return std::optional(std::vector<std::uint8_t> { 34, std::uint8_t(bpMode ? 0x17 : 0x42) }); });
    TUsbDriver driver;
    TAdapterInfo adapter {};
    std::strcpy(adapter.Path, backend.MakerUsb[0].Path.c_str());
    adapter.Kind = AdapterMakerUsb;
    ASSERT_TRUE(driver.OpenAdapter(adapter));
    EXPECT_EQ(driver.Firmware1(), 0x42);
    EXPECT_EQ(driver.Firmware2(), 0x17);
    // The driver has to switch the mode back after reading the second firmware byte, or later
    // commands would reach the recorder in the wrong mode.
    EXPECT_FALSE(bpMode);
    EXPECT_EQ(driver.Capabilities(), 0u); // no capability set without flag bit 0
}

TEST_F(UsbDriverFixture, ClockBlockStudyCodeAndRawCommands)
{
    attach(1);
    TUsbDriver driver;
    ASSERT_TRUE(driver.OpenAdapter(FtdiAdapter(7)));

    std::vector<std::uint8_t> clock;
    recorder.On(0x123A, [&](const std::vector<std::uint8_t>& p) {
        clock = p;
        return std::optional(p);
    });
    SYSTEMTIME t = at(2027, 11, 29, 23, 58, 7);
    driver.SetTime(&t);
    EXPECT_EQ(driver.LastError, DvxOk);
    // Day 29 with 2027 % 4 = 3 in bits 6-7; month 11 as units 1 and the tens bit.
    EXPECT_EQ(clock, (std::vector<std::uint8_t> { 0, 0, 0x07, 0x58, 0x23, 0xE9, 0x11, 0x27, 0x20 }));

    // EXPECT is used inside the handler because the ASSERT macros return without a value and would
    // not compile in a lambda that returns an optional.
    recorder.On(0x0FA5, [](const std::vector<std::uint8_t>& p) {
        EXPECT_EQ(p, (std::vector<std::uint8_t> { 0x9C, 0x10, 0x04, 0x00 }));
        return std::optional(std::vector<std::uint8_t> { 0, 0, 0, 5 });
    });
    // The 5 is in the last of the four answer bytes. Reading them low byte first would give
    // 83886080 instead.
    EXPECT_EQ(driver.ResearchCode(), 5);
    EXPECT_EQ(driver.LastError, DvxOk);

    recorder.Stall = true;
    EXPECT_EQ(driver.ResearchCode(), 0);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);

    std::uint8_t answer[2] = {};
    // The test does not reset Stall itself, yet this command must succeed: one missed answer may
    // not leave the driver unusable.
    EXPECT_TRUE(driver.SendCommand(0x005A, nullptr, 0, answer, 2));
    EXPECT_EQ(answer[0], 48);

    // Freeze lets the recorder idle; the next command wakes the link.
    driver.Freeze();
    EXPECT_FALSE(recorder.LinkOn);
    EXPECT_EQ(driver.ResearchCode(), 5);
    EXPECT_TRUE(recorder.LinkOn);
    // An ordinary close also leaves DvxNoDevice, so that value after Close is the normal closed
    // state and not a failure.
    driver.Close();
    EXPECT_EQ(driver.LastError, DvxNoDevice);
    EXPECT_EQ(driver.LinkKind, LinkNone);
}

} // namespace

namespace {

TEST_F(UsbDriverFixture, DeviceInfoFromTheIdentificationAndTheParameterBlock)
{
    attach(3);
    std::vector<std::uint8_t> params(16, 0);
    params[1] = 0x61;
    params[2] = 0x39; // serial low word 12345
    params[3] = 0x30;
    params[5] = 0x01; // flags byte, also the high byte of the serial's high word
    params[6] = 0x15; // BCD day, month, year
    params[7] = 0x06;
    params[8] = 0x19;
    recorder.Answer(0x153A, params);
    TUsbDriver driver;
    TAdapterInfo adapter {};
    std::strcpy(adapter.Path, "\\\\.\\Usb2Spi-0");
    adapter.Kind = AdapterUsbToSpi;
    ASSERT_TRUE(driver.OpenAdapter(adapter));

    TdvxDeviceInfo info;
    // The record is filled with 0xCC first so that a byte the driver fails to write shows up. The
    // reserved byte checked below can be zero only if the call cleared it.
    std::memset(&info, 0xCC, sizeof info);
    driver.GetDeviceInfo(&info);
    EXPECT_EQ(driver.LastError, DvxOk);
    // Unary plus makes a value out of the field. The macros take their arguments by const
    // reference, and this keeps them from binding to a field inside the record.
    EXPECT_EQ(+info.LinkKind, LinkUsb);
    EXPECT_EQ(+info.HardwareCode, 48);
    EXPECT_EQ(+info.FlagsByte, 1);
    EXPECT_EQ(copy(+info.OptionsA), 0x0807060504030201u);
    EXPECT_STREQ(info.Firmware, "6.1");
    // Bytes 2 to 5 are 39 30 00 01, low byte first, which gives 0x01003039. That is 16777216 +
    // 12345 = 16789561, so the flags byte does count towards the serial number.
    EXPECT_STREQ(info.SerialNumber, "16789561");
    EXPECT_EQ(copy(+info.DateDay), 15);
    EXPECT_EQ(copy(+info.DateMonth), 6);
    EXPECT_EQ(copy(+info.DateYear), 19);
    EXPECT_EQ(copy(+info.EcgFlags), HwFirstEcg(48) ? 8 : 6);
    EXPECT_EQ(+info.PacemakerDetector, 1);
    EXPECT_EQ(+info.DeviceType, DeviceTypeOfHwCode(48, 0x0807060504030201u));
    EXPECT_EQ(+info.Reserved119[0], 0); // bytes no rule names stay zero

    // A recorder that stops answering leaves -2.
    recorder.Stall = true;
    driver.GetDeviceInfo(&info);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    // The hardware code is still filled in although the recorder has gone silent, so callers must
    // look at LastError and not judge success by the record.
    EXPECT_EQ(+info.HardwareCode, 48);
}

} // namespace

namespace {

// The text is the high and low half of the byte with a point between them, and a zero byte gives
// an empty string. For hardware 24, 0x95 loses its top bit and becomes 0x15, hence 1.5, while 0x80
// becomes zero and gives no text.
TEST_F(UsbDriverFixture, AFirmwareByteOfZeroGivesNoVersionText)
{
    struct Case
    {
        std::uint8_t hw, firmware;
        const char* text;
    };
    // Hardware 24 keeps only the low seven bits of its byte.
    for (const Case c : { Case { 48, 0x00, "" }, Case { 24, 0x80, "" }, Case { 24, 0x95, "1.5" } }) {
        attach(1);
        identifyAs(c.hw, c.firmware);
        std::vector<std::uint8_t> params(16, 0);
        params[1] = c.firmware;
        recorder.Answer(0x153A, params);
        TUsbDriver driver;
        ASSERT_TRUE(driver.OpenAdapter(FtdiAdapter(7)));
        TdvxDeviceInfo info;
        driver.GetDeviceInfo(&info);
        EXPECT_EQ(driver.LastError, DvxOk);
        EXPECT_STREQ(info.Firmware, c.text) << int(c.hw) << " " << int(c.firmware);
    }
}

TEST_F(UsbDriverFixture, PowerTakesTheMeanOfTheNonZeroReadings)
{
    attach(1);
    recorder.Answer(0x0A3A, {});
    recorder.Answer(0x0C3A, {});
    int reading = 0;
    recorder.On(0x0B3A, [&](const auto&) {
        // Only the first reading is non-zero: 00 08, low byte first, is 2048. Counting the zero
        // readings in the mean would pull the result below the expected 545.
        return std::optional(++reading == 1 ? std::vector<std::uint8_t> { 0x00, 0x08 } : std::vector<std::uint8_t> { 0, 0 });
    });
    TUsbDriver driver;
    ASSERT_TRUE(driver.OpenAdapter(FtdiAdapter(7)));
    // 2048 x 1024 / 4096 = 512, scaled for ECG hardware of the older command set.
    EXPECT_EQ(driver.GetPower(), 545);
    EXPECT_EQ(driver.LastError, DvxOk);

    recorder.On(0x0B3A, [](const auto&) { return std::optional<std::vector<std::uint8_t>>(); });
    EXPECT_EQ(driver.GetPower(), 0);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    // A reading that failed must not be reported as low power, even though GetPower returns 0 in
    // that case.
    EXPECT_FALSE(driver.PowerLow());
}

TEST_F(UsbDriverFixture, ConverterFactorsFallBackOnOutOfRangeWords)
{
    attach(1);
    // Eight zero bytes make all the converter words zero, which is out of range, so the results
    // below are the fallback factors.
    recorder.Answer(0x273A, std::vector<std::uint8_t>(8, 0));
    TUsbDriver driver;
    ASSERT_TRUE(driver.OpenAdapter(FtdiAdapter(7)));
    // Starting from -1 shows that each factor was really written, since 0 is a possible result for
    // bp.
    double bp = -1, ecg = -1, third = -1;
    driver.GetDacParams(&bp, &ecg, &third);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_DOUBLE_EQ(bp, HwHasBp(48) ? 100.0 / 980 : 0.0);
    EXPECT_DOUBLE_EQ(third, 133 * 1.9535828709853872e-5);
    EXPECT_DOUBLE_EQ(ecg, 10240.0 / (1 << AdcBitsOfOptions(1, 0x0807060504030201u)));
    driver.GetDacParams(nullptr, nullptr, nullptr); // null pointers are skipped
}

TEST_F(UsbDriverFixture, TheConverterFactorsExportFillsWhatItIsGivenPointersFor)
{
    attach(1);
    recorder.Answer(0x273A, std::vector<std::uint8_t>(8, 0));
    TDriverDispatch dispatch;
    dispatch.SetSearchPasses(DefaultSearchPasses());
    ASSERT_TRUE(dispatch.OpenDevice());
    double ecg = -1;
    // Each call asks for a single factor and passes null for the others, so every output must be
    // handled independently of its neighbours.
    dispatch.DacParams(nullptr, &ecg, nullptr);
    EXPECT_EQ(dispatch.StoredLastError(), DvxOk);
    EXPECT_DOUBLE_EQ(ecg, 10240.0 / (1 << AdcBitsOfOptions(1, 0x0807060504030201u)));
    double third = -1;
    dispatch.DacParams(nullptr, nullptr, &third);
    EXPECT_EQ(dispatch.StoredLastError(), DvxOk);
    EXPECT_DOUBLE_EQ(third, 133 * 1.9535828709853872e-5);
    dispatch.CloseDevice();
}

TEST_F(UsbDriverFixture, MemoryChipGivesTheMemorySize)
{
    attach(1);
    identifyAs(80, 0x61);
    recorder.Answer(0x0020, {});
    recorder.Answer(0x1AAA, { 0xEC, 0xDA, 0, 0 });
    TUsbDriver driver;
    ASSERT_TRUE(driver.OpenAdapter(FtdiAdapter(7)));
    int a = -1, b = -1;
    driver.GetRamParams(&a, &b);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 256);
    // The order on the wire matters: a frame carrying 2, one more frame, then a closing frame
    // carrying 1. Leaving out the closing one fails the check below.
    EXPECT_EQ(recorder.Frames[recorder.Frames.size() - 3].Params, std::vector<std::uint8_t> { 2 });
    EXPECT_EQ(recorder.Frames.back().Params, std::vector<std::uint8_t> { 1 });

    recorder.Answer(0x1AAA, { 0x20, 0xDA, 0, 0 }); // another maker's chip
    driver.GetRamParams(&a, &b);
    EXPECT_EQ(driver.LastError, DvxNotSupported);
    // The earlier result of 2 must not survive an unknown chip; the output is reset to 0 along
    // with the error.
    EXPECT_EQ(a, 0);
}

} // namespace

namespace {

TEST_F(UsbDriverFixture, AuscultatoryLockUnlockAndState)
{
    attach(1);
    identifyAs(17, 0x05); // blood pressure only, first generation
    TUsbDriver driver;
    ASSERT_TRUE(driver.OpenAdapter(FtdiAdapter(7)));

    recorder.Answer(0x293A, { 0, 0 });
    driver.LockAusMethod(true);
    EXPECT_EQ(driver.LastError, DvxOk);
    recorder.Answer(0x2A3A, { 0x01, 0x00 });
    EXPECT_TRUE(driver.AusMethodLocked());
    recorder.Answer(0x2A3A, { 0xFF, 0xFF });
    EXPECT_FALSE(driver.AusMethodLocked());

    // Unlock writes back the recorder's calibration words, repeating a word whose echo differs.
    recorder.Answer(0x273A, { 10, 0, 20, 0, 30, 0, 40, 0 });
    recorder.Answer(0x253A, { 0, 0 });
    std::map<std::uint16_t, int> writes;
    for (const std::uint16_t cmd : { 0x233A, 0x243A, 0x263A, 0x283A })
        recorder.On(cmd, [&writes, cmd](const std::vector<std::uint8_t>& p) {
            // The first 0x243A write gets a wrong echo and later ones a true echo. The && skips
            // the increment for the other codes, so those are counted separately below and no
            // write is counted twice.
            const bool garble = cmd == 0x243A && writes[cmd]++ < 1;
            if (cmd != 0x243A)
                ++writes[cmd];
            return std::optional(garble ? std::vector<std::uint8_t> { 0, 0 } : p);
        });
    driver.LockAusMethod(false);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(writes[0x233A], 1);
    EXPECT_EQ(writes[0x243A], 2);
    std::vector<std::vector<std::uint8_t>> words;
    for (const auto& f : recorder.Frames)
        if (f.Cmd == 0x283A)
            words.push_back(f.Params);
    // The fourth calibration word, 40, goes out exactly once under 0x283A, because its echo
    // matched the first time.
    EXPECT_EQ(words, (std::vector<std::vector<std::uint8_t>> { { 40, 0 } }));

    // ECG-only hardware has no such method; the sensor query belongs to later BP recorders.
    identifyAs(48, 0x61);
    TUsbDriver ecg;
    ASSERT_TRUE(ecg.OpenAdapter(FtdiAdapter(7)));
    ecg.LockAusMethod(true);
    EXPECT_EQ(ecg.LastError, DvxNotSupported);
    // False alone could also mean that no sensor is connected; only LastError tells that the query
    // is not supported on this hardware.
    EXPECT_FALSE(ecg.ConnectedAusSensor());
    EXPECT_EQ(ecg.LastError, DvxNotSupported);
}

TEST_F(UsbDriverFixture, SensorCodeOfLaterBloodPressureRecorders)
{
    attach(1);
    identifyAs(25, 0x20);
    recorder.Answer(0x893A, std::vector<std::uint8_t>(8, 0));
    TUsbDriver driver;
    ASSERT_TRUE(driver.OpenAdapter(FtdiAdapter(7)));
    struct Case
    {
        std::uint8_t status;
        int code;
    };
    // With bit 0 clear the code is 0 whatever the other bits say, as for 0x06. With it set, the
    // code starts at 2, bit 1 takes away 2 and bit 2 adds 4: 0x05 gives 6 and 0x07 gives 4. Code 0
    // is thus also a result of 0x03.
    for (const Case c : { Case { 0x00, 0 }, Case { 0x06, 0 }, Case { 0x01, 2 }, Case { 0x03, 0 }, Case { 0x05, 6 }, Case { 0x07, 4 } }) {
        recorder.Answer(0x183A, { c.status, 0 });
        EXPECT_EQ(driver.AusSensorCode(), c.code) << int(c.status);
        EXPECT_EQ(driver.LastError, DvxOk);
    }
}

} // namespace

namespace {

// Writes a profile to program 3, reads it back and compares the records. Programs -1 and 8 lie
// outside the accepted range.
TEST_F(UsbDriverFixture, CustomProfilesTravelAsTheTwoSetUpBlocks)
{
    attach(1);
    TUsbDriver driver;
    ASSERT_TRUE(driver.OpenAdapter(FtdiAdapter(7)));
    const std::size_t frames = recorder.Frames.size();
    TdvxCustomProfile profile {};
    driver.GetCustomProfile(8, &profile);
    EXPECT_EQ(driver.LastError, DvxNotSupported);
    driver.PutCustomProfile(-1, &profile);
    EXPECT_EQ(driver.LastError, DvxNotSupported);
    EXPECT_EQ(recorder.Frames.size(), frames); // refused without talking to the recorder

    // The recorder keeps what is written and answers a query (0x80 + n) with program n.
    std::vector<std::uint8_t> storedX, storedY;
    // A first byte of 0x80 or more is a query and is answered with bytes 2 to 19 of the stored
    // block; anything else is a write, stored and echoed. A query before the first write would
    // read from an empty vector, so the put has to come before the get.
    recorder.On(0x163A, [&](const std::vector<std::uint8_t>& p) {
        if (p.at(0) >= 0x80)
            return std::optional(std::vector<std::uint8_t>(storedX.begin() + 2, storedX.begin() + 20));
        storedX = p;
        return std::optional(p);
    });
    recorder.On(0x1B3A, [&](const std::vector<std::uint8_t>& p) {
        if (p.at(0) < 0x80)
            storedY = p;
        return std::optional(std::vector<std::uint8_t>(storedY.begin(), storedY.begin() + 40));
    });
    std::memset(&profile, 0, sizeof profile);
    std::uint8_t* raw = reinterpret_cast<std::uint8_t*>(&profile);
    // The pattern 3, 10, 17 and so on makes neighbouring bytes differ, so a shifted or swapped
    // field cannot pass unnoticed.
    for (std::size_t i = 0; i < sizeof profile; ++i)
        raw[i] = static_cast<std::uint8_t>(i * 7 + 3);
    TdvxCustomProfile expected {};
    {
        // What survives the trip is what the converters keep of the record.
        std::array<std::uint8_t, ProfileBlockXSize> x {};
        std::array<std::uint8_t, ProfileBlockYSize> y {};
        CustomProfileToDevice(profile, x, y);
        std::array<std::uint8_t, ProfileBlockXSize> xr {};
        std::array<std::uint8_t, ProfileBlockYSize> yr {};
        // Only the bytes the emulated recorder sends back are copied, at the positions they had
        // when written. The expected record comes from the same converters the driver's format
        // relies on, so this test checks the transport and not the conversion itself.
        std::copy(x.begin() + 2, x.begin() + 20, xr.begin() + 2);
        std::copy(y.begin() + 1, y.begin() + 40, yr.begin() + 1);
        CustomProfileFromDevice(xr, yr, expected);
    }
    driver.PutCustomProfile(3, &profile);
    ASSERT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(storedX.at(0), 3);
    EXPECT_EQ(storedY.at(0), 3);
    EXPECT_EQ(storedY.size(), 42u);

    TdvxCustomProfile back {};
    driver.GetCustomProfile(3, &back);
    ASSERT_EQ(driver.LastError, DvxOk);
    // The last query carries 0x80 + 3 = 0x83.
    EXPECT_EQ(recorder.Frames.back().Params.at(0), 0x83);
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0);
}

} // namespace

namespace {

// Covers the driver's own Open, which walks the listed adapters without the dispatcher.
TEST_F(UsbDriverFixture, OpenTakesTheFirstListedAdapterWithARecorder)
{
    backend.Ftdi = { 1 };
    backend.MakerUsb = { { "/dev/bus/usb/002/009:VID_0483&PID_5740", "Recorder" } };
    backend.Bridges.clear();
    int asked = 0;
    recorder.On(0x005A, [&](const auto&) {
        // Only the first identification request goes unanswered. The FTDI adapter must therefore
        // be asked just once; a second try would be answered there, and the kind checked below
        // would be wrong.
        return ++asked == 1 ? std::optional<std::vector<std::uint8_t>>() : std::optional(std::vector<std::uint8_t> { 48, 0x61 });
    });
    TUsbDriver driver;
    EXPECT_TRUE(driver.Open());
    EXPECT_EQ(driver.Link().Adapter().Kind, AdapterMakerUsb);

    TUsbDriver none;
    backend.Ftdi.clear();
    backend.MakerUsb.clear();
    EXPECT_FALSE(none.Open());
    EXPECT_EQ(none.LastError, DvxNoDevice);
}

} // namespace
