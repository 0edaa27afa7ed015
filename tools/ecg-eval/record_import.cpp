/*
 * Turns a WFDB record on disk into interleaved 250 Hz offset-binary samples, with its header and
 * reference annotations alongside. ReadAnnotatedRecord reads the header first, since ImportRecord
 * needs it to find and scale the samples, and reads the annotations last. ImportRecord settles one
 * gain, shift and offset from the first signal, then applies them to each channel it keeps. Any
 * failure stops the chain with a reason in `error`, and the output may then be partly filled.
 */
#include "record_import.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace ecgeval {
namespace {

bool isMillivolts(const std::string& units)
{
    // Missing units count as millivolts, so such a record is still scaled by its gain.
    if (units.empty())
        return true;
    if (units.size() != 2)
        return false;
    return std::tolower(static_cast<unsigned char>(units[0])) == 'm'
        && std::tolower(static_cast<unsigned char>(units[1])) == 'v';
}

int resolutionOf(const wfdb::SignalInfo& s)
{
    // A resolution stated in the header wins; the storage format is only the fallback.
    if (s.AdcResolution > 0)
        return s.AdcResolution;
    switch (s.Format) {
    case 16:
    case 61:
    case 160:
        return 16;
    case 32:
        return 32;
    case 80:
        return 8;
    case 212:
        return 12;
    default:
        return wfdb::FormatBits(s.Format);
    }
}

} // namespace

bool ImportRecord(const std::string& headerPath, const wfdb::Header& header, StoredSignal& out, std::string& error)
{
    out = StoredSignal {};
    if (header.SegmentCount != 0) {
        error = "multi-segment records are not read by this tool";
        return false;
    }
    if (header.Signals.empty()) {
        error = "no signals";
        return false;
    }
    wfdb::RecordSamples samples;
    if (wfdb::Status st = wfdb::ReadRecordSamples(headerPath, header, samples); !st.Ok()) {
        error = st.Text;
        return false;
    }
    const int channels = static_cast<int>(std::min<std::size_t>(3, header.Signals.size()));
    const wfdb::SignalInfo& s0 = header.Signals.front();
    const int resolution = resolutionOf(s0);
    const std::int64_t offset = -static_cast<std::int64_t>(s0.Baseline);

    // Gain to 100 x 2^(bits - 10) units per mV, and the output resolution.
    double gain = 0;
    int outBits = std::clamp(resolution, 10, 16);
    if (isMillivolts(s0.Units) && s0.Gain > 1) {
        // Below 10 bits the scale shrinks and the later left shift makes up for it: 8 bits give 25
        // units per mV, and a shift of 2 brings that to 100.
        const double scale = resolution >= 10 ? 100.0 * std::ldexp(1.0, resolution - 10)
                                              : std::floor(100.0 / std::ldexp(1.0, 10 - resolution));
        gain = scale / s0.Gain;
        // Scaling up 16-bit data could overflow the stored form, so output bits are given up for
        // it. With 200 units per mV the gain is 6400 / 200 = 32, which takes 6 halvings to reach
        // 0. The output has 10 bits, and the shift of -6 turns 6400 units per mV into 100.
        if (gain > 1 && resolution == 16) {
            auto g = static_cast<std::int64_t>(gain);
            int halvings = 0;
            while (g > 0 && halvings < 6) {
                g /= 2;
                ++halvings;
            }
            outBits = 16 - halvings;
        }
    }
    const int shift = outBits - resolution;
    // The middle of the output range, which stands for zero: 512 for 10 bits.
    const std::int64_t rest = std::int64_t { 1 } << (outBits - 1);

    const double r = header.SamplingFrequency;
    const double R = 250.0;
    // Rates within 1 Hz of 250 pass through frame by frame.
    const bool resample = std::fabs(R - r) >= 1.0;
    // The import converts blocks of one minute of frames, each on its own.
    const auto block = std::max<std::int64_t>(1, static_cast<std::int64_t>(r * 60.0));
    const std::int64_t total = samples.Frames;

    out.Channels = channels;
    out.AdcBits = outBits;
    out.SourceRate = r;
    out.Samples.reserve(
        static_cast<std::size_t>(static_cast<double>(total) * R / r + 16) * static_cast<std::size_t>(channels));
    for (std::int64_t b0 = 0; b0 < total; b0 += block) {
        const std::int64_t F = std::min(block, total - b0);
        // Rounds down for each block. At 360 Hz a full minute of 21600 frames becomes 15000.
        const std::int64_t N = resample ? static_cast<std::int64_t>(static_cast<double>(F) * R / r) : F;
        for (std::int64_t i = 0; i < N; ++i) {
            double t = 0;
            std::int64_t a = i;
            if (resample) {
                t = static_cast<double>(i) * r / R;
                a = static_cast<std::int64_t>(t);
            }
            // The last frame of a block is its own neighbour, so interpolation does not reach into
            // the next block or past the end of the data.
            const std::int64_t b = a + 1 < F ? a + 1 : a;
            const double phi = t - static_cast<double>(a);
            for (int j = 0; j < channels; ++j) {
                const std::vector<std::int32_t>& src = samples.Signals[static_cast<std::size_t>(j)];
                const double A = src[static_cast<std::size_t>(b0 + a)];
                const double B = src[static_cast<std::size_t>(b0 + b)];
                // Truncates to whole units before the offset and again after the gain. Merging
                // these steps into one rounding would change stored values.
                std::int64_t x = resample ? static_cast<std::int64_t>(A + (B - A) * phi) : static_cast<std::int64_t>(A);
                x += offset;
                // A gain left at 0 means that the units or the header gain gave no usable scale,
                // so samples stay in their own units.
                if (std::fabs(gain) >= 0.001)
                    x = static_cast<std::int64_t>(static_cast<double>(x) * gain);
                x = shift >= 0 ? x * (std::int64_t { 1 } << shift) : x >> -shift;
                x = -x; // every channel is negated in the offset-binary form
                // At 10 bits, +1 mV is 100 units and is stored as 512 - 100 = 412.
                out.Samples.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>((x + rest) & 0xFFFF)));
            }
        }
        out.Frames += N;
    }
    return true;
}

bool ReadAnnotatedRecord(const std::string& headerPath, AnnotatedRecord& out, std::string& error)
{
    out = AnnotatedRecord {};
    if (const wfdb::Status st = wfdb::ReadHeaderFile(headerPath, out.Header); !st.Ok()) {
        error = st.Text + " (line " + std::to_string(st.Where) + ")";
        return false;
    }
    if (!ImportRecord(headerPath, out.Header, out.Signal, error))
        return false;
    // The annotation file shares the header's base name: "100.hea" leads to "100.atr".
    const std::string base = headerPath.size() > 4 && headerPath.ends_with(".hea")
        ? headerPath.substr(0, headerPath.size() - 4)
        : headerPath;
    if (const wfdb::Status st = wfdb::ReadAnnotationFile(base + ".atr", out.Annotations); !st.Ok()) {
        error = "reference annotations: " + st.Text;
        return false;
    }
    return true;
}

} // namespace ecgeval
