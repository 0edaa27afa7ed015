#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "dvxlink/kit/foundlist.h"
#include "dvxlink/links/usb/adapterinfo.h"
#include "dvxlink/links/usb/usbtransport.h"

// The USB link as the drivers and the device search use it: lists the adapters that are present,
// opens one with the transport of its kind, switches the recorder link on and off, and forwards the
// command and raw-transfer operations. Every operation that talks to the device first makes sure
// the link is on and fails with false or 0 when it cannot be switched on.
//
// Threads: the adapter list is locked (NextDevice, ClearDevices); everything else is used by one
// thread at a time.
namespace DVX {

class TUsbSupport
{
public:
    TUsbSupport() = default;
    ~TUsbSupport();
    TUsbSupport(const TUsbSupport&) = delete;
    TUsbSupport& operator=(const TUsbSupport&) = delete;

    // Lists FTDI adapters, then the maker's USB devices, then (not on 64-bit Windows) the
    // USB-to-SPI bridges, replacing the previous list.
    void EnumerateDevices();
    // Takes the first listed adapter out of the list; false when it is empty.
    bool NextDevice(TAdapterInfo* out);
    void ClearDevices();
    std::size_t DeviceCount() const;

    bool Open(const TAdapterInfo* adapter);
    void Close();
    bool IsOpen() const;
    bool IsLinkActive() const { return IsOpen() && m_linkActive; }
    bool EnsureLinkActive();
    bool SetLinkActive(bool on);
    void RestartLink();

    void Reset();
    void SetLatency(std::uint8_t ms);
    void Purge();

    bool SendCommand(std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int flags);
    int WriteRaw(const void* data, int size);
    int ReadRaw(void* buffer, int size);
    bool SendControl(std::uint8_t value);
    bool ReadMemoryBlock(void* buffer, int size, std::uint16_t word, bool flag);
    // Whatever waits to be read (up to 4096 bytes on a bridge); empty when nothing came. No link
    // check.
    std::vector<std::uint8_t> ReadPending();

    const TAdapterInfo& Adapter() const { return m_adapter; }
    TUsbTransport* Transport() const { return m_transport.get(); }

private:
    std::unique_ptr<TUsbTransport> m_transport;
    bool m_linkActive = false;
    TAdapterInfo m_adapter {};
    TFoundList<TAdapterInfo> m_adapters;
};

} // namespace DVX
