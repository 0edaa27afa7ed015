// The conversion: chosen leads at 250 per second into a new signal file of the private folder.
#include "outside/splicor/splicor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <new>

#include <unistd.h>

#include "core/dotproduct.h"
#include "core/fileio.h"
#include "core/mappedfile.h"
#include "core/progress.h"
#include "core/progresspacer.h"
#include "core/tempfolder.h"
#include "formats/studyfileprefix.h"

namespace splicor {

namespace {

namespace field = formats::prefixfield;

constexpr std::int32_t kRemuxOutputRate = 250;
constexpr std::int64_t kBlockFrames = 65536; // output frames written at a time

// Writes the output frames block by block: the chosen leads of the source frames a block reaches
// are worked out once into a buffer per lead, then filtered down (or up) to 250 per second.
class TConverter
{
public:
    TConverter(const TSourceSamples& samples, const TSourceLayout& layout, const TLeadSelection& leads)
        : m_samples(samples)
        , m_layout(layout)
        , m_leads(leads)
        , m_filter(layout.Rate)
        , m_auxReach(std::max(1.0, static_cast<double>(layout.Rate) / kRemuxOutputRate))
        , m_zero(1 << (layout.AdcBits - 1))
        , m_channels(static_cast<std::size_t>(layout.Channels))
        , m_values(leads.Count())
    {
    }

    std::int64_t OutputFrames() const { return m_layout.Frames * kRemuxOutputRate / m_layout.Rate; }
    std::int32_t OutputChannels() const
    {
        return static_cast<std::int32_t>(m_leads.Count()) + (m_layout.AuxChannels > 0 ? 1 : 0);
    }

    // Output frames [first, first + n) into `out`, OutputChannels() little-endian codes each.
    void Block(std::int64_t first, std::int64_t n, std::uint8_t* out)
    {
        const std::int64_t from = m_filter.From(first);
        const std::int64_t to = m_filter.From(first + n - 1) + m_filter.Taps();
        fillLeads(from, to);
        const std::size_t leads = m_leads.Count();
        const std::int32_t taps = m_filter.Taps();
        for (std::int64_t i = first; i < first + n; ++i) {
            const double* w = m_filter.Weights(i);
            const std::size_t at = static_cast<std::size_t>(m_filter.From(i) - from);
            for (std::size_t k = 0; k < leads; ++k)
                out = put(out, nearest(core::DotProduct(w, m_lead[k].data() + at, taps)));
            if (m_layout.AuxChannels > 0)
                out = put(out, auxiliary(i));
        }
    }

private:
    // Rounded half away from zero, as std::llround, without the library call.
    static long long nearest(double v)
    {
        return v >= 0 ? static_cast<long long>(v + 0.5) : -static_cast<long long>(0.5 - v);
    }

    // The chosen leads of source frames [from, to) into m_lead; a frame beyond either end of the
    // recording stands for the end frame.
    void fillLeads(std::int64_t from, std::int64_t to)
    {
        const std::size_t count = static_cast<std::size_t>(to - from);
        m_lead.resize(m_leads.Count());
        for (auto& lead : m_lead)
            lead.resize(count);
        std::int64_t last = -1;
        for (std::size_t j = 0; j < count; ++j) {
            const std::int64_t f
                = std::clamp<std::int64_t>(from + static_cast<std::int64_t>(j), 0, m_layout.Frames - 1);
            if (f != last) {
                m_samples.Frame(f, m_frame.data());
                m_leads.Values(m_frame.data(), m_values.data());
                last = f;
            }
            for (std::size_t k = 0; k < m_values.size(); ++k)
                m_lead[k][j] = m_values[k];
        }
    }

    // The auxiliary value furthest from zero among the source frames nearest to output frame i,
    // [p - h/2, p + h/2): when downsampling every frame belongs to exactly one output sample, so
    // that a spike is neither lost nor doubled.
    std::int32_t auxiliary(std::int64_t i) const
    {
        const std::int64_t scaled = i * m_layout.Rate;
        const double p = static_cast<double>(scaled / kRemuxOutputRate)
            + static_cast<double>(scaled % kRemuxOutputRate) / kRemuxOutputRate;
        const auto from = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil(p - m_auxReach / 2)));
        const auto to
            = std::min<std::int64_t>(m_layout.Frames - 1, static_cast<std::int64_t>(std::ceil(p + m_auxReach / 2)) - 1);
        std::int32_t furthest = 0;
        for (std::int64_t j = from; j <= to; ++j)
            for (std::int32_t c = m_layout.Leads; c < m_layout.Channels; ++c) {
                const std::int32_t v = m_samples.Value(j, c);
                if (std::abs(v) > std::abs(furthest))
                    furthest = v;
            }
        return furthest;
    }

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
    const TLeadSelection& m_leads;
    TRateFilter m_filter;
    double m_auxReach;
    std::int32_t m_zero;
    std::size_t m_channels;
    std::vector<std::int32_t> m_frame = std::vector<std::int32_t>(m_channels);
    std::vector<double> m_values;
    std::vector<std::vector<double>> m_lead;
};

formats::TStudyFilePrefix outputPrefix(
    std::span<const std::uint8_t> file, const TSourceLayout& layout, std::int32_t channels, std::int32_t aux)
{
    auto prefix = formats::TStudyFilePrefix::FromBytes(file);
    const auto form = formats::SignalWriterPrefixOptions().SignalCounts;
    prefix.SetNumber(field::Rate, kRemuxOutputRate, form);
    prefix.SetNumber(field::Channels, channels, form);
    prefix.SetNumber(field::AuxChannels, aux, form);
    prefix.SetLeadsText(channels - aux, layout.AdcBits);
    // The program's captions and lead names follow the letter of the open signal.
    prefix.SetBytes(field::LeadSystem, layout.Easi ? "E" : layout.Restored ? "C" : "");
    return prefix;
}

// Writes the whole output into `path` (an empty file of ours): SplicorOk, SplicorCannotWrite, or
// SplicorCancelled when a report asked to stop (the part file then goes).
std::int32_t writeOutput(const std::string& path, std::span<const std::uint8_t> file, const TSourceLayout& layout,
    const TLeadSelection& leads, IProgress* progress, std::int32_t step)
{
    const TSourceSamples samples(file.subspan(formats::StudyFilePrefixSize), layout);
    TConverter converter(samples, layout, leads);
    const std::int32_t channels = converter.OutputChannels();
    const auto prefix = outputPrefix(file, layout, channels, layout.AuxChannels > 0 ? 1 : 0);

    core::PartFile out(path);
    const int fd = out.Create();
    if (fd < 0 || !core::WriteAll(fd, prefix.Bytes()))
        return SplicorCannotWrite;
    const std::int64_t total = converter.OutputFrames();
    // The first report comes at once, so that a window shows before the work; the others by the
    // pacer, counted from the end of the last one (the time the window takes does not count). The
    // last one (all done) ends the step however the conversion ends, so that a window the first
    // report opened is closed.
    core::ProgressPacer pace;
    const auto report = [&](std::int64_t done) {
        const bool stop = progress->Report(step, done, total);
        pace.Restart();
        return stop;
    };
    struct EndReport
    {
        IProgress* progress;
        std::int32_t step;
        std::int64_t total;
        ~EndReport()
        {
            if (progress != nullptr)
                progress->Report(step, total, total);
        }
    } end { progress, step, total };
    if (progress != nullptr && report(0))
        return SplicorCancelled;
    const std::size_t frameBytes = 2u * static_cast<std::size_t>(channels);
    std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min(total, kBlockFrames)) * frameBytes);
    for (std::int64_t done = 0; done < total;) {
        const std::int64_t n = std::min(kBlockFrames, total - done);
        converter.Block(done, n, block.data());
        if (!core::WriteAll(fd, std::span(block.data(), static_cast<std::size_t>(n) * frameBytes)))
            return SplicorCannotWrite;
        done += n;
        if (progress != nullptr && done < total && pace.Due() && report(done))
            return SplicorCancelled;
    }
    return out.Commit(false) ? SplicorOk : SplicorCannotWrite;
}

} // namespace

std::int32_t Remux(const std::string& source, std::int32_t& choice, std::int32_t flags, std::string& target,
    const TSourceMapper& mapper, core::TempFolder* folder, IProgress* progress, std::int32_t step)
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
    TLeadSelection leads;
    std::int32_t used = 0;
    if (const std::int32_t result = ResolveMask(layout, choice, leads, used); result != SplicorOk)
        return result;
    // A signal the program can take as it is stays as recorded: no file.
    if (layout.Leads <= 3 && layout.AuxChannels <= 1 && layout.Rate == kRemuxOutputRate && leads.AsRecorded())
        return SplicorAsRecorded;

    const std::string path = (folder != nullptr ? *folder : core::ProcessTempFolder()).CreateFile("converted-", ".ecg");
    if (path.empty())
        return SplicorCannotWrite;
    if (path.size() + 1 > SplicorTargetSize) {
        ::unlink(path.c_str());
        return SplicorPathTooLong;
    }
    if (const std::int32_t result = writeOutput(path, map.Data(), layout, leads, progress, step); result != SplicorOk) {
        ::unlink(path.c_str());
        return result;
    }
    target = path;
    choice = used;
    return SplicorOk;
}

} // namespace splicor
