// The device search of the Bluetooth link: the paired recorders BlueZ knows, narrowed to those a
// discovery reports in range.

#include <algorithm>
#include <array>
#include <cstring>

#include "dvxlink/kit/config.h"
#include "dvxlink/kit/debuglog.h"
#include "dvxlink/kit/osfacts.h"
#include "dvxlink/links/bluetooth/bthsupport.h"
#include "core/bytes.h"

namespace DVX {

namespace {

constexpr int DiscoveryPollMs = 1;
// One inquiry time slot of the Bluetooth core: InquiryTimeslot counts them.
constexpr int InquirySlotMs = 1280;
// Reports that come after the discovery ended are still waited for this long.
constexpr int LateReportMs = 200;

// The host's device-change message as the program forwards it: the message, its custom-event
// parameter, the handle broadcast type, and the radio's in-range event in the record's binary
// layout.
constexpr unsigned DeviceChangeMessage = 0x0219;
constexpr unsigned CustomEvent = 0x8006;
constexpr std::uint32_t HandleBroadcast = 6;
constexpr std::array<std::uint8_t, 16> InRangeEvent
    = { 0x82, 0x5B, 0x3B, 0xEA, 0xEE, 0x26, 0x0E, 0x45, 0xB0, 0xD8, 0xD2, 0x6F, 0xE3, 0x0A, 0x38, 0x69 };
constexpr std::size_t EventAt = 20;
constexpr std::size_t EventDataAt = 40;
constexpr std::uint32_t PairedFlag = 0x08;

} // namespace

bool ClassPasses(const std::uint32_t* classes, std::uint32_t classOfDevice)
{
    if (!classes)
        return true;
    return std::any_of(
        classes, classes + 5, [&](std::uint32_t c) { return c != 0 && c == (classOfDevice & 0xFFFFFF); });
}

void TBthSupport::FindDevices(const std::uint32_t* classes)
{
    ClearDevices();
    findBlueZ(classes, false);
    if (m_found.Size() > 1 && m_notifyWindow && IsWindowsAtLeast(6, 0)) {
        ClearDevices();
        findBlueZ(classes, true);
    }
    // The other vendors' stacks (ThirdsBthStacks) have no Linux form: nothing more to search.
}

void TBthSupport::findBlueZ(const std::uint32_t* classes, bool inquire)
{
    if (!m_api) {
        Log("%t BthSupport: BlueZ Bluetooth service not found");
        return;
    }
    Log("%t BthSupport: BlueZ Bluetooth service successfully started");
    if (!m_sockets)
        Log("%t BthSupport: RFCOMM sockets not available");

    if (inquire && m_notifyWindow) {
        m_discovery = m_backend.StartDiscovery([this](const TBthDeviceEntry& entry) {
            if (entry.Paired)
                appendInRange({ entry.Address, entry.Class, entry.Name.empty() ? entry.Alias : entry.Name, 0 });
        });
        if (!m_discovery)
            Log("%t BthSupport: Device notification error");
        else
            for (const std::int64_t end
                 = m_backend.NowMs() + std::int64_t { Config().InquiryTimeslot() } * InquirySlotMs;
                 m_backend.NowMs() < end;)
                m_backend.Pause(DiscoveryPollMs);
    }

    for (const TBthDeviceEntry& entry : m_backend.Devices()) {
        const std::string& name = entry.Name.empty() ? entry.Alias : entry.Name;
        const auto address = static_cast<unsigned long long>(entry.Address);
        Log("%t BthSupport: Remembered %s %012llX %06X", name.c_str(), address, entry.Class);
        if (!entry.Paired || !ClassPasses(classes, entry.Class))
            continue;
        m_found.Add({ entry.Address, entry.Class, name, 0 });
        Log("%t BthSupport: Authenticated %s %012llX %06X", name.c_str(), address, entry.Class);
    }

    if (!m_discovery)
        return;
    if (InRangeCount() == 0)
        for (const std::int64_t end = m_backend.NowMs() + LateReportMs; m_backend.NowMs() < end;)
            m_backend.Pause(DiscoveryPollMs);
    m_discovery.reset();
    // The found list's lock is always taken before the in-range list's.
    m_found.Locked([this](std::deque<TBthDevice>& found) {
        m_inRange.Locked([&found](const std::deque<TBthDevice>& inRange) {
            if (!found.empty() && inRange.empty())
                Log("%t BthSupport: No bluetooth devices in range");
            std::erase_if(found, [&inRange](const TBthDevice& device) {
                return std::none_of(inRange.begin(), inRange.end(),
                    [&](const TBthDevice& seen) { return seen.Address == device.Address; });
            });
        });
    });
}

void TBthSupport::appendInRange(TBthDevice device)
{
    Log("%t BthSupport: in range %s %012llX %06X", device.Name.c_str(), static_cast<unsigned long long>(device.Address),
        device.ClassOfDevice);
    m_inRange.Add(std::move(device));
}

void TBthSupport::HandleDeviceChange(unsigned msg, unsigned wParam, long lParam)
{
    if (msg != DeviceChangeMessage || wParam != CustomEvent || lParam == 0)
        return;
    // The record states its own size in its first field; nothing past it is read.
    const auto* record = reinterpret_cast<const std::uint8_t*>(lParam);
    std::uint32_t size = 0;
    std::memcpy(&size, record, sizeof size);
    core::ByteReader reader({ record, size });
    reader.skip(4, "size");
    const std::uint32_t type = reader.u32("device type");
    std::array<std::uint8_t, 16> event {};
    reader.seek(EventAt, "event");
    reader.bytes(event, "event");
    reader.seek(EventDataAt, "event data");
    const std::uint32_t flags = reader.u32("flags");
    reader.skip(4, "reserved");
    const std::uint64_t address = reader.u64("address");
    const std::uint32_t classOfDevice = reader.u32("class");
    std::string name = reader.text(reader.remaining(), "name");
    if (!reader.ok() || type != HandleBroadcast || event != InRangeEvent || !(flags & PairedFlag))
        return;
    appendInRange({ address, classOfDevice, std::move(name), 0 });
}

bool TBthSupport::NextDevice(TBthDevice* out)
{
    return m_found.Take(out);
}

void TBthSupport::ClearDevices()
{
    m_found.Clear();
    m_inRange.Clear();
}

std::size_t TBthSupport::InRangeCount()
{
    return m_inRange.Size();
}

} // namespace DVX
