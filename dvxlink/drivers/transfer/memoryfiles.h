#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dvxlink/api/callbacks.h"
#include "dvxlink/drivers/transfer/recorderlink.h"
#include "dvxlink/kit/downloadprogress.h"
#include "dvxlink/kit/studyfile.h"
#include "dvxlink/unpack/pakfile.h"
#include "formats/studyfileprefix.h"
#include "formats/tdvxdesktopinfo.h"
#include "core/datetime.h"
#include "core/progresspacer.h"

// The study files that the maker's recorders give out of their memory the same way whatever link
// carries it: the blood-pressure memory's ".ad" (progress kind 1) and the voice note's ".wav"
// (kind 7). How a piece of memory is read is the link's; the driver hands it in.
namespace DVX {

// One ".ad" download: the file after its prefix, the memory in 8192-byte chunks of which the first
// carries the file's own header, the table of the chunks that stayed bad, and the file put in
// place under its name. Every step sets the last error it ends with.
class TBpMemoryFile
{
public:
    static constexpr int ChunkBytes = 8192;
    // The largest blood-pressure memory a recorder has; a header that says more is cut to it.
    static constexpr std::uint32_t MaxMemoryBytes = 1u << 24;

    // `progress` may be null: every report then passes.
    TBpMemoryFile(std::atomic<std::int32_t>& lastError, TdvxProgressCallback progress);

    // LastError 0 and the first report, then the file under a temporary name after `prefix` (-3
    // and a report at 0 when it cannot be made). False when the download ends here.
    bool Create(const std::string& path, const formats::TStudyFilePrefix& prefix);
    // The memory did not come: a report at 0 and no file.
    void Abandon();
    // The chunk `index` of `size` bytes into `chunk` (left `size` bytes long); false when it stayed
    // bad, after the reader noted it in its bad table and set the last error.
    using ReadChunk = std::function<bool(std::uint32_t index, int size, std::vector<std::uint8_t>& chunk)>;
    // The `bytes` of memory (at most MaxMemoryBytes; the first 0x4B800 only with the SkipSignals setting) chunk by
    // chunk into the file, the first chunk's first 1024 bytes replaced by the file header of `facts` and `setup`. A
    // report follows a chunk when `pace` is due; a false answer cancels. With `stopOnBadChunk` a bad chunk that no
    // report followed ends the reading.
    void ReadChunks(std::uint32_t bytes, const TBpHeaderFacts& facts, const TdvxDesktopInfo& setup,
        core::ProgressPacer& pace, bool stopOnBadChunk, const ReadChunk& read);
    // The bad table after the chunks and the file put in place, with a last report at 100 unless
    // the reading was cancelled; -3, a report at 0 and no file when a write failed.
    void Finish(const TBadBlockTable& table);

private:
    bool report(int percent) const { return ReportProgress(m_progress, 1, percent); }

    std::atomic<std::int32_t>& m_lastError;
    TdvxProgressCallback m_progress;
    StudyFiles::StudyFile m_file;
    bool m_cancelled = false;
    bool m_writeFailed = false;
};

// Where a recorder's voice note comes from.
struct TVoiceNoteSource
{
    std::size_t BlockBytes = 0; // one voice block as the link delivers it
    std::size_t SampleBytes = 0; // the block's packed samples; its tags follow
    // The memory header, which counts the voice blocks; false when the recorder did not give it
    // (or did not start the read).
    std::function<bool(std::uint8_t (&header)[20])> ReadHeader;
    std::function<bool(int index, std::vector<std::uint8_t>& block)> ReadBlock;
    std::function<void()> End; // what the link needs once the blocks are read
};

// The voice note beside the study `path` as a ".wav" (and, with `keepSections`, the voice
// container's sections) of a recorder of `deviceType` whose study started at `studyStart`. The last
// error: -3 for a null path or when the ".wav" cannot be made (no report) or did not take every sample, -2 (and a
// report at 0) when the header did not come, else 0. Progress kind 7, with a last report at 100
// unless the callback stopped the reading.
void LoadVoiceNote(const char* path, std::uint8_t deviceType, const SYSTEMTIME& studyStart, bool keepSections,
    const TVoiceNoteSource& source, std::atomic<std::int32_t>& lastError, TdvxProgressCallback progress);

} // namespace DVX
