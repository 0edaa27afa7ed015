/*
 * Drives TUsbSupport against an emulated recorder and checks both ends: what the caller gets back,
 * and which frames, control bytes and link changes the recorder saw. The parameterised suite
 * repeats the same exchanges over the FTDI, maker USB and USB-to-SPI transports, and the remaining
 * tests cover listing, opening and the behaviour of a single transport. Faults are set on the
 * recorder or on the emulated port just before the call that should meet them.
 */
#include "dvxlink/links/usb/usbsupport.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/kit/checksums.h"
#include "dvxlink/kit/commandframe.h"
#include "dvxlink/kit/dispatch.h"
#include "dvxlink/links/usbemulator.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

// The vendor and product numbers in the path are what the listing goes by when it picks out the
// maker's devices.
const std::string MakerPath = "/dev/bus/usb/001/004:VID_0483&PID_5740";

std::vector<std::uint8_t> identity()
{
    return { 36, 0x61 };
}

// The backend refers to the recorder and the scope to the backend, so they are declared in that
// order and destroyed in reverse.
struct LinkFixture : ::testing::Test
{
    TRecorderEmulator recorder;
    TEmulatorBackend backend { recorder };
    TBackendScope scope { backend };

    void SetUp() override
    {
        // The init code lives outside the fixture and one test changes it, so it is set again
        // before each test.
        Dispatch().SetFtdiInitCode(0x83);
        recorder.Answer(0x005A, identity());
        // An empty answer makes this a command that is only echoed.
        recorder.Answer(0x0F3A, {});
        backend.Ftdi = { 0x1234 };
        backend.MakerUsb = { { MakerPath, "Recorder" } };
        backend.Bridges = { 2 };
    }

    TAdapterInfo adapterOf(std::uint8_t kind)
    {
        // Zeroing the structure leaves MonitorFlag at 0 and supplies the terminator that the
        // memcpy below does not copy.
        TAdapterInfo info {};
        if (kind == AdapterFtdi)
            info = FtdiAdapter(0x1234);
        else if (kind == AdapterMakerUsb) {
            std::memcpy(info.Path, MakerPath.data(), MakerPath.size());
            info.Kind = AdapterMakerUsb;
        } else {
            // The number at the end of the name has to match an entry of backend.Bridges, here 2.
            std::strcpy(info.Path, "\\\\.\\Usb2Spi-2");
            info.Kind = AdapterUsbToSpi;
        }
        return info;
    }
};

// No backend scope is installed here, so the link works with the default backend. Calls on a link
// that never opened must fail or return nothing.
TEST(UsbBackendDefault, WithoutAUsbStackNothingIsListedAndNothingOpens)
{
    TUsbSupport link;
    link.EnumerateDevices();
    EXPECT_EQ(link.DeviceCount(), 0u);
    TAdapterInfo info = FtdiAdapter(1);
    EXPECT_FALSE(link.Open(&info));
    EXPECT_FALSE(link.SendCommand(0x005A, nullptr, 0, nullptr, 2, 0));
    EXPECT_TRUE(link.ReadPending().empty());
}

using UsbListing = LinkFixture;

TEST_F(UsbListing, FtdiFirstThenMakerDevicesThenBridgesInTheStacksOrder)
{
    // The FTDI locations are given in descending order to show that the listing does not sort
    // them: 0x22 and 0x11 come out as 34 and 17.
    backend.Ftdi = { 0x22, 0x11 };
    // Of the four maker entries two are listed. The second has other numbers, and the last is left
    // out despite the right ones, its path being 317 characters long. Lower-case numbers still
    // match, and only the name \"QOR Monitor\" sets the monitor flag.
    backend.MakerUsb = { { MakerPath, "QOR Monitor" }, { "/dev/other:VID_1111&PID_2222", "QOR Monitor" },
        { "/dev/x:vid_0483&pid_5740", " Recorder " }, { std::string(300, 'A') + "VID_0483&PID_5740", "" } };
    backend.Bridges = { 0, 5 };
    TUsbSupport link;
    link.EnumerateDevices();
    std::vector<std::string> seen;
    TAdapterInfo info {};
    while (link.NextDevice(&info)) {
        if (info.Kind == AdapterFtdi)
            seen.push_back("1:" + std::to_string(FtdiLocation(info)));
        else
            seen.push_back(std::to_string(info.Kind) + ":" + AdapterPath(info) + ":" + std::to_string(info.MonitorFlag));
    }
    const std::vector<std::string> expected { "1:34", "1:17", "2:" + MakerPath + ":1", "2:/dev/x:vid_0483&pid_5740:0",
        "3:\\\\.\\Usb2Spi-0:0", "3:\\\\.\\Usb2Spi-5:0" };
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(link.NextDevice(&info));

    // A new enumeration replaces the old list: the count is 6, not 12.
    link.EnumerateDevices();
    EXPECT_EQ(link.DeviceCount(), 6u);
    link.ClearDevices();
    EXPECT_EQ(link.DeviceCount(), 0u);
}

// The same exchange through each of the three transports.
class UsbTransports : public LinkFixture, public ::testing::WithParamInterface<int>
{
protected:
    TUsbSupport link;
    void SetUp() override
    {
        // The base set-up fills the backend's device lists, so it has to run before Open looks for
        // the adapter.
        LinkFixture::SetUp();
        TAdapterInfo info = adapterOf(static_cast<std::uint8_t>(GetParam()));
        ASSERT_TRUE(link.Open(&info));
    }
    bool identify(std::uint8_t* answer) { return link.SendCommand(0x005A, nullptr, 0, answer, 2, 0); }
};

TEST_P(UsbTransports, OpenSwitchesTheLinkOnAndACommandGetsItsAnswer)
{
    EXPECT_TRUE(link.IsLinkActive());
    EXPECT_TRUE(recorder.LinkOn);
    std::uint8_t answer[2] = {};
    ASSERT_TRUE(identify(answer));
    EXPECT_EQ(answer[0], 36);
    EXPECT_EQ(answer[1], 0x61);
    ASSERT_EQ(recorder.Frames.size(), 1u);
    EXPECT_TRUE(recorder.Frames[0].CrcGood);
    EXPECT_EQ(recorder.ProtocolErrors, 0);
    // Only the FTDI transport is checked for this word in front of the frame.
    if (GetParam() == AdapterFtdi) {
        EXPECT_EQ(recorder.Frames[0].FtdiWord, 0x800C);
    }

    // An echo-only command with parameters.
    const std::uint8_t mode = 2;
    recorder.Answer(0x0020, {});
    EXPECT_TRUE(link.SendCommand(0x0020, &mode, 1, nullptr, 0, 0));
    EXPECT_EQ(recorder.Frames.back().Params, std::vector<std::uint8_t> { 2 });
    EXPECT_EQ(recorder.ProtocolErrors, 0);
}

// The test never clears a fault itself, so the recovery at the end of each round relies on a fault
// lasting for one exchange. Every transport has to be usable again after it, the bridge once its
// link has been restarted.
TEST_P(UsbTransports, EveryFaultOfTheReplyFailsAndLeavesTheAnswerAlone)
{
    const std::vector<std::function<void()>> faults {
        [&] { recorder.CorruptEcho = true; },
        [&] { recorder.CorruptAnswerCrc = true; },
        [&] { recorder.Stall = true; },
        [&] { recorder.TruncateReply = 3; },
        [&] { recorder.TruncateReply = 11; },
    };
    int index = 0;
    for (const auto& inject : faults) {
        inject();
        // 0xEE differs from both bytes of the real answer, so a failed command that had already
        // stored its first byte would show.
        std::uint8_t answer[2] = { 0xEE, 0xEE };
        EXPECT_FALSE(identify(answer)) << "fault " << index;
        EXPECT_EQ(answer[0], 0xEE) << "fault " << index;
        // The bridge switched its link off after the failure; the flag of the link stays on, so
        // the driver restarts the link before going on.
        if (GetParam() == AdapterUsbToSpi) {
            EXPECT_FALSE(recorder.LinkOn);
            EXPECT_TRUE(link.IsLinkActive());
            link.RestartLink();
        }
        EXPECT_TRUE(identify(answer)) << "recovery after fault " << index;
        EXPECT_EQ(answer[0], 36);
        ++index;
    }
}

TEST_P(UsbTransports, SendOnlyReturnsOnceWrittenAndADisconnectFailsCleanly)
{
    // A stalled recorder sends no reply, so success here shows that a send-only command does not
    // wait for one.
    recorder.Stall = true;
    EXPECT_TRUE(link.SendCommand(0x0F3A, nullptr, 0, nullptr, 0, UsbFlagSendOnly));
    if (GetParam() == AdapterFtdi) {
        EXPECT_EQ(recorder.Frames.back().FtdiWord, 0x4000);
    }

    recorder.Disconnected = true;
    std::uint8_t answer[2] = {};
    EXPECT_FALSE(identify(answer));
    // One byte more than the size asked for, because with the last argument true a request for
    // 1028 may deliver 1029.
    std::vector<std::uint8_t> block(1029);
    EXPECT_FALSE(link.ReadMemoryBlock(block.data(), 1028, 0, true));
    EXPECT_FALSE(link.SendControl(0x33));
    link.Close();
    EXPECT_FALSE(link.IsOpen());
}

TEST_P(UsbTransports, MemoryRequestsControlBytesAndTheLinkSwitch)
{
    // The recorder sends what each request asks for.
    recorder.Memory = [](std::uint16_t word, int index) {
        // The index counts the requests, so the four reads below get 1029, 1029, 1028 and 1000
        // bytes in turn. Each block is filled with the low byte of its request word.
        const std::size_t sizes[] = { 1029, 1029, 1028, 1000 };
        return std::vector<std::uint8_t>(sizes[index % 4], static_cast<std::uint8_t>(word));
    };
    std::vector<std::uint8_t> block(1029, 0);
    EXPECT_TRUE(link.ReadMemoryBlock(block.data(), 1028, 0, true));
    // Asking the transport directly gives the number of bytes, where the link's own method gives
    // only success or failure.
    EXPECT_EQ(link.Transport()->ReadMemoryBlock(block.data(), 1028, 0xFFFF, true), 1029);
    // The first request filled the block with 0x00, so 0xFF in the last place proves that the
    // extra byte came with the second one.
    EXPECT_EQ(block[1028], 0xFF);
    // Without the flag, or with another size, exactly the size is read.
    EXPECT_EQ(link.Transport()->ReadMemoryBlock(block.data(), 1028, 0, false), 1028);
    EXPECT_EQ(link.Transport()->ReadMemoryBlock(block.data(), 1000, 0, true), 1000);
    EXPECT_EQ(recorder.MemoryWords, (std::vector<std::uint16_t> { 0, 0xFFFF, 0, 0 }));
    link.Purge();

    EXPECT_TRUE(link.SendControl(0x33));
    EXPECT_EQ(recorder.Controls, std::vector<std::uint8_t> { 0x33 });

    // Idling the recorder switches the link off; the next command switches it on again.
    EXPECT_TRUE(link.SetLinkActive(false));
    EXPECT_FALSE(recorder.LinkOn);
    std::uint8_t answer[2] = {};
    EXPECT_TRUE(identify(answer));
    EXPECT_TRUE(recorder.LinkOn);
    EXPECT_EQ(recorder.ProtocolErrors, 0);

    // Closing also switches the recorder's link off and clears the remembered adapter.
    link.Close();
    EXPECT_FALSE(recorder.LinkOn);
    EXPECT_EQ(link.Adapter().Kind, 0);
}

// The values are the adapter kinds in the order FTDI, maker USB and bridge. Test names may hold
// only letters, digits and underscores and must be unique, hence the fixed words.
INSTANTIATE_TEST_SUITE_P(AllKinds, UsbTransports, ::testing::Values(1, 2, 3), [](const auto& info) {
    return std::string(info.param == 1 ? "Ftdi" : info.param == 2 ? "MakerUsb" : "UsbToSpi");
});

TEST_F(LinkFixture, FtdiFramesCarryTheInitCodeAndAZeroCodeFallsBackOnOpen)
{
    Dispatch().SetFtdiInitCode(0x91);
    // The emulator is told which code to expect, so a frame with another one would show up in
    // ProtocolErrors.
    backend.ExpectedInitCode = 0x91;
    TAdapterInfo info = adapterOf(AdapterFtdi);
    TUsbSupport link;
    ASSERT_TRUE(link.Open(&info));
    std::uint8_t answer[2] = {};
    EXPECT_TRUE(link.SendCommand(0x005A, nullptr, 0, answer, 2, 0));
    // Two data bytes and the three in front make 5, yet the recorder sees only the data.
    EXPECT_EQ(link.WriteRaw("ab", 2), 5); // counts the 3-byte prefix
    EXPECT_EQ(recorder.Raw, (std::vector<std::uint8_t> { 'a', 'b' }));
    EXPECT_EQ(recorder.ProtocolErrors, 0);
    link.Close();

    // Open replaces a code of 0 with 0x83 and stores it back in Dispatch(), so later frames carry
    // it as well.
    Dispatch().SetFtdiInitCode(0);
    backend.ExpectedInitCode = 0x83;
    ASSERT_TRUE(link.Open(&info));
    EXPECT_EQ(Dispatch().FtdiInitCode(), 0x83);
    EXPECT_TRUE(link.SendCommand(0x005A, nullptr, 0, answer, 2, 0));
    EXPECT_EQ(recorder.ProtocolErrors, 0);
    EXPECT_EQ(backend.LastPort->Latencies.front(), 16);
}

TEST_F(LinkFixture, MonitorDeviceTakesNoLinkBytesAndGetsBareControlBytes)
{
    backend.MakerUsb = { { MakerPath, "QOR Monitor" } };
    // With no FTDI entries the monitor is the first device listed. It is taken from the listing
    // because adapterOf leaves the monitor flag at 0.
    backend.Ftdi.clear();
    TUsbSupport link;
    link.EnumerateDevices();
    TAdapterInfo info {};
    ASSERT_TRUE(link.NextDevice(&info));
    ASSERT_EQ(info.MonitorFlag, 1);
    ASSERT_TRUE(link.Open(&info));
    EXPECT_TRUE(recorder.LinkBytes.empty());
    EXPECT_TRUE(link.SendControl(0x33));
    EXPECT_EQ(recorder.Controls, std::vector<std::uint8_t> { 0x33 });
    std::uint8_t answer[2] = {};
    EXPECT_TRUE(link.SendCommand(0x005A, nullptr, 0, answer, 2, 0));
}

TEST_F(LinkFixture, BridgeWithAStuckTransmitQueueFailsWithoutWriting)
{
    TAdapterInfo info = adapterOf(AdapterUsbToSpi);
    TUsbSupport link;
    ASSERT_TRUE(link.Open(&info));
    // Set after Open, so that only the command meets the stuck queue. An unchanged transfer count
    // shows that nothing was sent, and the failure leaves the recorder's link off.
    backend.LastPort->TxStuck = 5;
    const int transfers = recorder.Transfers;
    std::uint8_t answer[2] = {};
    EXPECT_FALSE(link.SendCommand(0x005A, nullptr, 0, answer, 2, 0));
    EXPECT_EQ(recorder.Transfers, transfers);
    EXPECT_FALSE(recorder.LinkOn);
}

// Each attempt misses in its own way: kind 4 lies beyond the three known kinds, 0x9999 is not
// among the FTDI locations, and bridge 9 is not in the list that holds only 2.
TEST_F(LinkFixture, UnknownKindsAndMissingDevicesDoNotOpen)
{
    TUsbSupport link;
    TAdapterInfo info = adapterOf(AdapterFtdi);
    info.Kind = 4;
    EXPECT_FALSE(link.Open(&info));
    info = FtdiAdapter(0x9999);
    EXPECT_FALSE(link.Open(&info));
    info = adapterOf(AdapterUsbToSpi);
    std::strcpy(info.Path, "\\\\.\\Usb2Spi-9");
    EXPECT_FALSE(link.Open(&info));
    EXPECT_FALSE(link.IsOpen());
}

} // namespace
