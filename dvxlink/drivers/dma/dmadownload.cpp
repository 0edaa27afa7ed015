// The study download of TDmaDriver: the ECG memory into the ".pak" and its unpacking, the
// blood-pressure memory into the ".ad", and the byte-wise re-read of single blocks.
#include <algorithm>
#include <vector>

#include <unistd.h>

#include "dvxlink/drivers/dma/dmadriver.h"
#include "dvxlink/kit/checksums.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/kit/downloadprogress.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/studyfile.h"
#include "dvxlink/kit/studyprefix.h"
#include "core/fileio.h"
#include "core/progresspacer.h"
#include "core/recordfields.h"

namespace DVX {
using namespace StudyFiles;

namespace {

constexpr std::uint16_t EcgHeaderRequest = 0x6353; // 'S', 'c'
// The first byte comes back as it is, the second as its complement: 0x53 + 0xAC = 0xFF.
constexpr std::uint16_t EcgHeaderEchoes = 0x63AC;
constexpr std::uint16_t BpSerialHeaderRequest = 0x635C; // mode 2: '\', 'c', echoed as they are
constexpr int MemoryHeaderAnswerSize = 18;
constexpr std::uint8_t NewPiece = 'N';
constexpr std::uint8_t SamePiece = 0;
constexpr std::uint8_t PieceTaken = '9';
constexpr std::uint8_t MemoryEnd = '3';
constexpr std::uint8_t EndOfRead = 0x33;
constexpr int BpPieceBytes = 8192;
constexpr std::uint32_t SkippedSignalsBpBytes = 0x4B800;

} // namespace

bool TDmaDriver::progress(int kind, int percent)
{
    return ReportProgress(m_progress, kind, percent);
}

// Reads the device and set-up facts first, since they decide which parts run and go into both file
// prefixes. The callback is held in m_progress only while the parts run.
void TDmaDriver::LoadData(const char* path, TdvxProgressCallback callback)
{
    TdvxDeviceInfo device {};
    TdvxDesktopInfo setup {};
    if (!downloadFacts(path, device, setup))
        return;
    const std::string target = path;
    m_progress = callback;
    // Both parts run whatever the first left; the download answers with the first failure.
    int firstFailure = DvxOk;
    if (setup.EcgRecorded) {
        loadEcg(target, device, setup);
        // Kept aside because loadBp starts by setting LastError to DvxOk.
        firstFailure = LastError;
    }
    if (setup.OscillometricBp || setup.AuscultatoryBp) {
        if (setup.EcgRecorded)
            m_link.Pause(500);
        loadBp(target, device, setup);
        if (firstFailure == DvxOk)
            firstFailure = LastError;
    }
    m_progress = nullptr;
    LastError = firstFailure;
}

void TDmaDriver::loadEcg(const std::string& path, const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup)
{
    LastError = DvxOk;
    // GetEventTable goes by this flag, so a part that ends early leaves no table to serve.
    m_downloaded = false;
    // A refusal at 0 percent ends the part with DvxOk, before a file exists.
    if (!progress(2, 0))
        return;
    // The memory comes only in large block reads: over a serial port (whose block reads need a
    // kernel driver that does not exist here, or are not offered at all) every piece would fail
    // all its tries and leave a ".pak" of nothing.
    if (m_link.Mode() != 1) {
        LastError = DvxBulkDriverMissing;
        return;
    }
    const std::string pakPath = withExt(path, ".pak");
    StudyFile pak;
    // The error is set ahead of the step it belongs to, so that an early return reports it without
    // further code. The same pattern recurs below.
    LastError = DvxFileError;
    if (!pak.Create(pakPath, StudyPrefixBuild(device, setup, 12).Bytes()))
        return;

    LastError = DvxNoAnswer;
    m_link.WriteByte(0);
    m_link.Pause(100);
    std::uint8_t header[MemoryHeaderAnswerSize] = {};
    // The last four header bytes, the block count, are sent back to the recorder; if that write
    // falls short, the start has failed just as without a header.
    if (!m_link.SendByteCommand(EcgHeaderRequest, EcgHeaderEchoes, 0, MemoryHeaderAnswerSize, header)
        || m_link.Write(header + 14, 4) != 4) {
        progress(2, 0);
        pak.Discard();
        return;
    }
    const std::uint32_t blocks = core::GetU32(header, 14);
    // A zero word at offset 10 makes the count 0, whatever the word at 14 says.
    m_pieces.Begin(core::GetU32(header, 10) == 0 ? 0 : blocks);
    m_link.SetLatency(8);
    LastError = DvxOk;

    core::ProgressPacer pace(
        core::ProgressPacer::Start::Waits, [this] { return static_cast<std::uint32_t>(m_link.NowMs()); });
    TDownloadProgress download(m_progress);
    const TPieceRead run = m_pieces.ReadPieces([&] { readPiece(pak.fd); }, LastError, download.Sink(), pace);
    // Sent however the reading ended. The bulk dialogue has to be closed and the link purged
    // before FinishPak, whose re-read callback runs the byte-wise dialogue of ReadBlockAt over the
    // same link.
    m_link.WriteByte(EndOfRead);
    m_link.Pause(100);
    m_link.SetLatency(16);
    m_link.CloseBulkDriver();
    m_link.Purge();
    m_downloaded = true;
    LastError = m_pieces.FinishPak(
        pak, run, true, download.Sink(), [this](int ms) { m_link.Pause(ms); },
        [this](std::uint32_t block, std::uint8_t* bytes) { return ReadBlockAt(block, bytes); });
    if (LastError != DvxOk)
        return;
    UnpackFirstGenerationPak(pakPath, m_progress, LastError, [this](TUnpackOptions& o) {
        // The first ECG recorders' orthogonal lead (channel 2) is inverted, as the USB download does.
        if (HwFirstEcg(m_hwCode))
            o.InvertMask = 4;
        o.Driver = this;
    });
}

// Fetches the piece m_pieces names next, with its tries, and hands it to Accept together with the
// mask of what is still bad. The outcome goes into LastError; DvxOk also stands when no piece is
// left.
void TDmaDriver::readPiece(int fd)
{
    LastError = DvxOk;
    const std::optional<int> next = m_pieces.NextPieceBlocks();
    if (!next)
        return;
    LastError = DvxNoAnswer;
    const int blocks = *next;
    const bool header = blocks == 0;
    // Both kinds of piece end in a four-byte stamp. Two blocks of 522 bytes ask for 1044 bytes,
    // with the stamp at 1040.
    const int asked = header ? TMemoryPieces::HeaderBytes + 4 : blocks * static_cast<int>(PakBlockSize);
    // The header piece has to be announced first; without a nonzero ready byte nothing is read and
    // DvxNoAnswer stands.
    if (header) {
        const std::uint8_t first[2] = { 1, 0 };
        std::uint8_t ready = 0;
        if (m_link.Write(first, 2) != 2 || !m_link.ReadByte(&ready) || ready == 0)
            return;
    }
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(asked), 0);
    const auto stamp = [&] { return core::GetU32(buffer, static_cast<std::size_t>(asked) - 4); };

    // A mask of 0 means nothing is bad; 0xFFFF is the starting value, before any try has been
    // checked.
    std::uint16_t mask = 0xFFFF;
    bool completed = false;
    bool fresh = true;
    bool memoryEnd = false;
    int repeats = 0;
    for (int attempt = 0; attempt < TMemoryPieces::Attempts; ++attempt) {
        // Cleared for each try, so that bytes of an earlier one cannot pass for this one's after a
        // short read.
        std::fill(buffer.begin(), buffer.end(), 0);
        const bool whole = m_link.BulkRead(buffer.data(), asked, false, fresh ? NewPiece : SamePiece) == asked;
        fresh = false;
        completed = completed || whole;
        // A short header counts as wholly bad, while a short data piece still goes through Check.
        mask = whole || !header ? TMemoryPieces::Check(buffer, blocks) : 0xFFFF;
        // The recorder sent the previous piece again: take it (so that it moves on) and ask afresh,
        // never writing it twice.
        const bool repeat = whole && mask == 0 && !header && m_pieces.Repeats(stamp());
        const bool last = attempt == TMemoryPieces::Attempts - 1;
        std::uint8_t answer[2] = {};
        // A 0 reports the piece as good. The last try sends it whatever came, but mask keeps the
        // true result for Accept.
        core::PutU16(answer, 0, repeat || last ? 0 : mask);
        std::uint8_t said = 0;
        if (m_link.Write(answer, 2) == 2 && m_link.ReadByte(&said))
            memoryEnd = memoryEnd || said == MemoryEnd;
        if (repeat) {
            fresh = true;
            if (++repeats <= TMemoryPieces::Attempts) {
                // The loop's increment turns -1 into 0, so the fresh request gets its full number
                // of tries. The repeats counter keeps this from going on for ever.
                attempt = -1;
                continue;
            }
            // Too many repeats: the buffer still holds the previous piece, so it is blanked and
            // checked again, and Accept receives zeros instead of a duplicate.
            std::fill(buffer.begin(), buffer.end(), 0);
            mask = TMemoryPieces::Check(buffer, blocks);
            break;
        }
        // The recorder's own word ends the tries even while the mask still shows something bad.
        if (mask == 0 || said == PieceTaken || said == MemoryEnd)
            break;
    }
    const std::optional<std::uint16_t> left = m_pieces.Accept(buffer, blocks, mask, stamp(), fd);
    if (memoryEnd)
        m_pieces.Finish();
    // An empty result means the piece could not be written. Bad blocks count as DvxNoAnswer only
    // if no try came in at full length.
    if (!left)
        LastError = DvxFileError;
    else
        LastError = *left != 0 && !completed ? DvxNoAnswer : DvxOk;
}

bool TDmaDriver::ReadBlockAt(std::uint32_t block, void* buffer)
{
    if (!buffer)
        return false;
    const std::uint32_t address = m_pieces.BlockAddress(block);
    // Every byte must be answered before the next goes out, and the && chains stop at the first
    // that is not.
    const auto step = [this](std::uint8_t byte, std::uint8_t* answer = nullptr) { return exchange(byte, answer); };
    m_link.Purge();
    // The address goes out high byte first: 0x012345 is sent as 0x01, 0x23, 0x45.
    bool ok = step(0xAA) && step(0x1C) && step(static_cast<std::uint8_t>(address >> 16))
        && step(static_cast<std::uint8_t>(address >> 8)) && step(static_cast<std::uint8_t>(address));
    m_link.Purge();
    for (const std::uint8_t byte : { 0xA5, 0x10, 0x06, 0x9C, 0xA5, 0x0F })
        ok = ok && step(byte);
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::size_t i = 0; ok && i < PakBlockSize; ++i)
        ok = step(0x0A, &out[i]);
    // Sent after a failure too; its own answer does not affect the result. After a failure the
    // buffer may be partly filled.
    step(0x0B);
    m_link.Purge();
    return ok;
}

void TDmaDriver::ReadBlock(std::uint32_t block, void* buffer)
{
    ReadBlockAt(block, buffer);
}

void TDmaDriver::loadBp(const std::string& path, const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup)
{
    const int mode = m_link.Mode();
    // The progress kind that every report of this part carries.
    const int kind = mode == 2 ? 3 : 1;
    LastError = DvxOk;
    if (!progress(kind, 0))
        return;
    if (mode == 3 && !m_link.OpenBulkDriver()) {
        LastError = DvxBulkDriverMissing;
        return;
    }
    StudyFile ad;
    LastError = DvxFileError;
    if (!ad.Create(withExt(path, ".ad"), BpFilePrefix(device, setup).Bytes())) {
        progress(kind, 0);
        return;
    }
    LastError = DvxNoAnswer;
    // From here on each way out has to pass bpModule(false), or a dual-module recorder would stay
    // in its blood-pressure module.
    bpModule(true);
    m_link.WriteByte(0);
    m_link.Pause(100);
    std::uint8_t header[MemoryHeaderAnswerSize] = {};
    const bool serial = mode == 2;
    const bool started = m_link.SendByteCommand(serial ? BpSerialHeaderRequest : EcgHeaderRequest,
        serial ? BpSerialHeaderRequest : EcgHeaderEchoes, 400, MemoryHeaderAnswerSize, header);
    std::uint32_t bytes = core::GetU32(header, 14);
    if (Config().SkipSignals())
        bytes = std::min(bytes, SkippedSignalsBpBytes);
    std::uint8_t sizeBytes[4] = {};
    // The recorder is told the size after the cap, so both sides count the same pieces.
    core::PutU32(sizeBytes, 0, bytes);
    if (!started || m_link.Write(sizeBytes, 4) != 4) {
        bpModule(false);
        m_link.CloseBulkDriver();
        progress(kind, 0);
        ad.Discard();
        return;
    }
    // The table is shared with the ECG part; once cleared, it tells of the blood-pressure pieces
    // alone.
    TBadBlockTable& badTable = m_pieces.BadTable();
    badTable.Clear();
    LastError = DvxOk;

    // Rounded up: 20000 bytes make 3 pieces, the last of 20000 - 16384 = 3616 bytes. With 0 bytes
    // the loop, and its division by count, is skipped.
    const std::uint32_t count = (bytes + BpPieceBytes - 1) / BpPieceBytes;
    bool cancelled = false;
    bool writeFailed = false;
    core::ProgressPacer pace(
        core::ProgressPacer::Start::Waits, [this] { return static_cast<std::uint32_t>(m_link.NowMs()); });
    std::vector<std::uint8_t> piece;
    for (std::uint32_t r = 0; r < count; ++r) {
        const int size = static_cast<int>(std::min<std::uint32_t>(BpPieceBytes, bytes - r * BpPieceBytes));
        // The four extra bytes take the CRC-32 that follows the data.
        piece.assign(static_cast<std::size_t>(size) + 4, 0);
        bool passed = false;
        for (int attempt = 0; attempt < TMemoryPieces::Attempts && !passed; ++attempt) {
            std::fill(piece.begin(), piece.end(), 0);
            const std::uint8_t request = attempt == 0 ? NewPiece : SamePiece;
            int got = 0;
            if (serial)
                got = m_link.WriteByte(request) ? m_link.Read(piece.data(), size + 4) : 0;
            else
                got = m_link.BulkRead(piece.data(), size + 4, false, request);
            passed = got == size + 4
                && Crc32Matches(std::span(piece.data(), static_cast<std::size_t>(size)),
                    core::GetU32(piece, static_cast<std::size_t>(size)));
        }
        // A bad piece is still written, as its last try left it, so that later pieces keep their
        // offsets. The table notes its index and the low 16 bits of the checksum received, and the
        // reading goes on.
        if (!passed) {
            LastError = DvxNoAnswer;
            badTable.Add(static_cast<std::uint16_t>(r), core::GetU16(piece, static_cast<std::size_t>(size)));
        }
        if (!ad.Write(std::span(piece.data(), static_cast<std::size_t>(size)))) {
            writeFailed = true;
            break;
        }
        // Piece 19 of 38 reports 50 percent. A callback answering false stops the reading but is
        // no error: the pieces so far are kept.
        if (m_progress && pace.Due() && !m_progress(kind, static_cast<int>(std::uint64_t { r } * 100 / count))) {
            cancelled = true;
            break;
        }
    }
    m_link.WriteByte(EndOfRead);
    m_link.Pause(100);
    m_link.SetLatency(16);
    bpModule(false);
    m_link.CloseBulkDriver();
    m_link.Purge();
    // The bad-piece table goes behind the data, after a cancelled reading as well.
    if (writeFailed || !ad.Write(badTable.ToBytes())) {
        LastError = DvxFileError;
        progress(kind, 0);
        ad.Discard();
        return;
    }
    if (!cancelled)
        progress(kind, 100);
    if (!ad.Commit())
        LastError = DvxFileError;
}

} // namespace DVX
