/*
 * Turns the pieces of a recorder's ECG memory into a ".pak" or memory image and sets the switches
 * for unpacking it. After Begin, ReadPieces calls the driver's reader piece by piece; ReadPiece
 * requests and checks one, and Accept writes it and moves the counters that NextPieceBlocks goes
 * by. Pieces that stay bad are written too, so that later blocks keep their offsets, and are noted
 * in the bad table. FinishPak can then re-read those blocks in place; it appends the table last,
 * because the re-read clears bits in it.
 */
#include "dvxlink/drivers/transfer/memorypieces.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "dvxlink/kit/bits.h"
#include "dvxlink/kit/checksums.h"
#include "dvxlink/kit/basedriver.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/kit/downloadprogress.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/studyprefix.h"
#include "dvxlink/unpack/unpack.h"
#include "core/fileio.h"
#include "core/recordfields.h"

namespace DVX {

void TMemoryPieces::Begin(std::uint32_t blocks, TPieceFormat format)
{
    m_format = format;
    m_segments = {};
    // An open size and a count that is too large both become 524288, the value at which Accept
    // looks for an erased end.
    m_totalBlocks = blocks == 0 ? DefaultBlocks : std::min(blocks, DefaultBlocks);
    // One for the header or plain first piece, then the full pieces, and one for a remainder: 100
    // blocks give 1 + 6 + 1 = 8.
    m_pieceCount = m_totalBlocks / BlocksPerPiece + 1 + (m_totalBlocks % BlocksPerPiece ? 1 : 0);
    m_blocksRead = m_piecesDone = 0;
    m_lastStamp = 0;
    m_lastPiece.clear();
    m_finished = false;
    m_badTable.Clear();
    // Until a header is accepted there are no event marks, and the zeroed skip list makes
    // BlockAddress skip nothing.
    m_eventWords.fill(0xFFFFFFFFu);
    m_skipTable.fill(0);
}

std::optional<int> TMemoryPieces::NextPieceBlocks()
{
    if (m_finished)
        return std::nullopt;
    // Goes by the pieces done, not the blocks read, since the first piece adds no blocks to that
    // count.
    if (m_piecesDone == 0)
        return 0;
    if (m_blocksRead >= m_totalBlocks) {
        m_finished = true;
        return std::nullopt;
    }
    // Of 100 blocks the seventh piece of blocks holds the last 4, though RequestBytes still asks
    // for 16.
    return static_cast<int>(std::min<std::uint32_t>(BlocksPerPiece, m_totalBlocks - m_blocksRead));
}

std::uint16_t TMemoryPieces::Check(std::span<const std::uint8_t> piece, int blocks)
{
    if (blocks == 0)
        return piece.size() >= HeaderBytes + 4
                && Crc32Matches(piece.first(HeaderBytes), core::GetU32(piece, HeaderBytes))
            ? 0
            : 0xFFFF;
    return BadBlockMask(piece.first(static_cast<std::size_t>(blocks) * PakBlockSize));
}

int TMemoryPieces::RequestBytes(int blocks) const
{
    if (m_format.Plain)
        return PlainBytes + 4;
    return blocks == 0 ? HeaderBytes + 4 : BlocksPerPiece * static_cast<int>(PakBlockSize);
}

std::uint16_t TMemoryPieces::Verify(std::span<const std::uint8_t> piece, int blocks) const
{
    if (!m_format.Plain && blocks != 0)
        return BadBlockMask(piece.first(static_cast<std::size_t>(blocks) * PakBlockSize));
    // 522-byte blocks carry their own CRC-32s; the byte-sum option changes only the check that
    // follows a header or a plain piece.
    const std::size_t size = m_format.Plain ? PlainBytes : HeaderBytes;
    // A piece too short to hold its check counts as bad instead of being read past its end.
    if (piece.size() < size + 4)
        return 0xFFFF;
    const std::uint32_t expected = core::GetU32(piece, size);
    const bool good
        = m_format.ByteSum ? ByteSumMatches(piece.first(size), expected) : Crc32Matches(piece.first(size), expected);
    return good ? 0 : 0xFFFF;
}

std::uint32_t TMemoryPieces::Stamp(std::span<const std::uint8_t> piece, int blocks) const
{
    const auto asked = static_cast<std::size_t>(RequestBytes(blocks));
    // Counted from the size asked for, because ReadPiece's buffer is one byte longer. In a piece
    // of blocks the last word is the check field of its sixteenth block, bytes 8348 to 8351.
    return core::GetU32(piece, m_format.StampFirstWord ? 0 : asked - 4);
}

bool TMemoryPieces::RepeatsPiece(std::span<const std::uint8_t> piece, int blocks) const
{
    if (!Repeats(Stamp(piece, blocks)))
        return false;
    if (!m_format.StampFirstWord)
        return true;
    const auto asked = static_cast<std::size_t>(RequestBytes(blocks));
    // The sizes are compared first, so the first piece of blocks (8352 bytes) is not taken for a
    // repeat of the header (1028 bytes).
    return m_lastPiece.size() == asked && std::equal(m_lastPiece.begin(), m_lastPiece.end(), piece.begin());
}

int TMemoryPieces::ReadPiece(const std::function<bool(std::uint8_t* buffer, int size, std::uint16_t word)>& transfer,
    const std::function<void(std::uint8_t* buffer, int size)>& afterFailure, int fd)
{
    const std::optional<int> next = NextPieceBlocks();
    if (!next)
        return DvxOk;
    const int blocks = *next;
    const bool header = blocks == 0;
    const int asked = RequestBytes(blocks);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(asked) + 1, 0);

    std::uint16_t word = 0;
    std::uint16_t mask = 0xFFFF;
    bool completed = false;
    int repeats = 0;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        std::fill(buffer.begin(), buffer.end(), 0);
        if (!transfer(buffer.data(), asked, word)) {
            word = 0xFFFF;
            // Blocks are still checked one by one after a failed transfer, while a header counts
            // as wholly bad. Even a mask of 0 leads to another attempt here, as long as one is
            // left.
            mask = header ? 0xFFFF : Verify(buffer, blocks);
        } else {
            completed = true;
            mask = Verify(buffer, blocks);
            if (mask == 0 && !header && RepeatsPiece(buffer, blocks)) {
                // The recorder sent the previous request again: ask afresh, never write it twice.
                mask = 0xFFFF;
                word = 0;
                if (++repeats <= Attempts) {
                    // The loop's increment turns this into 1, so a fresh request has up to 14
                    // attempts. The separate count of repeats keeps the loop finite: the sixteenth
                    // repeat gives up.
                    attempt = 0;
                    continue;
                }
                // The repeated bytes are cleared so that they do not enter the file a second time.
                std::fill(buffer.begin(), buffer.end(), 0);
                mask = Verify(buffer, blocks);
                break;
            }
            if (mask == 0)
                break;
            word = mask;
        }
        if (afterFailure)
            afterFailure(buffer.data(), asked);
    }
    // A piece that stayed bad is accepted as well, so that the pieces after it land at their right
    // offsets.
    const std::optional<std::uint16_t> left = Accept(buffer, blocks, mask, Stamp(buffer, blocks), fd);
    if (!left)
        return DvxFileError;
    // A piece that stayed bad but was answered at least once is no error: its mask is in the table
    // and the read goes on.
    return *left != 0 && !completed ? DvxNoAnswer : DvxOk;
}

std::optional<std::uint16_t> TMemoryPieces::Accept(
    std::span<const std::uint8_t> piece, int blocks, std::uint16_t mask, std::uint32_t stamp, int fd)
{
    const bool plain = m_format.Plain;
    const bool header = blocks == 0 && !plain;
    std::size_t keep = plain ? PlainBytes : header ? HeaderBytes : static_cast<std::size_t>(blocks) * PakBlockSize;
    // Bits beyond the piece are dropped: for a last piece of 4 blocks only those in 0x000F can
    // remain.
    if (!header && !plain)
        mask = static_cast<std::uint16_t>(mask & ((1u << blocks) - 1));
    // The stamp and the copy are taken before any cut below, because the next piece is compared
    // with this one as it was received.
    m_lastStamp = stamp;
    if (m_format.StampFirstWord) {
        const auto asked = std::min(piece.size(), static_cast<std::size_t>(RequestBytes(blocks)));
        m_lastPiece.assign(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(asked));
    }
    if (header) {
        // The 64 event words fill bytes 256 to 511 and the 256 skip entries bytes 512 to 1023, so
        // the piece must hold the whole header.
        for (std::size_t i = 0; i < m_eventWords.size(); ++i)
            m_eventWords[i] = core::GetU32(piece, 256 + 4 * i);
        for (std::size_t i = 0; i < m_skipTable.size(); ++i)
            m_skipTable[i] = core::GetU16(piece, 512 + 2 * i);
    }
    // Blank memory after the study: the first bad block that was never written ends it; a plain
    // piece is one block in this sense, its check field erased with it.
    if (mask != 0 && plain && m_totalBlocks == DefaultBlocks && core::GetU32(piece, PlainBytes) == 0xFFFFFFFFu) {
        m_finished = true;
        keep = 0;
        mask = 0;
    } else if (mask != 0 && !header && !plain && m_totalBlocks == DefaultBlocks) {
        // Bit j stands for block j. With mask 0x0024 and block 5 erased, 5 x 522 = 2610 bytes are
        // kept and the mask becomes 0x0004, so block 2 still enters the table.
        for (int j = 0; j < blocks; ++j) {
            if (!(mask & (1u << j)))
                continue;
            if (core::GetU32(piece, static_cast<std::size_t>(j) * PakBlockSize + 518) == 0xFFFFFFFFu) {
                m_finished = true;
                keep = static_cast<std::size_t>(j) * PakBlockSize;
                mask = static_cast<std::uint16_t>(mask & ((1u << j) - 1));
                break;
            }
        }
    }
    // The table's groups count from 1 for the first 16 blocks: after the header, or, for plain
    // pieces, from the first piece on.
    if (mask != 0)
        m_badTable.Add(static_cast<std::uint16_t>(m_piecesDone + (plain ? 1 : 0)), mask);
    // The 4-byte check that follows a header or plain piece is not among the kept bytes.
    if (!core::WriteAll(fd, piece.first(keep)))
        return std::nullopt;
    // The plain first piece comes with `blocks` 0 and so adds nothing to the count.
    if (plain)
        m_blocksRead += keep == 0 ? 0 : static_cast<std::uint32_t>(blocks);
    else if (!header)
        m_blocksRead += static_cast<std::uint32_t>(keep / PakBlockSize);
    ++m_piecesDone;
    return mask;
}

TPieceRead TMemoryPieces::ReadPieces(
    const std::function<int()>& readPiece, IProgress* progress, core::ProgressPacer& pace)
{
    TPieceRead run;
    const std::uint32_t count = m_pieceCount;
    // The count is only an upper bound; an erased end found by Accept stops the loop sooner.
    for (std::uint32_t i = 0; i < count && !m_finished; ++i) {
        run.Error = readPiece();
        // A link that stopped answering ends the read; what came is unpacked.
        if (run.Error != 0)
            break;
        // A plain first piece is memory already; a header is not.
        run.AnyBlock = run.AnyBlock || i > 0 || m_format.Plain;
        // The index of the piece just read is used, so the figure stays below 100: i = 4 of 8
        // gives 50.
        if (progress != nullptr && pace.Due()
            && progress->Report(DownloadKindMemory, static_cast<int>(std::uint64_t { i } * 100 / count), 100)) {
            run.Cancelled = true;
            break;
        }
    }
    return run;
}

int TMemoryPieces::FinishPak(StudyFiles::StudyFile& pak, const TPieceRead& run, bool reRead, IProgress* progress,
    const std::function<void(int ms)>& pause, const std::function<bool(std::uint32_t block, std::uint8_t* bytes)>& read)
{
    // The callback's answer is dropped, so these reports cannot cancel.
    const auto report = [progress](int percent) {
        if (progress != nullptr)
            progress->Report(DownloadKindMemory, percent, 100);
    };
    // A container that could not be written whole is not unpacked into a study; nor is one of
    // nothing: an empty study reported as downloaded would send the doctor looking for a recording
    // that is still only in the recorder.
    if (run.Error == DvxFileError || (run.Error != DvxOk && !run.AnyBlock)) {
        report(0);
        pak.Discard();
        return run.Error;
    }
    if (!run.Cancelled)
        report(100);
    pause(500);
    // False means a failed write. A stop by the callback gives true, and the table then still
    // lists the blocks that were not reached.
    if (!run.Cancelled && reRead && !ReReadBadBlocks(pak.fd, Config().MaxFailBlocks(), progress, read)) {
        pak.Discard();
        return DvxFileError;
    }
    // The table must follow the last block, and pwrite in the re-read does not move the file
    // position, so the position is set to the end here.
    if (::lseek(pak.fd, 0, SEEK_END) < 0 || !pak.Write(m_badTable.ToBytes()) || !pak.Commit()) {
        pak.Discard();
        report(0);
        return DvxFileError;
    }
    return DvxOk;
}

bool TMemoryPieces::ReReadBadBlocks(
    int fd, int limit, IProgress* progress, const std::function<bool(std::uint32_t block, std::uint8_t* bytes)>& read)
{
    const int entries = std::min<int>(m_badTable.Count, limit);
    std::uint8_t block[PakBlockSize];
    for (int i = 0; i < entries; ++i) {
        const auto e = static_cast<std::size_t>(i);
        // Group 0 is a header that stayed bad: it has no blocks, and the unsigned formula below
        // would wrap.
        if (m_badTable.Group[e] == 0)
            continue;
        if (progress != nullptr && progress->Report(DownloadKindReRead, i * 100 / m_badTable.Count, 100))
            return true;
        for (int j = 0; j < BlocksPerPiece; ++j) {
            if (!(m_badTable.Mask[e] & (1u << j)))
                continue;
            // Group 3 with bit 5 gives 3 x 16 + 5 - 16 = 37, a block number counted from 0.
            const std::uint32_t n = m_badTable.Group[e] * 16u + static_cast<std::uint32_t>(j) - 16u;
            // A block past those kept has no place in the file; one that got no answer keeps its
            // bit.
            if (n >= m_blocksRead || !read(n, block))
                continue;
            const auto at = static_cast<off_t>(PakBlocksOffset + static_cast<std::uint64_t>(n) * PakBlockSize);
            // The block is written even when it is still bad; its bit is cleared only if it now
            // passes the check.
            if (::pwrite(fd, block, PakBlockSize, at) != static_cast<ssize_t>(PakBlockSize))
                return false;
            if (TMemoryBlockView { block }.Good())
                m_badTable.Mask[e] = static_cast<std::uint16_t>(m_badTable.Mask[e] & ~(1u << j));
        }
    }
    if (progress != nullptr)
        progress->Report(DownloadKindReRead, 100, 100);
    return true;
}

void TMemoryPieces::TakeSegments(std::span<const std::uint8_t> answer, const SYSTEMTIME& studyStart, int rate)
{
    constexpr std::size_t First = 2;
    constexpr std::size_t EntryBytes = 14;
    constexpr std::size_t Count = 3;
    m_segments = {};
    if (answer.size() < First + EntryBytes * Count + 4)
        return;
    // The unpacker counts frames in int.
    const std::int64_t limit = std::min<std::int64_t>(MaxTimelineGapSeconds * rate, INT32_MAX);
    for (std::size_t k = 0; k < Count; ++k) {
        const std::size_t at = First + EntryBytes * k;
        const std::uint32_t start = core::GetU32(answer, at);
        // For the third entry the next start is the recorded frame count at byte 44, so the last
        // pause has the same test.
        if (start >= core::GetU32(answer, at + EntryBytes))
            break;
        // The entry holds no seconds, so a zero goes in front of its minute.
        const std::uint8_t end[6]
            = { 0, answer[at + 8], answer[at + 9], answer[at + 10], answer[at + 11], answer[at + 12] };
        SYSTEMTIME endTime {};
        DeviceTimeToSystemTime(std::span<const std::uint8_t, 6>(end, 6), endTime);
        // The recorder's own fields: an end time that is no date gives the shortest pause, and one
        // weeks away no more filler than the longest gap the unpacker takes.
        const std::int64_t length = std::clamp<std::int64_t>(SystemTimeSpan(studyStart, endTime, 1) * rate - start,
            30LL * rate, std::max<std::int64_t>(limit, 30LL * rate));
        m_segments.Start[m_segments.Count] = start;
        // At rate 250, a start of 90000 and an end 600 seconds after the study start give 600 x
        // 250 - 90000 = 60000 frames before the clamp; the least is 30 x 250 = 7500.
        m_segments.Length[m_segments.Count] = static_cast<std::uint32_t>(length);
        ++m_segments.Count;
    }
}

// Entry 0 of the skip list serves only as the lower bound for entry 1. With the list 0, 2, 3, 9,
// 0xFFFF, block 70 starts from address 102 in segment 3; entries 2 and 3 add 32 each and 9 adds
// nothing, which gives 166.
std::uint32_t TMemoryPieces::BlockAddress(std::uint32_t block) const
{
    std::uint32_t address = block + 32;
    const std::uint32_t segment = (block + 32) / 32;
    // The first entry that does not rise ends the list, just as 0xFFFF does, so a list of zeros
    // skips nothing.
    for (std::size_t k = 1; k < m_skipTable.size(); ++k) {
        const std::uint16_t entry = m_skipTable[k];
        if (entry == 0xFFFF || entry <= m_skipTable[k - 1])
            break;
        if (entry <= segment)
            address += 32;
    }
    return address;
}

void FirstGenerationUnpackOptions(TUnpackOptions& o, TdvxProgressCallback progress)
{
    o.InvertAll = 1;
    o.MergePace = Config().MergePace();
    // Bits 0 and 4 of one setting switch the two stages: 0x11 turns on both, 0x10 the second
    // alone.
    o.FilterStage1 = Config().Filtration() & 1;
    o.FilterStage2 = (Config().Filtration() >> 4) & 1;
    o.UnsignedOutput = 1;
    o.Progress = progress;
    o.AdcOverride = Config().AdcDepth();
}

void UnpackFirstGenerationPak(const std::string& pakPath, TdvxProgressCallback progress,
    std::atomic<std::int32_t>& lastError, const std::function<void(TUnpackOptions& options)>& adjust)
{
    TUnpack unpack;
    FirstGenerationUnpackOptions(unpack.Options, progress);
    // Runs after the shared switches, so what it sets for the recorder replaces them.
    adjust(unpack.Options);
    if (unpack.Unpack(pakPath, StudyFiles::withExt(pakPath, ".ecg")))
        return;
    // Reached only when unpacking failed; on success the last error stays as it was.
    lastError = DvxUnpackError;
    ReportProgress(progress, 5, 100);
}

void LaterGenerationInputOptions(TUnpackOptions& o, std::uint64_t optionsA, std::uint64_t optionsB)
{
    o.MergePace = Config().MergePace() ? 1 : 0;
    o.FilterStage1 = Config().Filtration() & 1;
    o.FilterStage2 = (Config().Filtration() >> 4) & 1;
    o.AdcOverride = Config().AdcDepth();
    o.HighpassCutoff = 0.0512;
    // Option 4 of set B is tested first, so option 9 of set A matters only without it.
    o.Gain = OptionBit(optionsB, 4) ? 1.207 : OptionBit(optionsA, 9) ? 0.9057971014492753 : 1.62625;
    o.Scale = OptionBit(optionsB, 4) && OptionBit(optionsB, 8) && !OptionBit(optionsB, 9) ? 2.5 : 1.0;
}

formats::TStudyFilePrefix BpFilePrefix(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup)
{
    formats::TStudyFilePrefix prefix = StudyPrefixBuild(device, setup, 12);
    using namespace formats::prefixfield;
    // These replace fields of the prefix built above, so they must come after the build.
    prefix.SetNumber(Rate, 0, formats::PrefixNumberForm::Right4);
    prefix.SetNumber(Channels, 0, formats::PrefixNumberForm::Right4);
    prefix.SetNumber(AuxChannels, 0, formats::PrefixNumberForm::Right4);
    prefix.SetLeadsText(0, 12);
    return prefix;
}

std::size_t TMemoryPieces::PutEventMarks(TdvxEvent* events) const
{
    // The caller's array must have room for TdvxEventTableSize entries; those past the returned
    // count stay zero.
    std::memset(events, 0, sizeof(TdvxEvent) * TdvxEventTableSize);
    std::size_t used = 0;
    for (; used < TdvxEventTableSize && m_eventWords[used] != 0xFFFFFFFFu; ++used) {
        events[used].Kind = 1;
        events[used].Value = m_eventWords[used];
    }
    return used;
}

} // namespace DVX
