#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/drivers/bth/bthfixture.h"
#include "dvxlink/support/probecalls.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

using Bytes = std::vector<std::uint8_t>;
using F = TH12Recorder::Field;

struct BthProbeFixture : TProbeCalls<BthDriverFixture>
{
    void SetUp() override
    {
        BthDriverFixture::SetUp();
        measured = {};
    }
    void advance(int ms) { bluez.PausedMs += ms; }
    // A three-channel recorder (hardware 240) streaming `count` ECG records, its probe started.
    // Three channels make short records, so that the link's keep-alive thread, which drains more
    // than 4096 waiting bytes, leaves the stream alone.
    void startShortStream(int count)
    {
        recorder.DeviceFlags = 0x05;
        recorder.CableAnswer = 1;
        recorder.EcgStream.Chunk = TH12Recorder::Record(0xF1, { { 0, 3 }, { 0, 3 }, { 0, 3 } });
        recorder.EcgStream.Count = count;
        prepare(240, 0x80);
        driver.StartProbe();
        ASSERT_EQ(driver.LastError, DvxOk);
    }
    // A twelve-lead record (eight measured values) with the three measurement words.
    static Bytes measureRecord(std::uint16_t w0, std::uint16_t w1, std::uint16_t w2)
    {
        std::vector<F> fields(8, F { 0, 3 });
        for (const std::uint16_t w : { w0, w1, w2 })
            fields.push_back({ w, 2 });
        return TH12Recorder::Record(0xF1, fields);
    }
    // Before a connection straight to the recorder, afterwards through the connection (whose
    // keep-alive thread reads the same queue).
    void sendLater(int delayMs, const Bytes& bytes)
    {
        if (driver.Bth().IsConnected() && backend.LastPort) {
            backend.LastPort->SendLater(delayMs, bytes);
            return;
        }
        for (const std::uint8_t b : bytes)
            emulator.SendLater(delayMs, b);
    }
};

} // namespace

TEST_F(BthProbeFixture, TheSerieHandsOutTheSamplesDueSinceTheStart)
{
    ASSERT_NO_FATAL_FAILURE(startShortStream(300));
    EXPECT_EQ(driver.ProbeKind(), 1);
    EXPECT_TRUE(driver.Bth().KeepAliveRunning());
    EXPECT_EQ(driver.Bth().KeepAliveState().Byte, 0x55);
    EXPECT_EQ(driver.NoDataTime(), 2000);

    struct Call
    {
        int AfterMs; // since the last call
        int Max;
        int Count;
    };
    // 1 s after the start 250 samples are due at 250 Hz; a smaller max gives fewer, and the rest
    // comes with the next call. Right after all that was due nothing is.
    const Call calls[] = { { 1000, 100, 100 }, { 0, 400, 150 }, { 0, 400, 0 }, { 40, 400, 10 } };
    for (const Call& c : calls) {
        SCOPED_TRACE(testing::Message() << c.AfterMs << " ms, max " << c.Max);
        advance(c.AfterMs);
        bool more = false;
        const auto blocks = serie(c.Max, more);
        EXPECT_EQ(static_cast<int>(blocks.size()), c.Count);
        EXPECT_EQ(driver.LastError, DvxOk);
        for (const auto& b : blocks)
            EXPECT_EQ(b.Repeated, 0);
    }
    EXPECT_EQ(driver.Delivered(), 260);

    // The keep-alive thread sends its byte each time the interval has passed on the link's clock
    // (counted from whenever the thread began); it sees the clock at its next poll.
    ASSERT_NE(backend.LastPort, nullptr);
    const auto sent = [this] {
        const Bytes lone = backend.LastPort->LoneBytes();
        return std::find(lone.begin(), lone.end(), 0x55) != lone.end();
    };
    for (int polls = 0; polls < 5000 && !sent(); ++polls) {
        advance(100);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(sent());

    driver.StopProbe();
    EXPECT_FALSE(driver.Bth().KeepAliveRunning());
    EXPECT_EQ(driver.ProbeKind(), 0);
    const Bytes lone = backend.LastPort->LoneBytes();
    ASSERT_FALSE(lone.empty());
    EXPECT_EQ(lone.back(), 0); // the stop byte
}

TEST_F(BthProbeFixture, ASingleBlockIsTakenOnlyWhenTheNextSampleIsDue)
{
    ASSERT_NO_FATAL_FAILURE(startShortStream(20));
    struct Call
    {
        int AfterMs;
        std::int16_t Repeated;
    };
    // At 250 Hz the next record is due 4 ms after the call before the one that took the last;
    // a call before that answers the last record again, whatever waits.
    const Call calls[] = { { 4, 0 }, { 0, 0 }, { 2, 1 }, { 2, 0 }, { 1, 1 } };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.AfterMs);
        advance(c.AfterMs);
        TdvxFuncProbe block {};
        driver.GetProbe(&block);
        EXPECT_EQ(driver.LastError, DvxOk);
        EXPECT_EQ(+block.Repeated, c.Repeated);
    }
}

TEST_F(BthProbeFixture, InRecordMeasurementsRunThroughTheKeepAliveByteAndTheRecords)
{
    recorder.OptionsA = 1ull << 20;
    recorder.EcgStream.Chunk = measureRecord(0xC000, 0, 0);
    recorder.EcgStream.Count = 1;
    prepare(240, 0x80);
    driver.StartProbe();
    ASSERT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(driver.Bth().KeepAliveState().Byte, 0x05);

    // Pressing only switches the keep-alive byte; no command goes out.
    const std::size_t frames = emulator.Frames.size();
    driver.PressMeasure(onMeasured);
    EXPECT_EQ(emulator.Frames.size(), frames);
    EXPECT_EQ(driver.Bth().KeepAliveState().Byte, 0x10);

    const int at = now() + 10;
    Bytes stream;
    for (const Bytes& r : { measureRecord(0x4123, 1, 2), // a result before any block: ignored
             measureRecord(0x0100, 0x1005, 0x0900), // the cuff's pressure: a block begins
             measureRecord(0x4078, 0x0050, 0x0040), // the first result
             measureRecord(0x8FFF, 0x0007, 0x0000), // the second (an error code only)
             measureRecord(0x8001, 0x0001, 0x0001) }) // after the block: ignored
        stream.insert(stream.end(), r.begin(), r.end());
    sendLater(at - now(), stream);
    advance(100);
    bool more = false;
    const auto blocks = serie(50, more);
    ASSERT_GE(blocks.size(), 6u);
    EXPECT_EQ(measured.Calls, 1);
    EXPECT_EQ(measured.First.Values[0], 0x78);
    EXPECT_EQ(measured.First.Values[2], 0x50);
    EXPECT_EQ(measured.First.Values[3], 0x40);
    EXPECT_EQ(measured.Second.Values[0], 0);
    EXPECT_EQ(measured.Second.Values[4], 7);
    const TdvxFuncProbe& pressure = blocks[2];
    EXPECT_EQ(+pressure.CuffPressure, 0x100);
    EXPECT_EQ(static_cast<std::uint16_t>(+pressure.BpStatus), 0xF005);
    EXPECT_EQ(+pressure.BpValue, 0x900 - 2048);
    EXPECT_EQ(driver.Bth().KeepAliveState().Byte, 0x05); // back to idle with the block

    // A break is a byte of its own, and the keep-alive byte goes back to idle.
    driver.PressMeasure(onMeasured);
    driver.BreakMeasure();
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(driver.Bth().KeepAliveState().Byte, 0x05);
    EXPECT_EQ(emulator.Frames.size(), frames);
    driver.StopProbe();
    const Bytes lone = backend.LastPort->LoneBytes();
    EXPECT_EQ(std::count(lone.begin(), lone.end(), 0x80), 1); // the first result acknowledged once
    EXPECT_EQ(std::count(lone.begin(), lone.end(), 0x20), 1);
}

TEST(BthMeasureResult, ThreeWordsGiveTheFiveValues)
{
    struct Case
    {
        std::uint16_t Words[3];
        std::int16_t Values[5];
    };
    const Case cases[] = {
        { { 0x4078, 0x0050, 0x0040 }, { 0x78, 0, 0x50, 0x40, 0 } },
        { { 0x8FFF, 0xF007, 0x1234 }, { 0, 0, 0, 0, 7 } },
        { { 0x7ABC, 0xFDEF, 0xF123 }, { 0xABC, 0, 0xDEF, 0x123, 0 } },
    };
    for (const Case& c : cases) {
        const std::uint16_t(&w)[3] = c.Words;
        const TdvxMsrResult r = TBthDriver::ParseMeasureResult(w);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(r.Values[i], c.Values[i]) << i;
    }
}

TEST_F(BthProbeFixture, TheC0SeriesSendsItsPressureOnItsOwnScale)
{
    recorder.DeviceFlags = 0;
    emulator.On(0x013A, [](const Bytes&) { return std::optional(Bytes { 0 }); }); // answered late, one byte
    prepare(0xC2, 0x01);
    const int start = now();
    sendLater(1100, TH12Recorder::BpFrame(980, 0, 25, 7));
    sendLater(1100, TH12Recorder::BpFrame(2000, 0, 25, 7));
    driver.StartProbe();
    ASSERT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(driver.ProbeKind(), 2);
    EXPECT_GE(now() - start, 1000);
    EXPECT_EQ(driver.NoDataTime(), 8000);
    advance(10);
    bool more = false;
    const auto blocks = serie(10, more);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].CuffPressure, 128);
    EXPECT_EQ(blocks[0].BpValue, 250);
    EXPECT_EQ(blocks[1].CuffPressure, 261);
}

TEST_F(BthProbeFixture, AMeasurementWhoseFramesStopIsReadAndTheProbeRestarts)
{
    recorder.DeviceFlags = 0;
    recorder.BpStream.Chunk = TH12Recorder::BpFrame(100, 0, 2048, 0);
    recorder.BpStream.Count = 20;
    recorder.MeasureResult = Bytes(20, 0);
    recorder.MeasureResult[0] = 120;
    recorder.MeasureResult[10] = 80;
    prepare(25, 0x01);
    driver.StartProbe();
    ASSERT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(driver.ProbeKind(), 2);
    driver.PressMeasure(onMeasured);
    EXPECT_TRUE(driver.Measuring());
    EXPECT_EQ(countOf(0x083A), 1);

    TdvxFuncProbe block {};
    advance(200);
    driver.GetProbe(&block);
    EXPECT_EQ(+block.Repeated, 0);
    EXPECT_EQ(measured.Calls, 0);

    // The frames stop: after the no-data time the result is read and the probe starts again.
    advance(2100);
    for (int i = 0; i < 30 && measured.Calls == 0; ++i)
        driver.GetProbe(&block);
    EXPECT_EQ(measured.Calls, 1);
    EXPECT_EQ(measured.First.Values[0], 120);
    EXPECT_EQ(countOf(0x1A3A), 1);
    EXPECT_EQ(countOf(0x013A), 2);
    EXPECT_FALSE(driver.Measuring());
    EXPECT_EQ(driver.ProbeKind(), 2);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_TRUE(driver.Bth().KeepAliveRunning());
}
