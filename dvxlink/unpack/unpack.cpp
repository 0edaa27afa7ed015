#include "dvxlink/unpack/unpack.h"

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dvxlink/api/basedriver.h"
#include "dvxlink/api/bits.h"
#include "dvxlink/api/config.h"
#include "dvxlink/api/debuglog.h"
#include "dvxlink/api/fileutils.h"
#include "dvxlink/probe/realtimefilter.h"
#include "formats/studyfileprefix.h"
#include "platform/core/fileio.h"

namespace DVX {

namespace {

constexpr int DecodeBufferInts = 16384;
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

// Fields of a big-endian bit stream in a buffer with at least four readable bytes past any field.
inline std::uint32_t wordAt(const std::uint8_t* p, std::uint32_t bit)
{
    const std::uint8_t* b = p + bit / 8;
    const std::uint32_t word = static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16
        | static_cast<std::uint32_t>(b[2]) << 8 | b[3];
    return word << (bit % 8);
}

inline std::uint32_t bitsUnsigned(const std::uint8_t* p, std::uint32_t bit, int width)
{
    return wordAt(p, bit) >> (32 - width);
}

inline std::int32_t bitsSigned(const std::uint8_t* p, std::uint32_t bit, int width)
{
    return static_cast<std::int32_t>(wordAt(p, bit)) >> (32 - width);
}

int shiftBy(int value, int shift)
{
    if (shift > 0)
        return static_cast<int>(static_cast<std::uint32_t>(value) << shift);
    if (shift < 0)
        return value >> -shift;
    return value;
}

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
    WritableMapping map;
    std::unique_ptr<core::PartFile> out;
    int fd = -1;
    int rate = 250;
    int srcBits = 12;
    int outBits = 12;
    int outChannels = 0;
    int outAux = 0;
    bool merge = false;
    int full = 0;
    int half = 0;
    int offset = 0;
    std::vector<TFilterHighpass> filters;
    std::vector<RealTimeFilter> realTime; // per signal channel, when a stage is on
    std::vector<std::vector<int>> delays; // per auxiliary channel: the last values, oldest first
    std::vector<std::size_t> delayAt;
    std::vector<std::int8_t> good; // per block: -1 not yet known, 0 bad, 1 good
    TBadBlockTable table;
    std::vector<int> decoded; // frames x C
    std::size_t fill = 0;
    std::int64_t lastValid = -1;
    int carry = 0;
    bool firstRecordDone = false;
    std::int64_t fileFrames = 0;
    std::int64_t maxGapFrames = 0;
    int pauseCount = 0;
    int pauseAt[16] = {};
    int pauseLength[16] = {};
    std::vector<std::uint8_t> bytes; // one block's frames as written
};

TUnpack::~TUnpack() = default;

TUnpack12::TUnpack12()
{
    m_stampOffset = -30;
    m_signedStart = true;
    m_skipFirstRecord = true;
}

int TUnpack::SampleBytes()
{
    return (m_channels * (m_bits + 4) + 7) / 8;
}

void TUnpack::DecodeSample(const std::uint8_t* record, int channel, int* out)
{
    const auto at = static_cast<std::uint32_t>(channel * (m_bits + 4));
    out[1] = static_cast<int>(bitsUnsigned(record, at, 4));
    out[0] = static_cast<int>(bitsUnsigned(record, at + 4, m_bits));
}

int TUnpack12::SampleBytes()
{
    return (4 * m_channels + 7) / 8 + (2 * m_channels + 7) / 8 + 2 * m_channels;
}

void TUnpack12::DecodeSample(const std::uint8_t* record, int channel, int* out)
{
    const int widthBytes = (4 * m_channels + 7) / 8;
    const int highBytes = (2 * m_channels + 7) / 8;
    out[1] = static_cast<int>(bitsUnsigned(record, static_cast<std::uint32_t>(4 * channel), 4));
    const auto high = static_cast<int>(bitsUnsigned(record, static_cast<std::uint32_t>(widthBytes * 8 + 2 * channel), 2));
    const std::uint8_t* low = record + widthBytes + highBytes + 2 * channel;
    int value = high << 16 | low[0] | low[1] << 8;
    if (high & 2)
        value -= 1 << 18;
    out[0] = value;
}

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

bool TUnpack::blockGood(Walk& w, std::int64_t i)
{
    auto& known = w.good[static_cast<std::size_t>(i)];
    if (known < 0)
        known = TMemoryBlockView { m_base + static_cast<std::size_t>(i) * PakBlockSize }.Good() ? 1 : 0;
    return known == 1;
}

bool TUnpack::validate(Walk& w, std::int64_t i)
{
    if (!blockGood(w, i)) {
        if (!Options.Driver)
            return false;
        // A block the download listed was tried again there already.
        if (m_reReads >= Config().MaxFailBlocks() || w.table.Lists(static_cast<std::uint32_t>(i)))
            return false;
        Options.Driver->ReadBlock(static_cast<std::uint32_t>(i), m_base + static_cast<std::size_t>(i) * PakBlockSize);
        ++m_reReads;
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
    const std::uint32_t prev = w.lastValid >= 1
        ? TMemoryBlockView { m_base + static_cast<std::size_t>(w.lastValid) * PakBlockSize }.Stamp()
        : 0;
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

bool TUnpack::writeFiller(Walk& w, std::int64_t frames)
{
    const int signal = w.outChannels - w.outAux;
    const auto fillValue = static_cast<std::uint16_t>(Options.UnsignedOutput ? 1 << (w.outBits - 1) : 0);
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(w.outChannels) * 2, 0);
    for (int c = 0; c < signal; ++c) {
        frame[2 * static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(fillValue);
        frame[2 * static_cast<std::size_t>(c) + 1] = static_cast<std::uint8_t>(fillValue >> 8);
    }
    constexpr std::int64_t chunk = 4096;
    std::vector<std::uint8_t> run;
    run.reserve(static_cast<std::size_t>(chunk) * frame.size());
    for (std::int64_t i = 0; i < std::min(frames, chunk); ++i)
        run.insert(run.end(), frame.begin(), frame.end());
    for (std::int64_t left = frames; left > 0;) {
        const std::int64_t n = std::min(left, chunk);
        if (!core::WriteAll(w.fd, std::span(run.data(), static_cast<std::size_t>(n) * frame.size())))
            return false;
        left -= n;
    }
    w.fileFrames += frames;
    return true;
}

bool TUnpack::flush(Walk& w)
{
    const std::size_t frames = w.fill / static_cast<std::size_t>(m_channels);
    const int signal = m_channels - m_aux;
    const int shift = w.outBits - w.srcBits;
    const bool linearPace = Config().LinearPace();
    w.bytes.resize(frames * static_cast<std::size_t>(w.outChannels) * 2);
    std::uint8_t* o = w.bytes.data();
    const auto put = [&o](int v) {
        *o++ = static_cast<std::uint8_t>(v);
        *o++ = static_cast<std::uint8_t>(static_cast<unsigned>(v) >> 8);
    };
    for (std::size_t f = 0; f < frames; ++f) {
        const int* in = &w.decoded[f * static_cast<std::size_t>(m_channels)];
        for (int c = 0; c < signal; ++c) {
            TFilterHighpass& hp = w.filters[static_cast<std::size_t>(c)];
            hp.Push(in[c]);
            int v = hp.Output();
            if (!w.realTime.empty())
                v = w.realTime[static_cast<std::size_t>(c)].Apply(v);
            v = shiftBy(v, shift);
            if (Options.InvertMask & (1u << (c & 31)))
                v = w.full - v;
            if (Options.InvertAll)
                v = w.full - v;
            put(v + w.offset);
        }
        int merged = 0;
        for (int a = 0; a < m_aux; ++a) {
            const int c = signal + a;
            int raw = in[c];
            if (!w.delays.empty() && !w.delays[static_cast<std::size_t>(a)].empty()) {
                // Held back as long as the filters hold the signal channels back.
                auto& line = w.delays[static_cast<std::size_t>(a)];
                std::size_t& at = w.delayAt[static_cast<std::size_t>(a)];
                std::swap(raw, line[at]);
                at = (at + 1) % line.size();
            }
            int v = linearPace ? raw : shiftBy(raw, w.outBits - 12);
            if (w.merge) {
                merged = std::max(merged, v);
                continue;
            }
            if (Options.InvertMask & (1u << (c & 31)))
                v = w.full - v;
            put(v);
        }
        if (w.merge) {
            if (Options.InvertMask & (1u << (signal & 31)))
                merged = w.full - merged;
            put(merged);
        }
    }
    w.fill = 0;
    if (!core::WriteAll(w.fd, w.bytes))
        return false;
    m_framesWritten += static_cast<std::int64_t>(frames);
    w.fileFrames += static_cast<std::int64_t>(frames);
    return true;
}

TUnpack::Placed TUnpack::placeOnTimeline(Walk& w, std::int64_t i, std::int64_t d)
{
    for (int k = 0; k < w.pauseCount; ++k) {
        const std::int64_t at = w.pauseAt[k];
        const std::int64_t lo = std::min(m_framesWritten - d, m_framesWritten);
        const std::int64_t hi = std::max(m_framesWritten - d, m_framesWritten);
        if (at == 0 || at <= lo || at >= hi)
            continue;
        if (!writeFiller(w, std::max(w.pauseLength[k], 0)))
            return Placed::Failed;
        m_framesWritten -= d;
        w.pauseAt[k] = 0;
        return Placed::Taken;
    }
    if (d < 0) {
        if (-d > w.maxGapFrames) {
            // No recording pauses that long: the counter is at fault, and the signal after it has
            // no time to stand at. What came before is the recording.
            Log("%t Unpack: block %lld claims %lld missing frames; the signal ends before it",
                static_cast<long long>(i), static_cast<long long>(-d));
            return Placed::Ended;
        }
        if (!writeFiller(w, -d))
            return Placed::Failed;
        m_framesWritten += -d;
        return Placed::Taken;
    }
    if (d > m_framesWritten) {
        // A block from before the recording's start fits nowhere in it.
        Log("%t Unpack: block %lld steps back %lld frames behind the start", static_cast<long long>(i),
            static_cast<long long>(d));
        return Placed::Skipped;
    }
    w.fileFrames -= std::min(d, w.fileFrames);
    m_framesWritten -= d;
    const auto size = static_cast<off_t>(
        PakPrefixSize + static_cast<std::size_t>(w.fileFrames) * static_cast<std::size_t>(w.outChannels) * 2);
    if (::ftruncate(w.fd, size) != 0 || ::lseek(w.fd, size, SEEK_SET) != size)
        return Placed::Failed;
    return Placed::Taken;
}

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
        const auto expected = static_cast<std::uint32_t>(static_cast<std::int64_t>(m_stampOffset) + m_framesWritten);
        const std::int64_t d = static_cast<std::int32_t>(expected - view.Stamp());
        if (d != 0) {
            switch (placeOnTimeline(w, i, d)) {
            case Placed::Taken:
                break;
            case Placed::Skipped:
                w.lastValid = lastValidBefore;
                continue;
            case Placed::Ended:
                return true;
            case Placed::Failed:
                return false;
            }
            w.carry = view.FirstRecord();
        }

        int pos = view.FirstRecord() == w.carry ? view.FirstRecord() : view.FirstRecord() + 256;
        w.carry = 0;
        while (pos < static_cast<int>(PakPayloadSize)) {
            const int avail = static_cast<int>(PakPayloadSize) - pos;
            const bool nextUsable = i + 1 < m_blockCount && blockGood(w, i + 1);
            std::fill(rec.begin(), rec.end(), 0);
            std::memcpy(rec.data(), block + pos, static_cast<std::size_t>(avail));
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
                w.carry = length - avail;
            }
            if (m_skipFirstRecord && !w.firstRecordDone) {
                w.firstRecordDone = true;
                m_framesWritten = FramesPerRecord;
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
                for (int k = 1; k < FramesPerRecord; ++k) {
                    int* row = out + k * m_channels;
                    const int* prevRow = row - m_channels;
                    for (int c = 0; c < m_channels; ++c) {
                        row[c] = prevRow[c] + bitsSigned(rec.data(), bit, wp[c]);
                        bit += static_cast<std::uint32_t>(wp[c]);
                    }
                }
                w.fill += static_cast<std::size_t>(FramesPerRecord * m_channels);
            }
            pos += length;
        }
        if (w.fill > 0 && !flush(w))
            return false;
    }
    return true;
}

void TUnpack::writeLog(Walk& w, const std::string& target)
{
    const std::string path = StripFileExt(target) + ".log";
    std::vector<std::uint8_t> log;
    const char magic[] = "QOR Log File";
    log.insert(log.end(), magic, magic + sizeof magic);
    TdvxDeviceInfo info {};
    if (Options.Driver) {
        Options.Driver->GetDeviceInfo(&info);
        int a = 0;
        int b = 0;
        Options.Driver->GetRamParams(&a, &b);
        info.ExtraChannels = static_cast<std::uint8_t>(a);
    }
    const auto* infoBytes = reinterpret_cast<const std::uint8_t*>(&info);
    log.insert(log.end(), infoBytes, infoBytes + sizeof info);
    const std::uint8_t* pak = m_base - PakBlocksOffset;
    log.insert(log.end(), pak + 1536, pak + 2048);
    const auto table = w.table.ToBytes();
    log.insert(log.end(), table.begin(), table.end());
    for (std::int64_t i = 0; i < m_blockCount; ++i) {
        std::uint32_t stamp = 0;
        char tag = 0;
        if (!ReadBlockInfo(static_cast<int>(i), &stamp, &tag))
            continue;
        log.push_back(static_cast<std::uint8_t>(tag));
        for (int k = 0; k < 4; ++k)
            log.push_back(static_cast<std::uint8_t>(stamp >> (8 * k)));
    }
    BackupExistingFile(path);
    core::WriteFileAtomically(path, log);
}

bool TUnpack::Unpack(const std::string& source, const std::string& target)
{
    m_framesWritten = 0;
    m_reReads = 0;
    Walk w;
    if (!w.map.Open(source))
        return false;
    const std::int64_t blocks = PakBlockCount(w.map.Size());
    if (blocks < 0)
        return false;

    formats::TStudyFilePrefix prefix = formats::TStudyFilePrefix::FromBytes(std::span(w.map.Data(), PakPrefixSize));
    using namespace formats::prefixfield;
    m_bits = prefix.DigitsNumber(AdcBits);
    m_channels = prefix.DigitsNumber(Channels);
    m_aux = prefix.DigitsNumber(AuxChannels);
    w.rate = prefix.DigitsNumber(Rate);
    if (w.rate == 0)
        w.rate = 250;
    w.maxGapFrames = MaxTimelineGapSeconds * w.rate;
    if (m_bits < 2 || m_bits > 16 || m_channels < 1 || m_aux >= m_channels)
        return false;
    // The geometry must fit the record coding: a header within one block's payload, and the
    // records one block can hold within the decode buffer.
    const int H = SampleBytes();
    const int shortest = H + 8 * m_channels;
    const std::int64_t recordsPerBlock = (static_cast<int>(PakPayloadSize) + shortest - 1) / shortest;
    if (H > static_cast<int>(PakPayloadSize) || recordsPerBlock * FramesPerRecord * m_channels > DecodeBufferInts) {
        Log("%t Unpack: %d channels of %d bits do not fit the record coding", m_channels, m_bits);
        return false;
    }
    m_blockCount = blocks;
    m_base = w.map.Data() + PakBlocksOffset;
    w.table = TBadBlockTable::FromBytes(
        std::span<const std::uint8_t, BadBlockTableSize>(w.map.Data() + w.map.Size() - BadBlockTableSize, BadBlockTableSize));
    w.good.assign(static_cast<std::size_t>(blocks), -1);
    w.decoded.assign(DecodeBufferInts, 0);

    w.srcBits = m_bits;
    w.outBits = Options.AdcOverride ? Options.AdcOverride : m_bits;
    w.merge = Options.MergePace && m_aux > 0;
    w.outChannels = w.merge ? m_channels - m_aux + 1 : m_channels;
    w.outAux = w.merge ? 1 : m_aux;
    w.pauseCount = std::clamp(Options.PauseCount, 0, 16);
    std::copy_n(Options.PauseAt, 16, w.pauseAt);
    std::copy_n(Options.PauseLength, 16, w.pauseLength);

    const bool startFill = (Config().Filtration() >> 8) & 1;
    const double gain = Options.Gain == 0 ? 1.0 : Options.Gain;
    for (int c = 0; c < w.outChannels; ++c) {
        w.filters.emplace_back(startFill);
        w.filters.back().Setup(w.rate, Options.HighpassCutoff, gain);
    }
    if (Options.FilterStage1 || Options.FilterStage2) {
        RealTimeFilter prototype;
        prototype.SetRate(NearestSampleRate(w.rate));
        prototype.Mode = static_cast<std::uint8_t>((Options.FilterStage1 ? 0x01 : 0) | (Options.FilterStage2 ? 0x10 : 0));
        prototype.Gain = 1.0f;
        w.realTime.assign(static_cast<std::size_t>(m_channels - m_aux), prototype);
        const int delay = prototype.Delay();
        w.delays.assign(static_cast<std::size_t>(m_aux), std::vector<int>(static_cast<std::size_t>(delay), 0));
        w.delayAt.assign(static_cast<std::size_t>(m_aux), 0);
    }
    w.full = (!m_signedStart && w.filters.front().Window() == 0) ? (1 << w.outBits) - 1 : 0;
    w.half = (1 << (w.outBits - 1)) - 1;
    w.offset = w.full ? (Options.UnsignedOutput ? 0 : -w.half) : (Options.UnsignedOutput ? w.half : 0);

    const std::string out = target.empty() ? StripFileExt(source) + ".ecg" : target;
    w.out = std::make_unique<core::PartFile>(out);
    w.fd = w.out->Create();
    if (w.fd < 0) {
        m_base = nullptr;
        return false;
    }
    prefix.SetNumber(Rate, w.rate, formats::PrefixNumberForm::Right4);
    prefix.SetNumber(Channels, w.outChannels, formats::PrefixNumberForm::Right4);
    prefix.SetNumber(AuxChannels, w.outAux, formats::PrefixNumberForm::Right4);
    prefix.SetLeadsText(w.outChannels - w.outAux, w.outBits);
    bool ok = core::WriteAll(w.fd, prefix.Bytes()) && walk(w);

    if (ok && Config().ClipTailEcg()) {
        const std::int64_t minute = 120LL * w.rate * w.outChannels;
        const std::int64_t frameBytes = 2LL * w.outChannels;
        if (w.fileFrames * frameBytes > minute) {
            // Five seconds off the end, in whole frames.
            const std::int64_t cut = (10LL * w.rate * w.outChannels) / frameBytes;
            w.fileFrames -= std::min(cut, w.fileFrames);
            ok = ::ftruncate(w.fd, static_cast<off_t>(PakPrefixSize + w.fileFrames * frameBytes)) == 0;
        }
    }
    if (ok && Config().DebugMode())
        writeLog(w, out);
    if (ok) {
        BackupExistingFile(out);
        ok = w.out->Commit(true);
    } else {
        w.out->Discard();
    }
    // The end is reported only for a signal that is in place: the caller reports a failure itself.
    if (ok && Options.Progress)
        Options.Progress(5, 100);
    m_base = nullptr;
    return ok;
}

} // namespace DVX
