// The download of TBthDriver: the blood-pressure recorders give their blood-pressure memory
// (".ad"), their voice notes (".wav" and the voice container) and their motion channel (".acc")
// over Bluetooth by plain memory reads. Every file is written under a temporary name and renamed
// when complete.
#include <algorithm>
#include <vector>

#include <unistd.h>

#include "dvxlink/drivers/bth/bthcommands.h"
#include "dvxlink/drivers/bth/bthdriver.h"
#include "dvxlink/drivers/transfer/memoryfiles.h"
#include "dvxlink/kit/bits.h"
#include "dvxlink/kit/commands.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/kit/downloadprogress.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/studyfile.h"
#include "dvxlink/kit/studyprefix.h"
#include "dvxlink/signal/audio.h"
#include "core/bytes.h"
#include "core/recordfields.h"
#include "core/progresspacer.h"

namespace DVX {
using namespace RecorderCmd;
using namespace BthCmd;
using namespace StudyFiles;

namespace {

constexpr std::uint32_t MotionAddress = 0x1000100;
constexpr int MotionSkippedBytes = 256; // the first piece's first bytes hold no values
constexpr std::uint32_t VoiceAddress = 0x800000;
// Block n is read at VoiceAddress + n * 1024, so block 3 starts at 0x800C00.
constexpr int VoiceBlockBytes = 1024;
constexpr int VoiceSampleBytes = 1017; // the packed samples of a block; its tags follow

// The prefix's figures of a file of `leads` channels of `bits` bits at `rate`.
void setPrefixFigures(formats::TStudyFilePrefix& prefix, int rate, int channels, int leads, int bits)
{
    prefix.SetNumber(formats::prefixfield::Rate, rate, formats::PrefixNumberForm::Right4);
    prefix.SetNumber(formats::prefixfield::Channels, channels, formats::PrefixNumberForm::Right4);
    prefix.SetNumber(formats::prefixfield::AuxChannels, 0, formats::PrefixNumberForm::Right4);
    prefix.SetLeadsText(leads, bits);
}

// The memory header (0x6353): its 20 bytes, or nothing without the marker.
bool readMemoryHeader(TRecorderLink& link, std::uint8_t (&header)[20])
{
    // The marker sits in the first two bytes; an answer without it counts as no answer at all. The
    // callers take their sizes from the same 20 bytes: the blood-pressure memory's at offset 16,
    // the motion channel's at offset 6.
    return link.Command(CmdMemoryHeader, nullptr, 0, header, sizeof header, 0)
        && core::GetU16(header, 0) == MemoryHeaderMarker;
}

} // namespace

bool TBthDriver::progress(int kind, int percent)
{
    return ReportProgress(m_progress, kind, percent);
}

bool TBthDriver::readPiece(std::uint32_t address, std::uint8_t* out, int size)
{
    std::uint8_t params[6];
    core::PutU32(params, 0, address);
    core::PutU16(params, 4, static_cast<std::uint16_t>(size));
    // Each attempt asks for the whole piece again; there is no resuming inside one. The loops over
    // the blood-pressure memory and the motion channel set LastError themselves when all attempts
    // fail.
    for (int attempt = 0; attempt < PieceAttempts; ++attempt)
        if (command(CmdMemoryRead, params, sizeof params, out, size))
            return true;
    return false;
}

void TBthDriver::LoadData(const char* path, TdvxProgressCallback callback)
{
    // Set before the checks, so that a recorder refused here leaves with this code, even when the
    // path is null as well.
    LastError = DvxNotSupported;
    const std::uint8_t hw = m_id.HwCode;
    if (!HwBpOnly(hw) || HwInList9(hw))
        return;
    if (!path) {
        LastError = DvxFileError;
        return;
    }
    m_progress = callback;
    const std::string target = path;
    TdvxDeviceInfo device {};
    GetDeviceInfo(&device);
    // The set-up is kept in a member because LoadBpMemory and LoadAudioNote read it again. It has
    // to be there before the prefix is built and before its flags choose the parts.
    GetDesktop(&m_desktopCopy);
    const TdvxDesktopInfo& d = m_desktopCopy;

    // Each part sets LastError afresh, so Keep has to follow every part before the next one
    // overwrites its result.
    TFirstFailure failure(LastError);
    formats::TStudyFilePrefix prefix = StudyPrefixBuild(device, d, 12);
    setPrefixFigures(prefix, 0, 0, 0, 12);
    LoadBpMemory(target, prefix);
    failure.Keep();
    if (d.VoiceNote) {
        // The flag is up only while LoadAudioNote runs, which hands it on; a later direct call of
        // that method finds it down again.
        m_audioSections = (m_id.DeviceFlags & 0x40) && OptionBit(m_id.OptionsA, 4);
        LoadAudioNote(path, callback);
        m_audioSections = false;
        failure.Keep();
    }
    if (d.MotionChannel) {
        // Both files share this one prefix object, so the motion figures may be put in only after
        // the blood-pressure file has been made with its zero figures.
        setPrefixFigures(prefix, 16, 3, 3, 10);
        LoadAcc(target, prefix, callback);
        failure.Keep();
    }
    // The callback belongs to this download; progress answers true without one.
    m_progress = nullptr;
    failure.Answer();
}

void TBthDriver::LoadBpMemory(const std::string& path, const formats::TStudyFilePrefix& prefix)
{
    TBpMemoryFile ad(LastError, m_progress);
    // The file is created before the first command, so a path that cannot be written costs no
    // traffic with the recorder.
    if (!ad.Create(path, prefix))
        return;
    // Stands as the answer if the header does not come; the temporary file is then given up.
    LastError = DvxNoAnswer;
    std::uint8_t header[20] = {};
    if (!readMemoryHeader(m_link, header)) {
        ad.Abandon();
        return;
    }
    const std::uint32_t bytes = core::GetU32(header, 16);
    m_badTable.Clear();
    LastError = DvxOk;

    const TBpHeaderFacts facts { m_id.HwCode, m_id.DeviceFlags, m_id.OptionsA, m_id.OptionsB, m_id.Firmware2, false };
    core::ProgressPacer pace(core::ProgressPacer::Start::Waits, [this] { return static_cast<std::uint32_t>(nowMs()); });
    // A chunk comes in memory pieces; the first piece that stays bad ends the chunk (the rest of
    // it stays zero), and the reading too unless a report followed it.
    const auto readChunk = [this](std::uint32_t c, int size, std::vector<std::uint8_t>& chunk) {
        chunk.assign(static_cast<std::size_t>(size), 0);
        for (int at = 0, piece = 0; at < size; at += PieceBytes, ++piece) {
            const int length = std::min(PieceBytes, size - at);
            // Chunks count from 0 and the blood-pressure memory starts at address 0, so the
            // address is simply the offset in the memory.
            const std::uint32_t address = c * TBpMemoryFile::ChunkBytes + static_cast<std::uint32_t>(at);
            if (readPiece(address, chunk.data() + at, length))
                continue;
            LastError = DvxNoAnswer;
            // The table counts chunks from 1 and marks the piece as a bit: a failure in the third
            // piece of chunk 4 is added as 5 with the mask 4. The mask has 16 bits, so a chunk may
            // not have more pieces than that. Once the table is full further chunks are not noted,
            // but LastError still tells of the failure.
            if (m_badTable.Count < TBadBlockTable::MaxCount)
                m_badTable.Add(static_cast<std::uint16_t>(c + 1), static_cast<std::uint16_t>(1u << piece));
            return false;
        }
        return true;
    };
    ad.ReadChunks(bytes, facts, m_desktopCopy, pace, true, readChunk);
    // The table goes in last, when every chunk that was tried has had its chance to add to it.
    ad.Finish(m_badTable);
}

void TBthDriver::LoadAcc(
    const std::string& path, const formats::TStudyFilePrefix& prefix, TdvxProgressCallback callback)
{
    // LoadData has its own callback set while this runs, and the method can also be called alone,
    // so the former callback is put back on both ways out.
    const TdvxProgressCallback saved = m_progress;
    m_progress = callback;
    StudyFile acc;
    // LastError is set to a step's failure code before the step, so the common failure branch
    // below needs no knowledge of which step failed.
    LastError = DvxFileError;
    std::uint8_t header[20] = {};
    bool ok = acc.Create(withExt(path, ".acc"), prefix.Bytes());
    if (ok) {
        LastError = DvxNoAnswer;
        // A blank size is treated like a missing header: the file is discarded and the answer is
        // DvxNoAnswer.
        ok = readMemoryHeader(m_link, header) && !IsBlankDword(static_cast<std::int32_t>(core::GetU32(header, 6)));
    }
    if (!ok) {
        acc.Discard();
        progress(7, 0);
        m_progress = saved;
        return;
    }
    LastError = DvxOk;
    const std::uint32_t bytes = core::GetU32(header, 6);
    // Rounded up, so a remainder gets a short piece of its own.
    const std::uint32_t pieces = (bytes + PieceBytes - 1) / PieceBytes;
    std::vector<std::uint8_t> piece(PieceBytes);
    std::vector<std::uint8_t> values;
    bool cancelled = false;
    bool wroteValues = false;
    for (std::uint32_t i = 0; i < pieces; ++i) {
        const int length = static_cast<int>(std::min<std::uint32_t>(PieceBytes, bytes - i * PieceBytes));
        if (!readPiece(MotionAddress + i * PieceBytes, piece.data(), length)) {
            // The pieces already written are still committed below, while the error makes the
            // download count as failed.
            LastError = DvxNoAnswer;
            break;
        }
        values.clear();
        for (int b = i == 0 ? MotionSkippedBytes : 0; b < length; ++b) {
            // The signed byte is stretched to the 10 bits that the prefix declares: -128 gives 0,
            // 0 gives 512 and 127 gives 1020. Each value is stored low byte first, 512 as 00 02.
            const int v = static_cast<std::int8_t>(piece[static_cast<std::size_t>(b)]) * 4 + 512;
            values.push_back(static_cast<std::uint8_t>(v));
            values.push_back(static_cast<std::uint8_t>(static_cast<unsigned>(v) >> 8));
        }
        if (!acc.Write(values)) {
            LastError = DvxFileError;
            break;
        }
        // A first piece of 256 bytes or fewer yields no values, so having read a piece is not
        // enough to keep the file.
        wroteValues = wroteValues || !values.empty();
        if (i % 10 != 0 && !progress(7, static_cast<int>(std::min<std::uint32_t>(100, (i * 100 + 100) / pieces)))) {
            // The callback asked to stop. What has been written is still committed and LastError
            // stays DvxOk, so a cancel is no failure.
            cancelled = true;
            break;
        }
    }
    // A file that holds nothing but its prefix is no motion channel.
    if (!wroteValues || LastError == DvxFileError)
        acc.Discard();
    else if (!acc.Commit())
        LastError = DvxFileError;
    // A callback that asked to stop is not called again; after a failed read it still gets its
    // 100.
    if (!cancelled)
        progress(7, 100);
    m_progress = saved;
}

// Only the access to the memory is given here; LoadVoiceNote drives the reading through these
// three functions. They hold this driver's pointer and are meant for the length of the call.
void TBthDriver::LoadAudioNote(const char* path, TdvxProgressCallback callback)
{
    // The voice blocks are plain memory pieces; the recorder is told when they have been read.
    TVoiceNoteSource source;
    source.BlockBytes = VoiceBlockBytes;
    source.SampleBytes = VoiceSampleBytes;
    source.ReadHeader = [this](std::uint8_t(&header)[20]) { return readMemoryHeader(m_link, header); };
    source.ReadBlock = [this](int index, std::vector<std::uint8_t>& block) {
        const std::uint32_t address = VoiceAddress + static_cast<std::uint32_t>(index) * VoiceBlockBytes;
        // The piece is written straight into the block, which must already be 1024 bytes long.
        return readPiece(address, block.data(), VoiceBlockBytes);
    };
    source.End = [this] {
        std::uint8_t ended[2] = {};
        // The answer is taken off the link but not looked at.
        command(CmdVoiceEnd, nullptr, 0, ended, 2);
    };
    LoadVoiceNote(path, DeviceTypeOfHwCode(m_id.HwCode, m_id.OptionsB), m_desktopCopy.StudyStart, m_audioSections,
        source, LastError, callback);
}

} // namespace DVX
