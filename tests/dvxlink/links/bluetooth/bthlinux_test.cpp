/*
 * Checks the Bluetooth link over a real socket, from pending counts and reads to the keep-alive
 * thread and the shutdown, and then the parsing of addresses. The fixture connects before each
 * test, so a test starts with a live link and talks to it through `peer`. What the test sends
 * there is the link's input, and what the link writes is received there. The last test uses the
 * system's own backend instead and expects it to find no recorder.
 */
#include "dvxlink/links/bluetooth/bthlinux.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "dvxlink/links/bthemulator.h"
#include "dvxlink/links/bluetooth/bthsupport.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

// The system backend's socket code on a local socket pair: the link holds one end, the test plays
// the recorder on the other.
struct SocketPairFixture : ::testing::Test
{
    TRecorderEmulator recorder;
    TEmulatorBthBackend backend { recorder };
    TBthSupport support { backend };
    int peer = -1;

    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        backend.SocketFd = fds[0];
        peer = fds[1];
        TBthLinkOptions options;
        options.UseSockets = true;
        support.SetLinkOptions(&options);
        ASSERT_TRUE(support.Connect({ 0x0012345678A1, 0x0918, "A", 0 }, "1234"));
    }
    void TearDown() override { ::close(peer); }

    // Byte i has the value i modulo 256, so a byte read back tells its place in what was sent.
    void send(int count)
    {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        ASSERT_EQ(::send(peer, bytes.data(), bytes.size(), 0), count);
    }
};

} // namespace

TEST_F(SocketPairFixture, PendingInputAndReadsSeeWhatTheRecorderSent)
{
    EXPECT_EQ(support.PendingInput(), 0);
    send(10);
    EXPECT_EQ(support.PendingInput(), 10);
    std::uint8_t byte = 0xFF;
    EXPECT_TRUE(support.ReadByte(&byte));
    EXPECT_EQ(byte, 0);
    std::uint8_t rest[20] = {};
    support.SetReadTimeout(1);
    EXPECT_EQ(support.Read(rest, 9), 9);
    // Byte 0 was taken by ReadByte, so the nine left are 1 to 9 and the last one is 9.
    EXPECT_EQ(rest[8], 9);
    EXPECT_FALSE(support.ReadByte(&byte));
    send(5);
    support.DiscardInput();
    EXPECT_EQ(support.PendingInput(), 0);
}

TEST_F(SocketPairFixture, KeepAliveLeavesTheNewest2048BytesOfAnOverfullInput)
{
    send(5000);
    ASSERT_TRUE(support.StartKeepAlive(nullptr));
    // The keep-alive thread does the trimming, so the test has to see the input shrink before it
    // stops the thread.
    while (support.PendingInput() > 4096)
        std::this_thread::yield();
    support.StopKeepAlive();
    EXPECT_FALSE(support.KeepAliveRunning());
    ASSERT_EQ(support.PendingInput(), 2048);
    std::uint8_t first = 0;
    ASSERT_TRUE(support.ReadByte(&first));
    // The oldest 5000 - 2048 = 2952 bytes are dropped, so the first one left is byte 2952, whose
    // value is 2952 - 11 x 256 = 136.
    EXPECT_EQ(first, static_cast<std::uint8_t>(5000 - 2048));
}

TEST_F(SocketPairFixture, KeepAliveBytesGoInBandAndTheByteChangesWhileTheThreadRuns)
{
    const TKeepAliveState state { 0x5A, 2 };
    ASSERT_TRUE(support.StartKeepAlive(&state));
    const TKeepAliveState other { 0x11, 500 };
    EXPECT_TRUE(support.StartKeepAlive(&other)); // a running thread keeps its state
    EXPECT_EQ(support.KeepAliveState().Byte, 0x5A);
    std::uint8_t got = 0;
    ASSERT_EQ(::recv(peer, &got, 1, 0), 1);
    EXPECT_EQ(got, 0x5A);
    support.SetKeepAliveByte(0x6B);
    // Bytes with the old value may still be queued in the socket, so they are read past until a
    // different one comes.
    do
        ASSERT_EQ(::recv(peer, &got, 1, 0), 1);
    while (got == 0x5A);
    EXPECT_EQ(got, 0x6B);
    support.StopKeepAlive();
    EXPECT_EQ(support.KeepAliveState().Interval, 0);
    while (::recv(peer, &got, 1, MSG_DONTWAIT) == 1) { } // what the thread sent before it stopped
    EXPECT_TRUE(support.WriteByteWhenIdle(0x42));
    ASSERT_EQ(::recv(peer, &got, 1, 0), 1);
    EXPECT_EQ(got, 0x42);
}

TEST_F(SocketPairFixture, DisconnectShutsTheSocketDown)
{
    // These bytes stay unread, so the disconnect is checked with input still waiting.
    send(3);
    support.Disconnect();
    EXPECT_FALSE(support.IsConnected());
    std::uint8_t byte = 0;
    EXPECT_EQ(::recv(peer, &byte, 1, 0), 0); // the recorder sees the end of the stream
    EXPECT_FALSE(support.StartKeepAlive(nullptr));
}

TEST(BthAddress, TextAndDevicePathForms)
{
    // The first pair is the most significant byte, and hex digits may be of either case. The text
    // must be exactly six pairs joined by colons: a missing pair, a trailing colon, dashes or a
    // letter beyond F gives nullopt.
    EXPECT_EQ(ParseBthAddress("00:12:34:56:78:A1"), std::optional<std::uint64_t>(0x0012345678A1));
    EXPECT_EQ(ParseBthAddress("aa:bb:cc:dd:ee:ff"), std::optional<std::uint64_t>(0xAABBCCDDEEFF));
    for (const char* bad : { "", "00:12:34:56:78", "00:12:34:56:78:A1:", "00-12-34-56-78-A1", "0G:12:34:56:78:A1" })
        EXPECT_EQ(ParseBthAddress(bad), std::nullopt) << bad;
    EXPECT_EQ(
        AddressFromDevicePath("/org/bluez/hci0/dev_00_12_34_56_78_A1"), std::optional<std::uint64_t>(0x0012345678A1));
    // The path of the adapter alone has no device part to read an address from.
    EXPECT_EQ(AddressFromDevicePath("/org/bluez/hci0"), std::nullopt);
}

// No BlueZ here (or none with our devices): the system backend lists nothing and connects nothing.
TEST(BthSystemBackend, WithoutAnAdapterNothingIsFoundOrConnected)
{
    TBthSupport support(SystemBthBackend());
    support.FindDevices(RecorderClasses);
    TBthDevice device;
    EXPECT_FALSE(support.NextDevice(&device));
    EXPECT_FALSE(support.Connect({ 0x0012345678A1, 0x0918, "A", 0 }, "1234"));
    EXPECT_FALSE(support.IsConnected());
}
