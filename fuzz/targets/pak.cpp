// The download container ".pak": unpacked into the study's ".ecg" as the first-generation
// downloads (USB, bulk link) unpack it, with block re-reads, or as the later generation's download
// unpacks it, with the recording pauses its memory header names. Whatever the container holds, the
// unpack either leaves a whole signal file of the geometry it announces or nothing, and never
// changes the container except through a re-read.
//
// Input: one byte naming the recorder generation (bit 0 set: the later one), then the ".pak".
#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "dvxlink/drivers/transfer/memorypieces.h"
#include "dvxlink/kit/checksums.h"
#include "dvxlink/unpack/unpack.h"
#include "formats/studyfileprefix.h"
#include "fuzz/fuzztarget.h"
#include "core/fileio.h"
#include "core/recordfields.h"
#include "tests/dvxlink/unpack/pakbuilder.h"

namespace {

namespace fs = std::filesystem;
using DVX::PakBlockSize;
using DVX::PakPayloadSize;

const std::string& folder()
{
    static const std::string made = fuzz::ScratchSubfolder("pak");
    return made;
}

// What the progress callback heard during one unpack.
struct Heard
{
    int calls = 0;
    int last = -1;
    bool ordered = true;
};
Heard heard;

bool progress(int kind, int percent)
{
    heard.ordered = heard.ordered && kind == 5 && percent >= heard.last && percent <= 100;
    heard.last = percent;
    ++heard.calls;
    return true;
}

fuzz::Bytes fileBytes(const std::string& path)
{
    std::string text;
    core::ReadWholeFile(path, std::size_t { 1 } << 34, text);
    return fuzz::Bytes(text.begin(), text.end());
}

// One unpack of the container at `pak` with the options as the download set them.
void unpackAndCheck(DVX::TUnpack& unpack, const std::string& pak, fuzz::Input input)
{
    const std::string ecg = folder() + "/study.ecg";
    heard = Heard {};
    unpack.Options.Progress = progress;
    const bool ok = unpack.Unpack(pak, ecg);
    FUZZ_CHECK(heard.ordered);

    // Nothing but the container and, after a success, the signal file stays in the folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    FUZZ_CHECK(names == (ok ? std::vector<std::string> { "in.pak", "study.ecg" } : std::vector<std::string> { "in.pak" }));
    FUZZ_CHECK(fileBytes(pak) == fuzz::Bytes(input.begin(), input.end()));
    if (!ok) {
        FUZZ_CHECK(heard.last != 100);
        return;
    }
    FUZZ_CHECK(heard.last == 100);

    // The signal file: the prefix with the geometry the container's prefix gave, then whole frames.
    const formats::TStudyFilePrefix source = formats::TStudyFilePrefix::FromBytes(input);
    using namespace formats::prefixfield;
    const int channels = source.DigitsNumber(Channels);
    const int aux = source.DigitsNumber(AuxChannels);
    const bool merged = unpack.Options.MergePace && aux > 0;
    const uint64_t size = fs::file_size(ecg);
    FUZZ_CHECK(size >= DVX::PakPrefixSize);
    fuzz::Bytes head(DVX::PakPrefixSize);
    FUZZ_CHECK(core::ReadFileHead(ecg, head) == head.size());
    const formats::TStudyFilePrefix written = formats::TStudyFilePrefix::FromBytes(head);
    const int outChannels = written.DigitsNumber(Channels);
    FUZZ_CHECK(outChannels == (merged ? channels - aux + 1 : channels));
    FUZZ_CHECK(written.DigitsNumber(AuxChannels) == (merged ? 1 : aux));
    FUZZ_CHECK((size - DVX::PakPrefixSize) % (2 * static_cast<uint64_t>(outChannels)) == 0);
    fs::remove(ecg);
}

// Seeds: samples in the record coding, cut into blocks with stamps and checksums.
class BitWriter
{
public:
    void put(uint32_t value, int width)
    {
        for (int i = width - 1; i >= 0; --i) {
            if (m_bit % 8 == 0)
                m_bytes.push_back(0);
            if ((value >> i) & 1)
                m_bytes.back() = static_cast<uint8_t>(m_bytes.back() | (0x80 >> (m_bit % 8)));
            ++m_bit;
        }
    }
    void align() { m_bit = (m_bit + 7) / 8 * 8; }
    fuzz::Bytes& bytes() { return m_bytes; }

private:
    fuzz::Bytes m_bytes;
    long m_bit = 0;
};

// One record of 33 frames of `channels` values starting at `value`: the first generation's
// unsigned start values of `bits` bits, or the later one's 18-bit signed ones.
fuzz::Bytes record(int channels, int bits, bool later, int value, int step)
{
    BitWriter w;
    const int width = 6;
    for (int c = 0; c < channels; ++c) {
        w.put(width, 4);
        if (!later)
            w.put(static_cast<uint32_t>(value + c), bits);
    }
    w.align();
    if (later) {
        for (int c = 0; c < channels; ++c)
            w.put((static_cast<uint32_t>(value + c) >> 16) & 3, 2);
        w.align();
        for (int c = 0; c < channels; ++c) {
            w.put(static_cast<uint32_t>(value + c) & 0xFF, 8);
            w.put((static_cast<uint32_t>(value + c) >> 8) & 0xFF, 8);
        }
    }
    for (int k = 1; k < 33; ++k)
        for (int c = 0; c < channels; ++c)
            w.put(static_cast<uint32_t>(((k + c) % 5 - 2) * step), width);
    return w.bytes();
}

fuzz::Bytes pakOf(int rate, int channels, int aux, int bits, bool later, int records, int gapAfter = -1,
    int badBlock = -1)
{
    fuzz::Bytes pak = DVXTEST::PakPrefix(rate, channels, aux, bits);
    pak.resize(DVX::PakBlocksOffset, 0);

    fuzz::Bytes stream;
    std::vector<std::size_t> starts;
    for (int r = 0; r < records; ++r) {
        starts.push_back(stream.size());
        const fuzz::Bytes one = record(channels, bits, later, later ? 1000 * (r % 3) - 1000 : 2000 + 10 * r, 1 + r % 3);
        stream.insert(stream.end(), one.begin(), one.end());
    }
    const std::size_t blocks = (stream.size() + PakPayloadSize - 1) / PakPayloadSize;
    stream.resize(blocks * PakPayloadSize, 0xFF);
    const int32_t stampOffset = later ? -30 : 2;
    DVX::TBadBlockTable table;
    for (std::size_t b = 0; b < blocks; ++b) {
        std::array<uint8_t, PakBlockSize> block {};
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(b * PakPayloadSize), PakPayloadSize, block.begin());
        const auto first = std::lower_bound(starts.begin(), starts.end(), b * PakPayloadSize);
        uint32_t stamp = static_cast<uint32_t>(stampOffset) + 33 * static_cast<uint32_t>(first - starts.begin());
        if (gapAfter >= 0 && b > static_cast<std::size_t>(gapAfter))
            stamp += 250;
        for (int i = 0; i < 4; ++i)
            block[512 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(stamp >> (8 * i));
        block[516] = static_cast<uint8_t>((first == starts.end() ? 0 : *first - b * PakPayloadSize) % 256);
        block[517] = static_cast<uint8_t>(b);
        uint32_t crc = DVX::Crc32(std::span(block.data(), DVX::MemoryBlockDataSize));
        if (static_cast<int>(b) == badBlock) {
            crc = 0;
            table.Add(static_cast<uint16_t>(b / 16 + 1), static_cast<uint16_t>(1u << (b % 16)));
        }
        for (int i = 0; i < 4; ++i)
            block[518 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
        pak.insert(pak.end(), block.begin(), block.end());
    }
    const auto t = table.ToBytes();
    pak.insert(pak.end(), t.begin(), t.end());
    return pak;
}

} // namespace

HOLTER_FUZZ_TARGET(pak)
{
    // The counter's gaps are held to what the container could hold, but the recording pauses of
    // the memory header (the recorder's clock's word) are filled up to a week, gigabytes that a
    // fuzzing run has no time to write: the scratch disk holds 64 MiB a file, and a signal that
    // needs more fails its write, which must leave nothing behind.
    static const bool limited = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, rlim_t { 64 } << 20);
        return setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }();
    FUZZ_CHECK(limited);
    if (input.empty())
        return;
    const bool laterGeneration = (input[0] & 1) != 0;
    const std::string pak = folder() + "/in.pak";
    // A block's check is the one thing a mutation cannot keep: the blocks whose stored check has
    // an odd low byte are sealed afresh, the others come as they are (bad, mostly).
    fuzz::Bytes bytes(input.begin() + 1, input.end());
    const std::int64_t blocks = DVX::PakBlockCount(bytes.size());
    for (std::int64_t b = 0; b < blocks; ++b) {
        const std::span block(bytes.data() + DVX::PakBlocksOffset + static_cast<std::size_t>(b) * PakBlockSize, PakBlockSize);
        if (block[518] & 1)
            core::PutU32(block, 518, DVX::Crc32(block.first(DVX::MemoryBlockDataSize)));
    }
    input = bytes;

    fuzz::ScratchFile("pak/in.pak", input);
    if (!laterGeneration) {
        DVX::TUnpack first;
        DVX::FirstGenerationUnpackOptions(first.Options, nullptr);
        // The recorder answers a re-read with nothing new: the block stays as it was.
        first.Options.ReRead = [](uint32_t, uint8_t*) {};
        unpackAndCheck(first, pak, input);
        return;
    }
    DVX::TUnpack12 later;
    DVX::LaterGenerationInputOptions(later.Options, 0, 0);
    later.Options.InvertAll = 1;
    later.Options.UnsignedOutput = 1;
    // The recording pauses, as the later generation's download takes them from the recorder's
    // memory header: here the header the container keeps.
    DVX::TMemoryPieces pieces;
    const SYSTEMTIME start { 2026, 3, 1, 9, 8, 30, 0, 0 };
    if (input.size() >= DVX::PakBlocksOffset)
        pieces.TakeSegments(input.subspan(DVX::PakPrefixSize, 52), start, 250);
    const DVX::TSegmentTable& segments = pieces.Segments();
    later.Options.PauseCount = static_cast<int>(std::min<uint32_t>(segments.Count, DVX::TSegmentTable::Entries));
    for (int i = 0; i < later.Options.PauseCount; ++i) {
        later.Options.PauseAt[i] = static_cast<int>(segments.Start[static_cast<std::size_t>(i)]);
        later.Options.PauseLength[i] = static_cast<int>(segments.Length[static_cast<std::size_t>(i)]);
    }
    unpackAndCheck(later, pak, input);
}

HOLTER_FUZZ_SEEDS(pak)
{
    fuzz::Bytes paused = pakOf(250, 3, 0, 12, true, 12, 5);
    // The memory header's first pause: from frame 198 to 08:31 on the study's day; the next entry
    // starts later and is no pause.
    const uint8_t segment[] = { 0, 0, 198, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x31, 0x08, 0x09, 0x03, 0x26, 0, 0xFF, 0xFF,
        0xFF, 0xFF };
    std::copy(std::begin(segment), std::end(segment), paused.begin() + DVX::PakPrefixSize);
    const auto generation = [](bool later, fuzz::Bytes pak) {
        pak.insert(pak.begin(), later ? 1 : 0);
        return pak;
    };
    return {
        generation(false, pakOf(250, 4, 1, 12, false, 40)),
        generation(false, pakOf(200, 2, 0, 10, false, 30, 8, 3)),
        generation(true, pakOf(500, 3, 0, 12, true, 20)),
        generation(true, paused),
    };
}
