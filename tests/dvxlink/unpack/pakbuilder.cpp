/*
 * Packs frames of per-channel samples into checksummed memory blocks and assembles those into a
 * complete pak byte image for tests. Frames go in groups of 33 through the bit-level record
 * encoder; the records are joined into one byte stream, which is then cut into payload-sized
 * pieces. A block's trailer locates the first record that starts in it, so the record start
 * offsets are collected before cutting. Code that edits a finished block must recompute its
 * checksum afterwards.
 */
#include "dvxlink/unpack/pakbuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dvxlink/kit/checksums.h"
#include "formats/studyfileprefix.h"

namespace DVXTEST {

namespace {

// Writes bits most significant first. A fresh zero byte is appended when the bit count reaches a
// byte boundary, so padding skipped by align() reads as zeros.
class BitWriter
{
public:
    void put(std::uint32_t value, int width)
    {
        for (int i = width - 1; i >= 0; --i) {
            if (m_bit % 8 == 0)
                m_bytes.push_back(0);
            if ((value >> i) & 1)
                m_bytes.back() = static_cast<std::uint8_t>(m_bytes.back() | (0x80 >> (m_bit % 8)));
            ++m_bit;
        }
    }
    void align() { m_bit = (m_bit + 7) / 8 * 8; }
    void bytes(const std::vector<std::uint8_t>& b)
    {
        align();
        m_bytes.insert(m_bytes.end(), b.begin(), b.end());
        m_bit += static_cast<long>(b.size()) * 8;
    }
    std::vector<std::uint8_t>& data() { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
    long m_bit = 0;
};

// Finds the smallest two's complement width, at least 2, that holds delta: 1 fits in 2 bits
// (-2..1), while 2 needs 3 (-4..3).
int widthOf(int delta)
{
    int w = 2;
    while (delta < -(1 << (w - 1)) || delta > (1 << (w - 1)) - 1)
        ++w;
    return w;
}

// Stores the first frame in absolute form and the next 32 as differences, at one width per channel
// set by its largest change. The caller must supply 33 frames from first. Widths go out in 4 bits,
// so deltas must fit in 15.
std::vector<std::uint8_t> encodeRecord(const Frames& f, std::size_t first, int bits, bool later)
{
    const int channels = static_cast<int>(f[first].size());
    std::vector<int> width(static_cast<std::size_t>(channels), 2);
    for (int c = 0; c < channels; ++c)
        for (int k = 1; k < 33; ++k)
            width[c] = std::max(width[c], widthOf(f[first + k][c] - f[first + k - 1][c]));
    BitWriter w;
    if (!later) {
        for (int c = 0; c < channels; ++c) {
            w.put(static_cast<std::uint32_t>(width[c]), 4);
            w.put(static_cast<std::uint32_t>(f[first][c]), bits);
        }
        w.align();
    } else {
        for (int c = 0; c < channels; ++c)
            w.put(static_cast<std::uint32_t>(width[c]), 4);
        w.align();
        // This layout splits the starting values: bits 16 and 17 are packed together first, then
        // the low 16 bits follow as little-endian bytes. The bits argument plays no part here.
        for (int c = 0; c < channels; ++c)
            w.put((static_cast<std::uint32_t>(f[first][c]) >> 16) & 3, 2);
        w.align();
        std::vector<std::uint8_t> low;
        for (int c = 0; c < channels; ++c) {
            const auto v = static_cast<std::uint32_t>(f[first][c]);
            low.push_back(static_cast<std::uint8_t>(v));
            low.push_back(static_cast<std::uint8_t>(v >> 8));
        }
        w.bytes(low);
    }
    for (int k = 1; k < 33; ++k)
        for (int c = 0; c < channels; ++c)
            w.put(static_cast<std::uint32_t>(f[first + k][c] - f[first + k - 1][c]), width[c]);
    // A partly filled last byte is returned whole, so the next record starts on a byte boundary.
    return w.data();
}

} // namespace

void Reseal(std::array<std::uint8_t, DVX::PakBlockSize>& block)
{
    const std::uint32_t crc = DVX::Crc32(std::span(block.data(), DVX::MemoryBlockDataSize));
    for (int i = 0; i < 4; ++i)
        block[518 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
}

// Writes the stamp little-endian and leaves the checksum alone, so call Reseal afterwards.
void SetStamp(std::array<std::uint8_t, DVX::PakBlockSize>& block, std::uint32_t stamp)
{
    for (int i = 0; i < 4; ++i)
        block[512 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(stamp >> (8 * i));
}

// A negative frames value moves stamps back; results wrap at 32 bits. Blocks before from stay
// untouched.
void ShiftStamps(
    std::vector<std::array<std::uint8_t, DVX::PakBlockSize>>& blocks, std::size_t from, std::int64_t frames)
{
    for (std::size_t b = from; b < blocks.size(); ++b) {
        SetStamp(blocks[b], static_cast<std::uint32_t>(DVX::TMemoryBlockView { blocks[b].data() }.Stamp() + frames));
        Reseal(blocks[b]);
    }
}

TMemoryImage BuildMemory(const Frames& frames, int bits, std::int32_t stampOffset, bool later)
{
    std::vector<std::uint8_t> stream;
    std::vector<std::size_t> starts;
    // Leftover frames that don't fill a group of 33 are dropped.
    for (std::size_t first = 0; first + 33 <= frames.size(); first += 33) {
        starts.push_back(stream.size());
        const auto rec = encodeRecord(frames, first, bits, later);
        stream.insert(stream.end(), rec.begin(), rec.end());
    }
    TMemoryImage image;
    image.Records = static_cast<int>(starts.size());
    const std::size_t count = (stream.size() + DVX::PakPayloadSize - 1) / DVX::PakPayloadSize;
    stream.resize(count * DVX::PakPayloadSize, 0xFF);
    for (std::size_t b = 0; b < count; ++b) {
        std::array<std::uint8_t, DVX::PakBlockSize> block {};
        std::memcpy(block.data(), stream.data() + b * DVX::PakPayloadSize, DVX::PakPayloadSize);
        const std::size_t begin = b * DVX::PakPayloadSize;
        // Finds the first record starting at or after this block's beginning. With starts 0, 400
        // and 800 and a 512-byte payload, block 1 begins at 512, so two records come before, the
        // stamp is stampOffset + 66 and the offset is 288, stored as 32.
        const auto firstHere = std::lower_bound(starts.begin(), starts.end(), begin);
        const auto before = static_cast<std::uint32_t>(firstHere - starts.begin());
        const std::size_t offset = firstHere == starts.end() ? 0 : *firstHere - begin;
        SetStamp(block, static_cast<std::uint32_t>(stampOffset) + 33 * before);
        block[516] = static_cast<std::uint8_t>(offset % 256);
        block[517] = static_cast<std::uint8_t>(b);
        Reseal(block);
        image.Blocks.push_back(block);
    }
    return image;
}

std::vector<std::uint8_t> BuildPak(const std::vector<std::uint8_t>& prefix, const TMemoryImage& memory,
    const DVX::TBadBlockTable& table, const std::vector<std::uint8_t>& header)
{
    std::vector<std::uint8_t> pak(prefix);
    // Resizing pads with zeros or cuts, which keeps the blocks at a fixed position whatever the
    // input lengths.
    pak.resize(DVX::PakPrefixSize, 0);
    std::vector<std::uint8_t> h(header);
    h.resize(DVX::PakMemoryHeaderSize, 0);
    pak.insert(pak.end(), h.begin(), h.end());
    for (const auto& block : memory.Blocks)
        pak.insert(pak.end(), block.begin(), block.end());
    const auto t = table.ToBytes();
    pak.insert(pak.end(), t.begin(), t.end());
    return pak;
}

// Output depends only on the arguments, so tests can regenerate it. The last aux channels are zero
// with isolated spikes of 1000, a jump that forces 11-bit deltas. The others follow a sine around
// mid-range: 14 bits gives 8192 plus or minus 2048, with a small ripple added.
Frames SyntheticFrames(int count, int channels, int aux, int bits, int seed)
{
    Frames f(static_cast<std::size_t>(count), std::vector<int>(static_cast<std::size_t>(channels)));
    const int mid = 1 << (bits - 1);
    const int amplitude = mid / 4;
    for (int t = 0; t < count; ++t)
        for (int c = 0; c < channels; ++c) {
            int v = 0;
            if (c < channels - aux)
                v = mid + static_cast<int>(amplitude * std::sin(0.05 * t + c + seed)) + ((t * 7 + c * 13 + seed) % 5);
            else
                v = ((t + 17 * c + seed) % 97 == 0) ? 1000 : 0;
            f[static_cast<std::size_t>(t)][static_cast<std::size_t>(c)] = v;
        }
    return f;
}

} // namespace DVXTEST
