/*
 * Runs the USB driver's live probe against an emulated recorder and checks which command starts
 * each kind of stream, how frames become records and what silence does. The fixture answers the
 * set-up command with bytes a test fills in; these and the hardware number given to open() decide
 * which stream is started. A test then queues frame bytes in the emulator and reads them back
 * through GetProbe or GetProbeSerie. Time passes by adding to the backend's PausedMs, so seconds
 * of silence cost no waiting.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/kit/config.h"
#include "dvxlink/drivers/usb/usbdriver.h"
#include "dvxlink/links/probeframe.h"
#include "dvxlink/drivers/usb/usbfixture.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Global because the callback given to PressMeasure is a lambda without captures; SetUp empties it
// so that no test sees the results of another.
std::vector<std::pair<int, int>> results; // the fifth values of the two results

struct UsbProbeFixture : UsbDriverFixture
{
    TUsbDriver driver;
    // The handler installed in SetUp copies these bytes at each request, so a change made after
    // opening still reaches the driver.
    Bytes setup = Bytes(96, 0);

    void SetUp() override
    {
        UsbDriverFixture::SetUp();
        // One test switches SetSignalColor on, and the settings outlive a test, hence a reset
        // before and after.
        Config().Reset();
        results.clear();
        recorder.On(0x173A, [this](const Bytes&) { return std::optional(setup); });
        for (const std::uint16_t cmd : { 0x5141, 0x013A, 0x083A, 0x5241, 0x5341, 0x5441, 0x5541, 0x5641, 0x5741, 0x0CA5, 0x0D3A })
            recorder.Answer(cmd, {});
        Bytes result(20, 0);
        PutU16(result, 0, 120);
        PutU16(result, 10, 80);
        recorder.Answer(0x1A3A, result);
    }
    void TearDown() override { Config().Reset(); }

    void open(std::uint8_t hw)
    {
        // The identity is replaced before the adapter is opened, so the driver meets the test's
        // hardware number and not the 48 of the base fixture.
        identifyAs(hw, 0x61);
        attach(1);
        ASSERT_TRUE(driver.OpenAdapter(FtdiAdapter(7)));
    }

    // The recorder sends the bytes now (they are read at the next poll).
    void stream(const Bytes& bytes)
    {
        for (const std::uint8_t b : bytes)
            recorder.SendLater(0, b);
    }

    std::uint16_t lastCommand() const { return recorder.Frames.back().Cmd; }
};

} // namespace

TEST_F(UsbProbeFixture, TheOlderEcgProbeGivesFramesAndRepeatsTheLastRecordWhileNothingComes)
{
    setup[1] = 0x80; // ECG
    open(48);
    driver.StartProbe();
    ASSERT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(lastCommand(), 0x5141);
    EXPECT_EQ(recorder.Frames.back().FtdiWord, 0x4000); // sent without awaiting a reply
    EXPECT_EQ(driver.ProbeRate(), 500);

    // Samples travel with 2048 added: 2148 comes out as 100 and 1998 as -50.
    stream(ProbeFrame(0xFA, { 2048 + 100, 2048 - 50, 2048, 77, 0 }));
    TdvxFuncProbe r {};
    driver.GetProbe(&r);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(+r.Repeated, 0);
    EXPECT_EQ(copy(r.Channels[0]), 100);
    EXPECT_EQ(copy(r.Channels[1]), -50);
    EXPECT_EQ(copy(+r.Scale), 77);
    EXPECT_EQ(copy(+r.Rate), 500);
    driver.GetProbe(&r);
    EXPECT_EQ(+r.Repeated, 1);
    EXPECT_EQ(copy(r.Channels[0]), 100);

    // 40 ms of silence at 500 frames a second: 20 repeated records.
    TdvxFuncProbe serie[64];
    int count = 0;
    bool more = true;
    backend.PausedMs += 40;
    driver.GetProbeSerie(serie, 64, &count, &more);
    EXPECT_EQ(count, 20);
    EXPECT_FALSE(more);
    EXPECT_EQ(+serie[19].Repeated, 1);
    // 25 due, 10 asked for: 10, and the overflow says more were due.
    backend.PausedMs += 50;
    driver.GetProbeSerie(serie, 10, &count, &more);
    EXPECT_EQ(count, 10);
    EXPECT_TRUE(more);
    // Frames when they come.
    stream(ProbeFrame(0xFA, { 2048, 2048, 2048, 1, 0 }));
    stream(ProbeFrame(0xFA, { 2049, 2048, 2048, 2, 0 }));
    // Waiting frames are handed out without repeats to fill up: two are in, so two come back
    // although there is room for ten.
    driver.GetProbeSerie(serie, 10, &count, &more);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(copy(serie[1].Channels[0]), 1);

    // A stream silent for more than two seconds without a measurement is a link fault.
    backend.PausedMs += 2100;
    driver.GetProbe(&r);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_EQ(+r.Repeated, 1);

    driver.StopProbe();
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_FALSE(driver.ProbeRunning());
    driver.GetProbe(&r);
    EXPECT_EQ(driver.LastError, DvxNotSupported);
}

TEST_F(UsbProbeFixture, CuffPressureLosesItsStatusBitsUnlessAskedFor)
{
    setup[1] = 0x01; // BP only
    open(18);
    driver.StartProbe();
    EXPECT_EQ(lastCommand(), 0x013A);
    TdvxFuncProbe r {};
    // 0x3ABC and 0x1ABC differ in bit 0x2000, which is cleared here.
    stream(ProbeFrame(0xFE, { 0x3ABC, 5, 2048 + 9, 0x0105 }));
    driver.GetProbe(&r);
    EXPECT_EQ(copy(+r.CuffPressure), 0x1ABC);
    EXPECT_EQ(copy(+r.BpStatus), 5);
    EXPECT_EQ(copy(+r.BpValue), 9);
    EXPECT_EQ(copy(+r.Scale), 0x0105);
    // A negative pressure keeps its bits: -300 is 0xFED4 in 16 bits, with 0x2000 set too, yet it
    // comes out unchanged.
    stream(ProbeFrame(0xFE, { -300, 5, 2048, 0x4105 })); // a high byte of 64 or more keeps the last scale
    driver.GetProbe(&r);
    EXPECT_EQ(copy(+r.CuffPressure), -300);
    EXPECT_EQ(copy(+r.Scale), 0x0105);
    // The setting works on a running probe: the next frame's 0x3ABC arrives whole.
    Config().SetSignalColor(true);
    stream(ProbeFrame(0xFE, { 0x3ABC, 5, 2048, 0 }));
    driver.GetProbe(&r);
    EXPECT_EQ(copy(+r.CuffPressure), 0x3ABC);
}

TEST_F(UsbProbeFixture, ANewerRecorderMeasuresAndReportsTheResultWhenItFallsSilent)
{
    setup[1] = 0x01; // oscillometric only
    open(100);
    driver.StartProbe();
    ASSERT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(lastCommand(), 0x5541);
    EXPECT_EQ(driver.ProbeRate(), 1000);
    EXPECT_FALSE(driver.BreakSupported());

    driver.PressMeasure([](TdvxMsrResult* a, TdvxMsrResult* b) { results.push_back({ a->Values[4], b->Values[4] }); });
    EXPECT_EQ(lastCommand(), 0x5641);
    TdvxFuncProbe r {};
    // The fourth value is halved for this recorder: 0x100 gives a scale of 0x80.
    stream(ProbeFrame(0xFE, { 150, 1, 2048, 0x100 }));
    driver.GetProbe(&r);
    EXPECT_EQ(copy(+r.CuffPressure), 150);
    EXPECT_EQ(copy(+r.Scale), 0x80);
    EXPECT_TRUE(results.empty());
    // The silence that is a fault for a plain stream ends a measurement here: the callback gets
    // its results and the streaming command goes out again.
    backend.PausedMs += 2100;
    driver.GetProbe(&r);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, 0); // the oscillometric result as measured
    EXPECT_EQ(results[0].second, TdvxMethodOff); // the other method was off
    EXPECT_EQ(lastCommand(), 0x5541); // streaming again
    EXPECT_EQ(driver.LastError, DvxOk);

    // Neither ECG nor BP set up: no probe.
    setup[1] = 0;
    // No new opening is needed for the changed set-up to count; StartProbe alone refuses.
    driver.StopProbe();
    driver.StartProbe();
    EXPECT_EQ(driver.LastError, DvxNotSupported);
}

TEST_F(UsbProbeFixture, ANewerEcgRecorderStreamsEcgFramesAndClosingEndsTheProbe)
{
    setup[1] = 0x81; // ECG and oscillometric
    open(80);
    driver.StartProbe();
    EXPECT_EQ(lastCommand(), 0x5341);
    EXPECT_EQ(driver.ProbeRate(), 1250);
    EXPECT_TRUE(driver.BreakSupported());
    TdvxFuncProbe r {};
    // The two kinds of frame fill different fields: 0xFB brings channels, pace and scale (100
    // halved to 50), 0xFC motion and respiration.
    stream(ProbeFrame(0xFB, { 2048 + 5, 2048 - 5, 2048, 7, 8, 9, 100 }));
    stream(ProbeFrame(0xFC, { 2048 + 1, 2048 + 2, 2048 + 3, 2048 + 4, 0, 0 }));
    driver.GetProbe(&r);
    EXPECT_EQ(copy(r.Channels[0]), 5); // 12-bit recorder: the offset is 2048
    EXPECT_EQ(copy(+r.Pace), 7);
    EXPECT_EQ(copy(r.PaceValues[2]), 9);
    EXPECT_EQ(copy(+r.Scale), 50);
    driver.GetProbe(&r);
    EXPECT_EQ(copy(r.Motion[2]), 3);
    EXPECT_EQ(copy(+r.Respiration), 4);
    EXPECT_EQ(copy(r.Channels[0]), 5); // kept from the last record

    // The recorder supports a break, yet it is refused while there is nothing to break off.
    driver.BreakMeasure(); // no measurement runs
    EXPECT_EQ(driver.LastError, DvxNotSupported);
    driver.Close();
    EXPECT_FALSE(driver.ProbeRunning());
    EXPECT_FALSE(recorder.LinkOn);
}
