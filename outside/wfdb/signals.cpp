#include "outside/wfdb/wfdb.h"

#include <algorithm>
#include <limits>

#include "platform/core/mappedfile.h"

namespace wfdb {
namespace {

std::int32_t signExtend(std::uint32_t v, int bits)
{
    const std::uint32_t sign = 1u << (bits - 1);
    v &= (sign << 1) - 1;
    return static_cast<std::int32_t>(v ^ sign) - static_cast<std::int32_t>(sign);
}

// Decodes flat sample k of a byte stream in one of the fixed-width or packed formats.
// False when the bytes do not hold the sample (a cut file).
class FlatDecoder
{
public:
    FlatDecoder(std::span<const std::uint8_t> bytes, int format)
        : m_b(bytes)
        , m_format(format)
    {
    }

    // Number of whole samples the bytes hold.
    std::int64_t Available() const
    {
        const auto n = static_cast<std::int64_t>(m_b.size());
        switch (m_format) {
        case 8:
        case 80:
            return n;
        case 16:
        case 61:
        case 160:
            return n / 2;
        case 24:
            return n / 3;
        case 32:
            return n / 4;
        case 212:
            return (n / 3) * 2 + (n % 3 == 2 ? 1 : 0);
        case 310:
            return (n / 4) * 3 + (n % 4 >= 2 ? 1 : 0);
        case 311:
            return (n / 4) * 3 + (n % 4 >= 3 ? 2 : (n % 4 >= 2 ? 1 : 0));
        default:
            return 0;
        }
    }

    // Raw value of sample k (for format 8: the signed difference).
    std::int32_t At(std::int64_t k) const
    {
        const std::uint8_t* p = m_b.data();
        switch (m_format) {
        case 8:
            return static_cast<std::int8_t>(p[k]);
        case 80:
            return static_cast<std::int32_t>(p[k]) - 128;
        case 16:
            return static_cast<std::int16_t>(p[2 * k] | (p[2 * k + 1] << 8));
        case 61:
            return static_cast<std::int16_t>((p[2 * k] << 8) | p[2 * k + 1]);
        case 160:
            return static_cast<std::int32_t>(p[2 * k] | (p[2 * k + 1] << 8)) - 32768;
        case 24: {
            const std::uint8_t* q = p + 3 * k;
            return signExtend(q[0] | (q[1] << 8) | (static_cast<std::uint32_t>(q[2]) << 16), 24);
        }
        case 32: {
            const std::uint8_t* q = p + 4 * k;
            return static_cast<std::int32_t>(
                q[0] | (q[1] << 8) | (q[2] << 16) | (static_cast<std::uint32_t>(q[3]) << 24));
        }
        case 212: {
            const std::uint8_t* q = p + 3 * (k / 2);
            if (k % 2 == 0)
                return signExtend(q[0] | ((q[1] & 0x0Fu) << 8), 12);
            return signExtend(q[2] | ((q[1] & 0xF0u) << 4), 12);
        }
        case 310: {
            const std::uint8_t* q = p + 4 * (k / 3);
            switch (k % 3) {
            case 0:
                return signExtend((q[0] | (q[1] << 8)) >> 1, 10);
            case 1:
                return signExtend((q[2] | (q[3] << 8)) >> 1, 10);
            default: {
                const std::uint32_t w0 = q[0] | (q[1] << 8);
                const std::uint32_t w1 = q[2] | (q[3] << 8);
                return signExtend(((w0 >> 11) & 0x1Fu) | (((w1 >> 11) & 0x1Fu) << 5), 10);
            }
            }
        }
        case 311: {
            const std::uint8_t* q = p + 4 * (k / 3);
            std::uint32_t w = q[0] | (q[1] << 8);
            if (k % 3 >= 1)
                w |= static_cast<std::uint32_t>(q[2]) << 16;
            if (k % 3 == 2)
                w |= static_cast<std::uint32_t>(q[3]) << 24;
            return signExtend(w >> (10 * (k % 3)), 10);
        }
        default:
            return 0;
        }
    }

private:
    std::span<const std::uint8_t> m_b;
    int m_format;
};

bool supported(int format)
{
    switch (format) {
    case 8:
    case 16:
    case 24:
    case 32:
    case 61:
    case 80:
    case 160:
    case 212:
    case 310:
    case 311:
        return true;
    default:
        return false;
    }
}

// Mean of n values rounded to the nearest whole value, halves away from zero.
std::int32_t roundedMean(std::int64_t sum, int n)
{
    const std::int64_t half = n / 2;
    return static_cast<std::int32_t>(sum >= 0 ? (sum + half) / n : -((-sum + half) / n));
}

} // namespace

std::int32_t InvalidCode(int format)
{
    const int bits = format == 8 ? 0 : FormatBits(format);
    return bits > 0 ? static_cast<std::int32_t>(-(std::int64_t { 1 } << (bits - 1))) : 0;
}

int FormatBits(int format)
{
    switch (format) {
    case 8:
    case 80:
        return 8;
    case 16:
    case 61:
    case 160:
        return 16;
    case 24:
        return 24;
    case 32:
        return 32;
    case 212:
        return 12;
    case 310:
    case 311:
        return 10;
    default:
        return 0;
    }
}

Status DecodeSignalFile(std::span<const std::uint8_t> bytes, std::span<const SignalInfo> signals,
    std::int64_t frameLimit, RecordSamples& out)
{
    out = RecordSamples {};
    if (signals.empty())
        return Status {};
    const int format = signals.front().Format;
    for (const SignalInfo& s : signals) {
        if (s.Format != format)
            return Status::Fail(StatusCode::UnsupportedFormat, 0, "signals of one file in different formats");
        if (s.SamplesPerFrame < 1 || s.SamplesPerFrame > MaxSamplesPerFrame || s.Skew < 0)
            return Status::Fail(StatusCode::TooLarge, 0, "bad frame layout");
    }
    if (!supported(format))
        return Status::Fail(StatusCode::UnsupportedFormat, 0, "signal format " + std::to_string(format) + " not supported");

    const std::int64_t offset = signals.front().ByteOffset;
    if (offset < 0 || offset > static_cast<std::int64_t>(bytes.size()))
        return Status::Fail(StatusCode::Truncated, offset, "byte offset beyond the file");
    bytes = bytes.subspan(static_cast<std::size_t>(offset));

    std::vector<int> first(signals.size());
    std::int64_t perFrame = 0;
    int maxSkew = 0;
    for (std::size_t i = 0; i < signals.size(); ++i) {
        first[i] = static_cast<int>(perFrame);
        perFrame += signals[i].SamplesPerFrame;
        maxSkew = std::max(maxSkew, signals[i].Skew);
    }

    FlatDecoder dec(bytes, format);
    const std::int64_t rawFrames = dec.Available() / perFrame;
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
            for (std::int64_t raw = 0; raw < rawFrames; ++raw) {
                std::int64_t sum = 0;
                for (int j = 0; j < spf; ++j) {
                    level += dec.At(raw * perFrame + first[i] + j);
                    // Keep within the 8-bit format's 32-bit result without overflow.
                    level = std::clamp<std::int64_t>(level, std::numeric_limits<std::int32_t>::min() / 2,
                        std::numeric_limits<std::int32_t>::max() / 2);
                    sum += level;
                }
                const std::int64_t f = raw - s.Skew;
                if (f >= 0 && f < frames)
                    dst[static_cast<std::size_t>(f)] = roundedMean(sum, spf);
            }
            continue;
        }
        for (std::int64_t f = 0; f < frames; ++f) {
            const std::int64_t base = (f + s.Skew) * perFrame + first[i];
            if (spf == 1) {
                dst[static_cast<std::size_t>(f)] = dec.At(base);
            } else {
                std::int64_t sum = 0;
                bool valid = true;
                for (int j = 0; j < spf && valid; ++j) {
                    const std::int32_t v = dec.At(base + j);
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
        if (decodedFrames < 0 || part.Frames < decodedFrames)
            decodedFrames = part.Frames;
        for (std::size_t m = 0; m < members.size(); ++m)
            out.Signals[members[m]] = std::move(part.Signals[m]);
    }
    out.Frames = std::max<std::int64_t>(decodedFrames, 0);
    for (auto& s : out.Signals)
        s.resize(static_cast<std::size_t>(out.Frames), InvalidSample);
    return Status {};
}

} // namespace wfdb
