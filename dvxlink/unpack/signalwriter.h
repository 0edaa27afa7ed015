#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dvxlink/signal/filterhighpass.h"
#include "dvxlink/signal/realtimefilter.h"
#include "dvxlink/unpack/pakfile.h"
#include "dvxlink/unpack/unpackoptions.h"
#include "formats/studyfileprefix.h"

namespace core {
class PartFile;
}

// The output stage every unpacker shares: the signal file ".ecg" (the prefix, then frames of 16-bit
// samples, one per output channel), written under a temporary name and put in place only when
// complete. Decoded frames pass the high-pass and real-time filters, are scaled to the output bits,
// inverted as the options ask and offset into the output range; auxiliary (pacemaker) channels are
// held back as long as the filters hold the signal back, and merged into one channel on request.
// The recorder's timeline is kept: a gap becomes filler frames, a recording pause of the options
// becomes its filler, an overlap is cut off the end.
//
// Use: construct with the options, Open, then Write / Place / WriteFiller as the walk goes,
// ClipTail, and Commit or Discard (the destructor discards). One thread.
namespace DVX {

// What an unpacker decodes: rate, channels C of which A auxiliary, the ADC bits N of the source,
// and whether the start values are signed (no offset into the unsigned range is then undone).
//
// A decoded frame holds FrameValues values (C when 0). AuxMask says which of them are auxiliary
// (bit i: value i); 0 means the last A values. The signal values are the others, in their order;
// signal values beyond the first C - A, and auxiliary ones beyond the first A, are dropped.
struct TSourceGeometry
{
    int Rate = 250;
    int Channels = 0;
    int Aux = 0;
    int Bits = 0;
    bool SignedStart = false;
    int FrameValues = 0;
    std::uint32_t AuxMask = 0;
    // The bits of the recorder's auxiliary values, which are scaled to the output bits from there
    // (unless the LinearPace setting is on).
    int AuxBits = 12;
    // Not 0: every auxiliary value is multiplied by it and held to 16 bits.
    double AuxScale = 0;
    // Signal values pass neither the high-pass nor the real-time filters; their low 16 bits go on.
    bool Unfiltered = false;
};

class TSignalWriter
{
public:
    explicit TSignalWriter(const TUnpackOptions& options);
    ~TSignalWriter();
    TSignalWriter(const TSignalWriter&) = delete;
    TSignalWriter& operator=(const TSignalWriter&) = delete;

    // Creates `target` under a temporary name and writes `prefix` with the output geometry (rate,
    // channels, auxiliary channels, the leads text). False when it cannot be created or written.
    bool Open(const std::string& target, formats::TStudyFilePrefix prefix, const TSourceGeometry& source);

    // `frames` decoded frames, FrameValues values each, in the order the source holds them
    // (`decoded` holds at least frames x FrameValues values). Advances the timeline by the frames
    // written, also when the source has no channel values: such frames put nothing into the file
    // but are the recording's time all the same. False when a write fails.
    bool Write(std::span<const int> decoded, std::size_t frames);

    // `frames` filler frames: the signal channels at the output's zero line, the auxiliary ones at
    // 0. Does not advance the timeline. False when a write fails.
    bool WriteFiller(std::int64_t frames);

    // Where block `block`, whose stamp lies `behind` frames before the timeline's frames (after
    // them when negative), goes: taken (after the filler of a pause or a gap, or after cutting the
    // overlap off the end), skipped (it stamps itself before the start), the end of the signal (a
    // gap or pause that would bring the pauses and gaps of the signal together past
    // MaxTimelineGapSeconds, or the counter's gaps together past LimitCounterGaps), or a failed
    // write.
    enum class Placed
    {
        Taken,
        Skipped,
        Ended,
        Failed
    };
    Placed Place(std::int64_t block, std::int64_t behind);

    // The most frames the counter's gaps (not the recording pauses, nor a gap that starts at a
    // pause entry) may claim together: such a gap stands for records the memory lost, and a
    // memory cannot lose more than it could hold. Unlimited until set.
    void LimitCounterGaps(std::int64_t frames) { m_maxCounterGapFrames = frames; }

    // Frames on the recorder's timeline so far; an unpacker that drops a first record sets it.
    std::int64_t TimelineFrames() const { return m_timelineFrames; }
    void SetTimelineFrames(std::int64_t frames) { m_timelineFrames = frames; }
    // Frames in the file so far (filler included).
    std::int64_t FileFrames() const { return m_fileFrames; }

    // With the ClipTailEcg setting, five seconds off the end of a signal longer than a minute.
    bool ClipTail();
    // Puts the file in place under its name (an earlier one backed up first); false when that fails.
    bool Commit();
    // Leaves nothing under the target's name.
    void Discard();

    const std::string& Target() const { return m_target; }

private:
    const TUnpackOptions& m_options;
    std::unique_ptr<core::PartFile> m_out;
    std::string m_target;
    int m_fd = -1;
    // As Open took it, FrameValues set.
    TSourceGeometry m_source { .Bits = 12 };
    std::vector<int> m_signalAt; // per signal channel: its value in a decoded frame
    std::vector<int> m_auxAt; // per auxiliary channel: its value in a decoded frame
    bool m_inOrder = true; // the frames hold the signal channels, then the auxiliary ones
    int m_outBits = 12;
    int m_outChannels = 0;
    int m_outAux = 0;
    bool m_merge = false;
    bool m_linearPace = false;
    int m_full = 0;
    int m_offset = 0;
    std::vector<TFilterHighpass> m_filters;
    std::vector<RealTimeFilter> m_realTime; // per signal channel, when a stage is on
    std::vector<std::vector<int>> m_delays; // per auxiliary channel: the last values, oldest first
    std::vector<std::size_t> m_delayAt;
    std::int64_t m_timelineFrames = 0;
    std::int64_t m_fileFrames = 0;
    std::int64_t m_maxGapFrames = 0;
    std::int64_t m_gapFrames = 0; // the filler of the gaps and pauses placed so far
    std::int64_t m_maxCounterGapFrames = INT64_MAX;
    std::int64_t m_counterGapFrames = 0; // the filler of the counter's gaps alone
    int m_pauseCount = 0;
    int m_pauseAt[16] = {};
    int m_pauseLength[16] = {};
    std::vector<std::uint8_t> m_bytes; // the frames of one write, as written
};

// The download's ".log" beside the signal `signalPath`: the mark "QOR Log File", the recorder's
// description (zeroed without one), the last 512 bytes of the memory header, the bad-block table,
// and per block whose checksum holds its tag byte and stamp (blockInfo answers false for the
// others).
void WriteUnpackLog(const std::string& signalPath, const std::optional<TdvxDeviceInfo>& facts,
    std::span<const std::uint8_t> memoryHeaderTail, const TBadBlockTable& table, std::int64_t blocks,
    const std::function<bool(int block, std::uint32_t* stamp, char* tag)>& blockInfo);

} // namespace DVX
