/*
 * These tests drive TDmaSupport against an emulated recorder, once behind an FTDI adapter and once
 * on a serial port. Each fixture joins a bench, which stands for the ports and counts pauses
 * instead of the test timing them, with a recorder that notes what reaches it. A test registers
 * the recorder with the bench, opens the link, and then compares the link's results with the
 * bytes, echoes and pauses recorded on the other side.
 */
#include "dvxlink/links/dma/dmasupport.h"

#include <gtest/gtest.h>

#include "dvxlink/links/usbemulator.h"
#include "dvxlink/support/benches.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

// The recorder behind an FTDI adapter of the emulator's USB stack.
struct FtdiBulkFixture : ::testing::Test, TBulkBench
{
    // The bench keeps a pointer to this member. It is declared before the link, so the link is
    // destroyed first and still has its recorder then.
    TBulkLinkPeer recorder;
    TDmaSupport link;

    TEmulatorBulkPort& open()
    {
        usb.BulkPeers[BulkLocation] = &recorder;
        const TAdapterInfo adapter = FtdiAdapter(BulkLocation);
        // A fatal ASSERT needs a function returning void, so a failed opening is only noted here
        // and the test runs on.
        EXPECT_TRUE(link.OpenFtdi(&adapter));
        return *usb.LastBulkPort;
    }
};

// The same recorder on a serial port.
struct ComBulkFixture : ::testing::Test, TSerialBench
{
    TBulkLinkPeer recorder;
    TDmaSupport link;

    static TComInfo port(std::uint8_t kind) { return { "ttyS0", "/dev/ttyS0", "", kind, "" }; }
};

} // namespace

TEST_F(FtdiBulkFixture, OpeningSetsTheAdapterUpAndSwitchesTheLinkOnAndOff)
{
    TAdapterInfo other = FtdiAdapter(BulkLocation);
    other.Kind = AdapterMakerUsb;
    EXPECT_FALSE(link.OpenFtdi(&other));
    EXPECT_TRUE(usb.Opened.empty());

    // The pause counter keeps adding up, so tests take its value first and compare the difference.
    const int before = usb.PausedMs;
    auto& port = open();
    EXPECT_EQ(link.Mode(), 1);
    EXPECT_EQ(port.TransferSizes, std::make_pair(0xFFFF, 0xFFFF));
    EXPECT_EQ(port.Timeouts, std::make_pair(300, 300));
    EXPECT_EQ(port.Latency, 16);
    EXPECT_EQ(port.Writes, std::vector<std::vector<std::uint8_t>> { { 0xFF } });
    EXPECT_EQ(usb.PausedMs - before, 200);
    EXPECT_NE(link.Handle(), -1);

    link.Close();
    // One entry comes from opening and one from closing, so the recorder is told of both.
    EXPECT_EQ(recorder.LinkBytes, (std::vector<bool> { true, false }));
    EXPECT_EQ(link.Mode(), 0);
    EXPECT_EQ(link.Handle(), -1);
    EXPECT_FALSE(link.WriteByte(1));
    EXPECT_FALSE(link.SendCommand(0x005A, nullptr, 0, nullptr, 0, 0));
}

TEST_F(FtdiBulkFixture, PacketsCarryDataOfUpTo252Bytes)
{
    auto& port = open();
    // Drops the 0xFF written on opening, so that the counts below cover data packets alone.
    port.Writes.clear();
    EXPECT_TRUE(link.WriteByte(0x42));
    EXPECT_EQ(port.Writes.back(), (std::vector<std::uint8_t> { 0, 0, 0, 1, 0x42 }));

    const std::vector<std::uint8_t> data(253, 7);
    EXPECT_EQ(link.Write(data.data(), 253), 0);
    // Still the one packet from WriteByte: 253 bytes are refused whole, not cut to 252 or split in
    // two.
    EXPECT_EQ(port.Writes.size(), 1u);
    EXPECT_EQ(link.Write(data.data(), 252), 252);
    // Four header bytes and 252 data bytes make 256; the last header byte holds the data length.
    EXPECT_EQ(port.Writes.back().size(), 256u);
    EXPECT_EQ(port.Writes.back()[3], 252);
}

TEST_F(FtdiBulkFixture, ABlockComesAfterItsRequest)
{
    auto& port = open();
    // Every byte of the block is the request itself, so finding 0x33 at its end shows that the
    // block answers this request.
    recorder.Blocks = [](std::uint8_t request, bool) { return std::vector<std::uint8_t>(4096, request); };
    std::vector<std::uint8_t> block(4096);
    EXPECT_EQ(link.BulkRead(block.data(), 4096, true, 0x33), 4096);
    EXPECT_EQ(port.Writes.back(), (std::vector<std::uint8_t> { 6, 0, 0x40, 1, 0x33 }));
    EXPECT_EQ(block.back(), 0x33);
    EXPECT_EQ(link.BulkRead(block.data(), 4096, false, 0x34), 4096);
    // The first header byte follows the third argument of BulkRead: 6 for true, 4 for false.
    EXPECT_EQ(port.Writes.back()[0], 4);
}

// The echo rules of the two-byte commands, on both ways of reaching the recorder.
TEST_F(FtdiBulkFixture, CommandsReadTheirEchoesAndAnswers)
{
    open();
    recorder.Commands[0x153A] = { 0, { 1, 2, 3 } };
    recorder.Commands[0x005A] = { 2, {} };
    std::uint8_t answer[3] = {};
    const int before = usb.PausedMs;
    EXPECT_TRUE(link.SendCommand(0x153A, nullptr, 0, answer, 3, 0));
    EXPECT_EQ(usb.PausedMs - before, 100);
    EXPECT_EQ(answer[2], 3);

    const std::uint8_t params[2] = { 9, 8 };
    EXPECT_TRUE(link.SendCommand(0x005A, params, 2, nullptr, 0, 0));
    EXPECT_EQ(recorder.Params.back(), (std::vector<std::uint8_t> { 9, 8 }));

    // A wrong echo ends the command before its parameters.
    recorder.WrongEcho = true;
    EXPECT_FALSE(link.SendCommand(0x005A, params, 2, nullptr, 0, 0));
    // Two bytes of 0x153A, four of 0x005A with its parameters, and two of the failed command make
    // 8; its parameters would have made 10.
    EXPECT_EQ(recorder.Received.size(), 8u);
    // An answer that does not come whole is not copied.
    std::uint8_t longer[4] = { 0xEE, 0xEE, 0xEE, 0xEE };
    EXPECT_FALSE(link.SendCommand(0x153A, nullptr, 0, longer, 4, 0));
    EXPECT_EQ(longer[0], 0xEE);
}

TEST_F(ComBulkFixture, EchoesOfColonAndOtherCommandsAndNoneWithFlags2)
{
    serial.Peers["/dev/ttyS0"] = &recorder;
    const TComInfo plain = port(0);
    ASSERT_TRUE(link.OpenCom(&plain, false));
    EXPECT_EQ(link.Mode(), 2);
    EXPECT_EQ(serial.Opened, std::vector<std::string> { "/dev/ttyS0@115200" });

    // 0x153A: one echo byte, which must be 0x15.
    EXPECT_TRUE(link.SendCommand(0x153A, nullptr, 0, nullptr, 0, 0));
    // Nothing waits, so the one echo was read and no second one came.
    EXPECT_EQ(link.Pending(), 0);
    // 0x005A: two, the second compared with 0x00.
    EXPECT_TRUE(link.SendCommand(0x005A, nullptr, 0, nullptr, 0, 0));
    EXPECT_EQ(link.Pending(), 0);
    recorder.WrongEcho = true;
    EXPECT_FALSE(link.SendCommand(0x005A, nullptr, 0, nullptr, 0, 0));
    // Flags 2: no echo read; the echoes stay waiting.
    EXPECT_TRUE(link.SendCommand(0x005A, nullptr, 0, nullptr, 0, 2));
    EXPECT_EQ(link.Pending(), 2);
    std::vector<std::uint8_t> waiting;
    EXPECT_TRUE(link.ReadPending(waiting));
    // These are the right echoes again: WrongEcho is expected to spoil one command, not those
    // after it.
    EXPECT_EQ(waiting, (std::vector<std::uint8_t> { 0x5A, 0x00 }));
    EXPECT_FALSE(link.ReadPending(waiting));
    // The command with the wrong echo is listed too, since an echo can be checked only after the
    // command has gone out.
    EXPECT_EQ(recorder.Seen, (std::vector<std::uint16_t> { 0x153A, 0x005A, 0x005A, 0x005A }));
}

TEST_F(ComBulkFixture, ByteCommandsEchoEachByteAfterTheirPause)
{
    serial.Peers["/dev/ttyS0"] = &recorder;
    recorder.EchoEach = true;
    const TComInfo plain = port(0);
    ASSERT_TRUE(link.OpenCom(&plain, false));
    const int before = serial.PausedMs;
    // The low byte goes out first, and the second argument holds the echoes expected in the same
    // order. The pause of 30 is counted once for the command, not once for each byte.
    EXPECT_TRUE(link.SendByteCommand(0x2211, 0x2211, 30, 0, nullptr));
    EXPECT_EQ(serial.PausedMs - before, 30);
    EXPECT_EQ(recorder.Received, (std::vector<std::uint8_t> { 0x11, 0x22 }));
    // The first echo, 0x11, matches; the second is 0x22 where 0x23 is expected.
    EXPECT_FALSE(link.SendByteCommand(0x2211, 0x2311, 0, 0, nullptr));
    // Echoes not asked for are not read.
    EXPECT_TRUE(link.SendByteCommand(0x4433, 0, 0, 0, nullptr));
    EXPECT_EQ(link.Pending(), 2);
}

TEST_F(ComBulkFixture, BulkReadsNeedTheKernelDriverThatLinuxLacks)
{
    serial.Peers["/dev/ttyS0"] = &recorder;
    // Bulk reads on a USB serial port: refused without opening it.
    const TComInfo usbPort = port(1);
    EXPECT_FALSE(link.OpenCom(&usbPort, true));
    EXPECT_TRUE(serial.Opened.empty());

    const TComInfo plain = port(0);
    ASSERT_TRUE(link.OpenCom(&plain, false));
    std::uint8_t block[64];
    const int before = serial.PausedMs;
    // Without bulk mode the read gives 0 at once: no pause is made and no request reaches the
    // recorder.
    EXPECT_EQ(link.BulkRead(block, 64, false, 1), 0);
    EXPECT_EQ(serial.PausedMs, before);
    EXPECT_TRUE(recorder.Received.empty());

    // Opened again without a Close in between; the link must end up in the new mode with an open
    // port.
    ASSERT_TRUE(link.OpenCom(&plain, true));
    EXPECT_EQ(link.Mode(), 3);
    EXPECT_TRUE(serial.LastPortClosed == false);
    EXPECT_FALSE(link.OpenBulkDriver());
    // Mode 3 alone is not enough: with no driver opened, the read still gives 0.
    EXPECT_EQ(link.BulkRead(block, 64, true, 1), 0);
    link.Close();
    EXPECT_TRUE(serial.LastPortClosed);
}
