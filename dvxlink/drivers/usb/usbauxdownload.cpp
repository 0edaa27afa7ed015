// The motion and rheogram channels and the voice notes of TUsbDriver's download.
#include <algorithm>
#include <cstring>
#include <memory>

#include <unistd.h>

#include "dvxlink/signal/audio.h"
#include "dvxlink/kit/bits.h"
#include "dvxlink/kit/checksums.h"
#include "dvxlink/kit/fileutils.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/commands.h"
#include "dvxlink/drivers/transfer/motionunits.h"
#include "dvxlink/drivers/usb/usbdriver.h"
#include "dvxlink/drivers/transfer/memoryfiles.h"
#include "dvxlink/kit/studyfile.h"
#include "formats/rawvolume.h"
#include "core/recordfields.h"

namespace DVX {
using namespace RecorderCmd;
using namespace StudyFiles;

// Reads the motion memory once and splits it into the ".acc" and ".reo" files, whichever of the
// two channels is set. The files are created first, each with its own copy of the prefix; the
// memory header then tells the size, and each chunk is read, checked, unpacked to 16-bit samples
// and written before the next is asked for. Where bpOnly holds, the header command, the check (a
// CRC behind each chunk) and the sample format (one byte each) all differ.
void TUsbDriver::LoadAccReo(const std::string& path, const formats::TStudyFilePrefix& prefix, bool packed)
{
    const TdvxDesktopInfo& d = m_desktopCopy;
    const bool motion = d.MotionChannel != 0;
    const bool rheo = d.RheogramChannel != 0;
    if (!motion && !rheo)
        return;
    LastError = DvxOk;
    if (!progress(7, 0))
        return;
    const std::uint8_t hw = m_hardwareCode;
    const bool bpOnly = HwBpOnly(hw);
    using namespace formats::prefixfield;
    StudyFile acc;
    StudyFile reo;
    // Both files are discarded whichever step failed, so that no half-written one is put in place.
    // LastError is set last, after the progress call.
    const auto fail = [&](int error) {
        progress(7, 0);
        acc.Discard();
        reo.Discard();
        LastError = error;
    };
    if (motion) {
        formats::TStudyFilePrefix p = prefix;
        p.SetNumber(Rate, bpOnly || packed ? 16 : 31, formats::PrefixNumberForm::Right4);
        p.SetNumber(Channels, 3, formats::PrefixNumberForm::Right4);
        p.SetNumber(AuxChannels, 0, formats::PrefixNumberForm::Right4);
        p.SetLeadsText(3, bpOnly ? 10 : 12);
        if (!acc.Create(withExt(path, ".acc"), p.Bytes()))
            return fail(DvxFileError);
    }
    if (rheo) {
        formats::TStudyFilePrefix p = prefix;
        p.SetNumber(Rate, 31, formats::PrefixNumberForm::Right4);
        p.SetNumber(Channels, 1, formats::PrefixNumberForm::Right4);
        p.SetNumber(AuxChannels, 0, formats::PrefixNumberForm::Right4);
        p.SetLeadsText(1, 12);
        if (!reo.Create(withExt(path, ".reo"), p.Bytes()))
            return fail(DvxFileError);
    }

    std::uint8_t header[20] = {};
    const std::uint16_t cmd = bpOnly ? CmdMemoryHeader : CmdMemoryHeader2;
    const std::uint16_t marker = bpOnly ? MemoryHeaderMarker : MemoryHeader2Marker;
    if (!command(cmd, nullptr, 0, header, 20) || core::GetU16(header, 0) != marker)
        return fail(DvxNoAnswer);
    // The two headers keep the size at different offsets. The cap of 16777216 bytes bounds the
    // loop when a header holds nonsense.
    const std::uint32_t bytes = std::min<std::uint32_t>(core::GetU32(header, bpOnly ? 6 : 16), 1u << 24);
    startRead(bytes, bpOnly ? 2 : 0xFF);
    m_link.SetLatency(10);
    LastError = DvxOk;

    // Rounded up so that a partial last chunk counts: one byte more than two full chunks makes 3.
    const std::uint32_t count = (bytes + MotionChunkBytes - 1) / MotionChunkBytes;
    std::vector<std::uint8_t> chunk;
    std::vector<std::uint8_t> accOut;
    std::vector<std::uint8_t> reoOut;
    std::vector<std::int16_t> values;
    // Low byte first: 0x0A34 is stored as 34 0A.
    const auto sample = [](std::vector<std::uint8_t>& out, int v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(static_cast<unsigned>(v) >> 8));
    };
    bool cancelled = false;
    bool writeFailed = false;
    core::ProgressPacer pace = progressPace();
    for (std::uint32_t r = 0; r < count; ++r) {
        const int size = static_cast<int>(std::min<std::uint32_t>(MotionChunkBytes, bytes - r * MotionChunkBytes));
        // The 4 extra bytes are the CRC-32 behind the data; size goes on counting data alone, so
        // they do not become samples.
        const int asked = bpOnly ? size + 4 : size;
        chunk.assign(static_cast<std::size_t>(asked), 0);
        bool passed = false;
        std::uint16_t word = 0;
        // The word is 0 on a chunk's first attempt and 0xFFFF on each repeat. The buffer is zeroed
        // each time, so that bytes left by a failed attempt cannot be taken for new ones.
        for (int attempt = 0; attempt < MotionChunkAttempts && !passed; ++attempt) {
            std::fill(chunk.begin(), chunk.end(), 0);
            if (!m_link.ReadMemoryBlock(chunk.data(), asked, word, false)) {
                word = 0xFFFF;
                continue;
            }
            if (bpOnly) {
                passed = Crc32Matches(std::span(chunk.data(), static_cast<std::size_t>(size)),
                    core::GetU32(chunk, static_cast<std::size_t>(size)));
            } else {
                passed = MotionUnitsGood(std::span(chunk.data(), static_cast<std::size_t>(size)));
            }
            word = 0xFFFF;
        }
        accOut.clear();
        reoOut.clear();
        if (!passed) {
            LastError = DvxNoAnswer; // the chunk is dropped
        } else if (bpOnly) {
            // Each byte is widened by four over an offset: 0 gives 512, 128 gives 1024 and 255
            // gives 1532.
            for (int i = 0; i < size; ++i)
                sample(accOut, chunk[static_cast<std::size_t>(i)] * 4 + 512);
        } else if (motion && rheo) {
            // Motion and rheogram share each 6-byte group: three motion values and one rheogram value.
            for (int at = 0; at + 1024 <= size; at += 1024) {
                const std::uint8_t* sub = &chunk[static_cast<std::size_t>(at)];
                // 1020 bytes make 170 groups, so a unit gives 510 motion and 170 rheogram values;
                // its last 4 bytes are not unpacked.
                for (int g = 0; g + 6 <= 1020; g += 6) {
                    const auto v = Unpack12BitQuad(std::span<const std::uint8_t, 6>(sub + g, 6));
                    for (int k = 0; k < 3; ++k)
                        sample(accOut, v[static_cast<std::size_t>(k)]);
                    sample(reoOut, v[3]);
                }
            }
        } else {
            // One channel alone is laid out as the motion units of the later recorders: packed
            // motion as sensor kind 1, plain motion or the rheogram as three values per group.
            values.clear();
            AppendMotionUnits(
                std::span(chunk.data(), static_cast<std::size_t>(size)), motion && packed ? 1 : 0, values);
            AppendMotionValueBytes(values, motion ? accOut : reoOut);
        }
        if ((motion && !acc.Write(accOut)) || (rheo && !reo.Write(reoOut))) {
            writeFailed = true;
            break;
        }
        if (!pacedProgress(pace, 7, r, count)) {
            cancelled = true;
            break;
        }
    }
    // Reached after a full, a stopped and a failed read alike: the end of the read is sent and the
    // latency raised from 10 to 16 before a write error returns.
    m_link.SendControl(ControlEndOfRead);
    m_link.SetLatency(16);
    pause(100);
    if (writeFailed)
        return fail(DvxFileError);
    // A stopped read skips the final 100 but still commits the chunks written so far.
    if (!cancelled)
        progress(7, 100);
    LastError = DvxOk;
    if ((motion && !acc.Commit()) || (rheo && !reo.Commit()))
        LastError = DvxFileError;
}

// Describes the voice memory to LoadVoiceNote through three callbacks that work on this driver, so
// the driver has to outlive their use.
void TUsbDriver::LoadAudioNote(const char* path, TdvxProgressCallback callback)
{
    // The voice area is read like the other memories: blocks of 1024 bytes and their CRC after a
    // start of the read, each block asked up to three times.
    TVoiceNoteSource source;
    source.BlockBytes = 1028;
    source.SampleBytes = 1015;
    // Each step runs only when the one before succeeded, so no read is started on a header with a
    // wrong marker. The voice size is the u32 at 16; LoadAccReo takes the motion size from 6 when
    // it asks for this same header.
    source.ReadHeader = [this](std::uint8_t(&header)[20]) {
        return command(CmdMemoryHeader, nullptr, 0, header, 20) && core::GetU16(header, 0) == MemoryHeaderMarker
            && startRead(core::GetU32(header, 16), 1);
    };
    // The block index is not used: the request carries no position, so blocks have to be asked for
    // in sequence.
    source.ReadBlock = [this](int, std::vector<std::uint8_t>& block) {
        std::uint16_t word = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::fill(block.begin(), block.end(), 0);
            if (m_link.ReadMemoryBlock(block.data(), 1028, word, false)
                && Crc32Matches(std::span(block.data(), 1024), core::GetU32(block, 1024)))
                return true;
            word = 0xFFFF;
        }
        return false;
    };
    source.End = [this] { m_link.SendControl(ControlEndOfRead); };
    LoadVoiceNote(path, DeviceTypeOfHwCode(m_hardwareCode, m_capabilities), m_desktopCopy.StudyStart, m_audioSections,
        source, LastError, callback);
}

} // namespace DVX
