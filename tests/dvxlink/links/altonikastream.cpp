/*
 * Feeds a recorder's bytes to the driver from a queue of timed chunks instead of from hardware. A
 * test adds seconds, words or raw bytes at chosen times, and all of them end up as chunks through
 * AddBytes. The port of a connection reads only those chunks that the backend's clock has reached.
 * That clock moves when Pause is called or a test sets it, so the driver's own waiting makes later
 * bytes arrive without real delay.
 */
#include "dvxlink/links/altonikastream.h"

#include <algorithm>
#include <cstring>

namespace DVXTEST {

// Bit 15 stays clear, so no sample word can equal Sync. A negative value keeps its low 12 bits:
// channel 1 with value -1 and the flag gives 0x0FFF + 0x1000 + 0x4000 = 0x5FFF.
std::uint16_t TAltonikaStream::SampleWord(int channel, int value, bool flag)
{
    return static_cast<std::uint16_t>((value & 0x0FFF) | (channel & 3) << 12 | (flag ? 0x4000 : 0));
}

void TAltonikaStream::AddSeconds(std::int64_t atMs, int seconds, int rate, int channels, int firstFrame,
    const std::function<bool(int frame)>& flagged)
{
    int frame = firstFrame;
    for (int s = 0; s < seconds; ++s) {
        const std::int64_t second = atMs + 1000LL * s;
        AddWords(second, { Sync });
        for (int k = 0; k < rate; ++k, ++frame) {
            std::vector<std::uint16_t> words;
            for (int c = 0; c < channels; ++c)
                words.push_back(SampleWord(c, Sample(frame, c), c == 0 && flagged && flagged(frame)));
            // The integer division rounds down: at a rate of 300, frames 0 to 3 of a second go out
            // at 0, 3, 6 and 10 ms.
            AddWords(second + 1000LL * k / rate, words);
        }
    }
}

void TAltonikaStream::AddWords(std::int64_t atMs, const std::vector<std::uint16_t>& words)
{
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t w : words) {
        bytes.push_back(static_cast<std::uint8_t>(w));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    AddBytes(atMs, bytes);
}

void TAltonikaStream::AddBytes(std::int64_t atMs, const std::vector<std::uint8_t>& bytes)
{
    // Chunks of one time keep the order they were added in.
    const auto at = std::upper_bound(m_chunks.begin() + static_cast<std::ptrdiff_t>(m_chunk), m_chunks.end(), atMs,
        [](std::int64_t t, const TChunk& c) { return t < c.AtMs; });
    m_chunks.insert(at, { atMs, bytes });
}

int TAltonikaStream::Pending(std::int64_t nowMs) const
{
    std::size_t n = 0;
    // Only the first chunk can be partly read, so m_offset is subtracted once. The time order lets
    // the count stop at the first chunk that is not yet due.
    for (std::size_t i = m_chunk; i < m_chunks.size() && m_chunks[i].AtMs <= nowMs; ++i)
        n += m_chunks[i].Bytes.size() - (i == m_chunk ? m_offset : 0);
    return static_cast<int>(n);
}

int TAltonikaStream::Take(void* buffer, int size, std::int64_t nowMs)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    int taken = 0;
    while (taken < size && m_chunk < m_chunks.size() && m_chunks[m_chunk].AtMs <= nowMs) {
        const auto& bytes = m_chunks[m_chunk].Bytes;
        const std::size_t n = std::min(bytes.size() - m_offset, static_cast<std::size_t>(size - taken));
        std::memcpy(out + taken, bytes.data() + m_offset, n);
        taken += static_cast<int>(n);
        m_offset += n;
        // An empty chunk gets here too, as 0 == 0, and is stepped over; without that the loop
        // would never end.
        if (m_offset == bytes.size()) {
            ++m_chunk;
            m_offset = 0;
        }
    }
    return taken;
}

class TAltonikaBackend::Port final : public DVX::TBthPort
{
public:
    explicit Port(TAltonikaBackend& owner)
        : m_owner(owner)
    {
    }
    int Send(const void* data, int size) override
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        m_owner.Sent.insert(m_owner.Sent.end(), p, p + std::max(size, 0));
        return size;
    }
    int Receive(void* buffer, int size) override { return m_owner.Stream.Take(buffer, size, m_owner.NowMsValue); }
    int Pending() override { return m_owner.Stream.Pending(m_owner.NowMsValue); }
    void Pause(int ms) override { m_owner.NowMsValue += ms; }
    std::int64_t NowMs() override { return m_owner.NowMsValue; }

private:
    TAltonikaBackend& m_owner;
};

class TAltonikaBackend::Agent final : public DVX::TBthAgent
{
public:
    explicit Agent(TAltonikaBackend& owner)
        : m_owner(owner)
    {
    }
    // The PIN source lasts as long as the agent: once the agent is destroyed, RequestPin answers
    // nullopt.
    ~Agent() override { m_owner.m_pinFor = nullptr; }

private:
    TAltonikaBackend& m_owner;
};

std::optional<std::string> TAltonikaBackend::RequestPin(std::uint64_t address) const
{
    return m_pinFor ? m_pinFor(address) : std::nullopt;
}

std::unique_ptr<DVX::TBthAgent> TAltonikaBackend::RegisterAgent(PinSource pinFor)
{
    m_pinFor = std::move(pinFor);
    return std::make_unique<Agent>(*this);
}

// A refused connection is not added to Connected, so that list holds successes only. `error` may
// be null.
std::unique_ptr<DVX::TBthPort> TAltonikaBackend::ConnectRfcomm(std::uint64_t address, int* error)
{
    if (error)
        *error = ConnectFails ? 111 : 0;
    if (ConnectFails)
        return nullptr;
    Connected.push_back(address);
    return std::make_unique<Port>(*this);
}

} // namespace DVXTEST
