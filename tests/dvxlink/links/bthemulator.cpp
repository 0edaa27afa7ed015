/*
 * Stands in for the Bluetooth stack and its connections on a counted clock, PausedMs, instead of
 * real time. What a port sends goes straight to the recorder link, and the reply waits in a queue
 * until Receive takes it. The backend's Pause advances the clock and hands out the in-range
 * reports that fell due. Discovery and agent are handle objects whose destruction withdraws the
 * callback stored in the backend.
 */
#include "dvxlink/links/bthemulator.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "dvxlink/links/bluetooth/bthlinux.h"

namespace DVXTEST {

std::vector<std::uint8_t> TBthRecorderLink::Take(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() == 1) {
        LoneBytes.push_back(bytes[0]);
        return {};
    }
    return m_recorder.HandleFrame(bytes, 0, false);
}

int TEmulatorBthPort::Send(const void* data, int size)
{
    if (size <= 0)
        return 0;
    const auto* p = static_cast<const std::uint8_t*>(data);
    // The recorder answers inside this call, so its reply is queued before Send returns. m_lock
    // guards only the queue, not Link.
    const std::vector<std::uint8_t> reply = Link.Take({ p, p + size });
    Inject(reply);
    return size;
}

void TEmulatorBthPort::Inject(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard lock(m_lock);
    m_rx.insert(m_rx.end(), bytes.begin(), bytes.end());
}

int TEmulatorBthPort::Receive(void* buffer, int size)
{
    std::lock_guard lock(m_lock);
    // Never waits: with 10 bytes queued and a size of 4 it returns 4 and leaves 6; an empty queue
    // or a negative size gives 0.
    const int n = std::clamp(static_cast<int>(m_rx.size()), 0, std::max(size, 0));
    std::copy_n(m_rx.begin(), n, static_cast<std::uint8_t*>(buffer));
    m_rx.erase(m_rx.begin(), m_rx.begin() + n);
    return n;
}

int TEmulatorBthPort::Pending()
{
    std::lock_guard lock(m_lock);
    return PendingFails ? -1 : static_cast<int>(m_rx.size());
}

// Holds a reference to the backend, which must outlive it. Once it is destroyed, Pause delivers no
// more reports.
class TEmulatorBthBackend::Discovery final : public DVX::TBthDiscovery
{
public:
    explicit Discovery(TEmulatorBthBackend& owner)
        : m_owner(owner)
    {
    }
    ~Discovery() override
    {
        m_owner.m_report = nullptr;
        m_owner.DiscoveryEndedAt = m_owner.PausedMs;
    }

private:
    TEmulatorBthBackend& m_owner;
};

class TEmulatorBthBackend::Agent final : public DVX::TBthAgent
{
public:
    explicit Agent(TEmulatorBthBackend& owner)
        : m_owner(owner)
    {
    }
    ~Agent() override { m_owner.m_pinFor = nullptr; }

private:
    TEmulatorBthBackend& m_owner;
};

std::unique_ptr<DVX::TBthDiscovery> TEmulatorBthBackend::StartDiscovery(InRangeReport report)
{
    if (DiscoveryFails)
        return nullptr;
    ++Discoveries;
    m_report = std::move(report);
    m_discoveryStart = PausedMs;
    m_reported = 0;
    // Pause walks the reports with a single index, so they must be in time order; the stable sort
    // keeps reports of equal time as listed.
    std::stable_sort(Reports.begin(), Reports.end(), [](const Report& a, const Report& b) { return a.AtMs < b.AtMs; });
    return std::make_unique<Discovery>(*this);
}

void TEmulatorBthBackend::Pause(int ms)
{
    PausedMs += ms;
    // Times count from the start of the discovery: begun at 500, a report with AtMs 200 arrives in
    // the first pause that brings the clock to 700 or later.
    while (m_report && m_reported < Reports.size() && Reports[m_reported].AtMs <= PausedMs - m_discoveryStart)
        m_report(Reports[m_reported++].Device);
    if (OnPause)
        OnPause(PausedMs);
}

std::unique_ptr<DVX::TBthAgent> TEmulatorBthBackend::RegisterAgent(PinSource pinFor)
{
    m_pinFor = std::move(pinFor);
    return std::make_unique<Agent>(*this);
}

std::optional<std::string> TEmulatorBthBackend::RequestPin(std::uint64_t address)
{
    return m_pinFor ? m_pinFor(address) : std::nullopt;
}

std::unique_ptr<DVX::TBthPort> TEmulatorBthBackend::ConnectRfcomm(std::uint64_t address, int* error)
{
    if (error)
        *error = ConnectError;
    if (ConnectError != 0)
        return nullptr;
    Connected.push_back(address);
    // The exchange hands the descriptor out once; the next connection is an emulated one again.
    if (SocketFd >= 0)
        return DVX::MakeSocketPort(std::exchange(SocketFd, -1));
    auto port = std::make_unique<TEmulatorBthPort>(m_recorder, &PausedMs);
    LastPort = port.get();
    return port;
}

std::vector<std::uint8_t> InRangeRecord(std::uint64_t address, std::uint32_t flags, const char* name)
{
    // 60 fixed bytes, the name and its zero: "AB" makes a record of 63 bytes.
    std::vector<std::uint8_t> record(60 + std::strlen(name) + 1, 0);
    PutU32(record, 0, static_cast<std::uint32_t>(record.size()));
    PutU32(record, 4, 6); // a handle broadcast
    const std::uint8_t event[16]
        = { 0x82, 0x5B, 0x3B, 0xEA, 0xEE, 0x26, 0x0E, 0x45, 0xB0, 0xD8, 0xD2, 0x6F, 0xE3, 0x0A, 0x38, 0x69 };
    std::memcpy(record.data() + 20, event, sizeof event);
    PutU32(record, 40, flags);
    // The low half of the address goes first: 0x001122334455 is split into 0x22334455 here and
    // 0x0011 at 52.
    PutU32(record, 48, static_cast<std::uint32_t>(address));
    PutU32(record, 52, static_cast<std::uint32_t>(address >> 32));
    PutU32(record, 56, 0x0918);
    std::memcpy(record.data() + 60, name, std::strlen(name));
    return record;
}

} // namespace DVXTEST
