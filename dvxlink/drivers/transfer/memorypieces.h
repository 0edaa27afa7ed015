#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "dvxlink/unpack/pakfile.h"
#include "dvxlink/api/callbacks.h"
#include "dvxlink/kit/studyfile.h"
#include "formats/studyfileprefix.h"
#include "formats/tdvxdesktopinfo.h"
#include "formats/tdvxdeviceinfo.h"
#include "formats/tdvxevent.h"
#include "core/progress.h"
#include "core/progresspacer.h"
#include "dvxlink/unpack/unpackoptions.h"

// What every ECG memory download of the maker's recorders does with the pieces it receives, whatever
// link brings them: the memory comes as its 1024-byte header (followed by the header's check) and
// then pieces of up to 16 blocks of 522 bytes; the card-type later-generation models send their
// memory as plain pieces of 8192 bytes instead. The bookkeeping of the pieces into the ".pak" or
// the memory image (reading a piece with its retries, checks, repeat detection, the erased end of
// an open-sized memory, the table of pieces that stayed bad), the re-read of bad blocks one by one,
// the recording segments of the later generation's header, and the unpacking switches the first
// generation shares.
namespace DVX {

// How a recorder sends its memory's pieces.
struct TPieceFormat
{
    // Every piece, the first included, is 8192 bytes of memory followed by its check: no header
    // piece, no 522-byte blocks (the card-type models, whose memory is a card image).
    bool Plain = false;
    // The header and plain pieces carry the byte sum of their bytes instead of their CRC-32.
    bool ByteSum = false;
    // A piece that repeats the previous one is known by its first word (the later generation)
    // rather than by its last. That word is memory content, which a following piece may share
    // (a card image's blocks start with their signal's start values): the repeat is confirmed by
    // the whole piece, since asking again for a piece that was no repeat would skip it.
    bool StampFirstWord = false;
};

// The recording segments of a later-generation study (a recorder stopped for a battery change and
// went on): where each pause begins in the recording and the frames it lasted, as the unpacker
// inserts them. 132 bytes: the count, then 16 starts and 16 lengths.
struct TSegmentTable
{
    static constexpr int Entries = 16;
    std::uint32_t Count = 0;
    std::array<std::uint32_t, Entries> Start {};
    std::array<std::uint32_t, Entries> Length {};
};

// How the read of the pieces ended.
struct TPieceRead
{
    int Error = 0; // the file error, or the link's error that ended the read; 0 when it ran out
    bool Cancelled = false; // the progress callback stopped it
    bool AnyBlock = false; // a piece of blocks came
};

class TMemoryPieces
{
public:
    // The memory's size (2^19 blocks): the size when its header leaves it open, and the most a
    // header may announce.
    static constexpr std::uint32_t DefaultBlocks = 524288;
    static constexpr int BlocksPerPiece = 16;
    static constexpr int HeaderBytes = 1024;
    // Tries of one piece, and fresh requests after pieces that repeat the previous one.
    static constexpr int Attempts = 15;
    static constexpr int PlainBytes = 8192;

    // A new download of `blocks` (0: the size is open; the first erased block ends it). The count
    // is the recorder's word: a count past the memory's size is read as an open size, so that a
    // damaged header cannot make the download ask for more than the memory holds. For plain
    // pieces a block is a 512-byte sector, and the first piece comes in place of the header.
    void Begin(std::uint32_t blocks, TPieceFormat format = {});
    const TPieceFormat& Format() const { return m_format; }
    // The header and the pieces of blocks.
    std::uint32_t PieceCount() const { return m_pieceCount; }
    std::uint32_t TotalBlocks() const { return m_totalBlocks; }
    bool Finished() const { return m_finished; }
    void Finish() { m_finished = true; }

    // The blocks the next piece holds (0 for the header, which comes first); nullopt when the
    // memory is read whole (the download is then finished).
    std::optional<int> NextPieceBlocks();
    // 0 when the piece is good: the header's CRC-32 matches, or else the mask of the piece's bad
    // blocks (`piece` holds at least `blocks` blocks; the header at least 1028 bytes).
    static std::uint16_t Check(std::span<const std::uint8_t> piece, int blocks);
    // The piece's stamp equals the previous piece's: the recorder sent the previous one again.
    bool Repeats(std::uint32_t stamp) const { return stamp == m_lastStamp; }

    // The bytes to ask for the piece of `blocks` (0: the header or a plain first piece): the
    // header and plain pieces with their 4-byte check, 16 blocks for a piece of blocks.
    int RequestBytes(int blocks) const;
    // Check of the format: 0 when good, else the mask of the bad blocks (0xFFFF for a header or
    // plain piece that failed its check). `piece` holds RequestBytes(blocks) bytes.
    std::uint16_t Verify(std::span<const std::uint8_t> piece, int blocks) const;
    // What tells this piece from the previous one (`piece` holds RequestBytes(blocks) bytes).
    std::uint32_t Stamp(std::span<const std::uint8_t> piece, int blocks) const;
    // The recorder sent the previous piece again (`piece` holds RequestBytes(blocks) bytes).
    bool RepeatsPiece(std::span<const std::uint8_t> piece, int blocks) const;

    // Reads the next piece with up to Attempts transfers of `transfer` (the buffer, the bytes to
    // ask for, the word telling the recorder what to send: 0 the next piece, else the bad blocks
    // of this one again; false when nothing came), `afterFailure` running after each attempt that
    // did not give a good piece (an adapter that must be drained and reset). A piece that repeats
    // the previous one is asked for afresh. The piece then goes to Accept. The last error to give:
    // 0, -3 when the file could not be written, -2 when the piece stayed bad and no attempt gave
    // any data.
    int ReadPiece(const std::function<bool(std::uint8_t* buffer, int size, std::uint16_t word)>& transfer,
        const std::function<void(std::uint8_t* buffer, int size)>& afterFailure, int fd);

    // Takes the piece as it ends up: the header's event marks and skipped-segment list are kept;
    // an open-sized memory ends at the first bad block that was never written (the piece is cut
    // there); a remaining mask enters the table; the piece's kept bytes go to `fd`. The mask that
    // remained, nullopt when the file could not be written.
    std::optional<std::uint16_t> Accept(
        std::span<const std::uint8_t> piece, int blocks, std::uint16_t mask, std::uint32_t stamp, int fd);

    // The progress of the three below (may be null) gets percentages, Report(kind, percent, 100),
    // under the kinds of the download callback (DownloadKindMemory, DownloadKindReRead); a report
    // that answers true stops.

    // Reads the pieces one by one with `readPiece` (the driver's last error after the piece) until
    // the memory is read, the file cannot be written, the link is lost, or a progress report (kind
    // 2, at the pace of `pace`) stops it.
    TPieceRead ReadPieces(const std::function<int()>& readPiece, IProgress* progress, core::ProgressPacer& pace);
    // The same for a driver whose `readPiece` leaves its outcome in the driver's last error.
    TPieceRead ReadPieces(const std::function<void()>& readPiece, const std::atomic<std::int32_t>& lastError,
        IProgress* progress, core::ProgressPacer& pace)
    {
        return ReadPieces(
            [&] {
                readPiece();
                return static_cast<int>(lastError.load());
            },
            progress, pace);
    }
    // The ".pak" once the read has been ended with the recorder. It is discarded when it could not
    // be written whole (-3) or nothing came before the link was lost (that error), with progress
    // (2, 0). Else, after progress (2, 100) unless cancelled and a pause of 500 ms, the bad blocks
    // are read again (with `reRead`, unless cancelled), the table appended and the file renamed
    // into place (`read` reads one block again, as for ReReadBadBlocks). The last error to give:
    // 0 when the ".pak" stands.
    int FinishPak(StudyFiles::StudyFile& pak, const TPieceRead& run, bool reRead, IProgress* progress,
        const std::function<void(int ms)>& pause,
        const std::function<bool(std::uint32_t block, std::uint8_t* bytes)>& read);

    // The blocks of the first min(count, `limit`) table entries read again one by one with `read`
    // (false: the recorder did not answer), each written in place in the ".pak" and cleared from the
    // table when good; a progress report (kind 4) before each entry may stop. False when the file
    // could not be written.
    bool ReReadBadBlocks(int fd, int limit, IProgress* progress,
        const std::function<bool(std::uint32_t block, std::uint8_t* bytes)>& read);

    // The recorder's address of a memory block: past the 32 blocks before the recording and past
    // every skipped 32-block segment of the header's list (ascending, ended by 0xFFFF).
    std::uint32_t BlockAddress(std::uint32_t block) const;

    TBadBlockTable& BadTable() { return m_badTable; }
    const TBadBlockTable& BadTable() const { return m_badTable; }
    // The event table after a download: the table zeroed, then the header's event times as
    // entries of kind 1 (up to the recorder's end mark). The entries used.
    std::size_t PutEventMarks(TdvxEvent* events) const;

    // The recording segments of the later generation's 52-byte memory header answer: up to three
    // entries of 14 bytes from byte 2 (u32 start frame, u32 end mark, the end time as packed
    // decimal minute, hour, day, month, year - 2000, one spare byte), followed at byte 44 by the
    // recorded frames. An entry counts while its start lies below the next one's; its length is
    // the time from `studyStart` to its end at `rate`, less its start, at least 30 seconds and at
    // most MaxTimelineGapSeconds.
    void TakeSegments(std::span<const std::uint8_t> answer, const SYSTEMTIME& studyStart, int rate);
    const TSegmentTable& Segments() const { return m_segments; }

private:
    TPieceFormat m_format;
    TSegmentTable m_segments;
    std::uint32_t m_totalBlocks = 0;
    std::uint32_t m_pieceCount = 0;
    std::uint32_t m_blocksRead = 0;
    std::uint32_t m_piecesDone = 0;
    std::uint32_t m_lastStamp = 0;
    std::vector<std::uint8_t> m_lastPiece; // with StampFirstWord
    bool m_finished = false;
    TBadBlockTable m_badTable;
    std::array<std::uint32_t, 64> m_eventWords {}; // the header's event times, ended by 0xFFFFFFFF
    std::array<std::uint16_t, 256> m_skipTable {};
};

// The unpacking switches of first-generation memory: every channel inverted into the unsigned
// range, the pacemaker merge, both filter stages and the converter depth from the settings, the
// download's progress callback.
void FirstGenerationUnpackOptions(TUnpackOptions& options, TdvxProgressCallback progress);
// The ".pak" of a first-generation download unpacked into the ".ecg" beside it, with those switches
// and what `adjust` sets for the recorder; when it cannot be, the last error -5 and a report (5, 100).
void UnpackFirstGenerationPak(const std::string& pakPath, TdvxProgressCallback progress,
    std::atomic<std::int32_t>& lastError, const std::function<void(TUnpackOptions& options)>& adjust);

// The switches every later-generation recording is unpacked with, whether from the recorder's
// memory or from its card: the pacemaker merge, both filter stages and the converter depth from the
// settings, the recorders' baseline high-pass (0.0512 Hz), and the gains of the recorder's input
// stage by its option sets A and B.
void LaterGenerationInputOptions(TUnpackOptions& options, std::uint64_t optionsA, std::uint64_t optionsB);

// The prefix of the blood-pressure memory's ".ad": the study's prefix (12 ADC bits) without
// signal rate, channels and leads.
formats::TStudyFilePrefix BpFilePrefix(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup);

} // namespace DVX
