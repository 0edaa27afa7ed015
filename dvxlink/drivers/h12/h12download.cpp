// The study download of TH12Driver: the ECG memory into the ".pak" (or the memory image ".img" of
// the card-type models) and its unpacking, the order of the download's parts, the event table.
#include "dvxlink/drivers/h12/h12driver.h"

#include <algorithm>
#include <cstring>

#include "dvxlink/kit/commands.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/kit/downloadprogress.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/studyfile.h"
#include "dvxlink/kit/studyprefix.h"
#include "dvxlink/links/card/cardsupport.h"
#include "dvxlink/unpack/cardunpack.h"
#include "dvxlink/unpack/unpack.h"
#include "core/recordfields.h"

namespace DVX {
using namespace RecorderCmd;
using namespace StudyFiles;

namespace {

constexpr int MemoryHeaderAnswerBytes = 52;
constexpr std::size_t HeaderFramesAt = 44;
constexpr std::size_t HeaderBlocksAt = 48;
// The memory image's byte 0 is card sector 8446: the 1024-byte prefix takes the place of sectors
// 8446 and 8447, and the recorder's memory begins at sector 8448.
constexpr std::uint32_t ImageFirstSector = CardFirstDataSector - 6;

// The recorder as the download found it. The card unpacker prefixes the study's files with its
// description and set-up; it gets them from here rather than from the recorder in the middle of
// the unpack, so every file of the study carries the set-up the ECG was downloaded with.
class TDownloadedRecorder final : public TBaseDriver
{
public:
    TDownloadedRecorder(const TdvxDeviceInfo& device, const TdvxDesktopInfo& desktop)
        : m_device(device)
        , m_desktop(desktop)
    {
    }
    void GetDeviceInfo(TdvxDeviceInfo* info) override
    {
        if (info)
            *info = m_device;
        LastError = DvxOk;
    }
    void GetDesktop(TdvxDesktopInfo* setup) override
    {
        if (setup)
            *setup = m_desktop;
        LastError = DvxOk;
    }

private:
    TdvxDeviceInfo m_device;
    TdvxDesktopInfo m_desktop;
};

// The unpacking switches both unpackers take from the set-up and the option words (those of the
// recorder, or those stored in the image's set-up sector): the channels' polarity, the pacemaker
// channels, the filters and the converter depth of the settings, and the lead scales.
void LaterGenerationUnpackOptions(
    TUnpackOptions& o, const TdvxDesktopInfo& d, std::uint64_t optionsA, std::uint64_t optionsB)
{
    o.InvertAll = 1;
    const int leads = d.ChannelCount - d.PacemakerChannels;
    if (leads == 2)
        o.InvertMask = 2;
    else if (leads == 3)
        o.InvertMask = d.OrthogonalLeads ? 4 : 6;
    o.UnsignedOutput = leads < 4 ? 1 : 0;
    LaterGenerationInputOptions(o, optionsA, optionsB);
    const int paceChannels = d.PacemakerChannels;
    if (paceChannels > 0 && (o.MergePace || paceChannels == 1) && leads >= 0 && leads < 32)
        o.InvertMask |= 1u << leads;
}

} // namespace

bool TH12Driver::ecgProgress(int kind, int percent)
{
    return !m_ecgProgress || m_ecgProgress(kind, percent);
}

void TH12Driver::LoadData(const char* path, TdvxProgressCallback progress)
{
    if (!path) {
        LastError = DvxFileError;
        return;
    }
    const std::uint8_t hw = m_id.HwCode;
    if (HwInList9(hw) && !HwIs208(hw) && !OptionBit(m_id.OptionsB, 28)) {
        LastError = DvxNotSupported;
        return;
    }
    const std::string target = path;
    TdvxDeviceInfo device {};
    GetDeviceInfo(&device);
    if (LastError != DvxOk)
        return;
    TdvxDesktopInfo desktop {};
    GetDesktop(&desktop);
    if (LastError != DvxOk)
        return;
    // The signal files know eight recorded leads; the unpacker derives the other four. The set-up
    // counts the pacemaker channels in with the leads.
    if (desktop.ChannelCount - desktop.PacemakerChannels == 12)
        desktop.ChannelCount = static_cast<std::uint8_t>(8 + desktop.PacemakerChannels);
    m_loadDevice = device;
    m_ecgProgress = progress;

    TFirstFailure failure(LastError);
    bool ecgDone = false;
    if (desktop.EcgRecorded) {
        LoadEcg(target, StudyPrefixBuild(device, desktop, device.Flag85 ? 14 : 12), desktop);
        ecgDone = LastError == DvxOk;
        failure.Keep();
    }
    if (desktop.MotionChannel && !OptionBit(m_id.OptionsA, 7)) {
        if (ecgDone)
            pause(500);
        LoadAcc(target, StudyPrefixBuild(device, desktop, 12), device.ExtraChannels, progress);
        failure.Keep();
    }
    if (desktop.VoiceNote && OptionBit(m_id.OptionsB, 29)) {
        LoadAudioNote(target.c_str(), progress);
        failure.Keep();
    }
    m_ecgProgress = nullptr;
    failure.Answer();
}

void TH12Driver::LoadEcg(
    const std::string& path, const formats::TStudyFilePrefix& prefix, const TdvxDesktopInfo& desktop)
{
    LastError = DvxOk;
    // The event table belongs to this download only.
    m_downloadComplete = false;
    m_ecgEvents.Clear();
    if (!ecgProgress(2, 0))
        return;
    const std::string saved = withExt(path, HwInList9(m_id.HwCode) ? ".img" : ".pak");
    StudyFile file;
    LastError = DvxFileError;
    if (!file.Create(saved, prefix.Bytes()))
        return;

    LastError = DvxNoAnswer;
    if (!BeginEcgRead(desktop)) {
        ecgProgress(2, 0);
        file.Discard();
        return;
    }
    LastError = DvxOk;

    core::ProgressPacer pace(core::ProgressPacer::Start::Waits, [this] { return static_cast<std::uint32_t>(nowMs()); });
    TDownloadProgress download(m_ecgProgress);
    const TPieceRead run = m_ecgPieces.ReadPieces([&] { ReadEcgChunk(file.fd); }, LastError, download.Sink(), pace);
    EndEcgRead();
    // These recorders take no block re-reads, so no settling pause is needed before the table.
    LastError = m_ecgPieces.FinishPak(file, run, false, download.Sink(), [](int) {}, {});
    if (LastError != DvxOk)
        return;
    if (!unpackEcg(saved, desktop)) {
        LastError = DvxUnpackError;
        ecgProgress(5, 100);
    }
}

bool TH12Driver::BeginEcgRead(const TdvxDesktopInfo& desktop)
{
    std::uint8_t answer[MemoryHeaderAnswerBytes] = {};
    if (!command(CmdMemoryHeader, nullptr, 0, answer, MemoryHeaderAnswerBytes)
        || core::GetU16(answer, 0) != MemoryHeaderMarker)
        return false;
    const std::uint32_t frames = core::GetU32(answer, HeaderFramesAt);
    const std::uint32_t blocks = core::GetU32(answer, HeaderBlocksAt);
    TPieceFormat format;
    format.Plain = HwInList9(m_id.HwCode);
    format.ByteSum = OptionBit(m_id.OptionsB, 30);
    format.StampFirstWord = true;
    m_ecgPieces.Begin(frames == 0 ? 0 : blocks, format);
    if (desktop.PieceRecording) {
        const SYSTEMTIME start = desktop.StudyStart;
        m_ecgPieces.TakeSegments(answer, start, desktop.EcgRate ? desktop.EcgRate : 250);
    }
    std::uint8_t params[6] = {};
    core::PutU32(params, 0, blocks);
    params[5] = 0xFF;
    if (!command(CmdStartRead, params, 6, nullptr, 0))
        return false;
    m_link.SetLatency(8);
    m_downloadComplete = false;
    return true;
}

void TH12Driver::ReadEcgChunk(int fd)
{
    LastError = ReadUsbPiece(m_ecgPieces, m_usb, fd);
}

void TH12Driver::EndEcgRead()
{
    m_usb.SendControl(ControlEndOfRead);
    m_link.SetLatency(16);
    pause(400);
    m_downloadComplete = true;
}

bool TH12Driver::unpackEcg(const std::string& source, const TdvxDesktopInfo& desktop)
{
    const std::string target = withExt(source, ".ecg");
    TDownloadedRecorder recorder(m_loadDevice, desktop);
    if (HwInList9(m_id.HwCode)) {
        TCardSupport card;
        if (!card.OpenImage(source, ImageFirstSector))
            return false;
        TCardUnpack unpack;
        const TRecorderDesktop& sector = card.Desktop();
        LaterGenerationUnpackOptions(unpack.Options, desktop, sector.CapabilitySet1(), sector.CapabilitySet2());
        unpack.Options.Progress = m_ecgProgress;
        m_ecgEvents.Attach(unpack.Options, &recorder);
        unpack.SetClock([this] { return static_cast<std::uint32_t>(nowMs()); });
        return unpack.UnpackCard(&card, target);
    }
    TUnpack12 unpack;
    TUnpackOptions& o = unpack.Options;
    LaterGenerationUnpackOptions(o, desktop, m_id.OptionsA, m_id.OptionsB);
    o.Progress = m_ecgProgress;
    m_ecgEvents.Attach(o, &recorder);
    const TSegmentTable& segments = m_ecgPieces.Segments();
    o.PauseCount = static_cast<int>(std::min<std::uint32_t>(segments.Count, TSegmentTable::Entries));
    for (int i = 0; i < o.PauseCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        o.PauseAt[i] = static_cast<int>(segments.Start[k]);
        o.PauseLength[i] = static_cast<int>(segments.Length[k]);
    }
    return unpack.Unpack(source, target);
}

void TH12Driver::GetEventTable(TdvxEvent* events)
{
    if (!events)
        return;
    if (m_ecgEvents.Count() > 0) {
        m_ecgEvents.CopyTo(events);
        LastError = DvxOk;
        return;
    }
    if (!m_downloadComplete) {
        std::memset(events, 0, sizeof(TdvxEvent) * TdvxEventTableSize);
        LastError = DvxNotSupported;
        return;
    }
    std::size_t used = m_ecgPieces.PutEventMarks(events);
    const TSegmentTable& segments = m_ecgPieces.Segments();
    for (std::uint32_t k = 0; k < segments.Count && used < TdvxEventTableSize; ++k, ++used) {
        events[used].Kind = 2;
        events[used].Value = segments.Start[k];
    }
    LastError = DvxOk;
}

} // namespace DVX
