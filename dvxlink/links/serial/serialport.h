#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dvxlink/kit/linkclock.h"

// The seam between the serial link and the operating system's serial ports: the listing of the
// ports that are present and byte-level access to one open port. The system's backend
// (seriallinux.h) uses termios and the kernel's device tree; the tests put the emulator here.
//
// Contract of a backend: nothing throws; a failure is a false, -1 or empty result. A port object
// may be used by two threads at once (the caller and the link's keep-alive worker).
namespace DVX {

// One serial port as the backend lists it.
struct TSerialPortEntry
{
    std::string Name; // the tty name, "ttyUSB0"
    std::string FriendlyName; // what the device calls itself, or the driver's name
    std::uint8_t Kind = 0; // 0 plain, 1 USB, 2 infrared, 3 Bluetooth
    std::string HardwareId; // "VID_XXXX&PID_YYYY" (upper-case hex) for a port on a USB device, else empty
};

// Its clock (TLinkClock) is the one the link measures its waits with.
class TSerialPort : public TLinkClock
{
public:
    virtual ~TSerialPort() = default; // restores the port's settings and lets it go

    // Queues the bytes for sending without waiting; the count taken, -1 on failure.
    virtual int Write(const void* data, int size) = 0;
    // Waits until `size` bytes are in or `timeoutMs` milliseconds have passed, and returns the
    // bytes that came (0 when none), -1 on failure.
    virtual int Read(void* buffer, int size, int timeoutMs) = 0;
    virtual int InQueue() = 0; // bytes received and not yet read
    virtual int OutQueue() = 0; // bytes written and not yet sent
    virtual bool SetDtr(bool on) = 0;
    virtual bool SetRts(bool on) = 0;
    virtual void Purge() = 0; // drops both queues
    virtual int Handle() const = 0; // a non-negative number naming the open port
};

class TSerialBackend
{
public:
    virtual ~TSerialBackend() = default;

    // The ports present, in no particular order.
    virtual std::vector<TSerialPortEntry> Ports() = 0;
    // Opens the port for this link alone: raw 8N1 at `baud`, no flow control, DTR and RTS on,
    // both queues purged. Null on failure, with the system's error number in `error`.
    virtual std::unique_ptr<TSerialPort> Open(const std::string& path, int baud, int* error) = 0;
};

// The backend the serial link uses: the system's (seriallinux.h) unless another is installed.
TSerialBackend& SerialBackend();
// Installs `backend` (not owned; null restores the system's); only while no port is open.
void SetSerialBackend(TSerialBackend* backend);

} // namespace DVX
