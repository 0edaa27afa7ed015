#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/drivers/dma/dmadriver.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/links/dmaemulator.h"
#include "dvxlink/links/usbemulator.h"
#include "dvxlink/support/benches.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

using Bytes = std::vector<std::uint8_t>;
std::vector<std::pair<int, int>> results; // the first values of the two results

void measured(TdvxMsrResult* oscillometric, TdvxMsrResult* auscultatory)
{
    results.emplace_back(oscillometric->Values[0], auscultatory->Values[0]);
}

Bytes frames(std::initializer_list<Bytes> list)
{
    Bytes all;
    for (const Bytes& f : list)
        all.insert(all.end(), f.begin(), f.end());
    return all;
}

struct DmaProbeFixture : ::testing::Test, TBulkBench
{
    TDmaRecorder recorder;
    TDmaDriver driver;
    TdvxFuncProbe blocks[64] {};

    void SetUp() override
    {
        Config().Reset();
        results.clear();
        usb.BulkPeers[BulkLocation] = &recorder;
        // The byte-wise module switch of the dual-module recorders: every byte answered.
        recorder.ByteDialogue = [](std::uint8_t b) { return std::optional(b); };
    }
    void open(std::uint8_t hw, std::uint8_t methods)
    {
        recorder.Identity = { hw, 5 };
        ASSERT_TRUE(driver.OpenFtdi(FtdiAdapter(BulkLocation)));
        Bytes setup(96, 0);
        setup[1] = methods;
        recorder.Commands.Commands[0x173A] = { 0, setup };
    }
    int serie(int max = 64)
    {
        int count = -1;
        bool more = true;
        driver.GetProbeSerie(blocks, max, &count, &more);
        return count;
    }
};

} // namespace

// An ECG probe: the frames' values less 2048 at 500 Hz; with no new frame the time since the last
// poll is filled with the last record, repeated, until 2000 ms of silence give -2.
TEST_F(DmaProbeFixture, AnEcgProbeStreamsRecordsAndRepeatsUntilSilence)
{
    open(48, 0x80);
    recorder.EcgProbeFrames = frames(
        { ProbeFrame(0xFE, { 2048 + 10, 2048 - 20, 2048, 77 }), ProbeFrame(0xFE, { 2048 + 11, 2048, 2048, 78 }) });
    driver.StartProbe();
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_TRUE(driver.ProbeRunning());
    EXPECT_EQ(driver.ProbeRate(), 500);
    EXPECT_EQ(recorder.EcgProbeStarts, 1);

    ASSERT_EQ(serie(), 2);
    EXPECT_EQ(+blocks[0].Channels[0], 10);
    EXPECT_EQ(+blocks[0].Channels[1], -20);
    EXPECT_EQ(+blocks[0].Scale, 77);
    EXPECT_EQ(+blocks[0].Rate, 500);
    EXPECT_EQ(+blocks[1].Channels[0], 11);
    EXPECT_EQ(+blocks[1].Repeated, 0);

    usb.PausedMs += 10;
    ASSERT_EQ(serie(), 5);
    EXPECT_EQ(+blocks[4].Repeated, 1);
    EXPECT_EQ(+blocks[4].Channels[0], 11);
    EXPECT_EQ(driver.LastError, DvxOk);

    usb.PausedMs += 2100;
    EXPECT_EQ(serie(), 64);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);

    // A single-module recorder's ECG probe takes no measurement.
    driver.PressMeasure(measured);
    EXPECT_EQ(std::count(recorder.Commands.Seen.begin(), recorder.Commands.Seen.end(), 0x083A), 0);

    driver.StopProbe();
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_FALSE(driver.ProbeRunning());
    EXPECT_EQ(recorder.EcgStopBytes, 4);
    EXPECT_EQ(recorder.StreamEnds, 1);
    driver.GetProbe(blocks);
    EXPECT_EQ(driver.LastError, DvxNotSupported);
}

// A dual-module recorder's ECG probe becomes a blood-pressure probe for a measurement; the
// recorder's silence ends it: the two results go to the callback and the probe starts again.
TEST_F(DmaProbeFixture, AMeasurementEndsInSilenceWithItsResults)
{
    open(0x22, 0x80);
    recorder.EcgProbeFrames = ProbeFrame(0xFE, { 2048, 2048, 2048, 1 });
    driver.StartProbe();
    ASSERT_EQ(driver.LastError, DvxOk);
    ASSERT_EQ(serie(), 1);

    // Cuff pressure, status, value, and the multiplexed word: 0x4000 + 2100 is lead 2's 52.
    recorder.Commands.Commands[0x083A] = { 0,
        frames({ ProbeFrame(0xFE, { 150, 1, 2048 + 3, 0x4000 + 2100 }), ProbeFrame(0xFE, { 152, 1, 2048, 0x0105 }) }) };
    Bytes answer(20, 0);
    answer[0] = 120;
    answer[10] = 80;
    recorder.Commands.Commands[0x1A3A] = { 0, answer };
    driver.PressMeasure(measured);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(recorder.EcgStopBytes, 4);
    EXPECT_NE(
        std::find(recorder.DialogueBytes.begin(), recorder.DialogueBytes.end(), 0x0C), recorder.DialogueBytes.end());
    EXPECT_EQ(driver.ProbeRate(), 1000);

    ASSERT_EQ(serie(), 2);
    EXPECT_EQ(+blocks[0].CuffPressure, 150);
    EXPECT_EQ(+blocks[0].BpValue, 3);
    EXPECT_EQ(+blocks[0].Channels[2], 52);
    EXPECT_EQ(+blocks[1].Scale, 0x0105);
    EXPECT_EQ(+blocks[1].Rate, 1000);
    driver.PressMeasure(measured); // ignored while it runs
    EXPECT_EQ(std::count(recorder.Commands.Seen.begin(), recorder.Commands.Seen.end(), 0x083A), 1);

    usb.PausedMs += 2100;
    serie();
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(results, (std::vector<std::pair<int, int>> { { 120, 80 } }));
    EXPECT_EQ(recorder.EcgProbeStarts, 2);
    EXPECT_TRUE(driver.ProbeRunning());
    EXPECT_EQ(driver.ProbeRate(), 500);
}

// A blood-pressure probe starts with its command without echo and stops with two stop commands.
TEST_F(DmaProbeFixture, ABloodPressureProbeStartsAndStopsByCommand)
{
    open(17, 0x01);
    recorder.Commands.Commands[0x013A] = { 0, ProbeFrame(0xFE, { 0x3ABC, 5, 2048 + 9, 0x0105 }) };
    driver.StartProbe();
    ASSERT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(driver.ProbeRate(), 1000);
    TdvxFuncProbe block {};
    driver.GetProbe(&block);
    EXPECT_EQ(+block.CuffPressure, 0x3ABC & 0x1FFF);
    EXPECT_EQ(+block.BpStatus, 5);
    EXPECT_EQ(+block.BpValue, 9);
    EXPECT_EQ(+block.Repeated, 0);
    driver.GetProbe(&block);
    EXPECT_EQ(+block.Repeated, 1);
    driver.Close();
    EXPECT_EQ(std::count(recorder.Commands.Seen.begin(), recorder.Commands.Seen.end(), 0x023A), 2);
}
