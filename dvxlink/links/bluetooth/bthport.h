#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dvxlink/kit/linkclock.h"

// The seam between the Bluetooth link and the machine's Bluetooth stack, in the manner of the USB
// seam (usbport.h): the paired devices and a discovery that reports the devices in range, a pairing
// agent, RFCOMM connections to a device's serial-port service, and the RFCOMM ttys bound to
// devices. The system's backend (bthlinux.h) speaks to BlueZ over D-Bus and to the kernel's RFCOMM
// sockets; the tests put the emulator here.
//
// Contract of a backend: nothing throws; a failure is a false, -1, null or empty result. Without
// BlueZ (no system bus, no bluetoothd) nothing is listed, no discovery or agent starts, and no
// connection is made.
namespace DVX {

// One connected RFCOMM socket. The caller and the link's keep-alive thread may use it at once.
// Its clock (TLinkClock) is the one the link measures its waits with.
class TBthPort : public TLinkClock
{
public:
    virtual ~TBthPort() = default; // shuts the connection down in both directions and closes it

    virtual int Send(const void* data, int size) = 0; // bytes sent, -1 on failure
    // Takes at most `size` waiting bytes without waiting: the count (0 when none came), -1 when
    // the connection failed or ended.
    virtual int Receive(void* buffer, int size) = 0;
    virtual int Pending() = 0; // bytes waiting to be received, -1 when the query fails
};

// One device as the stack knows it. The address is the 48-bit device address as a number whose
// most significant byte is the first one written in "AA:BB:CC:DD:EE:FF".
struct TBthDeviceEntry
{
    std::uint64_t Address = 0;
    std::uint32_t Class = 0; // 24-bit class of device; 0 when the stack does not know it
    std::string Name; // "Name", empty when unknown
    std::string Alias; // "Alias"
    bool Paired = false;
};

// A running discovery; its end (the object going) stops it and delivers no more reports.
class TBthDiscovery
{
public:
    virtual ~TBthDiscovery() = default;
};

// A registered pairing agent; its end unregisters it.
class TBthAgent
{
public:
    virtual ~TBthAgent() = default;
};

// An RFCOMM tty (/dev/rfcomm<Number>) bound to a remote device.
struct TRfcommBinding
{
    int Number = 0;
    std::uint64_t Address = 0;
};

// Its clock (TLinkClock) times the discoveries; in the emulator a pause is also when due in-range
// reports arrive.
class TBthBackend : public TLinkClock
{
public:
    virtual ~TBthBackend() = default;

    // BlueZ answers on the system bus.
    virtual bool ApiAvailable() { return false; }
    // The kernel offers RFCOMM sockets.
    virtual bool SocketsAvailable() { return false; }

    // The devices BlueZ knows, paired or not.
    virtual std::vector<TBthDeviceEntry> Devices() { return {}; }

    // Starts a discovery on the first adapter and reports every device seen in range, from a
    // thread of the backend, until the returned object goes; null when no discovery starts.
    using InRangeReport = std::function<void(const TBthDeviceEntry&)>;
    virtual std::unique_ptr<TBthDiscovery> StartDiscovery(InRangeReport /*report*/) { return nullptr; }

    // Registers a pairing agent that answers each PIN request of the stack with what `pinFor`
    // gives for the requesting device's address; no value refuses the request. Null when no
    // agent could be registered.
    using PinSource = std::function<std::optional<std::string>(std::uint64_t address)>;
    virtual std::unique_ptr<TBthAgent> RegisterAgent(PinSource /*pinFor*/) { return nullptr; }

    // Connects a socket to the device's serial-port service (0x1101), whose RFCOMM channel the
    // device's service records give. Null on failure, with the system's error number in `error`.
    virtual std::unique_ptr<TBthPort> ConnectRfcomm(std::uint64_t /*address*/, int* error)
    {
        if (error)
            *error = 0;
        return nullptr;
    }

    // The RFCOMM ttys bound to devices, in the kernel's order.
    virtual std::vector<TRfcommBinding> RfcommBindings() { return {}; }
};

// The backend the link uses: the system's (bthlinux.h) unless another is installed.
TBthBackend& BthBackend();
// Installs `backend` (not owned; null restores the system's); only while no Bluetooth link exists.
void SetBthBackend(TBthBackend* backend);

// "AA:BB:CC:DD:EE:FF" as an address; nullopt unless it is six two-digit hexadecimal groups
// separated by `separator`.
std::optional<std::uint64_t> ParseBthAddress(const std::string& text, char separator = ':');

} // namespace DVX
