/*
 * Adds command handlers to an emulated recorder and wraps its connections so that a second thread
 * can use them. The handlers read the public fields at each request, so a test can change an
 * answer after construction. Each Send, Receive and Pending of the wrapped port first moves the
 * scheduled bytes that are due into the emulated port's queue, all under one lock. Only the thread
 * that made the port advances the shared clock, which decides what is due.
 */
#include "dvxlink/links/bthrecorder.h"

#include <algorithm>
#include <chrono>

#include "dvxlink/kit/modeltable.h"

namespace DVXTEST {

namespace {

using Bytes = TBthH12Recorder::Bytes;

constexpr std::uint32_t MotionBase = 0x1000100;
constexpr std::uint32_t VoiceBase = 0x800000;

// The bytes of `memory` from `offset`, `length` of them, erased (0xFF) past its end.
Bytes slice(const Bytes& memory, std::uint32_t offset, std::uint16_t length)
{
    Bytes out(length, 0xFF);
    for (std::uint32_t i = 0; i < length && offset + i < memory.size(); ++i)
        out[i] = memory[offset + i];
    return out;
}

} // namespace

TBthH12Recorder::TBthH12Recorder(TRecorderEmulator& e, TH12Recorder& h12)
    : m_h12(h12)
{
    // A local of this constructor, so the handlers capture it by value: they run after the
    // constructor has returned. They also keep this, so the object must live as long as requests
    // can come.
    const auto word64 = [](std::uint64_t v) {
        Bytes b(8);
        for (std::size_t i = 0; i < 8; ++i)
            b[i] = static_cast<std::uint8_t>(v >> (8 * i));
        return b;
    };
    e.On(0x893A, [this, word64](const Bytes&) { return std::optional(word64(m_h12.OptionsA)); });
    // The blood-pressure recorders of generation 4 answer their sensor state here.
    e.On(0x183A, [this, word64](const Bytes&) {
        if (DVX::HwBpOnly(m_h12.Hw) && DVX::HwGeneration(m_h12.Hw) >= 4)
            return std::optional(Bytes { SensorState, 0 });
        return std::optional(word64(m_h12.OptionsA));
    });
    e.On(0x933A, [this, word64](const Bytes&) -> std::optional<Bytes> {
        if (FailOptionsB)
            return std::nullopt;
        return word64(m_h12.OptionsB);
    });
    e.On(0x413A, [this](const Bytes&) { return std::optional(Bytes { C0SensorState }); });
    e.On(0x35A5, [this](const Bytes&) {
        Bytes b(2);
        PutU16(b, 0, CablePlacements);
        return std::optional(b);
    });
    e.On(0x6353, [this](const Bytes&) {
        // The header bytes not set below stay 0.
        Bytes h(20, 0);
        PutU16(h, 0, HeaderMarker);
        PutU16(h, 2, VoiceWord);
        PutU16(h, 4, VoiceBlocks);
        PutU32(h, 6, MotionWord);
        PutU32(h, 16, static_cast<std::uint32_t>(BpSize >= 0 ? BpSize : static_cast<std::int64_t>(BpMemory.size())));
        return std::optional(h);
    });
    e.On(0x0035, [this](const Bytes& p) { return read(p); });
    // The measurement result of the blood-pressure recorders, the same two records as 0x5641.
    e.On(0x1A3A, [this](const Bytes&) { return std::optional(m_h12.MeasureResult); });
    e.On(0x0136, [this](const Bytes&) {
        ++VoiceEnds;
        return std::optional(Bytes { 0, 0 });
    });
}

std::optional<Bytes> TBthH12Recorder::read(const Bytes& p)
{
    if (p.size() != 6)
        return std::nullopt;
    const std::uint32_t address = static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24);
    const auto length = static_cast<std::uint16_t>(p[4] | p[5] << 8);
    // Noted before the failure check, so refused attempts and their repeats are listed too.
    Pieces.push_back({ address, length });
    // Looked up by the exact start address. A count of 2 refuses two reads and answers the third,
    // as the entry then stands at 0; a negative count is not decremented and refuses for good.
    if (const auto failing = FailingPieces.find(address); failing != FailingPieces.end() && failing->second != 0) {
        if (failing->second > 0)
            --failing->second;
        return std::nullopt;
    }
    // The highest base must be tested first: 0x1000100 is also above VoiceBase and would otherwise
    // be read as voice offset 0x800100.
    if (address >= MotionBase)
        return slice(MotionMemory, address - MotionBase, length);
    if (address >= VoiceBase)
        return slice(VoiceMemory, address - VoiceBase, length);
    return slice(BpMemory, address, length);
}

// The constructing thread becomes the owner, whose pauses count on the clock, so create the port
// on the thread that is to drive it.
TBthScheduledPort::TBthScheduledPort(std::unique_ptr<DVX::TBthPort> inner, TEmulatorBthPort* emulated,
    TRecorderEmulator& recorder, std::atomic<int>& clock)
    : m_inner(std::move(inner))
    , m_emulated(emulated)
    , m_recorder(recorder)
    , m_clock(clock)
    , m_owner(std::this_thread::get_id())
{
}

// The caller must hold m_lock. The loop stops at the first byte that is not due, so one scheduled
// behind a later time waits for it.
void TBthScheduledPort::deliver()
{
    Bytes due;
    const int now = m_clock;
    while (!m_recorder.Scheduled.empty() && m_recorder.Scheduled.front().first <= now) {
        due.push_back(m_recorder.Scheduled.front().second);
        m_recorder.Scheduled.pop_front();
    }
    if (!due.empty())
        m_emulated->Inject(due);
}

int TBthScheduledPort::Send(const void* data, int size)
{
    std::lock_guard lock(m_lock);
    // Before the write, so that bytes already due are queued ahead of the reply the write
    // produces.
    deliver();
    return m_inner->Send(data, size);
}

int TBthScheduledPort::Receive(void* buffer, int size)
{
    std::lock_guard lock(m_lock);
    deliver();
    return m_inner->Receive(buffer, size);
}

int TBthScheduledPort::Pending()
{
    std::lock_guard lock(m_lock);
    deliver();
    return m_inner->Pending();
}

void TBthScheduledPort::Pause(int ms)
{
    // Taken without m_lock, so a sleeping thread does not hold up the other's transfers. The real
    // sleep is 200 microseconds whatever ms says.
    if (std::this_thread::get_id() == m_owner)
        m_clock += ms;
    else
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void TBthScheduledPort::SendLater(int delayMs, const std::vector<std::uint8_t>& bytes)
{
    // The schedule is shared with deliver, which either thread may be running; one lock for the
    // whole loop also keeps the message from being delivered in part.
    std::lock_guard lock(m_lock);
    for (const std::uint8_t b : bytes)
        m_recorder.SendLater(delayMs, b);
}

std::vector<std::uint8_t> TBthScheduledPort::LoneBytes()
{
    // Returns a copy made under the lock, since the keep-alive thread may be adding to the list.
    std::lock_guard lock(m_lock);
    return m_emulated->Link.LoneBytes;
}

std::unique_ptr<DVX::TBthPort> TBthScheduledBackend::ConnectRfcomm(std::uint64_t address, int* error)
{
    auto inner = m_inner.ConnectRfcomm(address, error);
    if (!inner)
        return nullptr;
    // The wrapper takes over the inner port and counts on the backend's own PausedMs, so its
    // pauses also bring in-range reports nearer, though only the backend's Pause delivers them.
    auto port = std::make_unique<TBthScheduledPort>(std::move(inner), m_inner.LastPort, m_recorder, m_inner.PausedMs);
    LastPort = port.get();
    return port;
}

} // namespace DVXTEST
