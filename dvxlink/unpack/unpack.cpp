/*
 * Unpacks a container into a signal file: it maps the file, takes the geometry from the prefix,
 * and walks the blocks in order, checking checksum and stamp before decoding their records and
 * handing the frames to a TSignalWriter. TUnpack12 differs in its start conditions and record
 * header, which recordLength and walk reach through SampleBytes and DecodeSample. Walk carries the
 * state of one run, while the geometry, m_base and m_blockCount are members that must be set
 * before the walk starts. m_base points into the mapping and holds only while that is open.
 */
#include "dvxlink/unpack/unpack.h"

#include <algorithm>
#include <cstring>
#include <span>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/bytes.h"
#include "core/fileio.h"
#include "formats/studyfileprefix.h"
#include "dvxlink/kit/bits.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/kit/debuglog.h"
#include "dvxlink/kit/fileutils.h"

namespace DVX {

namespace {

constexpr int DecodeBufferInts = 16384;
// One frame of start values and 32 frames of differences. Since 32 differences of w bits take 4 x
// w bytes, records end on whole bytes.
constexpr int FramesPerRecord = 33;
// A record may run from one block's payload into the next one's, never further.
constexpr int MaxRecordBytes = 2 * static_cast<int>(PakPayloadSize);

// The container mapped for reading and writing: blocks read again go straight into it.
class WritableMapping
{
public:
    ~WritableMapping() { Close(); }

    bool Open(const std::string& path)
    {
        m_fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (m_fd < 0)
            return false;
        struct stat st {};
        // Mapping a length of zero fails, so an empty file is turned away here along with anything
        // but a regular file.
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
            Close();
            return false;
        }
        m_size = static_cast<std::size_t>(st.st_size);
        void* p = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
        if (p == MAP_FAILED) {
            Close();
            return false;
        }
        m_data = static_cast<std::uint8_t*>(p);
        return true;
    }

    void Close()
    {
        if (m_data)
            ::munmap(m_data, m_size);
        if (m_fd >= 0)
            ::close(m_fd);
        m_data = nullptr;
        m_fd = -1;
        m_size = 0;
    }

    std::uint8_t* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

private:
    int m_fd = -1;
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace

bool TAbstractUnpack::ReadBlockInfo(int, std::uint32_t* stamp, char* recordByte)
{
    if (stamp)
        *stamp = 0;
    if (recordByte)
        *recordByte = 0;
    return true;
}

bool TAbstractUnpack::Unpack(const std::string&, const std::string&)
{
    return false;
}

struct TUnpack::Walk
{
    explicit Walk(const TUnpackOptions& options)
        : out(options)
    {
    }

    WritableMapping map;
    TSignalWriter out;
    std::vector<std::int8_t> good; // per block: -1 not yet known, 0 bad, 1 good
    TBadBlockTable table;
    std::vector<int> decoded; // frames x C
    std::size_t fill = 0;
    // The last block accepted, whose stamp bounds the later ones from below; -1 before the first.
    std::int64_t lastValid = -1;
    // Bytes of the last record that run into the next block's payload.
    int carry = 0;
    bool firstRecordDone = false;
    bool decodedAny = false;
};

TUnpack::~TUnpack() = default;

// Block 0 must be stamped -30, as an unsigned number 4294967266. Its first record is dropped but
// still counts 33 frames, so a block starting right after that record would be stamped 3.
TUnpack12::TUnpack12()
{
    m_stampOffset = -30;
    m_signedStart = true;
    m_skipFirstRecord = true;
}

// Per channel a 4-bit width and a start value of m_bits, packed without gaps and rounded up to
// bytes: three channels of 12 bits take 48 bits, or 6 bytes.
int TUnpack::SampleBytes()
{
    return (m_channels * (m_bits + 4) + 7) / 8;
}

void TUnpack::DecodeSample(const std::uint8_t* record, int channel, int* out)
{
    const auto bits = std::span(record, static_cast<std::size_t>(SampleBytes()));
    const auto at = static_cast<std::uint32_t>(channel * (m_bits + 4));
    out[1] = static_cast<int>(BitFieldUnsigned(bits, at, 4));
    out[0] = static_cast<int>(BitFieldUnsigned(bits, at + 4, m_bits));
}

// Three runs, each rounded up to bytes: the 4-bit widths, the top 2 bits of the start values, then
// their low 16 bits. Three channels take 2 + 1 + 6 = 9 bytes.
int TUnpack12::SampleBytes()
{
    return (4 * m_channels + 7) / 8 + (2 * m_channels + 7) / 8 + 2 * m_channels;
}

void TUnpack12::DecodeSample(const std::uint8_t* record, int channel, int* out)
{
    const int widthBytes = (4 * m_channels + 7) / 8;
    const int highBytes = (2 * m_channels + 7) / 8;
    const auto bits = std::span(record, static_cast<std::size_t>(SampleBytes()));
    out[1] = static_cast<int>(BitFieldUnsigned(bits, static_cast<std::uint32_t>(4 * channel), 4));
    const auto high = static_cast<int>(BitFieldUnsigned(bits, static_cast<std::uint32_t>(widthBytes * 8 + 2 * channel), 2));
    core::ByteReader lowBytes(bits);
    lowBytes.seek(static_cast<std::size_t>(widthBytes + highBytes + 2 * channel), "low sample bits");
    int value = high << 16 | lowBytes.u16("low sample bits");
    // Bit 17 is the sign of the 18-bit value: high 3 with low 65534 gives 262142, less 262144 is
    // -2.
    if (high & 2)
        value -= 1 << 18;
    out[0] = value;
}

// Gives the record's bytes from its header alone, or 0 when a width is out of range. The
// difference of two m_bits values needs at most m_bits + 1 bits with its sign. Three 12-bit
// channels of widths 4, 5 and 6 give 6 + 4 x 15 = 66. Zeroed bytes read as width 0 and so end a
// block's records.
int TUnpack::recordLength(const std::uint8_t* record)
{
    int sum = 0;
    for (int c = 0; c < m_channels; ++c) {
        int sample[2];
        DecodeSample(record, c, sample);
        if (sample[1] < 2 || sample[1] > m_bits + 1)
            return 0;
        sum += sample[1];
    }
    return SampleBytes() + 4 * sum;
}

// Answers only while Unpack has the container mapped; the outputs are zeroed first, so they are
// defined on failure too.
bool TUnpack::ReadBlockInfo(int block, std::uint32_t* stamp, char* recordByte)
{
    if (stamp)
        *stamp = 0;
    if (recordByte)
        *recordByte = 0;
    if (!m_base || block < 0 || block >= m_blockCount)
        return false;
    const TMemoryBlockView view { m_base + static_cast<std::size_t>(block) * PakBlockSize };
    if (!view.Good())
        return false;
    if (stamp)
        *stamp = view.Stamp();
    if (recordByte)
        *recordByte = static_cast<char>(view.RecordByte());
    return true;
}

// Remembers the checksum's verdict, as a block is asked about several times: by its own turn, by
// the block before it and by the search for a following stamp.
bool TUnpack::blockGood(Walk& w, std::int64_t i)
{
    auto& known = w.good[static_cast<std::size_t>(i)];
    if (known < 0)
        known = TMemoryBlockView { m_base + static_cast<std::size_t>(i) * PakBlockSize }.Good() ? 1 : 0;
    return known == 1;
}

// Accepts a block whose checksum matches and whose stamp lies between those of its good
// neighbours. A bad one is read again at most once per run, within the MaxFailBlocks budget, which
// failed attempts use up too.
bool TUnpack::validate(Walk& w, std::int64_t i)
{
    if (!blockGood(w, i)) {
        if (!Options.ReRead)
            return false;
        // A block the download listed was tried again there already.
        if (m_reReads >= Config().MaxFailBlocks() || w.table.Lists(static_cast<std::uint32_t>(i)))
            return false;
        Options.ReRead(static_cast<std::uint32_t>(i), m_base + static_cast<std::size_t>(i) * PakBlockSize);
        ++m_reReads;
        // The bytes may have changed, so the remembered verdict must go before the block is
        // checked again.
        w.good[static_cast<std::size_t>(i)] = -1;
        if (!blockGood(w, i))
            return false;
    }
    const std::uint32_t stamp = TMemoryBlockView { m_base + static_cast<std::size_t>(i) * PakBlockSize }.Stamp();
    if (i == 0) {
        if (stamp != static_cast<std::uint32_t>(m_stampOffset))
            return false;
        w.lastValid = 0;
        return true;
    }
    // Block 0 is not used as the lower bound: a negative start stamp is huge as an unsigned number
    // and would rule out every later block.
    const std::uint32_t prev = w.lastValid >= 1
        ? TMemoryBlockView { m_base + static_cast<std::size_t>(w.lastValid) * PakBlockSize }.Stamp()
        : 0;
    // Without a good block among the next 63 there is no upper bound. With 330 before and 700
    // after, a stamp of 5000 is refused although its checksum matches.
    std::uint32_t next = 0xFFFFFFFFu;
    for (std::int64_t j = i + 1; j <= i + 63 && j < m_blockCount; ++j)
        if (blockGood(w, j)) {
            next = TMemoryBlockView { m_base + static_cast<std::size_t>(j) * PakBlockSize }.Stamp();
            break;
        }
    if (stamp < prev || stamp > next)
        return false;
    w.lastValid = i;
    return true;
}

// False only when writing fails. A Progress that answers false, or a gap that ends the signal,
// stops the walk with the frames so far kept.
bool TUnpack::walk(Walk& w)
{
    const int H = SampleBytes();
    // The record being decoded, copied with room for the bit reader to look past its end.
    std::vector<std::uint8_t> rec(MaxRecordBytes + 8, 0);
    std::vector<int> widths(static_cast<std::size_t>(m_channels));
    for (std::int64_t i = 0; i < m_blockCount; ++i) {
        if (Options.Progress && i % 1000 == 0 && !Options.Progress(5, static_cast<int>(i * 100 / m_blockCount)))
            break;
        const std::int64_t lastValidBefore = w.lastValid;
        if (!validate(w, i))
            continue;
        const std::uint8_t* block = m_base + static_cast<std::size_t>(i) * PakBlockSize;
        const TMemoryBlockView view { block };

        // The recorder's sample counter against the frames so far: a gap becomes filler, an
        // overlap is cut off the end.
        const auto expected
            = static_cast<std::uint32_t>(static_cast<std::int64_t>(m_stampOffset) + w.out.TimelineFrames());
        // The subtraction wraps at 32 bits and is then read as signed, so it also works across the
        // counter's wrap. With expected 3 and stamp 36, d is -33: 33 frames are missing.
        const std::int64_t d = static_cast<std::int32_t>(expected - view.Stamp());
        if (d != 0) {
            switch (w.out.Place(i, d)) {
            case TSignalWriter::Placed::Taken:
                break;
            case TSignalWriter::Placed::Skipped:
                // validate has already moved lastValid to this block; a skipped block must not
                // bound the later stamps.
                w.lastValid = lastValidBefore;
                continue;
            case TSignalWriter::Placed::Ended:
                return true;
            case TSignalWriter::Placed::Failed:
                return false;
            }
            // After a jump the carried record no longer tells where this block's first record
            // starts, so its offset is taken as it stands, below 256.
            w.carry = view.FirstRecord();
        }

        // The stored offset is modulo 256 and the carry settles which half is meant: a carry of
        // 300 is stored as 44, which differs, so the start is 44 + 256 = 300; a carry of 44
        // matches and stays 44.
        int pos = view.FirstRecord() == w.carry ? view.FirstRecord() : view.FirstRecord() + 256;
        w.carry = 0;
        while (pos < static_cast<int>(PakPayloadSize)) {
            const int avail = static_cast<int>(PakPayloadSize) - pos;
            const bool nextUsable = i + 1 < m_blockCount && blockGood(w, i + 1);
            std::fill(rec.begin(), rec.end(), 0);
            std::memcpy(rec.data(), block + pos, static_cast<std::size_t>(avail));
            // Joins the two payloads, leaving out the ten bytes of stamp, offset, tag and checksum
            // between them.
            if (nextUsable)
                std::memcpy(rec.data() + avail, block + PakBlockSize, PakPayloadSize);
            if (H > avail && !nextUsable)
                break;
            const int length = recordLength(rec.data());
            if (length == 0 || length > avail + static_cast<int>(PakPayloadSize))
                break;
            if (length > avail) {
                if (!nextUsable)
                    break;
                // A record belongs to the block it starts in. With 32 bytes left and a length of
                // 66, the next block's first record starts at 34.
                w.carry = length - avail;
            }
            if (m_skipFirstRecord && !w.firstRecordDone) {
                w.firstRecordDone = true;
                w.out.SetTimelineFrames(FramesPerRecord);
            } else {
                w.firstRecordDone = true;
                if (w.fill + static_cast<std::size_t>(FramesPerRecord * m_channels) > w.decoded.size())
                    break;
                int* out = &w.decoded[w.fill];
                std::uint32_t bit = static_cast<std::uint32_t>(H) * 8;
                int* wp = widths.data();
                for (int c = 0; c < m_channels; ++c) {
                    int sample[2];
                    DecodeSample(rec.data(), c, sample);
                    out[c] = sample[0];
                    wp[c] = sample[1];
                }
                // Differences follow the header frame by frame, channel by channel, each adding to
                // the same channel one frame earlier: 1000 with +3 and -2 gives 1003 and 1001.
                for (int k = 1; k < FramesPerRecord; ++k) {
                    int* row = out + k * m_channels;
                    const int* prevRow = row - m_channels;
                    for (int c = 0; c < m_channels; ++c) {
                        row[c] = prevRow[c] + BitFieldSigned(rec, bit, wp[c]);
                        bit += static_cast<std::uint32_t>(wp[c]);
                    }
                }
                w.fill += static_cast<std::size_t>(FramesPerRecord * m_channels);
            }
            pos += length;
        }
        if (w.fill > 0) {
            const bool written
                = w.out.Write(std::span(w.decoded.data(), w.fill), w.fill / static_cast<std::size_t>(m_channels));
            w.fill = 0;
            w.decodedAny = true;
            if (!written)
                return false;
        }
    }
    return true;
}

bool TUnpack::Unpack(const std::string& source, const std::string& target)
{
    m_framesWritten = 0;
    m_reReads = 0;
    Walk w(Options);
    if (!w.map.Open(source))
        return false;
    const std::int64_t blocks = PakBlockCount(w.map.Size());
    if (blocks < 0)
        return false;

    const formats::TStudyFilePrefix prefix
        = formats::TStudyFilePrefix::FromBytes(std::span(w.map.Data(), PakPrefixSize));
    using namespace formats::prefixfield;
    m_bits = prefix.DigitsNumber(AdcBits);
    m_channels = prefix.DigitsNumber(Channels);
    m_aux = prefix.DigitsNumber(AuxChannels);
    TSourceGeometry geometry { prefix.DigitsNumber(Rate), m_channels, m_aux, m_bits, m_signedStart };
    if (geometry.Rate == 0)
        geometry.Rate = 250;
    // At least one channel must remain for the signal, and walk divides by the channel count.
    if (m_bits < 2 || m_bits > 16 || m_channels < 1 || m_aux >= m_channels)
        return false;
    // The geometry must fit the record coding: a header within one block's payload, and the
    // records one block can hold within the decode buffer.
    const int H = SampleBytes();
    // The shortest record has width 2 in every channel. For three channels of 12 bits that is 6 +
    // 24 = 30 bytes, so at most 18 records start in a block, or 18 x 33 x 3 = 1782 values.
    const int shortest = H + 8 * m_channels;
    const std::int64_t recordsPerBlock = (static_cast<int>(PakPayloadSize) + shortest - 1) / shortest;
    if (H > static_cast<int>(PakPayloadSize) || recordsPerBlock * FramesPerRecord * m_channels > DecodeBufferInts) {
        Log("%t Unpack: %d channels of %d bits do not fit the record coding", m_channels, m_bits);
        return false;
    }
    m_blockCount = blocks;
    m_base = w.map.Data() + PakBlocksOffset;
    // Taken from the end of the file, so bytes left over after the last whole block do not shift
    // it.
    w.table = TBadBlockTable::FromBytes(
        std::span<const std::uint8_t, BadBlockTableSize>(w.map.Data() + w.map.Size() - BadBlockTableSize, BadBlockTableSize));
    w.good.assign(static_cast<std::size_t>(blocks), -1);
    w.decoded.assign(DecodeBufferInts, 0);

    const std::string out = target.empty() ? StripFileExt(source) + ".ecg" : target;
    // Every block holding its most records (and one more that starts in the block before): what
    // the whole memory could have held, and so the most its counter's gaps can stand for.
    w.out.LimitCounterGaps(blocks * (recordsPerBlock + 1) * FramesPerRecord);
    bool ok = w.out.Open(out, prefix, geometry) && walk(w);
    if (ok && !w.decodedAny && w.out.FileFrames() > 0) {
        // Blocks whose stamps keep the time line but not one record that decodes (a geometry
        // that is not the recorder's): filler alone is no study.
        Log("%t Unpack: no record of %lld blocks decodes as %d channels", static_cast<long long>(m_blockCount),
            m_channels);
        ok = false;
    }
    // The recorder's time rather than the file's length: a clipped tail still counts.
    m_framesWritten = w.out.TimelineFrames();
    ok = ok && w.out.ClipTail();
    if (ok && Config().DebugMode())
        WriteUnpackLog(out, Options.DeviceFacts, std::span(w.map.Data() + PakPrefixSize + 512, 512), w.table,
            m_blockCount, [this](int block, std::uint32_t* stamp, char* tag) { return ReadBlockInfo(block, stamp, tag); });
    if (ok)
        ok = w.out.Commit();
    else
        w.out.Discard();
    // The end is reported only for a signal that is in place: the caller reports a failure itself.
    if (ok && Options.Progress)
        Options.Progress(5, 100);
    // The mapping closes when w goes out of scope; from here on ReadBlockInfo answers false.
    m_base = nullptr;
    return ok;
}

} // namespace DVX
