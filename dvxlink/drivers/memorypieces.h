#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "dvxlink/unpack/pakfile.h"
#include "dvxlink/api/callbacks.h"
#include "dvxlink/kit/studyfile.h"
#include "formats/studyfileprefix.h"
#include "formats/tdvxdesktopinfo.h"
#include "formats/tdvxdeviceinfo.h"
#include "platform/core/progresspacer.h"
#include "dvxlink/unpack/unpackoptions.h"

// What every first-generation ECG memory download does with the pieces it receives, whatever link
// brings them: the memory comes as its 1024-byte header (followed by the header's CRC-32) and then
// pieces of up to 16 blocks of 522 bytes. The bookkeeping of the pieces into the ".pak" (checks,
// repeat detection, the erased end of an open-sized memory, the table of pieces that stayed bad),
// the re-read of bad blocks one by one, and the unpacking switches these recorders share.
namespace DVX {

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
    // The memory's size when its header leaves it open (2^19 blocks).
    static constexpr std::uint32_t DefaultBlocks = 524288;
    static constexpr int BlocksPerPiece = 16;
    static constexpr int HeaderBytes = 1024;
    // Tries of one piece, and fresh requests after pieces that repeat the previous one.
    static constexpr int Attempts = 15;

    // A new download of `blocks` (0: the size is open; the first erased block ends it).
    void Begin(std::uint32_t blocks);
    // The header and the pieces of blocks.
    std::uint32_t PieceCount() const { return m_pieceCount; }
    std::uint32_t TotalBlocks() const { return m_totalBlocks; }
    std::uint32_t BlocksRead() const { return m_blocksRead; }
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

    // Takes the piece as it ends up: the header's event marks and skipped-segment list are kept;
    // an open-sized memory ends at the first bad block that was never written (the piece is cut
    // there); a remaining mask enters the table; the piece's kept bytes go to `fd`. The mask that
    // remained, nullopt when the file could not be written.
    std::optional<std::uint16_t> Accept(
        std::span<const std::uint8_t> piece, int blocks, std::uint16_t mask, std::uint32_t stamp, int fd);

    // Reads the pieces one by one with `readPiece` (the driver's last error after the piece) until
    // the memory is read, the file cannot be written, the link is lost, or the progress callback
    // (kind 2, at the pace of `pace`) stops it.
    TPieceRead ReadPieces(
        const std::function<int()>& readPiece, TdvxProgressCallback progress, core::ProgressPacer& pace);
    // The ".pak" once the read has been ended with the recorder. It is discarded when it could not
    // be written whole (-3) or nothing came before the link was lost (that error), with progress
    // (2, 0). Else, after progress (2, 100) unless cancelled and a pause of 500 ms, the bad blocks
    // are read again (with `reRead`, unless cancelled), the table appended and the file renamed
    // into place (`read` reads one block again, as for ReReadBadBlocks). The last error to give:
    // 0 when the ".pak" stands.
    int FinishPak(StudyFiles::StudyFile& pak, const TPieceRead& run, bool reRead, TdvxProgressCallback progress,
        const std::function<void(int ms)>& pause,
        const std::function<bool(std::uint32_t block, std::uint8_t* bytes)>& read);

    // The blocks of the first min(count, `limit`) table entries read again one by one with `read`
    // (false: the recorder did not answer), each written in place in the ".pak" and cleared from the
    // table when good; `progress` (kind 4) false stops. False when the file could not be written.
    bool ReReadBadBlocks(int fd, int limit, const std::function<bool(int percent)>& progress,
        const std::function<bool(std::uint32_t block, std::uint8_t* bytes)>& read);

    // The recorder's address of a memory block: past the 32 blocks before the recording and past
    // every skipped 32-block segment of the header's list (ascending, ended by 0xFFFF).
    std::uint32_t BlockAddress(std::uint32_t block) const;

    TBadBlockTable& BadTable() { return m_badTable; }
    const TBadBlockTable& BadTable() const { return m_badTable; }
    // The header's event times; the recorder ends the list with 0xFFFFFFFF.
    const std::array<std::uint32_t, 64>& EventWords() const { return m_eventWords; }

private:
    std::uint32_t m_totalBlocks = 0;
    std::uint32_t m_pieceCount = 0;
    std::uint32_t m_blocksRead = 0;
    std::uint32_t m_piecesDone = 0;
    std::uint32_t m_lastStamp = 0;
    bool m_finished = false;
    TBadBlockTable m_badTable;
    std::array<std::uint32_t, 64> m_eventWords {};
    std::array<std::uint16_t, 256> m_skipTable {};
};

// The unpacking switches of first-generation memory: every channel inverted into the unsigned
// range, the pacemaker merge, both filter stages and the converter depth from the settings, the
// download's progress callback.
void FirstGenerationUnpackOptions(TUnpackOptions& options, TdvxProgressCallback progress);

// The prefix of the blood-pressure memory's ".ad": the study's prefix (12 ADC bits) without
// signal rate, channels and leads.
formats::TStudyFilePrefix BpFilePrefix(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup);

} // namespace DVX
