// The conversion: chosen leads at 250 per second into a new signal file of the private folder.
#include "outside/splicor/splicor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <new>

#include <unistd.h>

#include "platform/core/fileio.h"
#include "platform/core/mappedfile.h"
#include "platform/core/tempfolder.h"
#include "formats/studyfileprefix.h"

namespace splicor {

namespace {

namespace field = formats::prefixfield;

constexpr std::int32_t kOutputRate = 250;
constexpr std::int64_t kBlockFrames = 65536; // output frames written at a time
// Source frames within reach of one output sample: at most 2 x (8000 / 250) + 1.
constexpr std::int64_t kMaxSpan = 2 * 8000 / kOutputRate + 1;

// Reads the source's samples as upright values relative to the converter's zero.
class TSourceSamples
{
public:
    TSourceSamples(std::span<const std::uint8_t> frames, const TSourceLayout& layout)
        : m_frames(frames.data())
        , m_channels(layout.Channels)
        , m_zero(1 << (layout.AdcBits - 1))
        , m_offsetBinary(layout.OffsetBinary)
    {
    }

    std::int32_t Value(std::int64_t frame, std::int32_t channel) const
    {
        const std::uint8_t* p = m_frames + 2 * (frame * m_channels + channel);
        const std::int32_t code = p[0] | (p[1] << 8);
        return m_offsetBinary ? m_zero - code : static_cast<std::int16_t>(code);
    }

private:
    const std::uint8_t* m_frames;
    std::int64_t m_channels;
    std::int32_t m_zero;
    bool m_offsetBinary;
};

class TConverter
{
public:
    TConverter(const TSourceSamples& samples, const TSourceLayout& layout, const std::vector<TLeadFormula>& leads)
        : m_samples(samples)
        , m_layout(layout)
        , m_leads(leads)
        , m_reach(std::max(1.0, static_cast<double>(layout.Rate) / kOutputRate))
        , m_zero(1 << (layout.AdcBits - 1))
    {
    }

    std::int64_t OutputFrames() const { return m_layout.Frames * kOutputRate / m_layout.Rate; }
    std::int32_t OutputChannels() const
    {
        return static_cast<std::int32_t>(m_leads.size()) + (m_layout.AuxChannels > 0 ? 1 : 0);
    }

    // Output frame i into `out` (OutputChannels() little-endian codes).
    void Frame(std::int64_t i, std::uint8_t* out) const
    {
        // p = i x rate / 250, split so that the whole part stays exact.
        const std::int64_t scaled = i * m_layout.Rate;
        const double p = static_cast<double>(scaled / kOutputRate)
            + static_cast<double>(scaled % kOutputRate) / kOutputRate;
        const auto first = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(p - m_reach)) + 1);
        const auto last
            = std::min<std::int64_t>(m_layout.Frames - 1, static_cast<std::int64_t>(std::ceil(p + m_reach)) - 1);

        // The triangle's weights are the same for every lead: worked out once per output frame.
        std::array<double, static_cast<std::size_t>(kMaxSpan)> weight; // [0, span) written below
        double weights = 0;
        const std::int64_t span = std::clamp<std::int64_t>(last - first + 1, 0, kMaxSpan);
        for (std::int64_t k = 0; k < span; ++k) {
            const double w = 1.0 - std::fabs(static_cast<double>(first + k) - p) / m_reach;
            weight[static_cast<std::size_t>(k)] = w;
            if (w > 0)
                weights += w;
        }
        for (const TLeadFormula& lead : m_leads) {
            double sum = 0;
            for (std::int64_t k = 0; k < span; ++k) {
                const double w = weight[static_cast<std::size_t>(k)];
                if (w <= 0)
                    continue;
                double v = 0;
                for (const auto& term : lead.Terms)
                    v += term.Weight * m_samples.Value(first + k, term.Lead);
                sum += w * v;
            }
            out = put(out, std::llround(weights > 0 ? sum / weights : 0.0));
        }
        if (m_layout.AuxChannels > 0) {
            // The source frames nearest to p, [p - h/2, p + h/2): when downsampling every frame
            // belongs to exactly one output sample, so that a spike is neither lost nor doubled.
            const auto from = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil(p - m_reach / 2)));
            const auto to = std::min<std::int64_t>(
                m_layout.Frames - 1, static_cast<std::int64_t>(std::ceil(p + m_reach / 2)) - 1);
            std::int32_t furthest = 0;
            for (std::int64_t j = from; j <= to; ++j)
                for (std::int32_t c = m_layout.Leads; c < m_layout.Channels; ++c) {
                    const std::int32_t v = m_samples.Value(j, c);
                    if (std::abs(v) > std::abs(furthest))
                        furthest = v;
                }
            put(out, furthest);
        }
    }

private:
    // The value in the output's offset-binary coding. The program reads these codes as unsigned,
    // so they saturate at 0 (+M, the top of the converter) and 65535, never wrapping.
    std::uint8_t* put(std::uint8_t* out, long long value) const
    {
        const auto stored = static_cast<std::uint16_t>(std::clamp<long long>(m_zero - value, 0, 65535));
        out[0] = static_cast<std::uint8_t>(stored & 0xFF);
        out[1] = static_cast<std::uint8_t>(stored >> 8);
        return out + 2;
    }

    const TSourceSamples& m_samples;
    const TSourceLayout& m_layout;
    const std::vector<TLeadFormula>& m_leads;
    double m_reach;
    std::int32_t m_zero;
};

formats::TStudyFilePrefix outputPrefix(
    std::span<const std::uint8_t> file, const TSourceLayout& layout, std::int32_t channels, std::int32_t aux)
{
    auto prefix = formats::TStudyFilePrefix::FromBytes(file);
    const auto form = formats::SignalWriterPrefixOptions().SignalCounts;
    prefix.SetNumber(field::Rate, kOutputRate, form);
    prefix.SetNumber(field::Channels, channels, form);
    prefix.SetNumber(field::AuxChannels, aux, form);
    prefix.SetLeadsText(channels - aux, layout.AdcBits);
    if (layout.Easi || layout.Restored)
        prefix.SetBytes(field::LeadSystem, "");
    return prefix;
}

// Writes the whole output into `path` (an empty file of ours); false on any failure.
bool writeOutput(const std::string& path, std::span<const std::uint8_t> file, const TSourceLayout& layout,
    const std::vector<TLeadFormula>& leads)
{
    const TSourceSamples samples(file.subspan(formats::StudyFilePrefixSize), layout);
    const TConverter converter(samples, layout, leads);
    const std::int32_t channels = converter.OutputChannels();
    const auto prefix = outputPrefix(file, layout, channels, layout.AuxChannels > 0 ? 1 : 0);

    core::PartFile out(path);
    const int fd = out.Create();
    if (fd < 0 || !core::WriteAll(fd, prefix.Bytes()))
        return false;
    const std::int64_t total = converter.OutputFrames();
    const std::size_t frameBytes = 2u * static_cast<std::size_t>(channels);
    std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min(total, kBlockFrames)) * frameBytes);
    for (std::int64_t done = 0; done < total;) {
        const std::int64_t n = std::min(kBlockFrames, total - done);
        for (std::int64_t k = 0; k < n; ++k)
            converter.Frame(done + k, block.data() + static_cast<std::size_t>(k) * frameBytes);
        if (!core::WriteAll(fd, std::span(block.data(), static_cast<std::size_t>(n) * frameBytes)))
            return false;
        done += n;
    }
    return out.Commit(false);
}

} // namespace

std::int32_t Remux(const std::string& source, std::int32_t& choice, std::int32_t flags, std::string& target,
    const TSourceMapper& mapper, core::TempFolder* folder)
{
    target.clear();
    core::MappedFile map;
    const int error = mapper ? mapper(map, source) : map.Open(source);
    if (error != 0) {
        // Only a lack of memory or descriptors may pass once the caller let go of its own mapping.
        if (error == ENOMEM || error == EMFILE || error == ENFILE || error == EAGAIN)
            return SplicorRetry;
        return SplicorCannotOpen;
    }

    TSourceLayout layout;
    if (const std::int32_t result = ReadSourceLayout(map.Data(), flags, layout); result != SplicorOk)
        return result;
    std::vector<TLeadFormula> leads;
    std::int32_t used = 0;
    if (const std::int32_t result = ResolveChoice(layout, choice, leads, used); result != SplicorOk)
        return result;

    const std::string path = (folder != nullptr ? *folder : core::ProcessTempFolder()).CreateFile("converted-", ".ecg");
    if (path.empty())
        return SplicorCannotWrite;
    if (path.size() + 1 > SplicorTargetSize) {
        ::unlink(path.c_str());
        return SplicorPathTooLong;
    }
    if (!writeOutput(path, map.Data(), layout, leads)) {
        ::unlink(path.c_str());
        return SplicorCannotWrite;
    }
    target = path;
    choice = used;
    return SplicorOk;
}

} // namespace splicor
