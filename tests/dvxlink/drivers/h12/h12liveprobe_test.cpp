#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/drivers/h12/h12fixture.h"
#include "dvxlink/support/probecalls.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A recorder whose set-up records what `mode` (set-up byte 1) says.
struct H12ProbeFixture : TProbeCalls<H12DriverFixture>
{
};

} // namespace

TEST_F(H12ProbeFixture, WithoutDataTheLastBlockIsRepeatedAtTheProbesRate)
{
    prepare(240, 0x80);
    driver.StartProbe();
    ASSERT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(driver.ProbeKind(), 1);

    bool more = true;
    advance(100); // 25 sample periods at 250 Hz
    auto blocks = serie(100, more);
    EXPECT_EQ(driver.LastError, DvxOk);
    ASSERT_EQ(blocks.size(), 25u);
    EXPECT_FALSE(more);
    for (const auto& b : blocks)
        EXPECT_EQ(b.Repeated, 1);

    advance(100);
    blocks = serie(10, more);
    EXPECT_EQ(blocks.size(), 10u);
    EXPECT_TRUE(more);

    // Two seconds without data: the stream is lost, the probe goes on.
    advance(2000);
    blocks = serie(10, more);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_EQ(blocks.size(), 10u);
    EXPECT_EQ(driver.ProbeKind(), 1);

    driver.StopProbe();
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(driver.ProbeKind(), 0);
    EXPECT_EQ(driver.ProbeChannels(), 0);
    EXPECT_EQ(backend.LastPort->Latencies.back(), 16);
    TdvxFuncProbe block {};
    driver.GetProbe(&block);
    EXPECT_EQ(driver.LastError, DvxNotSupported);
}

TEST_F(H12ProbeFixture, ATwelveLeadProbeDerivesTheTwelveLeads)
{
    // A record at rest, then limb values 100 and 200 and chest values 300..800.
    recorder.EcgStream.Chunk = TH12Recorder::EcgRecord({ 0, 0, 0, 0, 0, 0, 0, 0 });
    const Bytes values = TH12Recorder::EcgRecord({ 100, 200, 300, 400, 500, 600, 700, 800 });
    recorder.EcgStream.Chunk.insert(recorder.EcgStream.Chunk.end(), values.begin(), values.end());
    recorder.EcgStream.Count = 1;
    prepare(240, 0x80);
    driver.StartProbe();
    ASSERT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(driver.ProbeChannels(), 12);
    // The recorder without cable detection gets no cable parameter.
    ASSERT_EQ(recorder.EcgProbeParams.size(), 1u);
    EXPECT_TRUE(recorder.EcgProbeParams[0].empty());

    advance(200);
    bool more = true;
    const auto blocks = serie(10, more);
    ASSERT_EQ(blocks.size(), 2u);
    const TdvxFuncProbe& b = blocks[1];
    EXPECT_EQ(b.Repeated, 0);
    EXPECT_GT(b.Leads[0], 0);
    EXPECT_GT(b.Leads[1], b.Leads[0]);
    EXPECT_EQ(b.Leads[2], b.Leads[1] - b.Leads[0]); // III = II - I
    EXPECT_LT(b.Leads[3], 0); // aVR
    for (int v = 7; v < 12; ++v)
        EXPECT_GT(b.Leads[v], b.Leads[v - 1]) << "V" << v - 5;
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(b.Channels[c], b.Leads[c]);

    TdvxSteadyComponent steady {};
    driver.GetSteady(&steady);
    EXPECT_EQ(steady.ChannelCount, 8);
    EXPECT_EQ(steady.LeadCount, 12);
}

TEST_F(H12ProbeFixture, PaceRespirationStatusAndLeadOffReachTheirPlaces)
{
    // Three channels with one pace channel (layout E E E P), respiration and the status byte; the
    // second channel's electrode is off.
    recorder.DeviceFlags = 0x05;
    recorder.CableAnswer = 1;
    recorder.OptionsA = 1ull << 3;
    using F = TH12Recorder::Field;
    recorder.EcgStream.Chunk
        = TH12Recorder::Record(0xF1, { { 0, 3 }, { 0, 3 }, { 0, 3 }, { 0, 2 }, { 0, 3 }, { 0, 1 } });
    const Bytes values = TH12Recorder::Record(
        0xF1, { { 100, 3 }, { 200 | 1 << 21, 3 }, { 300, 3 }, F { 55, 2 }, { 1000, 3 }, { 6, 1 } });
    recorder.EcgStream.Chunk.insert(recorder.EcgStream.Chunk.end(), values.begin(), values.end());
    recorder.EcgStream.Count = 1;
    prepare(240, 0x80 | 0x40 | 0x08);
    driver.StartProbe();
    ASSERT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(driver.ProbeChannels(), 3);

    advance(200);
    bool more = true;
    const auto blocks = serie(10, more);
    ASSERT_EQ(blocks.size(), 2u);
    const TdvxFuncProbe& b = blocks[1];
    EXPECT_GT(b.Channels[0], 0);
    EXPECT_LT(b.Channels[1], 0); // the recorder measures channels 2 and 3 reversed
    EXPECT_LT(b.Channels[2], 0);
    EXPECT_EQ(b.Pace, 55);
    EXPECT_EQ(b.PaceValues[0], 55);
    EXPECT_GT(b.Respiration, 0);
    EXPECT_EQ(b.Status, 7); // the status byte plus 1
    EXPECT_EQ(copy(b.LeadOff), 1u << 2);

    // No new record: the status says so.
    advance(4);
    const auto repeated = serie(10, more);
    ASSERT_EQ(repeated.size(), 1u);
    EXPECT_EQ(repeated[0].Status, -1);
    EXPECT_EQ(repeated[0].Pace, 55);
}

TEST_F(H12ProbeFixture, ACableDetectingRecorderIsToldItsCable)
{
    recorder.DeviceFlags = 0x05;
    recorder.CableAnswer = 1; // three channels
    prepare(240, 0x80 | 0x40);
    driver.StartProbe();
    EXPECT_EQ(driver.LastError, DvxOk);
    ASSERT_EQ(recorder.EcgProbeParams.size(), 1u);
    EXPECT_EQ(recorder.EcgProbeParams[0], Bytes { 2 + 8 });
    driver.StopProbe();

    recorder.CableAnswer = 7; // nothing plugged in
    driver.StartProbe();
    EXPECT_EQ(driver.LastError, DvxNoCable);
    EXPECT_EQ(driver.ProbeKind(), 0);
}

TEST_F(H12ProbeFixture, ProbesTheRecorderCannotRun)
{
    recorder.OptionsA = 1ull << 20; // measurements inside the ECG stream: not over this link
    prepare(240, 0x80);
    driver.StartProbe();
    EXPECT_EQ(driver.LastError, DvxNotSupported);
    driver.Close();

    recorder.OptionsA = 0;
    recorder.Setup.assign(96, 0); // no set-up, and no defaults for it
    open();
    driver.StartProbe();
    EXPECT_EQ(driver.LastError, DvxNotSupported);
    EXPECT_EQ(driver.ProbeKind(), 0);
}

TEST_F(H12ProbeFixture, AMeasurementEndsWhenItsFramesStopAndTheProbeRestarts)
{
    measured = {};
    recorder.BpStream.Chunk = TH12Recorder::BpFrame(150, 5, 2100, 77);
    recorder.BpStream.Count = 20;
    recorder.MeasureResult = { 120, 0, 80, 0, 70, 0, 1, 0, 2, 0, 121, 0, 81, 0, 71, 0, 3, 0, 4, 0 };
    prepare(194, 0x01); // a blood-pressure recorder, oscillometric method only
    driver.StartProbe();
    ASSERT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(driver.ProbeKind(), 2);
    advance(150);
    TdvxFuncProbe block {};
    driver.GetProbe(&block);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(block.Repeated, 0);
    EXPECT_EQ(block.CuffPressure, 150);
    EXPECT_EQ(block.BpStatus, 5);
    EXPECT_EQ(block.BpValue, 52);
    EXPECT_EQ(block.Scale, 77);
    EXPECT_EQ(block.Rate, 1000);

    driver.PressMeasure(onMeasured);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_TRUE(driver.Measuring());
    EXPECT_EQ(emulator.Frames.back().Cmd, 0x083A);
    advance(300); // the measurement's frames, then silence
    bool more = true;
    EXPECT_FALSE(serie(100, more).empty()); // the frames still waiting
    EXPECT_FALSE(more);
    EXPECT_EQ(measured.Calls, 0);
    advance(2000);
    const std::size_t first = emulator.Frames.size();
    driver.GetProbe(&block);
    EXPECT_EQ(block.Repeated, 1);
    EXPECT_EQ(measured.Calls, 1);
    EXPECT_EQ(measured.First.Values[0], 120);
    EXPECT_EQ(measured.Second.Values[4], TdvxMethodOff); // the second method is not recorded
    EXPECT_FALSE(driver.Measuring());
    EXPECT_EQ(driver.ProbeKind(), 2);
    EXPECT_EQ(commandsSince(first), (std::vector<std::uint16_t> { 0x5641, 0x0CA5, 0x013A }));

    // No measurement runs: nothing to break.
    driver.BreakMeasure();
    EXPECT_EQ(driver.LastError, DvxNotSupported);
}
