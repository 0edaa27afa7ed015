/*
 * Writes two kinds of download from a recorder's memory: the blood-pressure ".ad" and the voice
 * note's ".wav". For the ".ad" the driver calls Create, then ReadChunks, then Finish, or Abandon
 * in place of the last two when no memory came. ReadChunks only flags a failed write or a cancel,
 * and Finish goes by those flags. LoadVoiceNote does its whole job in one call, from creating the
 * file to the last report.
 */
#include "dvxlink/drivers/transfer/memoryfiles.h"

#include <algorithm>
#include <array>

#include "dvxlink/drivers/transfer/voicesections.h"
#include "dvxlink/kit/basedriver.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/kit/downloadprogress.h"
#include "dvxlink/kit/fileutils.h"
#include "dvxlink/signal/audio.h"
#include "core/recordfields.h"

namespace DVX {
using namespace StudyFiles;

namespace {

constexpr std::uint32_t SkippedSignalsBytes = 0x4B800;

} // namespace

TBpMemoryFile::TBpMemoryFile(std::atomic<std::int32_t>& lastError, TdvxProgressCallback progress)
    : m_lastError(lastError)
    , m_progress(progress)
{
}

bool TBpMemoryFile::Create(const std::string& path, const formats::TStudyFilePrefix& prefix)
{
    m_lastError = DvxOk;
    // A refusal here ends the download with last error 0, before a file exists, so there is
    // nothing to discard.
    if (!report(0))
        return false;
    m_lastError = DvxFileError;
    if (!m_file.Create(withExt(path, ".ad"), prefix.Bytes())) {
        report(0);
        return false;
    }
    return true;
}

void TBpMemoryFile::Abandon()
{
    report(0);
    m_file.Discard();
}

void TBpMemoryFile::ReadChunks(std::uint32_t bytes, const TBpHeaderFacts& facts, const TdvxDesktopInfo& setup,
    core::ProgressPacer& pace, bool stopOnBadChunk, const ReadChunk& read)
{
    // The size comes from the recorder's memory header: never more than its memory holds.
    bytes = std::min(bytes, MaxMemoryBytes);
    if (Config().SkipSignals())
        bytes = std::min(bytes, SkippedSignalsBytes);
    // Rounded up so that a short tail gets its own chunk: 20000 bytes make 3 chunks of 8192, 8192
    // and 3616. Zero bytes make none, and then no file header is written either.
    const std::uint32_t count = (bytes + ChunkBytes - 1) / ChunkBytes;
    std::vector<std::uint8_t> chunk;
    for (std::uint32_t c = 0; c < count; ++c) {
        const int size = static_cast<int>(std::min<std::uint32_t>(ChunkBytes, bytes - c * ChunkBytes));
        const bool good = read(c, size, chunk);
        if (c == 0) {
            // The file's own header takes the place of the memory's first 1024 bytes.
            const auto header = MakeBpFileHeader(chunk, facts, setup);
            // A memory shorter than the header is padded with zeros to hold it. The header had to
            // be built first, since it is made from the bytes it now replaces.
            chunk.resize(std::max(chunk.size(), header.size()), 0);
            std::copy(header.begin(), header.end(), chunk.begin());
        }
        if (!m_file.Write(chunk)) {
            m_writeFailed = true;
            return;
        }
        const bool reported = m_progress && pace.Due();
        if (reported && !m_progress(1, static_cast<int>(std::uint64_t { c } * 100 / count))) {
            m_cancelled = true;
            return;
        }
        if (!good && stopOnBadChunk && !reported)
            return;
    }
}

void TBpMemoryFile::Finish(const TBadBlockTable& table)
{
    if (m_writeFailed || !m_file.Write(table.ToBytes())) {
        m_lastError = DvxFileError;
        report(0);
        m_file.Discard();
        return;
    }
    // A cancelled download keeps its chunks and table and is still put in place; only the report
    // at 100 is left out.
    if (!m_cancelled)
        report(100);
    if (!m_file.Commit())
        m_lastError = DvxFileError;
}

void LoadVoiceNote(const char* path, std::uint8_t deviceType, const SYSTEMTIME& studyStart, bool keepSections,
    const TVoiceNoteSource& source, std::atomic<std::int32_t>& lastError, TdvxProgressCallback progress)
{
    const auto report = [progress](int percent) { return !progress || progress(7, percent); };
    // Set ahead so that both early returns leave this error.
    lastError = DvxFileError;
    if (!path)
        return;
    StudyFile wav;
    const std::array<std::uint8_t, WavHeaderSize> blankHeader {};
    if (!wav.Create(withExt(path, ".wav"), blankHeader))
        return;
    lastError = DvxOk;
    std::uint8_t header[20] = {};
    if (!source.ReadHeader(header)) {
        lastError = DvxNoAnswer;
        wav.Discard();
        report(0);
        return;
    }
    TVoiceSections sections(path, deviceType, studyStart.wHour * 60 + studyStart.wMinute);
    TDownloadProgress download(progress);
    const TVoiceRead run = ReadVoiceBlocks(core::GetU16(header, 4), core::GetU16(header, 2), source.BlockBytes,
        source.SampleBytes, keepSections, sections, wav.fd, source.ReadBlock, download.Sink());
    // The link is ended even when the reading stopped early or a write failed, but not when the
    // header never came.
    source.End();
    if (!FinishWavFile(wav, deviceType, !run.WriteFailed))
        lastError = DvxFileError;
    sections.Finish();
    if (!run.Stopped)
        report(100);
}

} // namespace DVX
