/*
 * Turns decoded recorder frames into a finished signal file. Open fixes the channel mapping, bit
 * depth, filters and output offset and writes the prefix; Write then appends samples, while Place
 * reconciles a block's stamp with the timeline by adding filler or cutting the end. Two counters
 * run side by side, m_timelineFrames for the recorder's clock and m_fileFrames for what the file
 * holds, and they part when a pause's filler differs from the counter's jump. ClipTail follows the
 * last frame, then Commit or Discard. WriteUnpackLog stands apart and needs no open writer.
 */
#include "dvxlink/unpack/signalwriter.h"

#include <algorithm>

#include <sys/types.h>
#include <unistd.h>

#include "dvxlink/kit/bits.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/kit/debuglog.h"
#include "dvxlink/kit/fileutils.h"
#include "core/bytes.h"
#include "core/fileio.h"

namespace DVX {

namespace {

// Rescales a sample between bit depths: from 10 to 12 bits 100 becomes 400, and from 16 to 12 bits
// -17 becomes -2, as the right shift rounds towards minus infinity.
int shiftBy(int value, int shift)
{
    if (shift > 0)
        return value << shift;
    if (shift < 0)
        return value >> -shift;
    return value;
}

} // namespace

// Only a reference to the options is kept, so they must outlive the writer.
TSignalWriter::TSignalWriter(const TUnpackOptions& options)
    : m_options(options)
{
}

TSignalWriter::~TSignalWriter()
{
    Discard();
}

bool TSignalWriter::Open(const std::string& target, formats::TStudyFilePrefix prefix, const TSourceGeometry& source)
{
    m_target = target;
    m_source = source;
    if (m_source.FrameValues <= 0)
        m_source.FrameValues = source.Channels;
    m_signalAt.clear();
    m_auxAt.clear();
    // Gives the decoded values their roles. With four channels, one of them auxiliary, and AuxMask
    // 1, value 0 is auxiliary and the signal channels read values 1, 2 and 3; m_inOrder then ends
    // up false and Write goes through the lookup.
    for (int i = 0; i < m_source.FrameValues && i < 32; ++i) {
        const bool aux = source.AuxMask ? ((source.AuxMask >> i) & 1) != 0 : i >= m_source.Channels - m_source.Aux;
        std::vector<int>& role = aux ? m_auxAt : m_signalAt;
        if (static_cast<int>(role.size()) < (aux ? m_source.Aux : m_source.Channels - m_source.Aux))
            role.push_back(i);
    }
    // A frame that holds fewer values than the geometry names: the missing channels stay silent.
    m_signalAt.resize(static_cast<std::size_t>(std::max(m_source.Channels - m_source.Aux, 0)), -1);
    m_auxAt.resize(static_cast<std::size_t>(std::max(m_source.Aux, 0)), -1);
    m_inOrder = m_source.FrameValues == m_source.Channels;
    for (std::size_t i = 0; i < m_signalAt.size(); ++i)
        m_inOrder = m_inOrder && m_signalAt[i] == static_cast<int>(i);
    for (std::size_t i = 0; i < m_auxAt.size(); ++i)
        m_inOrder = m_inOrder && m_auxAt[i] == static_cast<int>(m_signalAt.size() + i);
    m_outBits = m_options.AdcOverride ? m_options.AdcOverride : source.Bits;
    m_merge = m_options.MergePace && m_source.Aux > 0;
    m_outChannels = m_merge ? m_source.Channels - m_source.Aux + 1 : m_source.Channels;
    m_outAux = m_merge ? 1 : m_source.Aux;
    m_linearPace = Config().LinearPace();
    m_maxGapFrames = MaxTimelineGapSeconds * m_source.Rate;
    // Place clears an entry once its pause is placed, so the list is copied out of the constant
    // options; the count is held to the arrays' 16 entries.
    m_pauseCount = std::clamp(m_options.PauseCount, 0, 16);
    std::copy_n(m_options.PauseAt, 16, m_pauseAt);
    std::copy_n(m_options.PauseLength, 16, m_pauseLength);

    const bool startFill = (Config().Filtration() >> 8) & 1;
    const double gain = m_options.Gain == 0 ? 1.0 : m_options.Gain;
    for (int c = 0; c < m_outChannels; ++c) {
        m_filters.emplace_back(startFill);
        m_filters.back().Setup(m_source.Rate, m_options.HighpassCutoff, gain);
    }
    // Only signal channels get real-time filters. The auxiliary ones get a delay line of the
    // filter's length, started with zeros, so that both stay aligned in time.
    if ((m_options.FilterStage1 || m_options.FilterStage2) && !m_source.Unfiltered) {
        RealTimeFilter prototype;
        prototype.SetRate(NearestSampleRate(m_source.Rate));
        prototype.Mode
            = static_cast<std::uint8_t>((m_options.FilterStage1 ? 0x01 : 0) | (m_options.FilterStage2 ? 0x10 : 0));
        prototype.Gain = 1.0f;
        m_realTime.assign(static_cast<std::size_t>(m_source.Channels - m_source.Aux), prototype);
        const int delay = prototype.Delay();
        m_delays.assign(static_cast<std::size_t>(m_source.Aux), std::vector<int>(static_cast<std::size_t>(delay), 0));
        m_delayAt.assign(static_cast<std::size_t>(m_source.Aux), 0);
    }
    const bool windowed = !m_filters.empty() && m_filters.front().Window() != 0;
    // The top of the unsigned range (4095 at 12 bits), or 0 for a signed source or a filter with a
    // window. Write inverts by m_full - v, so 1000 becomes 3095 in the first case and is merely
    // negated in the second.
    m_full = (!source.SignedStart && !windowed) ? (1 << m_outBits) - 1 : 0;
    const int half = (1 << (m_outBits - 1)) - 1;
    // At 12 bits half is 2047: unsigned samples are lowered by it for signed output, signed ones
    // raised by it for unsigned output, and the other two cases need no offset.
    m_offset = m_full ? (m_options.UnsignedOutput ? 0 : -half) : (m_options.UnsignedOutput ? half : 0);

    m_out = std::make_unique<core::PartFile>(target);
    m_fd = m_out->Create();
    if (m_fd < 0)
        return false;
    using namespace formats::prefixfield;
    prefix.SetNumber(Rate, m_source.Rate, formats::PrefixNumberForm::Right4);
    prefix.SetNumber(Channels, m_outChannels, formats::PrefixNumberForm::Right4);
    prefix.SetNumber(AuxChannels, m_outAux, formats::PrefixNumberForm::Right4);
    prefix.SetLeadsText(m_outChannels - m_outAux, m_outBits);
    return core::WriteAll(m_fd, prefix.Bytes());
}

// A signal value passes the filters, bit shift, inversion and offset in that order; auxiliary
// values skip the filters and the offset. Filters and delay lines keep state between calls, so
// frames must arrive in recording order.
bool TSignalWriter::Write(std::span<const int> decoded, std::size_t frames)
{
    if (m_source.FrameValues <= 0 || m_outChannels <= 0) {
        // A recorder of blood pressure or voice alone: its marks, notes and measurements are
        // placed by these frames.
        m_timelineFrames += static_cast<std::int64_t>(frames);
        m_fileFrames += static_cast<std::int64_t>(frames);
        return true;
    }
    frames = std::min(frames, decoded.size() / static_cast<std::size_t>(m_source.FrameValues));
    const int signal = m_source.Channels - m_source.Aux;
    const int shift = m_outBits - m_source.Bits;
    const int auxShift = m_outBits - m_source.AuxBits;
    // Loop invariants held apart from the members: the byte stores below may alias anything.
    const std::uint32_t invertMask = m_options.InvertMask;
    const bool invertAll = m_options.InvertAll != 0;
    const int full = m_full;
    const int offset = m_offset;
    const bool realTime = !m_realTime.empty();
    const bool unfiltered = m_source.Unfiltered;
    const bool delayed = !m_delays.empty();
    const double auxScale = m_source.AuxScale;
    const int* signalAt = m_signalAt.data();
    const int* auxAt = m_auxAt.data();
    const bool inOrder = m_inOrder;
    // The hot loop of a whole recording: samples go straight into a buffer sized once per write.
    m_bytes.resize(frames * static_cast<std::size_t>(m_outChannels) * 2);
    std::uint8_t* o = m_bytes.data();
    const auto put = [&o](int v) {
        *o++ = static_cast<std::uint8_t>(v);
        *o++ = static_cast<std::uint8_t>(static_cast<unsigned>(v) >> 8);
    };
    for (std::size_t f = 0; f < frames; ++f) {
        const int* in = &decoded[f * static_cast<std::size_t>(m_source.FrameValues)];
        for (int c = 0; c < signal; ++c) {
            const int raw = inOrder ? in[c] : signalAt[c] >= 0 ? in[signalAt[c]] : 0;
            int v;
            if (unfiltered) {
                v = static_cast<std::int16_t>(raw);
            } else {
                TFilterHighpass& hp = m_filters[static_cast<std::size_t>(c)];
                hp.Push(raw);
                v = hp.Output();
                if (realTime)
                    v = m_realTime[static_cast<std::size_t>(c)].Apply(v);
            }
            v = shiftBy(v, shift);
            if (invertMask & (1u << (c & 31)))
                v = full - v;
            // With InvertAll on, a channel also named in the mask is inverted twice and comes out
            // unchanged.
            if (invertAll)
                v = full - v;
            put(v + offset);
        }
        int merged = 0;
        for (int a = 0; a < m_source.Aux; ++a) {
            const int c = signal + a;
            int raw = inOrder ? in[c] : auxAt[a] >= 0 ? in[auxAt[a]] : 0;
            if (delayed && !m_delays[static_cast<std::size_t>(a)].empty()) {
                // Held back as long as the filters hold the signal channels back.
                auto& line = m_delays[static_cast<std::size_t>(a)];
                std::size_t& at = m_delayAt[static_cast<std::size_t>(a)];
                // A ring buffer: the swap stores the new value and takes out the one stored
                // line.size() frames earlier. With a delay of 3, the inputs 5, 6, 7, 8 give 0, 0,
                // 0, 5. The empty check above keeps the modulo from dividing by zero.
                std::swap(raw, line[at]);
                at = (at + 1) % line.size();
            }
            int v = m_linearPace ? raw : shiftBy(raw, auxShift);
            // When merging, the channels' own mask bits are ignored here; the merged channel's bit
            // is applied once, after the loop has found the largest value.
            if (!m_merge && (invertMask & (1u << (c & 31))))
                v = full - v;
            if (auxScale != 0)
                v = static_cast<int>(std::clamp(v * auxScale, -32768.0, 32767.0));
            if (m_merge) {
                merged = std::max(merged, v);
                continue;
            }
            put(v);
        }
        if (m_merge) {
            if (invertMask & (1u << (signal & 31)))
                merged = full - merged;
            put(merged);
        }
    }
    if (!core::WriteAll(m_fd, m_bytes))
        return false;
    m_timelineFrames += static_cast<std::int64_t>(frames);
    m_fileFrames += static_cast<std::int64_t>(frames);
    return true;
}

// The count must not be negative. Moving the timeline is left to the caller, because a pause's
// filler can differ in length from the counter's jump.
bool TSignalWriter::WriteFiller(std::int64_t frames)
{
    const int signal = m_outChannels - m_outAux;
    const auto fillValue = static_cast<std::uint16_t>(m_options.UnsignedOutput ? 1 << (m_outBits - 1) : 0);
    std::vector<std::uint8_t> frame;
    core::ByteWriter w(frame);
    for (int c = 0; c < m_outChannels; ++c)
        w.u16(c < signal ? fillValue : 0);
    constexpr std::int64_t chunk = 4096;
    std::vector<std::uint8_t> run;
    run.reserve(static_cast<std::size_t>(chunk) * frame.size());
    for (std::int64_t i = 0; i < std::min(frames, chunk); ++i)
        run.insert(run.end(), frame.begin(), frame.end());
    // Runs of at most 4096 frames keep memory small even for a gap of days: 10000 frames go out as
    // 4096, 4096 and 1808.
    for (std::int64_t left = frames; left > 0;) {
        const std::int64_t n = std::min(left, chunk);
        if (!core::WriteAll(m_fd, std::span(run.data(), static_cast<std::size_t>(n) * frame.size())))
            return false;
        left -= n;
    }
    m_fileFrames += frames;
    return true;
}

// Tries a pause entry between timeline and stamp first, then a gap (d below 0), then an overlap (d
// above 0). Skipped and Ended leave the file and both counters unchanged.
TSignalWriter::Placed TSignalWriter::Place(std::int64_t block, std::int64_t d)
{
    for (int k = 0; k < m_pauseCount; ++k) {
        const std::int64_t at = m_pauseAt[k];
        const std::int64_t lo = std::min(m_timelineFrames - d, m_timelineFrames);
        const std::int64_t hi = std::max(m_timelineFrames - d, m_timelineFrames);
        // An entry at 0 is unused or already placed. With the timeline at 10000 and d = -500, a
        // pause at 10200 lies inside the jump and is taken; one at exactly 10000 is left to the
        // gap case below.
        if (at == 0 || at <= lo || at >= hi)
            continue;
        const std::int64_t length = std::max(m_pauseLength[k], 0);
        if (m_gapFrames + length > m_maxGapFrames) {
            Log("%t Unpack: block %lld follows a pause of %lld frames, past a week of pauses; the signal ends "
                "before it",
                static_cast<long long>(block), static_cast<long long>(length));
            return Placed::Ended;
        }
        if (!WriteFiller(length))
            return Placed::Failed;
        m_gapFrames += length;
        // The timeline moves to the block's stamp, while the file grew by the pause's own length.
        m_timelineFrames -= d;
        m_pauseAt[k] = 0;
        return Placed::Taken;
    }
    if (d < 0) {
        // A recorder whose counter runs on through a pause skips the pause's frames, with the
        // pause entry at the frame where recording stopped: that gap is the pause's, not lost
        // records.
        bool atPause = false;
        for (int k = 0; k < m_pauseCount; ++k)
            atPause = atPause || (m_pauseAt[k] != 0 && m_pauseAt[k] == m_timelineFrames);
        // No recording pauses that long, in one stretch or in several, and no memory loses more
        // records than it holds: the counter is at fault, and the signal after it has no time to
        // stand at. What came before is the recording.
        if (m_gapFrames - d > m_maxGapFrames || (!atPause && m_counterGapFrames - d > m_maxCounterGapFrames)) {
            Log("%t Unpack: block %lld claims %lld missing frames; the signal ends before it",
                static_cast<long long>(block), static_cast<long long>(-d));
            return Placed::Ended;
        }
        if (!WriteFiller(-d))
            return Placed::Failed;
        // d is negative, so subtracting it adds: d = -500 uses up 500 frames of the overall limit,
        // and of the counter's limit too unless a pause starts here.
        m_gapFrames -= d;
        if (!atPause)
            m_counterGapFrames -= d;
        m_timelineFrames += -d;
        return Placed::Taken;
    }
    if (d > m_timelineFrames) {
        // A block from before the recording's start fits nowhere in it.
        Log("%t Unpack: block %lld steps back %lld frames behind the start", static_cast<long long>(block),
            static_cast<long long>(d));
        return Placed::Skipped;
    }
    // The later block replaces frames already written: with 330 frames and d = 33, both counters
    // fall to 297. The file may hold fewer frames than the timeline, hence the min.
    m_fileFrames -= std::min(d, m_fileFrames);
    m_timelineFrames -= d;
    const auto size = static_cast<off_t>(
        PakPrefixSize + static_cast<std::size_t>(m_fileFrames) * static_cast<std::size_t>(m_outChannels) * 2);
    // Truncating does not move the write position; without the seek the next write would land past
    // the new end and leave a hole of zeros.
    if (::ftruncate(m_fd, size) != 0 || ::lseek(m_fd, size, SEEK_SET) != size)
        return Placed::Failed;
    return Placed::Taken;
}

bool TSignalWriter::ClipTail()
{
    if (!Config().ClipTailEcg())
        return true;
    // Counted in bytes, two per sample: at 250 Hz with three channels a minute is 90000 bytes and
    // the cut below is 1250 frames. Without output channels both sides of the test are 0, so it
    // returns before dividing by frameBytes.
    const std::int64_t minute = 120LL * m_source.Rate * m_outChannels;
    const std::int64_t frameBytes = 2LL * m_outChannels;
    if (m_fileFrames * frameBytes <= minute)
        return true;
    // Five seconds off the end, in whole frames.
    const std::int64_t cut = (10LL * m_source.Rate * m_outChannels) / frameBytes;
    m_fileFrames -= std::min(cut, m_fileFrames);
    return ::ftruncate(m_fd, static_cast<off_t>(PakPrefixSize + m_fileFrames * frameBytes)) == 0;
}

// False without an open part file. Whatever the outcome, the part file is let go, so the
// destructor has nothing left to discard.
bool TSignalWriter::Commit()
{
    if (!m_out)
        return false;
    BackupExistingFile(m_target);
    const bool ok = m_out->Commit(true);
    m_out.reset();
    m_fd = -1;
    return ok;
}

void TSignalWriter::Discard()
{
    if (m_out)
        m_out->Discard();
    m_out.reset();
    m_fd = -1;
}

void WriteUnpackLog(const std::string& signalPath, const std::optional<TdvxDeviceInfo>& facts,
    std::span<const std::uint8_t> memoryHeaderTail, const TBadBlockTable& table, std::int64_t blocks,
    const std::function<bool(int block, std::uint32_t* stamp, char* tag)>& blockInfo)
{
    const std::string path = StripFileExt(signalPath) + ".log";
    std::vector<std::uint8_t> log;
    core::ByteWriter w(log);
    const char magic[] = "QOR Log File";
    w.bytes(std::span(reinterpret_cast<const std::uint8_t*>(magic), sizeof magic));
    const TdvxDeviceInfo info = facts.value_or(TdvxDeviceInfo {});
    // The struct is copied as it lies in memory, which makes its layout part of the log's format.
    w.bytes(std::span(reinterpret_cast<const std::uint8_t*>(&info), sizeof info));
    w.bytes(memoryHeaderTail);
    w.bytes(table.ToBytes());
    for (std::int64_t i = 0; i < blocks; ++i) {
        std::uint32_t stamp = 0;
        char tag = 0;
        // A block left out gets no placeholder, and the five-byte entries (tag, then stamp) carry
        // no block number.
        if (!blockInfo(static_cast<int>(i), &stamp, &tag))
            continue;
        w.u8(static_cast<std::uint8_t>(tag));
        w.u32(stamp);
    }
    BackupExistingFile(path);
    core::WriteFileAtomically(path, log);
}

} // namespace DVX
