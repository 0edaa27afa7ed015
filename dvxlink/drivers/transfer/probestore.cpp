/*
 * Buffers a byte stream and cuts checksummed frames out of it. Append adds at the end, the two
 * Take methods search from the front, and Consume moves the remainder down, so the oldest byte
 * held is at index 0 and m_length alone says how much of m_data counts. Frames are accepted on
 * their start byte and sum together, which lets the search find its step again after lost bytes.
 * The overflow mark, once set, stays until Reset.
 */
#include "dvxlink/drivers/transfer/probestore.h"

#include <algorithm>
#include <cstring>

#include "dvxlink/kit/config.h"
#include "dvxlink/kit/debuglog.h"
#include "core/recordfields.h"

namespace DVX {

namespace {

int kindOf(std::uint8_t start)
{
    switch (start) {
    case 0xFE:
        return 2;
    case 0xFA:
        return 0;
    case 0xFB:
        return 1;
    case 0xFC:
        return 3;
    default:
        return -1;
    }
}

} // namespace

int TProbeStore::FrameValues(std::uint8_t start)
{
    switch (start) {
    case 0xFE:
        return 4;
    case 0xFA:
        return 5;
    case 0xFB:
        return 7;
    case 0xFC:
        return 6;
    default:
        return 0;
    }
}

int TProbeStore::FrameLength(std::uint8_t start)
{
    const int values = FrameValues(start);
    return values ? 2 * values + 3 : 0;
}

void TProbeStore::Reset()
{
    m_length = 0;
    m_overflow = false;
    std::memset(m_data.data(), 0, 4);
}

void TProbeStore::Append(const void* bytes, unsigned n)
{
    if (!bytes || n == 0)
        return;
    if (Config().LogProbe()) {
        Log("%t Functional probe dump: accepted %d bytes", static_cast<int>(n));
        LogHex(bytes, n);
    }
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    // Only the tail of an oversized append can survive, so it replaces the whole content without
    // moving any of the old.
    if (n > static_cast<unsigned>(Capacity)) {
        std::memcpy(m_data.data(), in + (n - Capacity), Capacity);
        m_length = Capacity;
        m_overflow = true;
        return;
    }
    const int add = static_cast<int>(n);
    if (m_length + add > Capacity) {
        // With 65530 bytes held and 10 added, the oldest 4 are dropped and the new bytes end
        // exactly at Capacity.
        const int drop = m_length + add - Capacity;
        std::memmove(m_data.data(), m_data.data() + drop, static_cast<std::size_t>(m_length - drop));
        m_length -= drop;
        m_overflow = true;
    }
    std::memcpy(m_data.data() + m_length, in, n);
    m_length += add;
}

bool TProbeStore::Refill(int frameBytes, const std::function<bool(std::vector<std::uint8_t>&)>& readPending)
{
    if (m_length >= frameBytes)
        return false;
    std::vector<std::uint8_t> bytes;
    if (!readPending(bytes))
        return false;
    Append(bytes.data(), static_cast<unsigned>(bytes.size()));
    return true;
}

void TProbeStore::Consume(int n)
{
    if (n <= 0)
        return;
    if (n >= m_length) {
        m_length = 0;
        return;
    }
    std::memmove(m_data.data(), m_data.data() + n, static_cast<std::size_t>(m_length - n));
    m_length -= n;
}

bool TProbeStore::ChecksumOk(int start, int length) const
{
    if (start < 0 || length < 2 || start + length > m_length)
        return false;
    // The sum wraps at 8 bits: 0xFE + 0x03 gives 0x01.
    std::uint8_t sum = 0;
    for (int i = start; i < start + length - 1; ++i)
        sum = static_cast<std::uint8_t>(sum + m_data[static_cast<std::size_t>(i)]);
    return sum == m_data[static_cast<std::size_t>(start + length - 1)];
}

bool TProbeStore::TakeFrame(std::int16_t* values)
{
    constexpr int length = 11;
    for (int at = 0; at + length <= m_length; ++at) {
        // A bad sum moves the search on by one byte only, as the real start may lie inside the
        // rejected stretch.
        if (m_data[static_cast<std::size_t>(at)] != 0xFE || !ChecksumOk(at, length))
            continue;
        for (int v = 0; v < 4; ++v)
            values[v] = core::GetI16(m_data, static_cast<std::size_t>(at + 2 + 2 * v));
        Consume(at + length);
        return true;
    }
    // The last 10 bytes may begin a frame still arriving. With 10 or fewer held the count is not
    // positive and Consume does nothing.
    Consume(m_length - (length - 1));
    return false;
}

bool TProbeStore::TakeAnyFrame(std::int16_t* values, std::uint8_t* kind)
{
    int at = 0;
    for (; at < m_length; ++at) {
        const std::uint8_t start = m_data[static_cast<std::size_t>(at)];
        const int length = FrameLength(start);
        if (length == 0)
            continue;
        if (at + length > m_length)
            break; // complete later
        if (!ChecksumOk(at, length))
            continue;
        const int count = FrameValues(start);
        for (int v = 0; v < count; ++v)
            values[v] = core::GetI16(m_data, static_cast<std::size_t>(at + 2 + 2 * v));
        if (kind)
            *kind = static_cast<std::uint8_t>(kindOf(start));
        Consume(at + length);
        return true;
    }
    // Here at is either the start of an incomplete frame, which moves to the front, or m_length,
    // which empties the store.
    Consume(at);
    return false;
}

bool TProbeStore::FrameFits(int kind) const
{
    static constexpr std::uint8_t starts[4] = { 0xFA, 0xFB, 0xFE, 0xFC };
    const std::uint8_t start = kind >= 0 && kind < 4 ? starts[kind] : 0xFE;
    return m_length > FrameLength(start);
}

} // namespace DVX
