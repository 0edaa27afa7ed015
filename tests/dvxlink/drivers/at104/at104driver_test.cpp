#include "dvxlink/drivers/at104/at104driver.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "dvxlink/drivers/factories/factories.h"
#include "dvxlink/links/at104peer.h"
#include "dvxlink/links/usbemulator.h"
#include "dvxlink/support/benches.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

struct At104Fixture : ::testing::Test, TSerialBench
{
    TAt104Peer peer;
    TAt104Driver driver;
    TComInfo port { "ttyUSB0", "/dev/ttyUSB0", "", 1, "" };

    At104Fixture() { serial.Peers[port.Path] = &peer; }

    void startProbe()
    {
        ASSERT_TRUE(driver.OpenCom(port));
        driver.StartProbe();
        ASSERT_EQ(driver.LastError, DvxOk);
    }
    void inject(const std::vector<std::uint8_t>& bytes) { serial.LastPort->Inject(bytes); }
    void pass(int ms) { serial.PausedMs += ms; }
};

} // namespace

TEST_F(At104Fixture, IdentificationAnsweredByTheShortAnswerOrAFrameHeader)
{
    for (const bool header : { false, true }) {
        peer.AnswerWithHeader = header;
        TAt104Driver d;
        EXPECT_TRUE(d.OpenCom(port)) << header;
        EXPECT_EQ(d.LinkKind, LinkSerial);
        TdvxDeviceInfo info {};
        d.GetDeviceInfo(&info);
        EXPECT_EQ(+info.DeviceType, 242);
        EXPECT_STREQ(info.Firmware, "(C) Schiller");
        EXPECT_EQ(+info.AdcBits, 11);
        EXPECT_EQ(+info.EcgFlags, 16);
        EXPECT_EQ(static_cast<std::uint8_t>(+info.SerialNumber[0]), 0x97);
        EXPECT_EQ(static_cast<std::uint8_t>(+info.SerialNumber[1]), 0x97);
        TdvxDesktopInfo desk {};
        d.GetDesktop(&desk);
        EXPECT_EQ(+desk.ChannelCount, 12);
        EXPECT_EQ(+desk.EcgRecorded, 1);
    }
    EXPECT_EQ(serial.Opened.back(), "/dev/ttyUSB0@115200");
    std::unique_ptr<TBaseDriver> made(NewAt104Driver(port));
    EXPECT_NE(made, nullptr);
}

TEST_F(At104Fixture, SilentInfraredAndBluetoothPortsAreNotAccepted)
{
    ExpectInfraredAndBluetoothRefused(driver, port);
    peer.Silent = true;
    EXPECT_FALSE(driver.OpenCom(port));
    EXPECT_GE(serial.PausedMs, 1000);
    EXPECT_EQ(driver.LastError, DvxNoDevice);
    TdvxDeviceInfo info {};
    driver.GetDeviceInfo(&info);
    EXPECT_EQ(driver.LastError, DvxNoDevice);
    EXPECT_EQ(+info.DeviceType, 0);
}

// A silent device: the last block with status 1, and -2 only once 2000 ms have passed.
TEST_F(At104Fixture, SilenceGivesRepeatedBlocksAndAnErrorOnlyAfterTwoSeconds)
{
    startProbe();
    peer.Silent = true;
    TdvxFuncProbe block {};
    pass(1900);
    driver.GetProbe(&block);
    EXPECT_EQ(+block.Repeated, 1);
    EXPECT_EQ(driver.LastError, DvxOk);
    pass(200);
    driver.GetProbe(&block);
    EXPECT_EQ(+block.Repeated, 1);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_GE(peer.KeepAlives, 2); // the identification and one keep-alive a second
}

// A header with fewer than 16 bytes after it gives no frame until the rest comes; a frame that
// came before its due time waits for a later call.
TEST_F(At104Fixture, FramesNeedAllTheirBytesAndTheirTime)
{
    startProbe();
    const std::array<std::int16_t, 8> x { 100, -300, 1, 2, 3, 4, 5, 6 };
    auto frame = TAt104Peer::Frame(x);
    auto bytes = TAt104Peer::Header();
    // Laid in place: GCC 12 takes an insert after the four header bytes for a copy out of bounds.
    const std::size_t header = bytes.size();
    bytes.resize(header + 10);
    std::copy_n(frame.begin(), 10, bytes.begin() + static_cast<std::ptrdiff_t>(header));
    inject(bytes);
    pass(4);
    TdvxFuncProbe block {};
    driver.GetProbe(&block);
    EXPECT_EQ(+block.Repeated, 1);
    inject({ frame.begin() + 10, frame.end() });
    inject(frame);
    driver.GetProbe(&block);
    EXPECT_EQ(+block.Repeated, 0);
    EXPECT_EQ(+block.Leads[0], -100);
    driver.GetProbe(&block); // the second frame is not due yet
    EXPECT_EQ(+block.Repeated, 1);
    pass(4);
    driver.GetProbe(&block);
    EXPECT_EQ(+block.Repeated, 0);
    EXPECT_EQ(driver.LastError, DvxOk);
}

// The leads the device sends for III and the augmented leads are never used: they come from the
// two limb leads, also at the ends of the 16-bit range.
TEST(At104Leads, FourLimbLeadsFromTheTwoMeasured)
{
    struct Case
    {
        std::int16_t x0, x1;
        std::int16_t i, ii, iii, avr, avl, avf;
    } cases[] = {
        { 100, -300, -100, 300, 400, -100, -250, 350 },
        { 7, 3, -7, -3, 4, 5, -5, 0 },
        { -32768, 0, 32767, 0, -32768, -16384, 32767, -16384 },
    };
    for (const auto& c : cases) {
        const auto b = TAt104Driver::BlockFromFrame({}, { c.x0, c.x1, 10, 20, 30, 40, 50, -32768 });
        EXPECT_EQ(b.Leads[0], c.i) << c.x0;
        EXPECT_EQ(b.Leads[1], c.ii) << c.x0;
        EXPECT_EQ(b.Leads[2], c.iii) << c.x0;
        EXPECT_EQ(b.Leads[3], c.avr) << c.x0;
        EXPECT_EQ(b.Leads[4], c.avl) << c.x0;
        EXPECT_EQ(b.Leads[5], c.avf) << c.x0;
        EXPECT_EQ(b.Leads[6], -10);
        EXPECT_EQ(b.Leads[11], 32767);
        EXPECT_EQ(b.Channels[0], b.Leads[0]);
        EXPECT_EQ(b.Channels[2], b.Leads[2]);
    }
}

TEST_F(At104Fixture, SeriesDeliverOneFrameEachFourMilliseconds)
{
    startProbe();
    std::vector<std::uint8_t> bytes = TAt104Peer::Header();
    for (int i = 0; i < 24; ++i) {
        const auto f = TAt104Peer::Frame({ static_cast<std::int16_t>(i), 0, 0, 0, 0, 0, 0, 0 });
        bytes.insert(bytes.end(), f.begin(), f.end());
    }
    inject(bytes);
    pass(20);
    TdvxFuncProbe blocks[50] {};
    int count = 0;
    bool more = false;
    driver.GetProbeSerie(blocks, 50, &count, &more);
    // 100 ms of rest after the start, then 20 ms: 30 periods, but only 24 frames.
    EXPECT_EQ(count, 24);
    EXPECT_EQ(+blocks[23].Leads[0], -23);
    EXPECT_FALSE(more);
    pass(8);
    driver.GetProbeSerie(blocks, 50, &count, &more);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(+blocks[0].Repeated, 1);
    EXPECT_EQ(driver.LastError, DvxOk);
}
