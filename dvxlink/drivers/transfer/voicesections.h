#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dvxlink/kit/studyfile.h"
#include "dvxlink/signal/audio.h"
#include "formats/rawvolume.h"
#include "core/progress.h"

// The tagged voice notes of a download: the blocks of one tag (the minute of the day the note was
// spoken) form one note, saved as a section of the study's voice container (".wvс") when the tag
// changes and at the end. Shared by the drivers whose recorders tag their voice blocks.
namespace DVX {

class TVoiceSections
{
public:
    // `studyPath`: the study's name (its extension is replaced); `startMinute`: the minute of the
    // day the recording started, which numbers the sections.
    TVoiceSections(const std::string& studyPath, std::uint8_t deviceType, int startMinute);
    ~TVoiceSections();
    TVoiceSections(const TVoiceSections&) = delete;
    TVoiceSections& operator=(const TVoiceSections&) = delete;

    // What became of a voice block.
    enum class TBlock
    {
        Taken,
        Stop, // a tagged block while no sections are kept: the notes end here
        WriteFailed, // the ".wav" did not take the samples
    };
    // One voice block after the first: its first `sampleBytes` bytes are packed 12-bit pairs, its
    // tag the u16 at 1020. An untagged block's samples go to the ".wav" `wavFd`; a tagged one's
    // join the note of its tag while `keepSections` holds.
    TBlock TakeBlock(std::span<const std::uint8_t> block, std::size_t sampleBytes, bool keepSections, int wavFd);
    // One tagged block: its packed 12-bit samples join the note of its tag; a block with another
    // tag ends the note so far (and is not kept itself).
    void Take(int tag, std::span<const std::uint8_t> packed);
    // Saves the last note and closes the container.
    void Finish();

private:
    void save(int tag);

    std::string m_volumePath;
    int m_startMinute;
    TAudioStream m_stream;
    std::unique_ptr<formats::TRawVolume> m_volume;
    int m_previousTag = -1;
};

// How reading the voice blocks of a download ended.
struct TVoiceRead
{
    bool WriteFailed = false; // the ".wav" did not take the samples
    bool Stopped = false; // the progress callback stopped it
};

// The voice blocks of a study, after its memory header told their count (`headerBlocks`; 0 and
// 0xFFFF leave it open: 500) and the study's number: `read` fetches block `index` into `block`
// (false: it could not be had) until one fails or belongs to another study (u16 at 1018). The first
// block holds no sound; each later one goes to `sections` (TakeBlock with `sampleBytes` and
// `keepSections`) and the ".wav" `wavFd`. `progress` (may be null) gets the percentage after
// every block but each tenth, as Report(DownloadKindAux, percent, 100); a report that answers
// true stops.
TVoiceRead ReadVoiceBlocks(int headerBlocks, std::uint16_t study, std::size_t blockBytes, std::size_t sampleBytes,
    bool keepSections, TVoiceSections& sections, int wavFd,
    const std::function<bool(int index, std::vector<std::uint8_t>& block)>& read, IProgress* progress);

// Packed 12-bit samples appended to an open ".wav" as 16-bit samples (AppendAudioSamples12); true
// when all were written.
bool WriteVoiceSamples(int fd, std::span<const std::uint8_t> packed);

// Ends a voice-note ".wav" written under a temporary name: one without samples is dropped,
// otherwise its header gets its sizes and it is renamed into place. A note that is not `whole`
// (its samples did not all reach the disk) is dropped too, so that an earlier ".wav" of the study
// stays as it was. False when it was not whole or could not be put in place.
bool FinishWavFile(StudyFiles::StudyFile& wav, std::uint8_t deviceType, bool whole);

} // namespace DVX
