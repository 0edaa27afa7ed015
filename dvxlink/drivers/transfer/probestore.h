#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// The live probe's input buffer: the newest 64 KiB of the bytes a recorder streams, from which
// whole frames are cut in place. Short frames: a start byte, one byte not interpreted, `count`
// 16-bit little-endian values, and the 8-bit sum of all bytes before it.
//
//   start  values  length  kind
//   0xFE   4       11      2    (blood pressure)
//   0xFA   5       13      0    (ECG)
//   0xFB   7       17      1    (ECG with blood pressure)
//   0xFC   6       15      3    (motion)
//
// One thread fills and reads a store; a driver whose library appends from its own thread guards
// the store with a lock of its own.
namespace DVX {

class TProbeStore
{
public:
    static constexpr int Capacity = 65536;
    static constexpr int MaxFrameValues = 7;

    TProbeStore() { Reset(); }
    virtual ~TProbeStore() = default;

    void Reset();
    // Keeps the newest Capacity bytes; dropping any sets Overflow.
    void Append(const void* bytes, unsigned n);
    // Appends the bytes a link had waiting (a recorder link's ReadPending); true when any came.
    bool AppendPending(const std::vector<std::uint8_t>& bytes)
    {
        if (bytes.empty())
            return false;
        Append(bytes.data(), static_cast<unsigned>(bytes.size()));
        return true;
    }
    // Reads in what `link` (a port with PendingInput and Read) has waiting, chunk by chunk until
    // nothing waits or a read gives nothing; `taken` runs after each chunk appended.
    template <class Link, class Taken> void ReadWaiting(Link& link, Taken&& taken)
    {
        std::uint8_t buffer[4096];
        int pending;
        while ((pending = link.PendingInput()) > 0) {
            const int got = link.Read(buffer, std::min<int>(pending, sizeof buffer));
            if (got <= 0)
                break;
            Append(buffer, static_cast<unsigned>(got));
            taken();
        }
    }
    // While the store holds less than a frame of `frameBytes`, appends what `readPending` brings
    // (a link's waiting bytes, false when none); true when bytes came.
    bool Refill(int frameBytes, const std::function<bool(std::vector<std::uint8_t>&)>& readPending);
    void Consume(int n);
    // The frame at `start` of `length` bytes lies inside the store and its last byte is the sum
    // of the others.
    bool ChecksumOk(int start, int length) const;

    // The oldest valid 0xFE frame's four values; the bytes up to its end are consumed. Without
    // one, everything scanned is consumed but the last 10 bytes.
    bool TakeFrame(std::int16_t* values);
    // The oldest valid frame of any kind: its values (up to MaxFrameValues) and kind code. Stray
    // bytes and frames with a bad sum are skipped; a frame not yet complete stays for later.
    bool TakeAnyFrame(std::int16_t* values, std::uint8_t* kind);
    // More bytes are held than a frame of that kind needs (kind 2's length for an unknown code).
    bool FrameFits(int kind) const;

    // Frame length and value count of a start byte; 0 for no start byte.
    static int FrameLength(std::uint8_t start);
    static int FrameValues(std::uint8_t start);

    int Length() const { return m_length; }
    bool Overflow() const { return m_overflow; }
    std::span<const std::uint8_t> Data() const { return { m_data.data(), static_cast<std::size_t>(m_length) }; }

private:
    std::array<std::uint8_t, Capacity> m_data {};
    int m_length = 0;
    bool m_overflow = false;
};

// The first-generation USB recorder's store.
class TUsbProbe : public TProbeStore
{
};

} // namespace DVX
