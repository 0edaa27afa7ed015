#pragma once

#include <memory>
#include <span>
#include <string>

#include "dvxlink/kit/studyfile.h"
#include "dvxlink/signal/audio.h"
#include "formats/rawvolume.h"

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

// Ends a voice-note ".wav" written under a temporary name: one without samples is dropped,
// otherwise its header gets its sizes and it is renamed into place. False when that failed (the
// file is dropped then).
bool FinishWavFile(StudyFiles::StudyFile& wav, std::uint8_t deviceType);

} // namespace DVX
