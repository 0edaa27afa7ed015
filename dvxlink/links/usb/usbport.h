#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dvxlink/kit/linkclock.h"

// The seam between the USB transports and the operating system's USB stack: byte-level access to
// one open adapter, and the listing of the adapters that are present. The transports speak the
// recorder's frame protocol on top of it; a backend on libftdi1 and libusb-1.0 serves real
// adapters, and the tests put a recorder emulator here.
//
// Contract of a backend:
// - Nothing throws; a failure is a false, -1 or empty result. Without any USB stack (no backend
//   installed) nothing is listed and nothing opens, so every USB operation fails cleanly.
// - One write is one USB transfer: the recorder sees the bytes of one Write together.
// - Read waits until `size` bytes are in or `timeoutMs` milliseconds have passed, and returns the
//   bytes that came (0 when none); a backend that knows no further bytes can come may return
//   before the time-out.
namespace DVX {

// Its clock (TLinkClock) makes the pauses between steps of the protocol (link switching,
// settling), and the drivers measure their long waits with it.
class TUsbPort : public TLinkClock
{
public:
    virtual ~TUsbPort() = default;

    virtual int Write(const void* data, int size, int timeoutMs) = 0; // bytes written, -1 on failure
    virtual int Read(void* buffer, int size, int timeoutMs) = 0; // bytes read, -1 on failure
    virtual int RxQueue() = 0; // bytes waiting to be read
    virtual int TxQueue() = 0; // bytes not yet sent

    // FTDI adapters: drop both queues, the latency timer, the transfer sizes and the two
    // time-outs of the blocking reads and writes; the chip reset around a purge (before and after).
    virtual void Purge() {}
    virtual void SetLatency(std::uint8_t /*ms*/) {}
    virtual void SetTransferSizes(int /*in*/, int /*out*/) {}
    virtual void SetTimeouts(int /*readMs*/, int /*writeMs*/) {}
    virtual void ResetBegin() {}
    virtual void ResetEnd() {}

    // The maker's USB device: abandons transfers that are still pending.
    virtual void Cancel() {}

    // USB-to-SPI bridges: one vendor request. An "in" request answers 2 bytes through `answer`.
    virtual bool VendorRequest(bool /*in*/, std::uint8_t /*request*/, std::uint16_t /*value*/, std::uint16_t* /*answer*/)
    {
        return false;
    }
};

// One USB device of the maker as the stack lists it.
struct TUsbDeviceEntry
{
    std::string Path; // the path the device is opened by; holds the vendor-and-product text
    std::string Description; // the description the device reports about itself on the bus
};

class TUsbBackend
{
public:
    virtual ~TUsbBackend() = default;

    // Location identifiers of the FTDI adapters, in the stack's index order.
    virtual std::vector<std::uint32_t> FtdiLocations() { return {}; }
    virtual std::unique_ptr<TUsbPort> OpenFtdi(std::uint32_t /*location*/) { return nullptr; }

    // The USB devices whose identifiers hold `idText` (upper case), with their paths.
    virtual std::vector<TUsbDeviceEntry> MakerDevices(const std::string& /*idText*/) { return {}; }
    virtual std::unique_ptr<TUsbPort> OpenMakerDevice(const std::string& /*path*/) { return nullptr; }

    // USB-to-SPI bridge number n (0..7): present when it can be opened.
    virtual std::unique_ptr<TUsbPort> OpenBridge(int /*number*/) { return nullptr; }
};

// The backend the links use: the system's USB stack (usblinux.h) unless another is installed.
TUsbBackend& UsbBackend();
// Installs `backend` (not owned; null restores the system's). Tests install the emulator; call it
// only while no USB operation runs.
void SetUsbBackend(TUsbBackend* backend);

// The identifier text searched for: "VID_%04X&PID_%04X".
std::string UsbIdText();

} // namespace DVX
