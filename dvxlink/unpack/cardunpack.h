#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dvxlink/kit/bpacceptor.h"
#include "dvxlink/kit/geometry.h"
#include "dvxlink/kit/recorderdesktop.h"
#include "dvxlink/links/card/cardsupport.h"
#include "dvxlink/signal/audio.h"
#include "dvxlink/signal/filterhighpass.h"
#include "dvxlink/signal/realtimefilter.h"
#include "dvxlink/unpack/unpack.h"
#include "formats/rawvolume.h"
#include "formats/tdvxdesktopinfo.h"
#include "formats/tdvxdeviceinfo.h"
#include "core/progresspacer.h"

// The memory-card unpacker: a study that a later-generation recorder wrote onto its memory card
// (or into a memory image read out whole), reached sector by sector through TCardSupport, becomes
// the study's files beside `path`: the ".ecg" and, as the recorder's set-up asks, the rheogram
// ".reo", the respiration ".rsp", the accelerometer ".acc", screening records appended to an
// existing ".scr", voice notes in the container ".wvс", the blood-pressure file ".ad" and, in
// DebugMode, a ".log" beginning "QOR LogIO V2".
//
// Block i of the study is card sector 8452 + i; the set-up sector gives the geometry (layout,
// rate, channels, ADC bits, blocks, recording segments). The card and its set-up are outside
// input: a block whose geometry would not fit its 504 data bytes is filled as a bad block, and a
// segment gap that would bring the segment gaps together past MaxTimelineGapSeconds ends the
// unpack as a lost segment does.
//
// Files: the ".ecg", ".reo", ".rsp", ".acc" and ".wvс" are written under temporary names and put
// in place only when the walk succeeds, so a failed unpack leaves none of them; the ".scr" is only
// appended to; the ".ad" is written by TBpAcceptor::SaveToFile before the others are put in place,
// and one that cannot be written whole fails the unpack and leaves the earlier one. The voice
// container is made with the first note, so a study without notes has none.
//
// Use: construct, set Options (Driver supplies the prefixes' device record and set-up), call
// UnpackCard once, delete. One thread.
namespace DVX {

class TCardSupport;

// How far the walk looks for the study's segment number again after a foreign or unreadable sector.
inline constexpr int CardSegmentLookAhead = 99;

// Where the parts of one coded signal block lie, from the set-up and the block's flags.
struct TCardBlockGeometry
{
    bool Fits = false; // every offset and length lies inside the payload
    int Payload = 504; // 498 on hardware 0xC0-0xCF
    int Channels = 0; // values per frame from the layout
    bool Rheogram = false; // an extra channel: 3-byte start value, 2-byte differences
    bool Respiration = false; // a second extra channel (hardware 0xC0-0xCF)
    int BpGroups = 0; // 9-byte groups after the start values and after each frame
    int StartBytes = 0; // start values, extra start values and the first BP groups
    int FrameBytes = 0; // one frame of differences with its extra channels and BP groups
    int Frames = 0; // frames of the block, the start values included
    int VoiceOffset = 0;
    int VoiceBytes = 0;
    int UsedBytes = 0; // the bytes the recorder's byte sum covers
};

// `voiceBytesPerFrame` is 0 unless the block carries voice (flag bit 4).
TCardBlockGeometry CardBlockGeometry(
    const TRecorderDesktop& d, const TBlockLayout& layout, bool bpGroups, int voiceBytesPerFrame);

// The low-pass coefficient set of a rheogram or respiration channel at `rate` Hz.
void SetReoCoefficients(ReoFilter& filter, double rate);

class TCardUnpack : public TAbstractUnpack
{
public:
    TCardUnpack();
    ~TCardUnpack() override;

    // Unpacks the study of the open card into `path` (the ".ecg"; the other files take its name
    // with their own extensions). True when the walk ended normally or the progress callback
    // stopped it; false when the card is not open, no layout matches the set-up, the ".ecg" cannot
    // be created, the study's segment is lost (no sector of its number within 99 of a foreign
    // one), a segment gap is absurd, not one block of a signal could be read (the ".ecg" would be
    // filler alone), or a signal or ".ad" write fails (on any block, voice and pressure groups
    // included); nothing but appended screening records is then left, except that a signal of
    // filler alone still leaves the ".ad" of the measurements the card holds.
    bool UnpackCard(TCardSupport* card, const std::string& path);

    // The clock progress is paced on (at most one report per ProgressPacer::IntervalMs + 1 ms);
    // the monotonic tick count unless set.
    void SetClock(core::TickClock clock) { m_clock = std::move(clock); }

    // After UnpackCard: frames in the ".ecg" (filler included).
    std::int64_t FramesWritten() const { return m_framesWritten; }
    // After UnpackCard: the progress callback stopped the walk (or the ".ad" save after it).
    bool Stopped() const { return m_stopped; }
    // After a failed UnpackCard: a file of the study could not be created or written (a full
    // disk), rather than the card failing.
    bool FileFailed() const { return m_fileFailed; }
    const TBlockLayout* Layout() const { return m_layout; }

private:
    struct Walk;
    bool prepare(Walk& w, const std::string& path);
    bool walk(Walk& w, TCardSupport& card);
    bool finish(Walk& w, bool ok);
    bool signalBlock(Walk& w, std::uint32_t index, const std::uint8_t* sector);
    bool decode(Walk& w, const std::uint8_t* sector, const TCardBlockGeometry& g);
    void bpRecord(Walk& w, TCardSupport& card, std::uint32_t& index, const std::uint8_t* sector);
    void motionBlock(Walk& w, const std::uint8_t* sector);
    void screening(Walk& w, const std::uint8_t* sector);
    void voice(Walk& w, const std::uint8_t* sector, const TCardBlockGeometry& g);
    void closeNote(Walk& w, std::uint32_t number);
    bool segmentGap(Walk& w, std::uint32_t index);
    void marks(Walk& w, const std::uint8_t* sector);
    void report(std::uint8_t kind, std::uint32_t value);
    bool filler(Walk& w, std::int64_t frames);
    int plainBlockFrames() const;

    TRecorderDesktop m_desktop;
    const TBlockLayout* m_layout = nullptr;
    TBpAcceptor m_bp;
    formats::TRawVolume m_voice;
    core::TickClock m_clock;
    std::int64_t m_framesWritten = 0;
    bool m_stopped = false;
    bool m_fileFailed = false;
};

} // namespace DVX
