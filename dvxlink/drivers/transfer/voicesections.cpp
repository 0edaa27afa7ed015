/*
 * Sorts the voice blocks of a download into sound files. ReadVoiceBlocks fetches them in order and
 * hands each after the first to TVoiceSections, which writes untagged samples straight to the open
 * ".wav" and gathers tagged ones in memory until the tag changes. A gathered note then passes
 * through a temporary file into the container. Finish must follow the last block, since the
 * destructor closes the container without saving the note still in memory.
 */
#include "dvxlink/drivers/transfer/voicesections.h"

#include <algorithm>

#include <unistd.h>

#include "dvxlink/kit/downloadprogress.h"
#include "dvxlink/kit/fileutils.h"
#include "core/fileio.h"
#include "core/recordfields.h"

namespace DVX {

TVoiceSections::TVoiceSections(const std::string& studyPath, std::uint8_t deviceType, int startMinute)
    : m_volumePath(StripFileExt(studyPath) + ".wv\xD1\x81") // ".wvс": the last letter is Cyrillic es
    , m_startMinute(startMinute)
{
    m_stream.DeviceType = deviceType;
}

TVoiceSections::~TVoiceSections()
{
    if (m_volume)
        m_volume->Close();
}

TVoiceSections::TBlock TVoiceSections::TakeBlock(
    std::span<const std::uint8_t> block, std::size_t sampleBytes, bool keepSections, int wavFd)
{
    constexpr std::size_t TagAt = 1020;
    // The tag needs two bytes at 1020, so a block shorter than 1022 ends the notes.
    if (block.size() < TagAt + 2 || sampleBytes > block.size())
        return TBlock::Stop;
    const int tag = block[TagAt] | block[TagAt + 1] << 8;
    const std::span<const std::uint8_t> packed = block.first(sampleBytes);
    if (tag == 0)
        return WriteVoiceSamples(wavFd, packed) ? TBlock::Taken : TBlock::WriteFailed;
    if (!keepSections)
        return TBlock::Stop;
    Take(tag, packed);
    return TBlock::Taken;
}

void TVoiceSections::Take(int tag, std::span<const std::uint8_t> packed)
{
    if (m_previousTag < 0 || tag == m_previousTag)
        AppendAudioSamples12(m_stream, packed);
    else
        save(m_previousTag);
    m_previousTag = tag;
}

void TVoiceSections::Finish()
{
    // Without any tagged block the tag is still -1, but the stream is empty and save returns
    // before using it.
    save(m_previousTag);
    if (m_volume)
        m_volume->Close();
    m_volume.reset();
}

void TVoiceSections::save(int tag)
{
    if (m_stream.Bytes.empty())
        return;
    const std::string temp = TempFileName("");
    if (!temp.empty() && SaveAudioToWav(m_stream, temp)) {
        // The container is created with the first saved note; when that fails, the next note tries
        // again.
        if (!m_volume) {
            m_volume = std::make_unique<formats::TRawVolume>();
            if (!m_volume->Create(m_volumePath))
                m_volume.reset();
        }
        // With a start at minute 600, tag 605 gives 75000; a tag below the start is held at 0, as
        // a negative value would wrap in the unsigned cast.
        if (m_volume)
            m_volume->AddFileSection(static_cast<std::uint32_t>(std::max(0, (tag - m_startMinute) * 15000)), temp);
    }
    if (!temp.empty())
        ::unlink(temp.c_str());
    // Cleared even when saving failed, so that these samples do not run into the next note.
    m_stream.Clear();
}

bool WriteVoiceSamples(int fd, std::span<const std::uint8_t> packed)
{
    TAudioStream samples;
    AppendAudioSamples12(samples, packed);
    return core::WriteAll(fd, samples.Bytes);
}

bool FinishWavFile(StudyFiles::StudyFile& wav, std::uint8_t deviceType, bool whole)
{
    if (!whole) {
        wav.Discard();
        return false;
    }
    if (::lseek(wav.fd, 0, SEEK_END) <= static_cast<off_t>(WavHeaderSize)) {
        wav.Discard();
        return true;
    }
    if (WriteWavHeader(wav.fd, deviceType, 0) && wav.Commit())
        return true;
    wav.Discard();
    return false;
}

TVoiceRead ReadVoiceBlocks(int headerBlocks, std::uint16_t study, std::size_t blockBytes, std::size_t sampleBytes,
    bool keepSections, TVoiceSections& sections, int wavFd,
    const std::function<bool(int index, std::vector<std::uint8_t>& block)>& read, IProgress* progress)
{
    const int blocks = headerBlocks == 0 || headerBlocks == 0xFFFF ? 500 : headerBlocks;
    TVoiceRead result;
    std::vector<std::uint8_t> block(blockBytes);
    for (int count = 0; count < blocks; ++count) {
        // The size is checked before the study number is read, as the callback may resize the
        // block.
        if (!read(count, block) || block.size() < 1020 || core::GetU16(block, 1018) != study)
            break;
        if (count > 0) {
            const auto taken = sections.TakeBlock(block, sampleBytes, keepSections, wavFd);
            if (taken == TVoiceSections::TBlock::WriteFailed)
                result.WriteFailed = true;
            if (taken != TVoiceSections::TBlock::Taken)
                break;
        }
        // Block 0 gives no report either; with 500 blocks, index 249 reports 50.
        if (count % 10 != 0 && progress != nullptr
            && progress->Report(DownloadKindAux, std::min(100, (count + 1) * 100 / blocks), 100)) {
            result.Stopped = true;
            break;
        }
    }
    return result;
}

} // namespace DVX
