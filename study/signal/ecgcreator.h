#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/fileio.h"

// Writer of a new signal file ".ecg" from a recording that comes from elsewhere (the importers of
// foreign formats, the synthetic-recording generator).
//
// Contract:
// - The caller describes the recording in a TEcgCreatorParams, constructs one writer per output
//   file and feeds it blocks of source samples in the source's own sample format and rate. The
//   output is the 1024-byte text prefix "QOR Prefix V 3.0" followed by frames of one signed
//   16-bit little-endian value per channel (leads first, then the auxiliary channels, in the
//   source's channel order) at the output rate.
// - The file is written under a temporary name in the same folder and takes its final name when
//   the writer is destroyed, replacing any file of that name; until then an existing file of that
//   name is untouched. A writer that could not create its file (IsOpen() false right after
//   construction) leaves nothing behind.
// - IsOpen() false: the sample format code is unknown, the channel layout is impossible
//   (channels < 1, auxiliary channels < 0 or more than the channels), the file cannot be created
//   or the prefix not written; every later call then does nothing. After a failed sample write
//   IsOpen() turns false and the file keeps the frames written before.
// - Values: each source value v becomes x = v + Offset; x = trunc(x * Gain) when Gain is positive
//   (however small) or at most -0.001;
//   x is shifted left by (output - source resolution), or arithmetically right when that is
//   negative; x is negated where the negation mask has its bit; the stored value is x + M. For a
//   file of at most 3 leads and at most 1 auxiliary channel (the "offset-binary" layout, as the
//   recorders store theirs) M = 2^(output resolution - 1) and the negation mask is the complement
//   of InversionMask, so signed, upright source values are stored inverted around M; otherwise
//   M = 0 and the mask is InversionMask. A value that does not fit the sample is saturated
//   (to 0 .. 65535 in an offset-binary file, whose samples are read as unsigned codes, so that a
//   value above +M stops at code 0 as at a converter's rail; else to -32768 .. 32767), never
//   wrapped.
// - Resampling (when the source and output rates differ by 1 per second or more) is linear
//   between neighbouring source frames for the leads and restarts at the first frame of every
//   block, so callers pass blocks of whole minutes or whole records. A trailing part frame of a
//   block is ignored. Output sample i stands at source position p = i x source rate / output rate.
//   An auxiliary (pacemaker) channel is not interpolated: it takes, among the source frames in
//   [p - h/2, p + h/2) (h = source frames per output sample, at least 1), the value furthest from
//   the channel's previous output value (at the start, from the first frame's), so that a spike
//   one source frame wide survives a lower output rate, neither lost nor doubled.
// - Not thread-safe; one writer per file. Nothing throws.
//
// Texts in the parameters are UTF-8; they are written in CP1251, cut to their fields.

// Encodings of one source value (the numbering of the WFDB signal formats).
inline constexpr std::int32_t EcgFormatInt16 = 16; // signed 16-bit little-endian
inline constexpr std::int32_t EcgFormatInt32 = 32; // signed 32-bit little-endian
inline constexpr std::int32_t EcgFormatInt16BigEndian = 61; // signed 16-bit big-endian
inline constexpr std::int32_t EcgFormatOffset8 = 80; // 8-bit offset binary (value - 128)
inline constexpr std::int32_t EcgFormatOffset16 = 160; // 16-bit offset binary (value - 32768)
inline constexpr std::int32_t EcgFormatPacked12 = 212; // 12-bit two's complement, 2 values in 3 bytes

// The bits of one value in an encoding above; 0 for any other code.
int EcgFormatValueBits(std::int32_t format);

struct TEcgCreatorParams
{
    std::string Surname; // prefix bytes 56..75
    std::string FirstName; // 76..95
    std::string Patronymic; // 96..115
    std::string SexLetter; // one letter ("М", "Ж") copied to byte 116; empty when unknown
    SYSTEMTIME BirthDate {}; // all zero when unknown
    std::int32_t Channels = 0; // per frame, auxiliary channels included
    std::int32_t AuxChannels = 0; // pacemaker channels: the last channels of each frame
    char LeadSystem = 0; // 'A', 'C' (restored leads), 'E' (EASI) or 0
    double SourceRate = 0; // samples per second of the data AppendSamples gets without a rate
    double OutputRate = 0; // samples per second written; 0 means 250
    std::int32_t SourceBits = 0; // significant bits of the source values
    std::int32_t OutputBits = 0; // ADC bits written (8..16); 0 means SourceBits clamped to 10..16
    std::int32_t SampleFormat = 0; // one of the EcgFormat codes
    std::int32_t InversionMask = 0; // bit j set: channel j is negated (see the contract)
    std::int32_t Offset = 0; // added to every source value before the gain
    double Gain = 0; // multiplies every value when positive or at most -0.001
    SYSTEMTIME StartTime {}; // recording start; an invalid one writes today at 00:00:00
    std::int32_t RecorderType = 0; // recorder type code
    std::string SerialNumber; // recorder serial number, up to 8 bytes
    std::string Note; // up to 460 bytes
};

class TEcgCreator
{
public:
    // Settles the parameters, creates the file and writes the prefix.
    TEcgCreator(const std::string& fileName, const TEcgCreatorParams& params);
    // Closes the file and gives it its final name.
    ~TEcgCreator();

    TEcgCreator(const TEcgCreator&) = delete;
    TEcgCreator& operator=(const TEcgCreator&) = delete;

    bool IsOpen() const noexcept { return m_open; }

    // Converts one block of source bytes and appends its frames. sourceRate 0 (below 0.001 in
    // magnitude) means the parameters' SourceRate; a rate that is still not positive is taken
    // as the output rate (no resampling).
    void AppendSamples(std::span<const std::uint8_t> bytes, double sourceRate = 0);

    // Appends truncate(ms x output rate / 1000) frames of the rest value M.
    void AppendSilence(std::uint32_t ms);

    // The smallest number of source bytes that holds a whole number of frames; 1 when not open.
    std::int32_t GetBlockAlign() const;

    // Decodes source frame `frame` (all channels) of `bytes` into `values` (one per channel).
    // False, and `values` zero-filled, when the frame is not wholly inside `bytes` or `values`
    // is shorter than the channel count.
    bool ReadFrame(std::span<const std::uint8_t> bytes, std::int64_t frame, std::span<std::int32_t> values) const;

    // The parameters as settled by the constructor (output rate and resolution filled in).
    const TEcgCreatorParams& Params() const noexcept { return m_params; }

private:
    bool writeAll(const void* data, std::size_t size);
    // The auxiliary channels' values of the output sample at source position `at` (see the
    // contract) into their places of `out`; `step` is source frames per output sample.
    void pickPacemakerValues(std::span<const std::uint8_t> bytes, std::int64_t frames, double at, double step,
        std::vector<std::int32_t>& out);
    std::int64_t restValue() const;
    std::uint16_t saturate(std::int64_t value) const;

    core::PartFile m_file;
    bool m_open = false;
    TEcgCreatorParams m_params;
    int m_sourceValueBits = 0;
    bool m_offsetBinary = false;
    std::vector<std::int32_t> m_pacemakerLast; // the last output value of every channel
    std::vector<std::int32_t> m_scratch;
};
