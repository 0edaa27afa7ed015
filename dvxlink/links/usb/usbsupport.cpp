/*
 * Keeps a list of found adapters and at most one open transport, to which the drivers' calls are
 * forwarded. EnumerateDevices fills the list, NextDevice hands its entries out, and Open picks the
 * transport by the record's Kind and then switches the link on. m_linkActive remembers the last
 * switch that succeeded, so commands and raw transfers switch the link on only when it is not on
 * yet. Reset, Purge, SetLatency and ReadPending go to the transport without that check.
 */
#include "dvxlink/links/usb/usbsupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dvxlink/kit/osfacts.h"

namespace DVX {

namespace {

std::string upperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

TUsbSupport::~TUsbSupport()
{
    ClearDevices();
    if (IsOpen())
        Close();
}

void TUsbSupport::EnumerateDevices()
{
    ClearDevices();
    TUsbBackend& backend = UsbBackend();
    std::deque<TAdapterInfo> found;
    for (const std::uint32_t location : backend.FtdiLocations())
        found.push_back(FtdiAdapter(location));

    const std::string idText = UsbIdText();
    for (const TUsbDeviceEntry& device : backend.MakerDevices(idText)) {
        // A path that does not name the maker's device, or that does not fit the record with its
        // terminating zero, cannot be opened by it.
        if (upperAscii(device.Path).find(idText) == std::string::npos || device.Path.size() >= sizeof(TAdapterInfo::Path))
            continue;
        // The zeroed record supplies the terminating zero that the memcpy below leaves out; the
        // size check above keeps at least one byte free for it.
        TAdapterInfo info {};
        std::memcpy(info.Path, device.Path.data(), device.Path.size());
        info.Kind = AdapterMakerUsb;
        info.MonitorFlag = trimmed(device.Description) == "QOR Monitor" ? 1 : 0;
        found.push_back(info);
    }

    if (!Is64BitWindows()) {
        for (int n = 0; n < 8; ++n) {
            // Opening is the presence test: the port returned here is a temporary that is
            // destroyed before the body runs, so the listing holds no bridge open.
            if (!backend.OpenBridge(n))
                continue;
            TAdapterInfo info {};
            std::snprintf(info.Path, sizeof info.Path, "\\\\.\\Usb2Spi-%d", n);
            info.Kind = AdapterUsbToSpi;
            found.push_back(info);
        }
    }
    m_adapters.Append(found);
}

bool TUsbSupport::NextDevice(TAdapterInfo* out)
{
    return m_adapters.Take(out);
}

void TUsbSupport::ClearDevices()
{
    m_adapters.Clear();
}

std::size_t TUsbSupport::DeviceCount() const
{
    return m_adapters.Size();
}

// The current adapter is closed first, even when the new one is null or fails to open, so a false
// from here never leaves the old link in use. The result tells whether the adapter is open, not
// whether the link came on; a failed switch is tried again by the next EnsureLinkActive.
bool TUsbSupport::Open(const TAdapterInfo* adapter)
{
    if (IsOpen())
        Close();
    if (!adapter)
        return false;
    std::unique_ptr<TUsbTransport> transport;
    switch (adapter->Kind) {
    case AdapterFtdi:
        transport = std::make_unique<TFTDITransport>();
        break;
    case AdapterMakerUsb:
        transport = std::make_unique<TUsb2SpiTransport>();
        break;
    case AdapterUsbToSpi:
        transport = std::make_unique<TMcsTransport>();
        break;
    default:
        return false;
    }
    if (!transport->Open(adapter))
        return false;
    // Stored only after a successful open, so m_transport and m_adapter describe the same device.
    m_transport = std::move(transport);
    m_adapter = *adapter;
    // Must stand between the two calls: TUsb2SpiTransport::Open clears the flag, and its
    // SetLinkActive reads it to decide whether a link byte is sent at all.
    m_transport->SetMonitorFlag(adapter->MonitorFlag == 1);
    SetLinkActive(true);
    return IsOpen();
}

void TUsbSupport::Close()
{
    if (IsLinkActive())
        SetLinkActive(false);
    if (m_transport) {
        m_transport->Close();
        m_transport.reset();
    }
    m_linkActive = false;
    m_adapter = {};
}

bool TUsbSupport::IsOpen() const
{
    return m_transport && m_transport->HasHandle();
}

bool TUsbSupport::EnsureLinkActive()
{
    if (!IsLinkActive())
        SetLinkActive(true);
    return IsLinkActive();
}

// A failed switch leaves m_linkActive at its previous value.
bool TUsbSupport::SetLinkActive(bool on)
{
    if (!m_transport || !m_transport->SetLinkActive(on))
        return false;
    m_linkActive = on;
    return true;
}

void TUsbSupport::RestartLink()
{
    SetLinkActive(false);
    // On a bridge this adds 200 ms to the 64 ms that TMcsTransport::SetLinkActive already waits
    // after switching off.
    if (m_adapter.Kind == AdapterUsbToSpi && m_transport)
        m_transport->Pause(200);
    SetLinkActive(true);
}

void TUsbSupport::Reset()
{
    if (m_transport)
        m_transport->Reset();
}

void TUsbSupport::SetLatency(std::uint8_t ms)
{
    if (m_transport)
        m_transport->SetLatency(ms);
}

void TUsbSupport::Purge()
{
    if (m_transport)
        m_transport->Purge();
}

bool TUsbSupport::SendCommand(std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int flags)
{
    return EnsureLinkActive() && m_transport->SendCommand(cmd, params, paramSize, answer, answerSize, flags);
}

int TUsbSupport::WriteRaw(const void* data, int size)
{
    return EnsureLinkActive() ? m_transport->WriteRaw(data, size) : 0;
}

int TUsbSupport::ReadRaw(void* buffer, int size)
{
    return EnsureLinkActive() ? m_transport->ReadRaw(buffer, size) : 0;
}

bool TUsbSupport::SendControl(std::uint8_t value)
{
    return EnsureLinkActive() && m_transport->SendControl(value);
}

bool TUsbSupport::ReadMemoryBlock(void* buffer, int size, std::uint16_t word, bool flag)
{
    return EnsureLinkActive() && m_transport->ReadMemoryBlock(buffer, size, word, flag) > 0;
}

std::vector<std::uint8_t> TUsbSupport::ReadPending()
{
    if (!m_transport)
        return {};
    // A bridge is asked for a fixed 4096 bytes and may answer with fewer; the other kinds are
    // asked for exactly what their queue reports.
    const int want = m_adapter.Kind == AdapterUsbToSpi ? 4096 : m_transport->RxPending();
    if (want <= 0)
        return {};
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(want));
    const int got = m_transport->ReadRaw(buffer.data(), want);
    // Cuts the buffer to the bytes that came, so the caller can take its size as the count.
    buffer.resize(static_cast<std::size_t>(std::max(got, 0)));
    return buffer;
}

} // namespace DVX
