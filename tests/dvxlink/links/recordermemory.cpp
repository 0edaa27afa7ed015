/*
 * Builds memory header answers and serves recorder memories piece by piece. The Attach methods
 * connect a server to the emulator: the start command calls Restart, and memory reads go to Serve,
 * where word 0 moves on and another word asks for the current piece again. Serve decides which
 * piece is due and applies repeats and disconnects, while request builds its bytes and applies
 * data faults. Both servers keep their position between calls, so the order of reads matters.
 */
#include "dvxlink/links/recordermemory.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "dvxlink/kit/checksums.h"

namespace DVXTEST {

std::vector<std::uint8_t> MemoryHeaderAnswer(
    std::uint16_t marker, std::uint32_t at2, std::uint16_t at4, std::uint32_t at12, std::uint32_t at16)
{
    std::vector<std::uint8_t> a(20, 0);
    PutU16(a, 0, marker);
    PutU32(a, 2, at2);
    PutU16(a, 6, 0);
    PutU32(a, 12, at12);
    PutU32(a, 16, at16);
    // These two bytes overlap the upper half of at2, so they are written last and only when set:
    // at2 0x00010002 with at4 5 gives 02 00 05 00.
    if (at4 != 0)
        PutU16(a, 4, at4);
    return a;
}

std::vector<std::uint8_t> LaterMemoryHeaderAnswer(
    std::uint32_t frames, std::uint32_t blocks, const std::vector<TRecordingPause>& pauses, std::uint16_t marker)
{
    std::vector<std::uint8_t> a(52, 0xFF);
    PutU16(a, 0, marker);
    // Slots start at 2, 16 and 30, and the frame count follows at 44, so a fourth pause is left
    // out. Unused slots keep their 0xFF fill.
    for (std::size_t k = 0; k < pauses.size() && k < 3; ++k) {
        const std::size_t at = 2 + 14 * k;
        PutU32(a, at, pauses[k].Start);
        PutU32(a, at + 4, pauses[k].EndMark);
        std::copy(pauses[k].End.begin(), pauses[k].End.end(), a.begin() + static_cast<std::ptrdiff_t>(at + 8));
        a[at + 13] = 0;
    }
    PutU32(a, 44, frames);
    PutU32(a, 48, blocks);
    return a;
}

namespace {

// The check the recorder sends after a header or a plain request.
std::uint32_t checkOf(const std::vector<std::uint8_t>& bytes, bool byteSum)
{
    if (!byteSum)
        return DVX::Crc32(std::span(bytes.data(), bytes.size()));
    std::uint32_t sum = 0;
    for (const std::uint8_t b : bytes)
        sum += b;
    return sum;
}

} // namespace

std::vector<std::uint8_t> CardMemory(const TCardImage& image, std::uint32_t blocks)
{
    constexpr std::uint64_t MemoryStart = 8448;
    // Process id and image address keep test processes running side by side, or two live images,
    // from sharing a file.
    const auto path = std::filesystem::temp_directory_path()
        / ("cardmemory-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(&image))
            + ".img");
    image.Write(path, MemoryStart);
    // Four 512-byte sectors precede the blocks, so 16 blocks give 10240 bytes. Whatever the file
    // does not fill stays 0.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(4 + blocks) * 512, 0);
    {
        std::ifstream in(path, std::ios::binary);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::error_code error;
    std::filesystem::remove(path, error);
    return bytes;
}

void TEcgMemoryServer::Restart()
{
    // At -1 the next word 0 brings request 0. Forgetting the previous piece keeps a repeat from
    // serving data of an earlier read.
    m_request = -1;
    m_repeated.clear();
    m_previous.clear();
}

std::vector<std::uint8_t> TEcgMemoryServer::request(int index)
{
    std::vector<std::uint8_t> out;
    if (Plain) {
        const std::size_t begin = static_cast<std::size_t>(index) * 8192;
        if (begin >= Image.size())
            return std::vector<std::uint8_t>(8196, 0xFF);
        // A short last piece is padded with 0xFF before the check is computed, so the check covers
        // the padding.
        out.assign(8192, 0xFF);
        std::copy_n(Image.begin() + static_cast<std::ptrdiff_t>(begin),
            std::min<std::size_t>(8192, Image.size() - begin), out.begin());
        const std::uint32_t check = checkOf(out, ByteSum) ^ (BadPlainRequests.count(index) ? 1u : 0u);
        out.resize(8196);
        PutU32(out, 8192, check);
        return out;
    }
    if (index == 0) {
        out = Header;
        out.resize(1024, 0);
        const std::uint32_t check = checkOf(out, ByteSum);
        out.resize(1028);
        PutU32(out, 1024, check);
        if (!Later)
            out.push_back(0); // the 1029th byte of a first-generation header read
        return out;
    }
    // Request 0 was the header, so request 1 carries blocks 0-15 and request 3 blocks 32-47.
    for (int k = 0; k < 16; ++k) {
        const auto b = static_cast<std::size_t>((index - 1) * 16 + k);
        Block block;
        if (b < Blocks.size())
            block = Blocks[b];
        else
            block.fill(0xFF);
        // The count falls as the block is sent: 2 spoils its first two deliveries, and the third
        // is good because only the copy was changed.
        if (auto it = CorruptTimes.find(static_cast<std::uint32_t>(b)); it != CorruptTimes.end() && it->second > 0) {
            --it->second;
            block[7] ^= 0x5A;
        }
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

std::vector<std::uint8_t> TEcgMemoryServer::Serve(std::uint16_t word)
{
    Words.push_back(word);
    if (word == 0) {
        const int next = m_request + 1;
        // A repeat sends the previous piece once without moving on: with request 3 listed,
        // successive zero words bring 0, 1, 2, 2, 3. In block mode the header is not kept as a
        // previous piece, so request 1 has nothing to repeat.
        if (next >= (Plain ? 0 : 1) && RepeatRequests.count(next) && !m_repeated.count(next) && !m_previous.empty()) {
            m_repeated.insert(next);
            return m_previous;
        }
        m_request = next;
    }
    // The position stays put, so reads keep coming back empty until Restart; a negative setting
    // turns this off.
    if (DisconnectAtRequest >= 0 && m_request >= DisconnectAtRequest)
        return {};
    ++Served;
    auto out = request(m_request);
    if (m_request >= (Plain ? 0 : 1))
        m_previous = out;
    return out;
}

Block TEcgMemoryServer::ReadBlock(const std::vector<std::uint8_t>& p) const
{
    // The first word holds the high half times 16 plus 16, the second the low half. Bytes 10 00 25
    // 00 give address 37, which is block 5, as the blocks start at address 32.
    const std::uint32_t high = static_cast<std::uint32_t>((p.at(0) | p.at(1) << 8) - 16) / 16;
    const std::uint32_t address = high << 16 | static_cast<std::uint32_t>(p.at(2) | p.at(3) << 8);
    Block block;
    block.fill(0xFF);
    if (address >= 32 && address - 32 < Blocks.size())
        block = Blocks[address - 32];
    return block;
}

void TEcgMemoryServer::Attach(TRecorderEmulator& recorder, std::uint32_t blocks, std::uint32_t frames)
{
    recorder.Answer(0x6353, MemoryHeaderAnswer(0x63AC, 0, 0, frames, blocks));
    recorder.On(0x0000, [this](const std::vector<std::uint8_t>&) {
        Restart();
        return std::optional(std::vector<std::uint8_t> {});
    });
    // Single-block reads bypass CorruptTimes and leave the position alone, so a block spoiled in a
    // piece can be fetched intact here.
    recorder.On(0x1CAA, [this](const std::vector<std::uint8_t>& p) {
        const Block b = ReadBlock(p);
        return std::optional(std::vector<std::uint8_t>(b.begin(), b.end()));
    });
    recorder.Memory = [this](std::uint16_t word, int) { return Serve(word); };
}

void TEcgMemoryServer::AttachLater(TRecorderEmulator& recorder, std::vector<std::uint8_t> header)
{
    Later = true;
    recorder.Answer(0x6353, std::move(header));
    recorder.On(0x0000, [this](const std::vector<std::uint8_t>& params) {
        StartParams.push_back(params);
        Restart();
        return std::optional(std::vector<std::uint8_t> {});
    });
    recorder.Memory = [this](std::uint16_t word, int) { return Serve(word); };
}

std::vector<std::uint8_t> TChunkMemoryServer::Serve(std::uint16_t word)
{
    if (word == 0)
        ++m_chunk;
    // The last chunk is sent at its true length: 10000 bytes come as 8192 and 1808, each plus a
    // 4-byte check, and then an empty answer.
    const std::size_t begin = static_cast<std::size_t>(m_chunk) * 8192;
    if (begin >= Data.size())
        return {};
    const std::size_t size = std::min<std::size_t>(8192, Data.size() - begin);
    std::vector<std::uint8_t> out(
        Data.begin() + static_cast<std::ptrdiff_t>(begin), Data.begin() + static_cast<std::ptrdiff_t>(begin + size));
    out.resize(size + 4);
    PutU32(out, size, DVX::Crc32(std::span(out.data(), size)) ^ (BadChunks.count(m_chunk) ? 1u : 0u));
    return out;
}

} // namespace DVXTEST
