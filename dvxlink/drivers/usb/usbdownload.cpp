// The study download of TUsbDriver: the ECG memory into the ".pak" and its unpacking, the
// blood-pressure memory into the ".ad", the event table.
#include <algorithm>
#include <cstring>
#include <memory>

#include <unistd.h>

#include "dvxlink/kit/bits.h"
#include "dvxlink/kit/checksums.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/kit/downloadprogress.h"
#include "dvxlink/kit/converters.h"
#include "dvxlink/kit/fileutils.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/studyprefix.h"
#include "dvxlink/kit/commands.h"
#include "dvxlink/drivers/transfer/memoryfiles.h"
#include "dvxlink/drivers/usb/usbdriver.h"
#include "dvxlink/kit/studyfile.h"
#include "core/fileio.h"
#include "core/recordfields.h"

namespace DVX {
using namespace RecorderCmd;
using namespace StudyFiles;

bool TUsbDriver::progress(int kind, int percent)
{
    return ReportProgress(m_progress, kind, percent);
}

core::ProgressPacer TUsbDriver::progressPace() const
{
    return core::ProgressPacer(
        core::ProgressPacer::Start::Waits, [this] { return static_cast<std::uint32_t>(nowMs()); });
}

// The tests run left to right: without a callback, or before a report is due, the answer is true
// and nothing is divided. When a report is due, count must not be zero. Multiplying before
// dividing keeps the fraction: 261 of 522 gives 50.
bool TUsbDriver::pacedProgress(core::ProgressPacer& pace, int kind, std::uint64_t done, std::uint64_t count)
{
    return !m_progress || !pace.Due() || m_progress(kind, static_cast<int>(done * 100 / count));
}

// downloadFacts fills m_desktopCopy, and its fields choose the steps; LoadBpMemory reads the same
// copy again while it takes in chunks. m_progress holds the caller's callback for the length of
// this call and is cleared at the end.
void TUsbDriver::LoadData(const char* path, TdvxProgressCallback callback)
{
    TdvxDeviceInfo device {};
    if (!downloadFacts(path, device, m_desktopCopy))
        return;
    const std::string target = path;
    m_progress = callback;
    const TdvxDesktopInfo& d = m_desktopCopy;
    const std::uint8_t hw = m_hardwareCode;
    bool ranBefore = false;
    // Puts half a second between steps that use it, but none before the first: a study with ECG
    // and blood pressure alone waits once.
    const auto step = [&] {
        if (ranBefore)
            pause(500);
        ranBefore = true;
    };
    // Each step sets LastError anew, so Keep has to follow each one before the next starts;
    // otherwise a later success would hide an earlier failure.
    TFirstFailure failure(LastError);

    if (d.EcgRecorded) {
        step();
        LoadEcg(target, StudyPrefixBuild(device, d, device.Flag85 ? 14 : 12), d);
        failure.Keep();
    }
    // Motion from blood-pressure-only recorders is not taken here but in the last step, after the
    // voice note and with another prefix kind.
    if (HwHasEcg(hw) && (d.MotionChannel || d.RheogramChannel)) {
        step();
        LoadAccReo(target, StudyPrefixBuild(device, d, 12), device.PieceRecording != 0);
        failure.Keep();
    }
    if (d.OscillometricBp || d.AuscultatoryBp) {
        step();
        LoadBpMemory(target, BpFilePrefix(device, d));
        failure.Keep();
    }
    if (d.VoiceNote) {
        // The flag is a member, so it is put back to false straight after the call and does not
        // carry over to a later one.
        m_audioSections = HwBpOnly(hw) && (m_deviceFlags & 0x40) && OptionBit(m_capabilities, 4);
        LoadAudioNote(target.c_str(), callback);
        m_audioSections = false;
        failure.Keep();
    }
    if (HwBpOnly(hw) && d.MotionChannel) {
        LoadAccReo(target, StudyPrefixBuild(device, d, 10), device.PieceRecording != 0);
        failure.Keep();
    }
    m_progress = nullptr;
    failure.Answer();
}

// Creates the ".pak", checks the memory header, reads the memory in pieces, lets FinishPak
// complete the file and then unpacks it. LastError is set ahead of each stage to the error that
// stage would mean, so a plain return reports the right one.
void TUsbDriver::LoadEcg(const std::string& path, const formats::TStudyFilePrefix& prefix, const TdvxDesktopInfo& desktop)
{
    LastError = DvxOk;
    // The event table belongs to this download only.
    m_downloadDone = false;
    if (!progress(2, 0))
        return;
    const std::string pakPath = withExt(path, ".pak");
    StudyFile pak;
    LastError = DvxFileError;
    if (!pak.Create(pakPath, prefix.Bytes()))
        return;

    LastError = DvxNoAnswer;
    std::uint8_t header[20] = {};
    // The marker must be present before the count in the header is used to start the read.
    // Whichever of the three tests fails, the new ".pak" is discarded.
    if (!command(CmdMemoryHeader, nullptr, 0, header, 20) || core::GetU16(header, 0) != MemoryHeaderMarker
        || !startRead(core::GetU32(header, 16), 0xFF)) {
        progress(2, 0);
        pak.Discard();
        return;
    }
    const std::uint32_t blocks = core::GetU32(header, 16);
    const std::uint32_t frames = core::GetU32(header, 12);
    // A header with no frames begins with zero blocks, whatever its block count says.
    m_pieces.Begin(frames == 0 ? 0 : blocks);
    m_downloadDone = false;
    m_pauseAt = m_pauseLength = 0;
    if (desktop.PieceRecording && core::GetU32(header, 2) != 0) {
        const int rate = desktop.EcgRate ? desktop.EcgRate : 250;
        // The converter wants six bytes; the header supplies five, at offsets 6 to 10, so the
        // first is filled with zero.
        const std::uint8_t end[6] = { 0, header[6], header[7], header[8], header[9], header[10] };
        SYSTEMTIME pauseEnd {};
        DeviceTimeToSystemTime(std::span<const std::uint8_t, 6>(end, 6), pauseEnd);
        const SYSTEMTIME start = desktop.StudyStart;
        const std::int64_t at = std::min<std::int64_t>(core::GetU32(header, 2), MaxTimelineGapSeconds * rate);
        // The end of the pause is counted in samples from the study start, and the pause's
        // position is taken off. At 250 samples a second, a pause at sample 150000 that ends 900
        // seconds after the start gives 225000 - 150000 = 75000 samples, or 300 seconds.
        std::int64_t length = SystemTimeSpan(start, pauseEnd, 1) * rate - at;
        // A span that comes out negative or very short is raised to 30 seconds, which is 7500
        // samples at 250 a second.
        length = std::clamp<std::int64_t>(length, 30LL * rate, MaxTimelineGapSeconds * rate);
        m_pauseAt = static_cast<int>(at);
        m_pauseLength = static_cast<int>(length);
    }
    // The latency is lowered for the memory read and must go back to 16 afterwards, as is done
    // below once the read has ended.
    m_link.SetLatency(8);
    LastError = DvxOk;

    core::ProgressPacer pace = progressPace();
    TDownloadProgress download(m_progress);
    const TPieceRead run = m_pieces.ReadPieces([&] { readRequest(pak.fd); }, LastError, download.Sink(), pace);
    // The read is ended and the recorder given 400 ms before FinishPak, which may send block
    // commands through ReadBlockAt.
    m_link.SendControl(ControlEndOfRead);
    m_link.SetLatency(16);
    pause(400);
    m_downloadDone = true;
    // Bad blocks are read again only on hardware without fast commands, since ReadBlockAt asks
    // nothing of the others.
    LastError = m_pieces.FinishPak(
        pak, run, m_pieces.BadTable().Count > 0 && !HwFastCommands(m_hardwareCode), download.Sink(),
        [this](int ms) { pause(ms); },
        [this](std::uint32_t block, std::uint8_t* bytes) { return ReadBlockAt(block, bytes); });
    if (LastError != DvxOk)
        return;
    UnpackFirstGenerationPak(pakPath, m_progress, LastError, [&](TUnpackOptions& o) {
        if (desktop.OrthogonalLeads)
            o.InvertMask |= 1u << 2;
        const int paceChannels = desktop.PacemakerChannels;
        if (desktop.PacemakerChannel && paceChannels > 0 && (o.MergePace || paceChannels == 1)) {
            // The pacemaker channels are counted from the end: with 4 channels, one of them
            // pacemaker, the bit is 3 and the mask gains 8. The range test is needed because
            // shifting a 32-bit value by a negative count or by 32 and more is undefined.
            const int bit = desktop.ChannelCount - paceChannels;
            if (bit >= 0 && bit < 32)
                o.InvertMask |= 1u << bit;
        }
        o.ReRead = [this](std::uint32_t block, std::uint8_t* bytes) { ReadBlockAt(block, bytes); };
        if (Config().DebugMode())
            o.DeviceFacts = LoggedFacts();
        // Position and length are in samples, and both are zero when the header named no pause.
        if (desktop.PieceRecording) {
            o.PauseCount = 1;
            o.PauseAt[0] = m_pauseAt;
            o.PauseLength[0] = m_pauseLength;
        }
    });
}

void TUsbDriver::readRequest(int fd)
{
    LastError = ReadUsbPiece(m_pieces, m_link, fd);
}

// With fast commands the answer is true and the buffer stays untouched, so true does not prove
// that bytes were read.
bool TUsbDriver::ReadBlockAt(std::uint32_t block, void* buffer)
{
    if (HwFastCommands(m_hardwareCode))
        return true;
    if (!buffer)
        return false;
    const std::uint32_t address = m_pieces.BlockAddress(block);
    std::uint8_t params[4];
    // The upper half of the address is scaled by 16 and moved up by 16, while the lower half goes
    // as it is: address 0x00012345 is sent as the words 0x0020 and 0x2345.
    core::PutU16(params, 0, ((address >> 16) * 16 + 16) & 0xFFFF);
    core::PutU16(params, 2, address & 0xFFFF);
    return command(CmdReadBlock, params, 4, buffer, static_cast<int>(PakBlockSize));
}

void TUsbDriver::ReadBlock(std::uint32_t block, void* buffer)
{
    ReadBlockAt(block, buffer);
}

// The header and all chunks are read with the blood-pressure module switched on, so each way out
// after bpMode(true) has to switch it off again.
void TUsbDriver::LoadBpMemory(const std::string& path, const formats::TStudyFilePrefix& prefix)
{
    TBpMemoryFile ad(LastError, m_progress);
    if (!ad.Create(path, prefix))
        return;
    const std::uint8_t hw = m_hardwareCode;
    LastError = DvxNoAnswer;
    bpMode(true);
    // The guard goes only to first-generation hardware, from module firmware 3 on dual-module
    // recorders and 5 on blood-pressure-only ones. The answer is not looked at, and the download
    // goes on either way.
    if (HwGeneration(hw) == 1 && ((HwDualModule(hw) && m_firmware2 >= 3) || (HwBpOnly(hw) && m_firmware2 >= 5))) {
        std::uint8_t guard[4];
        core::PutU32(guard, 0, BpMemoryGuard());
        std::uint8_t answer[2] = {};
        command(CmdAusLock, guard, 4, answer, 2);
        pause(50);
    }
    std::uint8_t header[20] = {};
    if (!command(CmdMemoryHeader, nullptr, 0, header, 20) || core::GetU16(header, 0) != MemoryHeaderMarker) {
        bpMode(false);
        ad.Abandon();
        return;
    }
    const std::uint32_t bytes = core::GetU32(header, 16);
    startRead(bytes, 0xFF);
    // This table is the one the ECG download uses, so it is emptied here; from now on BadTable()
    // tells about the blood-pressure memory.
    TBadBlockTable& badTable = m_pieces.BadTable();
    badTable.Clear();
    m_link.SetLatency(10);
    LastError = DvxOk;

    core::ProgressPacer pace = progressPace();
    const TBpHeaderFacts facts { hw, m_deviceFlags, m_capabilities, 0, m_firmware2, true };
    // Each chunk comes with its CRC (a short last chunk with none); a chunk that stays bad is kept
    // as read and listed with the word the link answered.
    const auto readChunk = [&](std::uint32_t r, int size, std::vector<std::uint8_t>& chunk) {
        chunk.assign(static_cast<std::size_t>(size) + 4, 0);
        bool passed = false;
        std::uint16_t word = 0;
        for (int attempt = 0; attempt < TMemoryPieces::Attempts && !passed; ++attempt) {
            // Clearing before each attempt keeps bytes of a failed read out of the next one, and
            // out of the chunk that is kept if all attempts fail.
            std::fill(chunk.begin(), chunk.end(), 0);
            const bool read = m_link.ReadMemoryBlock(chunk.data(), size + 4, word, false);
            passed = read
                && (size < TBpMemoryFile::ChunkBytes
                    || Crc32Matches(std::span(chunk.data(), static_cast<std::size_t>(size)),
                        core::GetU32(chunk, static_cast<std::size_t>(size))));
            // The first attempt passes 0 to the link and each repeat passes 0xFFFF.
            word = 0xFFFF;
        }
        if (!passed) {
            LastError = DvxNoAnswer;
            badTable.Add(static_cast<std::uint16_t>(r), core::GetU16(chunk, static_cast<std::size_t>(size)));
        }
        // The four bytes after the data are cut off here, so the caller gets exactly size bytes;
        // the bad-block entry above still needed them.
        chunk.resize(static_cast<std::size_t>(size));
        return passed;
    };
    ad.ReadChunks(bytes, facts, m_desktopCopy, pace, false, readChunk);
    m_link.SendControl(ControlEndOfRead);
    m_link.SetLatency(16);
    pause(100);
    bpMode(false);
    ad.Finish(badTable);
}

// The marks come first and the pause takes the next entry, if the table has room and both its
// position and its length are non-zero. Its value is the sample at which the pause begins.
void TUsbDriver::GetEventTable(TdvxEvent* events)
{
    if (!eventTableDue(events, m_downloadDone))
        return;
    const std::size_t used = m_pieces.PutEventMarks(events);
    if (m_pauseAt && m_pauseLength && used < TdvxEventTableSize) {
        events[used].Kind = 2;
        events[used].Value = static_cast<std::uint32_t>(m_pauseAt);
    }
    LastError = DvxOk;
}

} // namespace DVX
