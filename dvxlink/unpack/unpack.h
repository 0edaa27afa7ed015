#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dvxlink/unpack/pakfile.h"
#include "dvxlink/unpack/signalwriter.h"
#include "dvxlink/unpack/unpackoptions.h"

// The unpackers: a downloaded ".pak" into the study's ".ecg" (the prefix, then frames of 16-bit
// samples, one per output channel). The walk copes with what the download left: blocks that fail
// their checksum (read again from the recorder when a re-read is given), blocks whose stamps do not fit
// their neighbours, and records that run over a block's end. Gaps in the recorder's sample counter
// become filler frames, so the signal keeps real time.
//
// Use: construct, set Options, call Unpack once, delete. One thread.
namespace DVX {

class TAbstractUnpack
{
public:
    TAbstractUnpack() = default;
    virtual ~TAbstractUnpack() = default;
    TAbstractUnpack(const TAbstractUnpack&) = delete;
    TAbstractUnpack& operator=(const TAbstractUnpack&) = delete;

    // Block `block`'s stamp and tag byte when its checksum holds (during Unpack); the base gives
    // zeros and true.
    virtual bool ReadBlockInfo(int block, std::uint32_t* stamp, char* recordByte);
    virtual bool Unpack(const std::string& source, const std::string& target);

    TUnpackOptions Options;
};

// First-generation recorders: each record header holds per channel a 4-bit delta width and an
// N-bit unsigned start value (N = the prefix's ADC bits), padded to whole bytes; then 32 rows of
// signed deltas. A record gives 33 frames.
class TUnpack : public TAbstractUnpack
{
public:
    TUnpack() = default;
    ~TUnpack() override;

    bool ReadBlockInfo(int block, std::uint32_t* stamp, char* recordByte) override;

    // Source: the ".pak"; an empty target is the source with the extension ".ecg". True when the
    // ".ecg" was written to its end, also when the progress callback stopped the walk. False when
    // the container cannot be opened, mapped or understood (a geometry the record coding cannot
    // carry), when not one record decodes (the ".ecg" would be filler alone), when the target
    // cannot be created or a write fails; nothing is then left under the target's name (the
    // ".ecg" is written under a temporary name and renamed when complete), and the progress
    // callback never hears the end of the walk. Blocks that are bad or do not fit the
    // timeline are skipped, never a failure: gaps in the sample counter and recording pauses
    // become filler up to MaxTimelineGapSeconds of them in all, and the counter's gaps no more
    // than the frames the container's blocks could hold; the one that would go past ends the
    // signal before it (the debug log says so), and a block stamped before the start is dropped. Re-read blocks stay repaired in the ".pak".
    bool Unpack(const std::string& source, const std::string& target) override;

    // The header size H of the coding for the current geometry, and one channel's start value
    // and delta width from a record's header.
    virtual int SampleBytes();
    virtual void DecodeSample(const std::uint8_t* record, int channel, int* out);

    // After Unpack (tests and the ".log"): frames written, blocks read again.
    std::int64_t FramesWritten() const { return m_framesWritten; }
    int ReReads() const { return m_reReads; }

protected:
    std::int32_t m_stampOffset = 2;
    bool m_signedStart = false;
    bool m_skipFirstRecord = false;
    // Source geometry from the prefix.
    int m_channels = 0; // C
    int m_aux = 0; // A
    int m_bits = 0; // N

private:
    struct Walk;
    bool walk(Walk& w);
    bool validate(Walk& w, std::int64_t i);
    bool blockGood(Walk& w, std::int64_t i);
    int recordLength(const std::uint8_t* record);

    std::uint8_t* m_base = nullptr; // block 0 in the mapped container, during Unpack
    std::int64_t m_blockCount = 0;
    std::int64_t m_framesWritten = 0;
    int m_reReads = 0;
};

// Later-generation recorders: the header holds the C widths (4 bits each), then C high parts of
// 2 bits, then C low parts as u16; the start value is an 18-bit signed number. The first record
// of a download is not decoded, and block 0 carries the stamp -30.
class TUnpack12 : public TUnpack
{
public:
    TUnpack12();
    int SampleBytes() override;
    void DecodeSample(const std::uint8_t* record, int channel, int* out) override;
};

} // namespace DVX
