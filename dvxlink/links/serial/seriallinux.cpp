/*
 * Lists the tty ports found in the kernel's device tree and opens one as a raw byte port. The
 * listing follows each tty up its chain of parent devices to learn the bus, the USB identity and a
 * readable name. Opening maps the rate, takes the descriptor for exclusive use, saves the terminal
 * settings and then switches to raw mode; a LinuxSerialPort owns the descriptor and the saved
 * settings from there on. Its descriptor is non-blocking, so reads do their waiting in poll
 * against one deadline. The last functions give the rest of the link its backend through a
 * replaceable seam.
 */
#include "dvxlink/links/serial/seriallinux.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "dvxlink/kit/backendseam.h"
#include "dvxlink/links/sysfs/sysfs.h"
#include "dvxlink/links/usb/usbport.h"

namespace DVX {

namespace {

// B0 doubles as the answer for an unlisted rate. To termios it is the hang-up rate, so Open() must
// turn it away before it reaches cfsetospeed.
speed_t speedOf(int baud)
{
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 921600:
        return B921600;
    default:
        return B0;
    }
}

class LinuxSerialPort final : public TSerialPort
{
public:
    LinuxSerialPort(int fd, const termios& saved)
        : m_fd(fd)
        , m_saved(saved)
    {
    }
    ~LinuxSerialPort() override
    {
        // All of this needs the descriptor, so the close comes last.
        tcsetattr(m_fd, TCSANOW, &m_saved);
        SetDtr(false);
        ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
    }

    int Write(const void* data, int size) override
    {
        if (size <= 0)
            return 0;
        // The descriptor is non-blocking: a full output queue gives EAGAIN, reported as 0 bytes
        // taken, and a nearly full one may take only part. The caller has to send the rest again.
        const ssize_t n = ::write(m_fd, data, static_cast<std::size_t>(size));
        if (n < 0)
            return errno == EAGAIN ? 0 : -1;
        return static_cast<int>(n);
    }

    int Read(void* buffer, int size, int timeoutMs) override
    {
        auto* out = static_cast<std::uint8_t*>(buffer);
        int got = 0;
        // One deadline covers the whole call, however many pieces the bytes come in. A zero or
        // negative timeout still makes one pass over what is already queued.
        const std::int64_t deadline = NowMs() + std::max(timeoutMs, 0);
        while (got < size) {
            const ssize_t n = ::read(m_fd, out + got, static_cast<std::size_t>(size - got));
            if (n > 0) {
                got += static_cast<int>(n);
                continue;
            }
            // Bytes already collected are not lost to an error: with 3 of 8 bytes in, a failure
            // returns 3, and -1 is kept for a call that got nothing.
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return got > 0 ? got : -1;
            const std::int64_t left = deadline - NowMs();
            if (left <= 0)
                break;
            // A read of 0 bytes is no end of file here, since VMIN and VTIME are 0; it means an
            // empty queue, and poll sleeps for what is left of the time.
            pollfd p { m_fd, POLLIN, 0 };
            if (::poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR)
                break;
        }
        return got;
    }

    int InQueue() override
    {
        int n = 0;
        // A failed query counts as an empty queue.
        return ioctl(m_fd, TIOCINQ, &n) == 0 ? n : 0;
    }
    int OutQueue() override
    {
        int n = 0;
        return ioctl(m_fd, TIOCOUTQ, &n) == 0 ? n : 0;
    }
    bool SetDtr(bool on) override { return modemLine(TIOCM_DTR, on); }
    bool SetRts(bool on) override { return modemLine(TIOCM_RTS, on); }
    void Purge() override { tcflush(m_fd, TCIOFLUSH); }
    int Handle() const override { return m_fd; }

private:
    // TIOCMBIS and TIOCMBIC touch just the bits in the mask, so DTR and RTS change independently
    // of each other.
    bool modemLine(int line, bool on) { return ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0; }

    int m_fd;
    termios m_saved;
};

} // namespace

std::vector<TSerialPortEntry> TLinuxSerialBackend::Ports()
{
    namespace fs = std::filesystem;
    std::vector<TSerialPortEntry> found;
    std::error_code ec;
    // With the error code given, a directory that cannot be opened yields an empty listing.
    for (const auto& entry : fs::directory_iterator(m_sysRoot / "class" / "tty", ec)) {
        TSerialPortEntry port;
        port.Name = entry.path().filename().string();
        const fs::path tty = entry.path();
        // This test comes before the "device" check, which would drop an RFCOMM tty that has no
        // such link.
        if (port.Name.rfind("rfcomm", 0) == 0) {
            port.Kind = 3;
            port.FriendlyName = "Bluetooth";
            found.push_back(port);
            continue;
        }
        std::error_code missing;
        if (!fs::exists(tty / "device", missing))
            continue;
        // The serial core reports type 0 for a UART slot with nothing behind it.
        if (fs::exists(tty / "type", missing) && SysfsNumber(tty / "type") == 0)
            continue;
        fs::path usbDevice;
        // The walk ends at once for infrared and Bluetooth. For USB it goes on past the interface
        // directories, which have no idVendor, to the device that carries the identity and the
        // product name.
        SysfsWalkUp(tty / "device", m_sysRoot, [&](const fs::path& dir) {
            const std::string subsystem = SysfsSubsystem(dir);
            if (subsystem == "usb" || subsystem == "usb-serial")
                port.Kind = 1;
            else if (subsystem == "irda")
                port.Kind = 2;
            else if (subsystem == "bluetooth")
                port.Kind = 3;
            if (port.Kind == 1 && usbDevice.empty() && SysfsNumber(dir / "idVendor", 16) >= 0)
                usbDevice = dir;
            return port.Kind != 0 && (port.Kind != 1 || !usbDevice.empty());
        });
        if (!usbDevice.empty()) {
            char id[32];
            std::snprintf(id, sizeof id, "VID_%04llX&PID_%04llX", SysfsNumber(usbDevice / "idVendor", 16) & 0xFFFF,
                SysfsNumber(usbDevice / "idProduct", 16) & 0xFFFF);
            port.HardwareId = id;
            port.FriendlyName = SysfsAttribute(usbDevice / "product");
        }
        // For a port with no USB product text; a missing driver link leaves the name empty.
        if (port.FriendlyName.empty())
            port.FriendlyName = fs::read_symlink(tty / "device" / "driver", missing).filename().string();
        found.push_back(port);
    }
    return found;
}

std::unique_ptr<TSerialPort> TLinuxSerialBackend::Open(const std::string& path, int baud, int* error)
{
    const auto fail = [error](int code) -> std::unique_ptr<TSerialPort> {
        if (error)
            *error = code;
        return nullptr;
    };
    const speed_t speed = speedOf(baud);
    if (speed == B0)
        return fail(EINVAL);
    // O_NONBLOCK also keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
    // becoming the process's controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    termios saved {};
    if (ioctl(fd, TIOCEXCL) != 0 || tcgetattr(fd, &saved) != 0) {
        // The error number is taken first because close may overwrite errno.
        const int code = errno;
        ::close(fd);
        return fail(code);
    }
    termios raw = saved;
    cfmakeraw(&raw);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    // CLOCAL makes the driver ignore the carrier line, so a cable without it still works.
    raw.c_cflag |= CS8 | CLOCAL | CREAD;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (cfsetispeed(&raw, speed) != 0 || cfsetospeed(&raw, speed) != 0 || tcsetattr(fd, TCSANOW, &raw) != 0) {
        const int code = errno;
        tcsetattr(fd, TCSANOW, &saved);
        ioctl(fd, TIOCNXCL);
        ::close(fd);
        return fail(code);
    }
    // From here the port object closes the descriptor and restores the settings, so no later exit
    // needs its own cleanup.
    auto port = std::make_unique<LinuxSerialPort>(fd, saved);
    // A pseudo-terminal has no modem lines: setting them fails there and is of no matter.
    port->SetDtr(true);
    port->SetRts(true);
    // Last, so that bytes which arrived while the port was being set up are dropped too.
    port->Purge();
    return port;
}

TSerialBackend& SystemSerialBackend()
{
    static TLinuxSerialBackend backend;
    return backend;
}

using TSerialSeam = TBackendSeam<TSerialBackend, SystemSerialBackend>;

TSerialBackend& SerialBackend()
{
    return TSerialSeam::Current();
}

void SetSerialBackend(TSerialBackend* backend)
{
    TSerialSeam::Install(backend);
}

} // namespace DVX
