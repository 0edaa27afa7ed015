// The study download of TUsbDriver: the ECG memory into the ".pak" and its unpacking, the
// blood-pressure memory into the ".ad", the event table.
#include <algorithm>
#include <cstring>
#include <memory>

#include <unistd.h>

#include "dvxlink/kit/bits.h"
#include "dvxlink/kit/checksums.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/kit/converters.h"
#include "dvxlink/kit/fileutils.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/studyprefix.h"
#include "dvxlink/kit/commands.h"
#include "dvxlink/drivers/usb/usbdriver.h"
#include "dvxlink/kit/studyfile.h"
#include "dvxlink/unpack/unpack.h"
#include "platform/core/fileio.h"
#include "platform/core/recordfields.h"

namespace DVX {
using namespace RecorderCmd;
using namespace StudyFiles;

namespace {

constexpr std::uint32_t DefaultBlocks = 524288; // 2^19: the memory's size when the header says 0
constexpr int BlocksPerRequest = 16;
constexpr int BlockRequestBytes = BlocksPerRequest * static_cast<int>(PakBlockSize); // 8352
constexpr int HeaderRequestBytes = 1028;
constexpr int Attempts = 15;
constexpr int ChunkBytes = 8192;

} // namespace

bool TUsbDriver::progress(int kind, int percent)
{
    return !m_progress || m_progress(kind, percent);
}

core::ProgressPacer TUsbDriver::progressPace() const
{
    return core::ProgressPacer(
        core::ProgressPacer::Start::Waits, [this] { return static_cast<std::uint32_t>(nowMs()); });
}

bool TUsbDriver::pacedProgress(core::ProgressPacer& pace, int kind, std::uint64_t done, std::uint64_t count)
{
    return !m_progress || !pace.Due() || m_progress(kind, static_cast<int>(done * 100 / count));
}

void TUsbDriver::LoadData(const char* path, TdvxProgressCallback callback)
{
    if (!path) {
        LastError = DvxFileError;
        return;
    }
    const std::string target = path;
    TdvxDeviceInfo device {};
    GetDeviceInfo(&device);
    GetDesktop(&m_desktopCopy);
    if (LastError != DvxOk)
        return;
    m_progress = callback;
    const TdvxDesktopInfo& d = m_desktopCopy;
    const std::uint8_t hw = m_hardwareCode;
    bool ranBefore = false;
    const auto step = [&] {
        if (ranBefore)
            pause(500);
        ranBefore = true;
    };
    // Every step runs whatever an earlier one left, and each begins by clearing the last error:
    // the download answers with the first failure, so that a study whose signal failed is never
    // reported as downloaded because the motion step after it went well.
    int firstFailure = DvxOk;
    const auto keepFailure = [&] {
        if (firstFailure == DvxOk)
            firstFailure = LastError;
    };

    if (d.EcgRecorded) {
        step();
        LoadEcg(target, StudyPrefixBuild(device, d, device.Flag85 ? 14 : 12), d);
        keepFailure();
    }
    if (HwHasEcg(hw) && (d.MotionChannel || d.RheogramChannel)) {
        step();
        LoadAccReo(target, StudyPrefixBuild(device, d, 12), device.PieceRecording != 0);
        keepFailure();
    }
    if (d.OscillometricBp || d.AuscultatoryBp) {
        step();
        formats::TStudyFilePrefix prefix = StudyPrefixBuild(device, d, 12);
        using namespace formats::prefixfield;
        prefix.SetNumber(Rate, 0, formats::PrefixNumberForm::Right4);
        prefix.SetNumber(Channels, 0, formats::PrefixNumberForm::Right4);
        prefix.SetNumber(AuxChannels, 0, formats::PrefixNumberForm::Right4);
        prefix.SetLeadsText(0, 12);
        LoadBpMemory(target, prefix);
        keepFailure();
    }
    if (d.VoiceNote) {
        m_audioSections = HwBpOnly(hw) && (m_deviceFlags & 0x40) && OptionBit(m_capabilities, 4);
        LoadAudioNote(target.c_str(), callback);
        m_audioSections = false;
        keepFailure();
    }
    if (HwBpOnly(hw) && d.MotionChannel) {
        LoadAccReo(target, StudyPrefixBuild(device, d, 10), device.PieceRecording != 0);
        keepFailure();
    }
    m_progress = nullptr;
    LastError = firstFailure;
}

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
    if (!command(CmdMemoryHeader, nullptr, 0, header, 20) || core::GetU16(header, 0) != MemoryHeaderMarker
        || !startRead(core::GetU32(header, 16), 0xFF)) {
        progress(2, 0);
        pak.Discard();
        return;
    }
    std::uint32_t blocks = core::GetU32(header, 16);
    const std::uint32_t frames = core::GetU32(header, 12);
    if (frames == 0 || blocks == 0)
        blocks = DefaultBlocks;
    m_totalBlocks = blocks;
    m_requestCount = blocks / BlocksPerRequest + 1 + (blocks % BlocksPerRequest ? 1 : 0);
    m_badTable.Clear();
    m_blocksRead = m_requestsDone = 0;
    m_lastWord = 0;
    m_downloadDone = false;
    m_pauseAt = m_pauseLength = 0;
    m_eventWords.fill(0xFFFFFFFFu);
    if (desktop.PieceRecording && core::GetU32(header, 2) != 0) {
        const int rate = desktop.EcgRate ? desktop.EcgRate : 250;
        const std::uint8_t end[6] = { 0, header[6], header[7], header[8], header[9], header[10] };
        SYSTEMTIME pauseEnd {};
        DeviceTimeToSystemTime(std::span<const std::uint8_t, 6>(end, 6), pauseEnd);
        const SYSTEMTIME start = desktop.StudyStart;
        const std::int64_t at = std::min<std::int64_t>(core::GetU32(header, 2), MaxTimelineGapSeconds * rate);
        std::int64_t length = SystemTimeSpan(start, pauseEnd, 1) * rate - at;
        length = std::clamp<std::int64_t>(length, 30LL * rate, MaxTimelineGapSeconds * rate);
        m_pauseAt = static_cast<int>(at);
        m_pauseLength = static_cast<int>(length);
    }
    m_link.SetLatency(8);
    LastError = DvxOk;

    bool cancelled = false;
    int linkError = DvxOk;
    bool blockAnswered = false;
    core::ProgressPacer pace = progressPace();
    for (std::uint32_t i = 0; i < m_requestCount && !m_downloadDone; ++i) {
        readRequest(static_cast<int>(i), pak.fd);
        if (LastError == DvxFileError)
            break;
        // A link that stopped answering ends the read; what came is unpacked.
        if (LastError != DvxOk) {
            linkError = LastError;
            break;
        }
        blockAnswered = blockAnswered || i > 0;
        if (!pacedProgress(pace, 2, i, m_requestCount)) {
            cancelled = true;
            break;
        }
    }
    m_link.SendControl(ControlEndOfRead);
    m_link.SetLatency(16);
    pause(400);
    m_downloadDone = true;
    if (LastError == DvxFileError) {
        // A container that could not be written whole is not unpacked into a study.
        progress(2, 0);
        pak.Discard();
        return;
    }
    if (linkError != DvxOk && !blockAnswered) {
        // Nothing arrived: an empty study reported as downloaded would send the doctor looking
        // for a recording that is still only in the recorder.
        progress(2, 0);
        pak.Discard();
        LastError = linkError;
        return;
    }
    if (!cancelled)
        progress(2, 100);
    LastError = DvxOk;
    pause(500);

    if (!cancelled && m_badTable.Count > 0 && !HwFastCommands(m_hardwareCode) && !reReadBadBlocks(pak.fd)) {
        LastError = DvxFileError;
        pak.Discard();
        return;
    }
    if (::lseek(pak.fd, 0, SEEK_END) < 0 || !pak.Write(m_badTable.ToBytes()) || !pak.Commit()) {
        LastError = DvxFileError;
        pak.Discard();
        progress(2, 0);
        return;
    }

    TUnpack unpack;
    TUnpackOptions& o = unpack.Options;
    o.InvertAll = 1;
    o.MergePace = Config().MergePace();
    o.FilterStage1 = Config().Filtration() & 1;
    o.FilterStage2 = (Config().Filtration() >> 4) & 1;
    o.UnsignedOutput = 1;
    if (desktop.OrthogonalLeads)
        o.InvertMask |= 1u << 2;
    const int paceChannels = desktop.PacemakerChannels;
    if (desktop.PacemakerChannel && paceChannels > 0 && (o.MergePace || paceChannels == 1)) {
        const int bit = desktop.ChannelCount - paceChannels;
        if (bit >= 0 && bit < 32)
            o.InvertMask |= 1u << bit;
    }
    o.Progress = m_progress;
    o.ReRead = [this](std::uint32_t block, std::uint8_t* bytes) { ReadBlockAt(block, bytes); };
    if (Config().DebugMode())
        o.DeviceFacts = LoggedFacts();
    o.AdcOverride = Config().AdcDepth();
    if (desktop.PieceRecording) {
        o.PauseCount = 1;
        o.PauseAt[0] = m_pauseAt;
        o.PauseLength[0] = m_pauseLength;
    }
    if (!unpack.Unpack(pakPath, withExt(pakPath, ".ecg"))) {
        LastError = DvxUnpackError;
        progress(5, 100);
    }
}

void TUsbDriver::readRequest(int index, int fd)
{
    if (m_downloadDone) {
        LastError = DvxOk;
        return;
    }
    LastError = DvxNoAnswer;
    const bool header = index == 0;
    int asked = HeaderRequestBytes;
    int keep = static_cast<int>(PakMemoryHeaderSize);
    int blocks = 0;
    if (!header) {
        if (m_blocksRead >= m_totalBlocks) {
            m_downloadDone = true;
            LastError = DvxOk;
            return;
        }
        blocks = static_cast<int>(std::min<std::uint32_t>(BlocksPerRequest, m_totalBlocks - m_blocksRead));
        asked = BlockRequestBytes;
        keep = blocks * static_cast<int>(PakBlockSize);
    }
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(asked) + 1, 0);
    const auto check = [&]() -> std::uint16_t {
        if (header)
            return Crc32Matches(std::span(buffer.data(), PakMemoryHeaderSize), core::GetU32(buffer, PakMemoryHeaderSize)) ? 0 : 0xFFFF;
        return BadBlockMask(std::span(buffer.data(), static_cast<std::size_t>(keep)));
    };
    const auto lastWord = [&] { return core::GetU32(buffer, static_cast<std::size_t>(asked) - 4); };

    std::uint16_t word = 0;
    std::uint16_t mask = 0xFFFF;
    bool completed = false;
    int repeats = 0;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        std::fill(buffer.begin(), buffer.end(), 0);
        if (!m_link.ReadMemoryBlock(buffer.data(), asked, word, true)) {
            word = 0xFFFF;
            mask = header ? 0xFFFF : BadBlockMask(std::span(buffer.data(), static_cast<std::size_t>(keep)));
        } else {
            completed = true;
            mask = check();
            if (mask == 0 && !header && lastWord() == m_lastWord) {
                // The recorder sent the previous request again: ask afresh, never write it twice.
                mask = 0xFFFF;
                word = 0;
                if (++repeats <= Attempts) {
                    attempt = 0;
                    continue;
                }
                std::fill(buffer.begin(), buffer.end(), 0);
                mask = BadBlockMask(std::span(buffer.data(), static_cast<std::size_t>(keep)));
                break;
            }
            if (mask == 0)
                break;
            word = mask;
        }
        if (m_link.Adapter().Kind == AdapterUsbToSpi) {
            m_link.ReadRaw(buffer.data(), asked);
            m_link.Reset();
        }
    }
    if (!header)
        mask = static_cast<std::uint16_t>(mask & ((1u << blocks) - 1));
    m_lastWord = lastWord();
    if (header) {
        for (std::size_t i = 0; i < m_eventWords.size(); ++i)
            m_eventWords[i] = core::GetU32(buffer, 256 + 4 * i);
        for (std::size_t i = 0; i < m_remapTable.size(); ++i)
            m_remapTable[i] = core::GetU16(buffer, 512 + 2 * i);
    }
    // Blank memory after the study: the first bad block that was never written ends it.
    if (mask != 0 && !header && m_totalBlocks == DefaultBlocks) {
        for (int j = 0; j < blocks; ++j) {
            if (!(mask & (1u << j)))
                continue;
            if (core::GetU32(buffer, static_cast<std::size_t>(j) * PakBlockSize + 518) == 0xFFFFFFFFu) {
                m_downloadDone = true;
                keep = j * static_cast<int>(PakBlockSize);
                mask = static_cast<std::uint16_t>(mask & ((1u << j) - 1));
                break;
            }
        }
    }
    if (mask != 0) {
        LastError = completed ? DvxOk : DvxNoAnswer;
        m_badTable.Add(static_cast<std::uint16_t>(m_requestsDone), mask);
    } else {
        LastError = DvxOk;
    }
    if (!core::WriteAll(fd, std::span(buffer.data(), static_cast<std::size_t>(keep)))) {
        LastError = DvxFileError;
        return;
    }
    if (!header)
        m_blocksRead += static_cast<std::uint32_t>(keep) / PakBlockSize;
    ++m_requestsDone;
}

bool TUsbDriver::reReadBadBlocks(int fd)
{
    const int entries = std::min<int>(m_badTable.Count, Config().MaxFailBlocks());
    std::uint8_t block[PakBlockSize];
    for (int i = 0; i < entries; ++i) {
        const auto e = static_cast<std::size_t>(i);
        if (m_badTable.Group[e] == 0)
            continue;
        if (!progress(4, i * 100 / m_badTable.Count))
            return true;
        for (int j = 0; j < BlocksPerRequest; ++j) {
            if (!(m_badTable.Mask[e] & (1u << j)))
                continue;
            const std::uint32_t n = m_badTable.Group[e] * 16u + static_cast<std::uint32_t>(j) - 16u;
            if (n >= m_blocksRead || !ReadBlockAt(n, block))
                continue;
            const auto at = static_cast<off_t>(PakBlocksOffset + static_cast<std::uint64_t>(n) * PakBlockSize);
            if (::pwrite(fd, block, PakBlockSize, at) != static_cast<ssize_t>(PakBlockSize))
                return false;
            if (TMemoryBlockView { block }.Good())
                m_badTable.Mask[e] = static_cast<std::uint16_t>(m_badTable.Mask[e] & ~(1u << j));
        }
    }
    progress(4, 100);
    return true;
}

bool TUsbDriver::ReadBlockAt(std::uint32_t block, void* buffer)
{
    if (HwFastCommands(m_hardwareCode))
        return true;
    if (!buffer)
        return false;
    std::uint32_t address = block + 32;
    const std::uint32_t page = (block + 32) / 32;
    for (std::size_t k = 1; k < m_remapTable.size(); ++k) {
        const std::uint16_t entry = m_remapTable[k];
        if (entry == 0xFFFF || entry <= m_remapTable[k - 1])
            break;
        if (entry <= page)
            address += 32;
    }
    std::uint8_t params[4];
    core::PutU16(params, 0, ((address >> 16) * 16 + 16) & 0xFFFF);
    core::PutU16(params, 2, address & 0xFFFF);
    return command(CmdReadBlock, params, 4, buffer, static_cast<int>(PakBlockSize));
}

void TUsbDriver::ReadBlock(std::uint32_t block, void* buffer)
{
    ReadBlockAt(block, buffer);
}

void TUsbDriver::LoadBpMemory(const std::string& path, const formats::TStudyFilePrefix& prefix)
{
    LastError = DvxOk;
    if (!progress(1, 0))
        return;
    StudyFile ad;
    LastError = DvxFileError;
    if (!ad.Create(withExt(path, ".ad"), prefix.Bytes())) {
        progress(1, 0);
        return;
    }
    const std::uint8_t hw = m_hardwareCode;
    LastError = DvxNoAnswer;
    bpMode(true);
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
        progress(1, 0);
        ad.Discard();
        return;
    }
    std::uint32_t bytes = std::min<std::uint32_t>(core::GetU32(header, 16), 1u << 24);
    startRead(bytes, 0xFF);
    if (Config().SkipSignals())
        bytes = std::min<std::uint32_t>(bytes, 0x4B800);
    const std::uint32_t count = (bytes + ChunkBytes - 1) / ChunkBytes;
    m_badTable.Clear();
    m_link.SetLatency(10);
    LastError = DvxOk;

    bool cancelled = false;
    bool writeFailed = false;
    core::ProgressPacer pace = progressPace();
    std::vector<std::uint8_t> chunk;
    for (std::uint32_t r = 0; r < count; ++r) {
        const int size = static_cast<int>(std::min<std::uint32_t>(ChunkBytes, bytes - r * ChunkBytes));
        chunk.assign(static_cast<std::size_t>(size) + 4, 0);
        bool passed = false;
        std::uint16_t word = 0;
        for (int attempt = 0; attempt < Attempts && !passed; ++attempt) {
            std::fill(chunk.begin(), chunk.end(), 0);
            const bool read = m_link.ReadMemoryBlock(chunk.data(), size + 4, word, false);
            passed = read
                && (size < ChunkBytes
                    || Crc32Matches(std::span(chunk.data(), static_cast<std::size_t>(size)), core::GetU32(chunk, static_cast<std::size_t>(size))));
            word = 0xFFFF;
        }
        if (!passed) {
            LastError = DvxNoAnswer;
            m_badTable.Add(static_cast<std::uint16_t>(r), core::GetU16(chunk, static_cast<std::size_t>(size)));
        }
        chunk.resize(static_cast<std::size_t>(size));
        if (r == 0) {
            // The file's own header takes the place of the memory's first 1024 bytes.
            const TBpHeaderFacts facts { hw, m_deviceFlags, m_capabilities, 0, m_firmware2, true };
            const auto h = MakeBpFileHeader(chunk, facts, m_desktopCopy);
            if (chunk.size() < h.size())
                chunk.resize(h.size(), 0);
            std::copy(h.begin(), h.end(), chunk.begin());
        }
        if (!ad.Write(chunk)) {
            writeFailed = true;
            break;
        }
        if (!pacedProgress(pace, 1, r, count)) {
            cancelled = true;
            break;
        }
    }
    m_link.SendControl(ControlEndOfRead);
    m_link.SetLatency(16);
    pause(100);
    bpMode(false);
    if (writeFailed || !ad.Write(m_badTable.ToBytes())) {
        LastError = DvxFileError;
        progress(1, 0);
        ad.Discard();
        return;
    }
    if (!cancelled)
        progress(1, 100);
    if (!ad.Commit())
        LastError = DvxFileError;
}

void TUsbDriver::GetEventTable(TdvxEvent* events)
{
    if (!events)
        return;
    std::memset(events, 0, sizeof(TdvxEvent) * TdvxEventTableSize);
    if (!m_downloadDone) {
        LastError = DvxNotSupported;
        return;
    }
    std::size_t used = 0;
    for (; used < TdvxEventTableSize && m_eventWords[used] != 0xFFFFFFFFu; ++used) {
        events[used].Kind = 1;
        events[used].Value = m_eventWords[used];
    }
    if (m_pauseAt && m_pauseLength && used < TdvxEventTableSize) {
        events[used].Kind = 2;
        events[used].Value = static_cast<std::uint32_t>(m_pauseAt);
    }
    LastError = DvxOk;
}

} // namespace DVX
