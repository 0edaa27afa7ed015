// The accelerometer memory and the voice note of TH12Driver's download.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "dvxlink/drivers/h12/h12driver.h"
#include "dvxlink/drivers/transfer/motionunits.h"
#include "dvxlink/kit/commands.h"
#include "dvxlink/kit/downloadprogress.h"
#include "dvxlink/kit/fileutils.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/studyfile.h"
#include "dvxlink/signal/audio.h"
#include "formats/rawvolume.h"
#include "core/fileio.h"
#include "core/progresspacer.h"
#include "core/recordfields.h"

namespace DVX {
using namespace RecorderCmd;
using namespace StudyFiles;

namespace {

constexpr std::uint16_t CmdVoiceHeader = 0x6853;
constexpr std::uint16_t VoiceHeaderMarker = 0x68AC;
constexpr std::uint16_t CmdVoicePiece = 0x7053;
constexpr int VoicePieceBytes = 1024;
constexpr std::size_t VoiceSampleBytes = 1017; // 678 packed 12-bit samples; the rest is the piece's own
constexpr int ShortReplyWord = 1;

} // namespace

bool TH12Driver::BeginAccRead()
{
    LastError = DvxNoAnswer;
    std::uint8_t header[20] = {};
    if (!command(CmdMemoryHeader2, nullptr, 0, header, 20) || core::GetU16(header, 0) != MemoryHeader2Marker)
        return false;
    m_accBytes = core::GetU32(header, 16);
    m_accChunks = m_accBytes / MotionChunkBytes + (m_accBytes % MotionChunkBytes != 0 ? 1 : 0);
    std::uint8_t start[6] = {};
    core::PutU32(start, 0, m_accBytes);
    start[5] = 0xFF;
    // A lost echo of the start is not taken as a failure: every chunk's units are checked anyway.
    command(CmdStartRead, start, 6, nullptr, 0);
    m_link.SetLatency(10);
    LastError = DvxOk;
    return true;
}

bool TH12Driver::ReadAccChunk(std::uint32_t index, std::vector<std::uint8_t>& chunk)
{
    const auto size = static_cast<int>(
        std::min<std::uint64_t>(MotionChunkBytes, m_accBytes - std::uint64_t { index } * MotionChunkBytes));
    chunk.assign(static_cast<std::size_t>(size), 0);
    std::uint16_t word = 0;
    for (int attempt = 0; attempt < MotionChunkAttempts; ++attempt) {
        std::fill(chunk.begin(), chunk.end(), 0);
        if (m_usb.ReadMemoryBlock(chunk.data(), size, word, false) && MotionUnitsGood(chunk)) {
            LastError = DvxOk;
            return true;
        }
        word = 0xFFFF;
        if (m_usb.Adapter().Kind == AdapterUsbToSpi) {
            // The bridge may still hold the rest of the failed transfer: read it away first.
            m_usb.ReadRaw(chunk.data(), size);
            m_usb.Reset();
        }
    }
    LastError = DvxNoAnswer;
    return false;
}

void TH12Driver::EndAccRead()
{
    m_usb.SendControl(ControlEndOfRead);
    m_link.SetLatency(16);
    pause(100);
}

void TH12Driver::LoadAcc(
    const std::string& path, const formats::TStudyFilePrefix& prefix, int kind, TdvxProgressCallback progress)
{
    LastError = DvxOk;
    if (!ReportProgress(progress, 7, 0))
        return;
    using namespace formats::prefixfield;
    formats::TStudyFilePrefix p = prefix;
    p.SetNumber(Rate, kind == 1 ? 16 : 31, formats::PrefixNumberForm::Right4);
    p.SetNumber(Channels, 3, formats::PrefixNumberForm::Right4);
    p.SetNumber(AuxChannels, 0, formats::PrefixNumberForm::Right4);
    p.SetLeadsText(3, 12);
    StudyFile acc;
    if (!acc.Create(withExt(path, ".acc"), p.Bytes())) {
        LastError = DvxFileError;
        return;
    }
    if (!BeginAccRead()) {
        acc.Discard();
        return;
    }

    std::vector<std::uint8_t> chunk;
    std::vector<std::int16_t> values;
    std::vector<std::uint8_t> bytes;
    bool writeFailed = false;
    bool cancelled = false;
    core::ProgressPacer pace(core::ProgressPacer::Start::Waits, [this] { return static_cast<std::uint32_t>(nowMs()); });
    for (std::uint32_t r = 0; r < m_accChunks; ++r) {
        if (!ReadAccChunk(r, chunk))
            break;
        values.clear();
        AppendMotionUnits(chunk, kind, values);
        bytes.clear();
        AppendMotionValueBytes(values, bytes);
        if (!acc.Write(bytes)) {
            writeFailed = true;
            break;
        }
        if (pace.Due() && !ReportProgress(progress, 7, static_cast<int>(std::uint64_t { r + 1 } * 100 / m_accChunks))) {
            cancelled = true;
            break;
        }
    }
    EndAccRead();
    if (writeFailed) {
        acc.Discard();
        ReportProgress(progress, 7, 0);
        LastError = DvxFileError;
        return;
    }
    if (!cancelled)
        ReportProgress(progress, 7, 100);
    // What was read before a chunk that stayed bad is the start of the motion signal and is kept;
    // the motion is the study's side signal, so the download (whose ECG came whole) is not failed
    // for it, as in the first-generation recorders' download.
    LastError = acc.Commit() ? DvxOk : DvxFileError;
}

void TH12Driver::LoadAudioNote(const char* path, TdvxProgressCallback progress)
{
    if (!path) {
        LastError = DvxFileError;
        return;
    }
    LastError = DvxNoAnswer;
    std::uint8_t header[8] = {};
    if (!command(CmdVoiceHeader, nullptr, 0, header, 8) || core::GetU16(header, 0) != VoiceHeaderMarker)
        return;
    LastError = DvxOk;
    const int count = core::GetU16(header, 6);
    bool cancelled = false;
    TAudioStream stream;
    stream.DeviceType = DeviceTypeOfHwCode(m_id.HwCode, m_id.OptionsB);
    stream.OptionSetB = m_id.OptionsB;
    if (count > 1) {
        std::uint32_t position = core::GetU32(header, 2);
        std::vector<std::uint8_t> piece(VoicePieceBytes);
        for (int counter = 0; counter < count; counter += 2, position += 2) {
            std::uint8_t params[6] = {};
            core::PutU32(params, 0, position);
            core::PutU16(params, 4, 2);
            if (!command(CmdVoicePiece, params, 6, piece.data(), VoicePieceBytes, ShortReplyWord)) {
                LastError = DvxNoAnswer;
                break;
            }
            AppendAudioSamples12(stream, std::span(piece).first(VoiceSampleBytes));
            if (counter % 10 != 0 && !ReportProgress(progress, 7, std::min(100, (counter + 2) * 100 / count))) {
                cancelled = true;
                break;
            }
        }
    }
    if (!stream.Bytes.empty()) {
        // The note goes into the ".wav" and, as the voice container's only section, to the start
        // of the study's time line; both are written whole under temporary names before either
        // takes its name.
        const int rate = AudioSampleRate(stream.DeviceType, stream.OptionSetB);
        std::vector<std::uint8_t> wavBytes(WavHeaderSize + stream.Bytes.size());
        const auto head = WavHeader(wavBytes.size(), rate);
        std::copy(head.begin(), head.end(), wavBytes.begin());
        std::copy(stream.Bytes.begin(), stream.Bytes.end(), wavBytes.begin() + WavHeaderSize);

        StudyFile wav;
        core::PartFile volumeFile(withExt(path, ".wv\xD1\x81")); // ".wvс": the last letter is Cyrillic es
        formats::TRawVolume volume;
        const bool written = wav.Create(withExt(path, ".wav"), wavBytes) && volumeFile.Create() >= 0
            && volume.Create(volumeFile.PartName())
            && volume.AddSection(0, wavBytes.data(), static_cast<std::uint32_t>(wavBytes.size()));
        volume.Close();
        bool committed = false;
        if (written && wav.Commit()) {
            BackupExistingFile(volumeFile.Target());
            committed = volumeFile.Commit(true);
        }
        if (!committed) {
            wav.Discard();
            volumeFile.Discard();
            LastError = DvxFileError;
            return;
        }
    }
    if (!cancelled)
        ReportProgress(progress, 7, 100);
}

} // namespace DVX
