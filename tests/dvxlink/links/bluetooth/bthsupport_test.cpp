/*
 * Exercises TBthSupport against an emulated BlueZ, recorder and serial ports: finding devices,
 * connecting with a PIN, exchanging framed commands and falling back to ttys. Each fixture wires a
 * fresh recorder to a backend and the backend to the link under test. Tests set the backend's or
 * recorder's fields first, then call the link, then look at what the emulators recorded. Waiting
 * is counted in PausedMs on an emulated clock, which lets the tests demand exact times.
 * Configuration and debug log are reached through global accessors, so the helpers set them
 * explicitly.
 */
#include "dvxlink/links/bluetooth/bthsupport.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "dvxlink/kit/config.h"
#include "dvxlink/kit/debuglog.h"
#include "dvxlink/links/bthemulator.h"
#include "dvxlink/scratch.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

constexpr std::uint64_t RecorderA = 0x0012345678A1;
constexpr std::uint64_t RecorderB = 0x0012345678B2;
constexpr std::uint64_t Stranger = 0x00AABBCCDDEE;
int g_window = 0; // any address serves as the search's notification token

// The alias differs from the name, so a test can tell which of the two was used. With an empty
// name the alias is "alias of ", and that is what an unnamed device is expected to show.
TBthDeviceEntry paired(std::uint64_t address, std::uint32_t cls, const char* name, bool isPaired = true)
{
    TBthDeviceEntry entry;
    entry.Address = address;
    entry.Class = cls;
    entry.Name = name;
    entry.Alias = std::string("alias of ") + name;
    entry.Paired = isPaired;
    return entry;
}

std::vector<TBthDevice> drain(TBthSupport& support)
{
    std::vector<TBthDevice> devices;
    TBthDevice device;
    while (support.NextDevice(&device))
        devices.push_back(device);
    return devices;
}

std::vector<std::string> names(const std::vector<TBthDevice>& devices)
{
    std::vector<std::string> out;
    for (const TBthDevice& d : devices)
        out.push_back(d.Name);
    return out;
}

// The timeslot set here fixes the length of a discovery for the tests: 4 inquiry units of 1280 ms
// are 5120 ms, the figure the discovery cases expect.
struct BthFixture : ::testing::Test
{
    TRecorderEmulator recorder;
    TEmulatorBthBackend backend { recorder };
    TBthSupport support { backend };

    void SetUp() override { Config().SetInquiryTimeslot(4); }

    // A socket connection to a paired recorder.
    TEmulatorBthPort& connectSocket(const char* pin = "0000")
    {
        TBthLinkOptions options;
        options.UseSockets = true;
        support.SetLinkOptions(&options);
        EXPECT_TRUE(support.Connect({ RecorderA, 0x0918, "A", 0 }, pin));
        return *backend.LastPort;
    }
};

// The last line of a debug log written while `body` runs.
template <typename Body> std::string logWhile(const char* name, Body body)
{
    // The whole text of the log is returned, not just one line, so a caller can also check that
    // something appears nowhere in it.
    const auto path = ScratchFolder() / name;
    Config().SetDebugMode(true);
    DebugLog().Open(path.string());
    body();
    // The log is closed before the file is read, so that nothing written by `body` can be missing
    // from the text.
    DebugLog().Close();
    Config().SetDebugMode(false);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// ---- Discovery ----

TEST(BthClasses, OnlyAnExactNonZeroEntryPasses)
{
    // The match is on the full class value: 0x200918 differs from the listed 0x0918 in a single
    // bit and is refused. A null list means no filter, so an arbitrary class passes it.
    EXPECT_TRUE(ClassPasses(RecorderClasses, 0x0918));
    EXPECT_TRUE(ClassPasses(RecorderClasses, 0x40424));
    EXPECT_FALSE(ClassPasses(RecorderClasses, 0x0919));
    EXPECT_FALSE(ClassPasses(RecorderClasses, 0x200918)); // another service class bit
    EXPECT_FALSE(ClassPasses(RecorderClasses, 0));
    EXPECT_TRUE(ClassPasses(nullptr, 0x123456));
}

// Which devices FindDevices leaves, with and without the discovery that narrows two or more to
// those in range.
TEST_F(BthFixture, FindDevicesKeepsPairedRecordersAndNarrowsTwoOrMoreToThoseInRange)
{
    struct Case
    {
        const char* What;
        std::vector<TBthDeviceEntry> Known;
        // Whether a notification window is set. Without one no discovery is run, and two or more
        // devices stay as they are.
        bool Token;
        std::vector<TEmulatorBthBackend::Report> Reports;
        bool DiscoveryFails;
        std::vector<std::string> Expected;
        int Discoveries;
        // The emulated time FindDevices spends: 0 without a discovery, 5120 ms when a paired
        // device reported during it, and 5120 + 200 = 5320 ms when none had by its end.
        int ClockMs;
    };
    const TBthDeviceEntry a = paired(RecorderA, 0x0918, "A");
    const TBthDeviceEntry b = paired(RecorderB, 0x1F00, "B");
    const TBthDeviceEntry unnamed = paired(RecorderB, 0x0904, "");
    // In the first case four devices are known, but one is unpaired and one has a class not in the
    // list, so A and the unnamed one remain. The report at 5200 ms comes after the discovery's
    // 5120 ms but within the 200 ms of late waiting, so A is kept. A report from an unpaired
    // device does not count, so that case waits the full 5320 ms and ends empty. A discovery that
    // fails to start must not empty the list: both devices stay.
    const Case cases[] = {
        { "only paired devices of the recorder classes",
            { a, paired(Stranger, 0x0918, "unpaired", false), paired(0x1111, 0x0919, "other class"), unnamed }, false,
            {}, false, { "A", "alias of " }, 0, 0 },
        { "one stays without a discovery", { a }, true, {}, false, { "A" }, 0, 0 },
        { "two without a token stay", { a, b }, false, {}, false, { "A", "B" }, 0, 0 },
        { "two narrowed to the one in range", { a, b }, true, { { 1000, b } }, false, { "B" }, 1, 5120 },
        { "none left when none reports (after the late wait)", { a, b }, true, {}, false, {}, 1, 5320 },
        { "a late report is still taken", { a, b }, true, { { 5200, a } }, false, { "A" }, 1, 5320 },
        { "an unpaired device in range is ignored", { a, b }, true, { { 10, paired(RecorderA, 0x0918, "A", false) } },
            false, {}, 1, 5320 },
        { "no discovery: not narrowed", { a, b }, true, {}, true, { "A", "B" }, 0, 0 },
    };
    int window = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case gets its own backend and link, so the discovery count and the clock start from
        // zero.
        TEmulatorBthBackend bz(recorder);
        bz.Known = c.Known;
        bz.Reports = c.Reports;
        bz.DiscoveryFails = c.DiscoveryFails;
        TBthSupport s(bz);
        s.SetNotifyWindow(c.Token ? &window : nullptr);
        s.FindDevices(RecorderClasses);
        const auto found = drain(s);
        EXPECT_EQ(names(found), c.Expected);
        for (const TBthDevice& d : found)
            EXPECT_EQ(d.Stack, 0);
        EXPECT_EQ(bz.Discoveries, c.Discoveries);
        EXPECT_EQ(bz.PausedMs, c.ClockMs);
        if (c.Discoveries) {
            EXPECT_EQ(bz.DiscoveryEndedAt, c.ClockMs); // the discovery is over when FindDevices returns
        }
    }
}

TEST_F(BthFixture, WithoutBlueZNothingIsFoundAndNothingConnects)
{
    backend.Api = false;
    backend.Known = { paired(RecorderA, 0x0918, "A") };
    // Api is cleared before this link is built, so it finds the API missing from its construction
    // on; the fixture's own link was built while the API was there.
    TBthSupport none(backend);
    none.FindDevices(RecorderClasses);
    EXPECT_TRUE(drain(none).empty());
    EXPECT_FALSE(none.Connect({ RecorderA, 0x0918, "A", 0 }, "1234"));
    EXPECT_FALSE(backend.AgentRegistered());
}

TEST_F(BthFixture, OnlyTheInRangeEventOfAPairedDeviceIsTaken)
{
    struct Case
    {
        const char* What;
        unsigned Msg;
        unsigned WParam;
        std::function<void(std::vector<std::uint8_t>&)> Change;
        std::size_t Expected;
    };
    // Each case after the first spoils one thing in a message that would otherwise be taken. The
    // record is built with the flags 0x0F, and writing 0x07 at byte 40 clears only bit 0x08, the
    // one that marks the device as paired. The last case lowers the size in the record's first
    // four bytes to 50, too little for the event it claims to hold.
    const Case cases[] = {
        { "the event", 0x0219, 0x8006, [](auto&) {}, 1 },
        { "another message", 0x0218, 0x8006, [](auto&) {}, 0 },
        { "another device-change event", 0x0219, 0x8004, [](auto&) {}, 0 },
        { "another device type", 0x0219, 0x8006, [](auto& r) { r[4] = 5; }, 0 },
        { "another event identifier", 0x0219, 0x8006, [](auto& r) { r[35] ^= 1; }, 0 },
        { "a device that is not paired", 0x0219, 0x8006, [](auto& r) { r[40] = 0x07; }, 0 },
        { "a record too short for its event", 0x0219, 0x8006, [](auto& r) { PutU32(r, 0, 50); }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TBthSupport s(backend);
        auto record = InRangeRecord(RecorderA, 0x0F, "A");
        c.Change(record);
        s.HandleDeviceChange(c.Msg, c.WParam, reinterpret_cast<long>(record.data()));
        EXPECT_EQ(s.InRangeCount(), c.Expected);
    }
    // A message without a record must be ignored, not read through a null pointer.
    support.HandleDeviceChange(0x0219, 0x8006, 0);
    EXPECT_EQ(support.InRangeCount(), 0u);
}

// The host's in-range messages land where the discovery's reports do: a device they name stays.
TEST_F(BthFixture, AnInRangeMessageDuringTheDiscoveryKeepsItsDevice)
{
    backend.Known = { paired(RecorderA, 0x0918, "A"), paired(RecorderB, 0x0918, "B") };
    const auto record = InRangeRecord(RecorderB, 0x08, "B");
    // The backend has no reports of its own, so this message is the only sign of a device in
    // range. It is sent when the clock stands at exactly 100 ms; if the pauses stepped over that
    // value, nothing would be sent and the list would end empty.
    backend.OnPause = [&](int nowMs) {
        if (nowMs == 100)
            support.HandleDeviceChange(0x0219, 0x8006, reinterpret_cast<long>(record.data()));
    };
    support.SetNotifyWindow(&g_window);
    support.FindDevices(RecorderClasses);
    EXPECT_EQ(names(drain(support)), (std::vector<std::string> { "B" }));
}

// ---- Connection and PIN ----

TEST_F(BthFixture, ThePinAnswersOnlyTheConnectedDeviceAndNeverReachesTheLog)
{
    const std::string log = logWhile("bth-pin.log", [&] {
        connectSocket("8264");
        EXPECT_EQ(backend.RequestPin(RecorderA), std::optional<std::string>("8264"));
        EXPECT_EQ(backend.RequestPin(Stranger), std::nullopt);
        // The result is not checked: the command is here to put traffic into the log before it is
        // searched for the PIN.
        support.SendCommand(0x153A, nullptr, 0, nullptr, 0, 0);
        support.Disconnect();
        EXPECT_FALSE(backend.AgentRegistered());
        EXPECT_EQ(backend.RequestPin(RecorderA), std::nullopt);
    });
    // This shows that the log was really written; in an empty log the missing PIN would prove
    // nothing.
    EXPECT_NE(log.find("Socket connected"), std::string::npos);
    EXPECT_EQ(log.find("8264"), std::string::npos);
}

TEST_F(BthFixture, AFailedSocketConnectionLeavesTheLinkDisconnected)
{
    backend.ConnectError = 111;
    TBthLinkOptions options;
    options.UseSockets = true;
    support.SetLinkOptions(&options);
    EXPECT_FALSE(support.Connect({ RecorderA, 0x0918, "A", 0 }, "1234"));
    EXPECT_FALSE(support.IsConnected());
    // After a failed attempt no agent may remain that would still answer a PIN request.
    EXPECT_FALSE(backend.AgentRegistered());
}

TEST(BthMtu, ClampedIntoTheRfcommRange)
{
    // Values are brought into 23 to 1011, both ends included, but 0 is kept as 0 and not raised to
    // 23.
    const std::pair<std::uint32_t, std::uint32_t> cases[]
        = { { 5, 23 }, { 2000, 1011 }, { 0, 0 }, { 23, 23 }, { 1011, 1011 }, { 500, 500 } };
    for (const auto& [wanted, used] : cases)
        EXPECT_EQ(TBthSupport::ClampedMtu(wanted), used) << wanted;
}

TEST_F(BthFixture, ReadTimeoutZeroRestoresTheDefault)
{
    EXPECT_EQ(support.ReadTimeout(), 500);
    support.SetReadTimeout(20);
    EXPECT_EQ(support.ReadTimeout(), 20);
    support.SetReadTimeout(0);
    EXPECT_EQ(support.ReadTimeout(), 500);
}

// ---- Framed commands ----

TEST_F(BthFixture, FramedCommandsCheckEchoAndAnswer)
{
    TEmulatorBthPort& port = connectSocket();
    recorder.Answer(0x153A, { 1, 2, 3, 4 });
    recorder.Answer(0x183A, {});
    const std::uint8_t params[3] = { 7, 8, 9 };

    std::uint8_t answer[4] = {};
    EXPECT_TRUE(support.SendCommand(0x153A, params, 3, answer, 4, 30));
    EXPECT_EQ(std::vector<std::uint8_t>(answer, answer + 4), (std::vector<std::uint8_t> { 1, 2, 3, 4 }));
    ASSERT_EQ(recorder.Frames.size(), 1u);
    EXPECT_EQ(recorder.Frames[0].Params, (std::vector<std::uint8_t> { 7, 8, 9 }));
    EXPECT_TRUE(recorder.Frames[0].CrcGood);
    EXPECT_EQ(backend.PausedMs, 30); // the latency, and no more: the answer was there

    // Echo only: no latency pause at all.
    backend.PausedMs = 0;
    // No answer is asked for, so the latency of 1000 ms must not be spent: the echo alone
    // completes the command.
    EXPECT_TRUE(support.SendCommand(0x183A, nullptr, 0, nullptr, 0, 1000));
    EXPECT_EQ(backend.PausedMs, 0);

    struct Fault
    {
        const char* What;
        std::function<void()> Inject;
    };
    const Fault faults[] = {
        { "wrong echo", [&] { recorder.CorruptEcho = true; } },
        { "wrong answer CRC", [&] { recorder.CorruptAnswerCrc = true; } },
        { "short answer", [&] { recorder.TruncateReply = 9; } },
        { "short echo", [&] { recorder.TruncateReply = 3; } },
        { "no reply", [&] { recorder.Stall = true; } },
    };
    // The flags are not reset here, yet the same command succeeds after the loop, so each fault is
    // used up by one command.
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.What);
        f.Inject();
        // A failed command must leave the caller's buffer alone, even when part of an answer had
        // come in.
        std::uint8_t untouched[4] = { 0xEE, 0xEE, 0xEE, 0xEE };
        EXPECT_FALSE(support.SendCommand(0x153A, nullptr, 0, untouched, 4, 0));
        EXPECT_EQ(untouched[0], 0xEE);
    }

    // Stale input goes before the request; the wake byte comes before the frame with its pause.
    port.Inject({ 0x55, 0x55 });
    TBthLinkOptions wake;
    wake.SendWake = true;
    wake.WakeByte = 0xA5;
    support.SetLinkOptions(&wake);
    backend.PausedMs = 0;
    EXPECT_TRUE(support.SendCommand(0x153A, nullptr, 0, answer, 4, 0));
    EXPECT_EQ(port.Link.LoneBytes, (std::vector<std::uint8_t> { 0xA5 }));
    // The latency is 0, so the 50 ms are the pause after the wake byte alone.
    EXPECT_EQ(backend.PausedMs, 50);
}

TEST_F(BthFixture, ReadGivesUpAfterItsByteCountPlusTheReadTimeout)
{
    TEmulatorBthPort& port = connectSocket();
    port.Inject(std::vector<std::uint8_t>(30, 0x11));
    backend.PausedMs = 0;
    std::uint8_t buffer[100];
    EXPECT_EQ(support.Read(buffer, 100), 30);
    // The wait follows the bytes asked for, not those received: 100 requested bytes add 100 ms to
    // the default 500 ms. The 30 bytes that did come are still returned. Below, 10 bytes and a
    // timeout of 20 give 30 ms.
    EXPECT_EQ(backend.PausedMs, 600);

    support.SetReadTimeout(20);
    backend.PausedMs = 0;
    EXPECT_EQ(support.Read(buffer, 10), 0);
    EXPECT_EQ(backend.PausedMs, 30);

    // A socket whose waiting count cannot be read has nothing pending.
    port.Inject({ 1 });
    port.PendingFails = true;
    EXPECT_EQ(support.PendingInput(), 0);
}

// ---- Serial ports ----

struct BthSerialFixture : BthFixture
{
    TEmulatorSerialBackend serial;
    TBackendScope serialScope { serial };
    TBthSerialPeer peer { recorder };
};

TEST_F(BthSerialFixture, SocketsWantedButMissingConnectThroughTheBoundTty)
{
    backend.Sockets = false;
    backend.Bindings = { { 0, RecorderA } };
    serial.Peers["/dev/rfcomm0"] = &peer;
    TBthSupport noSockets(backend);
    TBthLinkOptions options;
    options.UseSockets = true;
    noSockets.SetLinkOptions(&options);
    // The link drops the wish for sockets when the backend has none, and this is what sends
    // Connect to the tty.
    EXPECT_FALSE(noSockets.LinkOptions().UseSockets);
    ASSERT_TRUE(noSockets.Connect({ RecorderA, 0x0918, "A", 0 }, "1234"));
    EXPECT_TRUE(backend.Connected.empty());
    // No baud rate was set, so this also pins the default of 115200.
    EXPECT_EQ(serial.Opened, (std::vector<std::string> { "/dev/rfcomm0@115200" }));
    recorder.Answer(0x153A, { 9, 9 });
    std::uint8_t answer[2] = {};
    EXPECT_TRUE(noSockets.SendCommand(0x153A, nullptr, 0, answer, 2, 0));
    EXPECT_EQ(answer[1], 9);
    // The PIN agent is needed on this path too: it must answer for the device although no socket
    // was connected.
    EXPECT_EQ(backend.RequestPin(RecorderA), std::optional<std::string>("1234"));
}

TEST_F(BthSerialFixture, ConnectSerialSkipsPortsNamedInSkipPortsAndOpensTheNext)
{
    for (const char* path : { "/dev/rfcomm0", "/dev/rfcomm1", "/dev/rfcomm6" })
        serial.Peers[path] = &peer;
    struct Case
    {
        const char* What;
        std::uint8_t Stack;
        const char* Skip;
        std::vector<std::string> Opened;
    };
    // Port 3 has no peer and cannot be opened, and port 2 is bound to another device. With rfcomm0
    // skipped that leaves rfcomm1; with nothing skipped rfcomm0 is opened first and the search
    // ends there.
    backend.Bindings = { { 3, RecorderA }, { 0, RecorderA }, { 2, Stranger }, { 1, RecorderA } };
    // These ports serve the case with stack 4. The skip text is compared with the description, so
    // "Remote Neg" rules out rfcomm5; ttyS0 is not a Bluetooth port, and rfcomm6 is left.
    serial.Listed = { { "rfcomm5", "Remote Neg", 3, "" }, { "ttyS0", "", 0, "" }, { "rfcomm6", "Serial", 3, "" } };
    const Case cases[] = {
        { "bound ttys of the device: its tty name is the description", 0, "rfcomm0", { "/dev/rfcomm1@57600" } },
        { "bound ttys, none skipped: the first does not open, the next does", 0, nullptr, { "/dev/rfcomm0@57600" } },
        { "Bluetooth serial ports", 4, "Remote Neg", { "/dev/rfcomm6@57600" } },
        { "another vendor's stack offers none", 1, nullptr, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        serial.Opened.clear();
        TBthLinkOptions options;
        options.Baud = 57600;
        options.SkipPorts = c.Skip;
        options.PortReadTimeout = 16;
        support.SetLinkOptions(&options);
        // Connect must succeed exactly when the case expects a port to be opened; for stack 1 it
        // fails and opens nothing, although ports are bound.
        EXPECT_EQ(support.Connect({ RecorderA, 0x0918, "A", c.Stack }, "1"), !c.Opened.empty());
        EXPECT_EQ(serial.Opened, c.Opened);
        support.Disconnect();
    }
}
