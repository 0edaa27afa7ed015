/*
 * Checks the serial link class TComSupport in two settings. Most tests run it over the emulator's
 * backend, where waits and pauses are added to a counter instead of passing, so elapsed times can
 * be compared as numbers. The listing test feeds the Linux backend a made-up sysfs tree, and the
 * last test opens a pseudo-terminal through that backend and watches its settings from a second
 * descriptor. Tests with a keep-alive worker poll atomic counters while it runs and look at the
 * other records only after stopping it.
 */
#include "dvxlink/links/serial/comsupport.h"

#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "dvxlink/links/fakesysfs.h"
#include "dvxlink/links/serial/seriallinux.h"
#include "dvxlink/links/usbemulator.h"
#include "dvxlink/scratch.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

// A line whose recorder takes everything and answers nothing.
class TSilentPeer final : public TSerialPeer
{
public:
    std::vector<std::uint8_t> Take(const std::vector<std::uint8_t>&) override { return {}; }
};

// The member order matters. The link is declared last and so destroyed first, while the peer and
// the backend still exist: a port it still owns uses the backend's clock and sets LastPortClosed
// from its destructor.
struct ComFixture : ::testing::Test
{
    TEmulatorSerialBackend backend;
    TBackendScope scope { backend };
    TSilentPeer peer;
    TComSupport com;

    // The returned reference points at a port owned by `com`, so it must not be used after
    // com.Close().
    TEmulatorSerialPort& open()
    {
        backend.Peers["/dev/ttyS0"] = &peer;
        EXPECT_TRUE(com.Open("/dev/ttyS0", 115200));
        return *backend.LastPort;
    }
};

// NextPort hands out one entry per call and returns false after the last, which ends the loop.
std::vector<TComInfo> listAll(TComSupport& com)
{
    com.Refresh();
    std::vector<TComInfo> ports;
    TComInfo info;
    while (com.NextPort(&info))
        ports.push_back(info);
    return ports;
}

} // namespace

// The ports of a machine as the kernel shows them: legacy UARTs with and without hardware, a USB
// adapter, the maker's own USB device, a Bluetooth and an infrared port, and virtual terminals.
TEST(SerialListing, KindsAndNaturalOrderFromTheDeviceTree)
{
    TFakeSysfs sys(ScratchFolder() / "sys");
    const auto uart = sys.Device("platform/serial8250", "platform");
    // ttyS10 is registered before ttyS2 and ttyS0, so the expected order cannot come from
    // registration. A plain text comparison would also put ttyS10 ahead of ttyS2.
    sys.Tty("ttyS10", uart, 4);
    sys.Tty("ttyS2", sys.Device("pnp0/00:02", "pnp"), 4);
    sys.Tty("ttyS0", uart, 4);
    sys.Tty("ttyS5", uart, 0); // a UART slot with nothing behind it
    const auto ftdi = sys.UsbDevice("pci0000:00/usb1/1-1", "0403", "6001", "FT232R USB UART");
    const auto serial = ftdi / "ttyUSB0";
    // The adapter's tty hangs from a folder below the USB device, so the numbers and product name
    // expected at the end have to be found one level up.
    std::filesystem::create_directories(serial);
    sys.Link(serial, "subsystem", sys.Root() / "bus" / "usb");
    sys.Tty("ttyUSB0", serial);
    sys.Tty("ttyACM0", sys.UsbDevice("pci0000:00/usb1/1-2", "0483", "5740")); // the maker's numbers
    sys.Tty("rfcomm1", {});
    sys.Tty("ircomm0", sys.Device("platform/irda0", "irda"));
    sys.Tty("tty0", {});
    sys.Tty("ptmx", {});

    TLinuxSerialBackend linux(sys.Root());
    TBackendScope scope(linux);
    TComSupport com;
    const auto ports = listAll(com);
    struct TExpected
    {
        const char* Name;
        std::uint8_t Kind;
    };
    // Ten ttys were registered and six are expected: the empty slot ttyS5, ttyACM0 with the
    // maker's numbers, tty0 and ptmx are left out. The kinds are 0 for a UART, 1 for USB, 2 for
    // infrared and 3 for Bluetooth.
    const TExpected expected[]
        = { { "ircomm0", 2 }, { "rfcomm1", 3 }, { "ttyS0", 0 }, { "ttyS2", 0 }, { "ttyS10", 0 }, { "ttyUSB0", 1 } };
    // A fatal check, because the loop and ports[5] below index by the expected size.
    ASSERT_EQ(ports.size(), std::size(expected));
    for (std::size_t i = 0; i < ports.size(); ++i) {
        SCOPED_TRACE(expected[i].Name);
        EXPECT_EQ(ports[i].Name, expected[i].Name);
        EXPECT_EQ(ports[i].Path, std::string("/dev/") + expected[i].Name);
        EXPECT_EQ(ports[i].Kind, expected[i].Kind);
    }
    EXPECT_EQ(ports[5].HardwareId, "VID_0403&PID_6001");
    EXPECT_EQ(ports[5].FriendlyName, "FT232R USB UART");
    EXPECT_FALSE(com.NextPort(nullptr));
}

TEST_F(ComFixture, OpenOnAnOpenLinkKeepsThePortAndAFailedOpenStaysClosed)
{
    // No peer is registered for ttyS9, so the emulator refuses the path.
    TComSupport other;
    EXPECT_FALSE(other.Open("/dev/ttyS9", 115200));
    EXPECT_FALSE(other.IsOpen());
    EXPECT_EQ(other.Handle(), -1);

    auto& port = open();
    // The same path failed above, so success here can only mean that the open link was kept and
    // the new path and speed were ignored.
    EXPECT_TRUE(com.Open("/dev/ttyS9", 9600));
    EXPECT_EQ(backend.Opened, std::vector<std::string> { "/dev/ttyS0@115200" });
    EXPECT_EQ(backend.LastPort, &port);
    // Opened with both lines on and the queues purged.
    EXPECT_EQ(port.Lines, (std::vector<std::string> { "DTR 1", "RTS 1" }));
    EXPECT_EQ(port.Purges, 1);
    com.Close();
    EXPECT_TRUE(backend.LastPortClosed);
    EXPECT_FALSE(com.IsOpen());
}

TEST_F(ComFixture, TimeoutsOfReadsAndWritesAreKeptOnThePortsClock)
{
    auto& port = open();
    // A read time-out of 0 reads back as 50, while the write time-out is kept as given.
    com.SetTimeouts(0, 100);
    EXPECT_EQ(com.ReadTimeout(), 50);
    EXPECT_EQ(com.WriteTimeout(), 100);

    // A byte that never comes: the read waits its time-out.
    std::uint8_t byte = 0;
    int before = backend.PausedMs;
    EXPECT_FALSE(com.ReadByte(&byte));
    EXPECT_EQ(backend.PausedMs - before, 100);

    // One byte stuck in the output queue: a write of three waits three write time-outs and
    // reports two sent.
    port.TxStuck = 1;
    before = backend.PausedMs;
    // The emulated port accepts all three bytes, and the shortfall comes from its output queue,
    // which keeps reporting one byte: 3 - 1 = 2 sent. The upper limit of 310 leaves room for small
    // polling steps beyond the three waits of 100.
    const std::uint8_t data[3] = { 1, 2, 3 };
    EXPECT_EQ(com.Write(data, 3), 2);
    EXPECT_GE(backend.PausedMs - before, 300);
    EXPECT_LT(backend.PausedMs - before, 310);
    // With one byte still stuck, a single-byte write counts as nothing sent.
    EXPECT_FALSE(com.WriteByte(4));

    port.TxStuck = 0;
    before = backend.PausedMs;
    EXPECT_TRUE(com.WriteByte(5));
    EXPECT_EQ(backend.PausedMs - before, 0);
}

TEST_F(ComFixture, SettingALineWaitsAndPurges)
{
    auto& port = open();
    port.Inject({ 1, 2, 3 });
    const int before = backend.PausedMs;
    // The two calls together add 20 ms to the clock. The first two entries of Lines come from
    // opening the port, and the injected bytes must be gone afterwards.
    com.SetDtr(false);
    com.SetRts(false);
    EXPECT_EQ(backend.PausedMs - before, 20);
    EXPECT_EQ(port.Lines, (std::vector<std::string> { "DTR 1", "RTS 1", "DTR 0", "RTS 0" }));
    EXPECT_EQ(com.PendingInput(), 0);
}

TEST_F(ComFixture, TheWorkerKeepsTheNewest2048BytesOfAnOverfullQueue)
{
    auto& port = open();
    // 5000 queued bytes less the 2048 kept leave 2952 for the worker to read and discard. The loop
    // below waits only for the first of them; the full count must be there once StopKeepAlive
    // returns.
    port.Inject(std::vector<std::uint8_t>(5000, 0x11));
    ASSERT_TRUE(com.StartKeepAlive(nullptr));
    EXPECT_TRUE(com.StartKeepAlive(nullptr)); // already running
    while (port.BytesRead == 0)
        std::this_thread::yield();
    com.StopKeepAlive();
    EXPECT_EQ(port.BytesRead, 2952);
    EXPECT_EQ(com.PendingInput(), 2048);
    EXPECT_FALSE(com.Draining());
}

TEST_F(ComFixture, TheWorkerSendsItsByteAtTheIntervalAndStopsWhileIdle)
{
    TBulkLinkPeer echo;
    // Without EchoEach the peer would take the keep-alive bytes in pairs as two-byte commands.
    echo.EchoEach = true;
    backend.Peers["/dev/ttyS1"] = &echo;
    ASSERT_TRUE(com.Open("/dev/ttyS1", 115200));
    auto& port = *backend.LastPort;
    // Only the low byte of the first setting is sent, so 0x1AA goes out as 0xAA. With an interval
    // of 30, sends around 30, 60 and 90 give at least three bytes by 100 ms.
    const std::uint32_t settings[2] = { 0x1AA, 30 };
    ASSERT_TRUE(com.StartKeepAlive(settings));
    while (backend.PausedMs < 100)
        std::this_thread::yield();
    com.StopKeepAlive();
    EXPECT_FALSE(com.WorkerRunning());
    ASSERT_GE(echo.Received.size(), 3u);
    EXPECT_EQ(echo.Received, std::vector<std::uint8_t>(echo.Received.size(), 0xAA));
    EXPECT_GE(port.QueueQueries, 3);

    // A long interval: the worker is idle between its bytes when told to stop, and the stop
    // returns without waiting for the next byte.
    echo.Received.clear();
    const std::uint32_t slow[2] = { 0x55, 100000000 };
    ASSERT_TRUE(com.StartKeepAlive(slow));
    // The test thread only yields, so the clock moves through the worker's own port calls; 50 ms
    // more on it shows that the worker is already running through its idle time.
    const int start = backend.PausedMs;
    while (backend.PausedMs < start + 50)
        std::this_thread::yield();
    com.StopKeepAlive();
    EXPECT_TRUE(echo.Received.empty());
    EXPECT_FALSE(com.WorkerBusy());
}

TEST(SerialTermios, ClosingRestoresThePortsSettings)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    // ptsname returns static storage that a later call may overwrite, so the name is copied.
    const std::string path = ptsname(master);
    // A second holder of the terminal that sees its settings throughout.
    const int watcher = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(watcher, 0);
    termios before {};
    ASSERT_EQ(tcgetattr(watcher, &before), 0);
    // These settings are the opposite of what the port needs, so each check after opening sees a
    // real change.
    before.c_lflag |= ICANON | ECHO;
    before.c_cflag = (before.c_cflag & ~CSIZE) | CS7 | PARENB;
    cfsetspeed(&before, B9600);
    ASSERT_EQ(tcsetattr(watcher, TCSANOW, &before), 0);
    // tcsetattr succeeds even if only some of the changes were taken, so the settings are read
    // back; the final comparison needs what the terminal really holds.
    ASSERT_EQ(tcgetattr(watcher, &before), 0);

    TLinuxSerialBackend linux(ScratchFolder());
    int error = 0;
    auto port = linux.Open(path, 115200, &error);
    ASSERT_NE(port, nullptr) << error;
    termios open {};
    ASSERT_EQ(tcgetattr(watcher, &open), 0);
    EXPECT_EQ(open.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(open.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(open.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(open.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_EQ(cfgetospeed(&open), static_cast<speed_t>(B115200));
    // Exclusive mode refuses later opens by ordinary users, which is why the watcher was opened
    // first.
    int exclusive = 0;
    ASSERT_EQ(ioctl(watcher, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);

    // Bytes go through both ways.
    EXPECT_EQ(port->Write("ab", 2), 2);
    char got[2] = {};
    EXPECT_EQ(::read(master, got, 2), 2);
    // There is no newline, so a terminal still in canonical mode would hold these bytes back.
    EXPECT_EQ(::write(master, "xyz", 3), 3);
    char back[3] = {};
    EXPECT_EQ(port->Read(back, 3, 1000), 3);
    EXPECT_EQ(std::string(back, 3), "xyz");

    port.reset();
    termios after {};
    ASSERT_EQ(tcgetattr(watcher, &after), 0);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    // The exclusive flag belongs to the terminal, which the watcher keeps open, so it clears only
    // if the port releases it before closing.
    ASSERT_EQ(ioctl(watcher, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);

    EXPECT_EQ(linux.Open(path + "-missing", 115200, &error), nullptr);
    EXPECT_EQ(error, ENOENT);
    ::close(watcher);
    ::close(master);
}
