/*
 * Decodes the signal files of a single-segment record into one vector of frame values per signal.
 * ReadRecordSamples groups the header's signals by file and passes each group to DecodeSignalFile,
 * which picks the interleaved samples apart, undoes the skew and averages several samples of a
 * frame. The groups must keep header order, because a signal's place inside a frame follows from
 * the signals before it. At the end all signals are cut to the shortest group, so they share one
 * length.
 */
#include "outside/wfdb/wfdb.h"

#include <algorithm>
#include <limits>

#include "core/mappedfile.h"
#include "formats/samplecodec.h"

namespace wfdb {
namespace {

// Mean of n values rounded to the nearest whole value, halves away from zero.
std::int32_t roundedMean(std::int64_t sum, int n)
{
    // Integer division cuts towards zero, so half is added to the magnitude. With n = 2 the sum 5
    // gives 6 / 2 = 3, and -5 gives -3.
    const std::int64_t half = n / 2;
    return static_cast<std::int32_t>(sum >= 0 ? (sum + half) / n : -((-sum + half) / n));
}

} // namespace

std::int32_t InvalidCode(int format)
{
    // 12 bits give -(1 << 11) = -2048. The shift is done in 64 bits because 1 << 31 does not fit a
    // 32-bit int. Format 8 stores differences and has no such code.
    const int bits = format == 8 ? 0 : FormatBits(format);
    return bits > 0 ? static_cast<std::int32_t>(-(std::int64_t { 1 } << (bits - 1))) : 0;
}

int FormatBits(int format)
{
    return formats::SampleFormatBits(format);
}

Status DecodeSignalFile(std::span<const std::uint8_t> bytes, std::span<const SignalInfo> signals,
    std::int64_t frameLimit, RecordSamples& out)
{
    out = RecordSamples {};
    if (signals.empty())
        return Status {};
    const int format = signals.front().Format;
    for (const SignalInfo& s : signals) {
        // The signals are interleaved in one stream read by one decoder, so they must share a
        // format.
        if (s.Format != format)
            return Status::Fail(StatusCode::UnsupportedFormat, 0, "signals of one file in different formats");
        // At least one sample per frame for each signal also keeps perFrame above zero for the
        // division below.
        if (s.SamplesPerFrame < 1 || s.SamplesPerFrame > MaxSamplesPerFrame || s.Skew < 0)
            return Status::Fail(StatusCode::TooLarge, 0, "bad frame layout");
    }
    if (formats::SampleFormatBits(format) == 0)
        return Status::Fail(StatusCode::UnsupportedFormat, 0, "signal format " + std::to_string(format) + " not supported");

    const std::int64_t offset = signals.front().ByteOffset;
    if (offset < 0 || offset > static_cast<std::int64_t>(bytes.size()))
        return Status::Fail(StatusCode::Truncated, offset, "byte offset beyond the file");
    // The first signal's offset is applied to the file as a whole.
    bytes = bytes.subspan(static_cast<std::size_t>(offset));

    std::vector<int> first(signals.size());
    std::int64_t perFrame = 0;
    int maxSkew = 0;
    for (std::size_t i = 0; i < signals.size(); ++i) {
        // The place of the signal's first sample within a frame: with 1, 2 and 1 samples per frame
        // the places are 0, 1 and 3, and perFrame ends as 4.
        first[i] = static_cast<int>(perFrame);
        perFrame += signals[i].SamplesPerFrame;
        maxSkew = std::max(maxSkew, signals[i].Skew);
    }

    const formats::SampleDecoder dec(bytes, format);
    // An incomplete last frame is dropped: 10 samples at 4 per frame give 2 frames.
    const std::int64_t rawFrames = dec.Count() / perFrame;
    // The record ends where the most skewed signal runs out of stored frames, as WFDB's reading
    // stops there; never past what the bytes could justify.
    std::int64_t frames = rawFrames - maxSkew;
    if (frameLimit >= 0)
        frames = std::min(frames, frameLimit);
    if (frames < 0)
        frames = 0;
    const std::int32_t invalid = InvalidCode(format);

    out.Frames = frames;
    out.Signals.assign(signals.size(), std::vector<std::int32_t>(static_cast<std::size_t>(frames), InvalidSample));
    for (std::size_t i = 0; i < signals.size(); ++i) {
        const SignalInfo& s = signals[i];
        const int spf = s.SamplesPerFrame;
        std::vector<std::int32_t>& dst = out.Signals[i];
        if (format == 8) {
            // Differences accumulate from the initial value, through the frames a skew skips.
            std::int64_t level = s.InitialValue;
            // Runs over all stored frames from the first, because each level depends on every
            // difference before it, even where the frame itself is not kept.
            for (std::int64_t raw = 0; raw < rawFrames; ++raw) {
                std::int64_t sum = 0;
                for (int j = 0; j < spf; ++j) {
                    level += dec.At(raw * perFrame + first[i] + j);
                    // Keep within the 8-bit format's 32-bit result without overflow.
                    level = std::clamp<std::int64_t>(level, std::numeric_limits<std::int32_t>::min() / 2,
                        std::numeric_limits<std::int32_t>::max() / 2);
                    sum += level;
                }
                // With a skew of 2, stored frame 2 becomes frame 0; earlier ones only move the
                // level.
                const std::int64_t f = raw - s.Skew;
                if (f >= 0 && f < frames)
                    dst[static_cast<std::size_t>(f)] = roundedMean(sum, spf);
            }
            continue;
        }
        for (std::int64_t f = 0; f < frames; ++f) {
            // f is below rawFrames - maxSkew at most, so f + Skew stays inside the stored frames.
            const std::int64_t base = (f + s.Skew) * perFrame + first[i];
            if (spf == 1) {
                // A single sample is passed on as decoded, without the comparison with the invalid
                // code.
                dst[static_cast<std::size_t>(f)] = dec.At(base);
            } else {
                std::int64_t sum = 0;
                bool valid = true;
                for (int j = 0; j < spf && valid; ++j) {
                    const std::int32_t v = dec.At(base + j);
                    // One invalid sample voids the whole frame, so the loop may stop at it.
                    valid = v != invalid;
                    sum += v;
                }
                dst[static_cast<std::size_t>(f)] = valid ? roundedMean(sum, spf) : InvalidSample;
            }
        }
    }
    return Status {};
}

Status ReadRecordSamples(const std::string& headerPath, const Header& header, RecordSamples& out)
{
    out = RecordSamples {};
    if (header.SegmentCount != 0)
        return Status::Fail(StatusCode::UnsupportedFormat, 0, "multi-segment records are not read here");
    const std::string folder = [&] {
        auto slash = headerPath.find_last_of('/');
        return slash == std::string::npos ? std::string() : headerPath.substr(0, slash + 1);
    }();

    // A header without a length gives -1, which DecodeSignalFile takes as no limit.
    std::int64_t frames = header.SamplesPerSignal;
    out.Signals.resize(header.Signals.size());
    std::vector<bool> done(header.Signals.size(), false);
    std::int64_t decodedFrames = -1;
    for (std::size_t i = 0; i < header.Signals.size(); ++i) {
        if (done[i])
            continue;
        const std::string& name = header.Signals[i].FileName;
        std::vector<std::size_t> members;
        std::vector<SignalInfo> infos;
        // Collects every signal of this file, so the file is opened once. Files a, b, a give the
        // groups {0, 2} and {1}; starting at i keeps header order.
        for (std::size_t j = i; j < header.Signals.size(); ++j) {
            if (!done[j] && header.Signals[j].FileName == name) {
                members.push_back(j);
                infos.push_back(header.Signals[j]);
                done[j] = true;
            }
        }
        RecordSamples part;
        if (name == "~") {
            part.Frames = std::max<std::int64_t>(frames, 0);
            part.Signals.assign(
                members.size(), std::vector<std::int32_t>(static_cast<std::size_t>(part.Frames), InvalidSample));
        } else {
            core::MappedFile file;
            if (file.Open(folder + name) != 0)
                return Status::Fail(StatusCode::CannotOpen, 0, "cannot open " + folder + name);
            Status st = DecodeSignalFile(file.Data(), infos, frames, part);
            if (!st.Ok())
                return st;
        }
        // Keeps the smallest frame count of the groups; -1 means that none has been read yet.
        if (decodedFrames < 0 || part.Frames < decodedFrames)
            decodedFrames = part.Frames;
        for (std::size_t m = 0; m < members.size(); ++m)
            out.Signals[members[m]] = std::move(part.Signals[m]);
    }
    out.Frames = std::max<std::int64_t>(decodedFrames, 0);
    // Longer signals lose their tail here. A header without signals ends with 0 frames.
    for (auto& s : out.Signals)
        s.resize(static_cast<std::size_t>(out.Frames), InvalidSample);
    return Status {};
}

} // namespace wfdb
