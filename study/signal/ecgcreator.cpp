#include "study/signal/ecgcreator.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <vector>

#include <unistd.h>

#include "core/codepage.h"
#include "core/format.h"
#include "formats/samplecodec.h"
#include "formats/studyfileprefix.h"
#include "formats/signalview.h"

namespace {

// Output is converted and written in slices of this many frames, so that a long block or a long
// silence never needs a buffer of its whole size.
constexpr std::int64_t kSliceFrames = 65536;

// Values beyond this after the gain cannot be stored anyway; holding them here keeps the shifts
// free of overflow.
constexpr double kValueLimit = 1099511627776.0; // 2^40

// Whole years from the birth date to `today`; 0 for a birth date in the future.
int ageInYears(const SYSTEMTIME& birth, TDateTime today)
{
    int year = 0, month = 0, day = 0;
    if (!core::DecodeDate(today, year, month, day))
        return 0;
    int age = year - birth.wYear;
    if (month < birth.wMonth || (month == birth.wMonth && day < birth.wDay))
        --age;
    return std::max(age, 0);
}

formats::TStudyFilePrefix buildPrefix(const TEcgCreatorParams& p)
{
    formats::StudyPrefixContent c;
    c.Rate = static_cast<int>(std::clamp(p.OutputRate, -1e9, 1e9));
    c.Channels = p.Channels;
    c.AuxChannels = p.AuxChannels;
    c.LeadSystem = p.LeadSystem;
    c.LeadsTextCount = p.Channels - p.AuxChannels;
    c.AdcBits = p.OutputBits;
    c.Surname = p.Surname;
    c.FirstName = p.FirstName;
    c.Patronymic = p.Patronymic;
    c.SexLetter = p.SexLetter;
    TDateTime birth = 0;
    if (core::TrySystemTimeToDateTime(p.BirthDate, birth)) {
        c.BirthDate = std::trunc(birth);
        c.Age = ageInYears(p.BirthDate, core::Date());
    }
    TDateTime start = 0;
    c.Start = core::TrySystemTimeToDateTime(p.StartTime, start) ? start : core::Date();
    c.SerialNumber = p.SerialNumber;
    c.RecorderType = p.RecorderType;
    c.Note = p.Note;
    c.NoteLength
        = static_cast<int>(core::Utf8CharCount(core::CutToCp1251Bytes(p.Note, formats::prefixfield::Note.Size)));
    return formats::WriteStudyPrefix(c, formats::SignalWriterPrefixOptions());
}

} // namespace

int EcgFormatValueBits(std::int32_t format)
{
    switch (format) {
    case EcgFormatInt16:
    case EcgFormatInt16BigEndian:
    case EcgFormatOffset16:
    case EcgFormatInt32:
    case EcgFormatOffset8:
    case EcgFormatPacked12:
        return formats::SampleFormatBits(format);
    default:
        return 0;
    }
}

TEcgCreator::TEcgCreator(const std::string& fileName, const TEcgCreatorParams& params)
    : m_file(fileName)
    , m_params(params)
{
    if (std::fabs(m_params.OutputRate) < 0.001)
        m_params.OutputRate = kSamplesPerSecond;
    if (m_params.OutputBits == 0)
        m_params.OutputBits = std::clamp(m_params.SourceBits, 10, 16);
    const int leads = m_params.Channels - m_params.AuxChannels;
    m_offsetBinary = leads <= 3 && m_params.AuxChannels <= 1;
    m_sourceValueBits = EcgFormatValueBits(m_params.SampleFormat);
    if (m_sourceValueBits == 0 || m_params.Channels < 1 || m_params.AuxChannels < 0 || leads < 0)
        return;

    const auto prefix = buildPrefix(m_params);
    m_open = m_file.Create() >= 0;
    if (m_open && !writeAll(prefix.Bytes().data(), prefix.Bytes().size()))
        m_file.Discard();
}

TEcgCreator::~TEcgCreator()
{
    // A writer that lost its file after the prefix still leaves what it wrote.
    if (m_file.Descriptor() >= 0)
        m_file.Commit(false);
}

std::int64_t TEcgCreator::restValue() const
{
    return m_offsetBinary ? std::int64_t { 1 } << (std::clamp(m_params.OutputBits, 1, 32) - 1) : 0;
}

std::uint16_t TEcgCreator::saturate(std::int64_t value) const
{
    // An offset-binary file holds unsigned codes, as the recorders' converters give them: a value
    // beyond the top (+M) stops at code 0 like a converter at its rail. A negative code would be
    // read back as one near 65535, the opposite extreme. Every other file holds signed samples.
    if (m_offsetBinary)
        return static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, 0, 65535));
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

bool TEcgCreator::writeAll(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0 && m_open) {
        const auto written = ::write(m_file.Descriptor(), bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            m_open = false;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return m_open;
}

std::int32_t TEcgCreator::GetBlockAlign() const
{
    if (!IsOpen())
        return 1;
    std::int64_t a = static_cast<std::int64_t>(m_sourceValueBits) * m_params.Channels;
    while (a % 8 != 0)
        a *= 2;
    return static_cast<std::int32_t>(std::min<std::int64_t>(a / 8, std::numeric_limits<std::int32_t>::max()));
}

bool TEcgCreator::ReadFrame(
    std::span<const std::uint8_t> bytes, std::int64_t frame, std::span<std::int32_t> values) const
{
    const std::int64_t c = m_params.Channels;
    std::fill(values.begin(), values.end(), 0);
    if (m_sourceValueBits == 0 || c < 1 || frame < 0 || values.size() < static_cast<std::size_t>(c)
        || frame > std::numeric_limits<std::int64_t>::max() / 8 / c)
        return false;
    return formats::SampleDecoder(bytes, m_params.SampleFormat).Read(frame * c, values.first(static_cast<std::size_t>(c)));
}

void TEcgCreator::AppendSamples(std::span<const std::uint8_t> bytes, double sourceRate)
{
    if (!IsOpen())
        return;
    const int c = m_params.Channels;
    const double R = m_params.OutputRate;
    double r = std::fabs(sourceRate) >= 0.001 ? sourceRate : m_params.SourceRate;
    if (!(r >= 0.001))
        r = R;
    const std::int64_t F
        = static_cast<std::int64_t>(bytes.size()) * 8 / (static_cast<std::int64_t>(m_sourceValueBits) * c);
    const bool resample = std::fabs(R - r) >= 1;
    const std::int64_t N = resample ? static_cast<std::int64_t>(std::trunc(static_cast<double>(F) * R / r)) : F;
    if (N <= 0)
        return;

    const int shift = std::clamp(m_params.OutputBits - m_params.SourceBits, -63, 23);
    const std::int64_t rest = restValue();
    const std::uint32_t negation = m_offsetBinary ? ~static_cast<std::uint32_t>(m_params.InversionMask)
                                                  : static_cast<std::uint32_t>(m_params.InversionMask);
    // Every positive gain counts, however small: a 24-bit source in nanovolts needs one far below
    // 0.001. Zero (and a negligible negative one) means no gain.
    const bool useGain = m_params.Gain > 0 || m_params.Gain <= -0.001;
    const int firstAux = c - m_params.AuxChannels;

    std::vector<std::int32_t> a(static_cast<std::size_t>(c)), b(static_cast<std::size_t>(c));
    std::vector<std::int32_t> pulse(static_cast<std::size_t>(c));
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(std::min(N, kSliceFrames) * c * 2));
    std::int64_t loaded = -1; // source frame held in `a`
    for (std::int64_t i = 0; i < N; ++i) {
        double phi = 0;
        std::int64_t frameA = i;
        if (resample) {
            const double t = static_cast<double>(i) * r / R;
            frameA = std::min(static_cast<std::int64_t>(t), F - 1);
            phi = t - std::trunc(t);
            if (firstAux < c)
                pickPacemakerValues(bytes, F, t, r / R, pulse);
        }
        if (frameA != loaded) {
            ReadFrame(bytes, frameA, a);
            loaded = frameA;
            if (resample)
                ReadFrame(bytes, frameA + 1 < F ? frameA + 1 : frameA, b);
        }
        for (int j = 0; j < c; ++j) {
            std::int64_t v = a[j];
            if (resample && j >= firstAux)
                v = pulse[static_cast<std::size_t>(j)];
            else if (resample)
                v = static_cast<std::int64_t>(std::trunc(a[j] + (static_cast<double>(b[j]) - a[j]) * phi));
            std::int64_t x = v + m_params.Offset;
            if (useGain)
                x = static_cast<std::int64_t>(
                    std::trunc(std::clamp(static_cast<double>(x) * m_params.Gain, -kValueLimit, kValueLimit)));
            x = shift >= 0 ? x * (std::int64_t { 1 } << shift) : x >> -shift;
            if (j < 32 && (negation >> j & 1u) != 0)
                x = -x;
            const auto stored = saturate(x + rest);
            out.push_back(static_cast<std::uint8_t>(stored & 0xFF));
            out.push_back(static_cast<std::uint8_t>(stored >> 8));
        }
        if (static_cast<std::int64_t>(out.size()) >= kSliceFrames * c * 2 || i + 1 == N) {
            if (!writeAll(out.data(), out.size()))
                return;
            out.clear();
        }
    }
}

void TEcgCreator::pickPacemakerValues(
    std::span<const std::uint8_t> bytes, std::int64_t frames, double at, double step, std::vector<std::int32_t>& out)
{
    // The source frames nearest to `at`, [at - h/2, at + h/2) with h the source frames per output
    // sample (at least one): when the rate goes down each source frame belongs to exactly one
    // output sample, so a spike one source frame wide is neither lost nor doubled.
    const double half = std::max(1.0, step) / 2;
    const auto from = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(at - half)), 0, frames - 1);
    const auto to = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(at + half)) - 1, from, frames - 1);
    const int c = m_params.Channels;
    const int firstAux = c - m_params.AuxChannels;
    m_scratch.resize(static_cast<std::size_t>(c));
    if (m_pacemakerLast.size() != static_cast<std::size_t>(c)) {
        // Before the first output sample the channel is taken to rest where the recording begins.
        ReadFrame(bytes, from, m_scratch);
        m_pacemakerLast = m_scratch;
    }
    for (int j = firstAux; j < c; ++j)
        out[static_cast<std::size_t>(j)] = m_pacemakerLast[static_cast<std::size_t>(j)];
    for (std::int64_t f = from; f <= to; ++f) {
        ReadFrame(bytes, f, m_scratch);
        for (int j = firstAux; j < c; ++j) {
            const auto k = static_cast<std::size_t>(j);
            const std::int64_t last = m_pacemakerLast[k];
            if (std::abs(m_scratch[k] - last) > std::abs(out[k] - last))
                out[k] = m_scratch[k];
        }
    }
    for (int j = firstAux; j < c; ++j)
        m_pacemakerLast[static_cast<std::size_t>(j)] = out[static_cast<std::size_t>(j)];
}

void TEcgCreator::AppendSilence(std::uint32_t ms)
{
    if (!IsOpen())
        return;
    const auto frames = static_cast<std::int64_t>(std::trunc(static_cast<double>(ms) * m_params.OutputRate * 0.001));
    if (frames <= 0)
        return;
    const auto stored = saturate(restValue());
    const auto sliceFrames = std::min(frames, kSliceFrames);
    std::vector<std::uint8_t> slice(static_cast<std::size_t>(sliceFrames * m_params.Channels * 2));
    for (std::size_t i = 0; i < slice.size(); i += 2) {
        slice[i] = static_cast<std::uint8_t>(stored & 0xFF);
        slice[i + 1] = static_cast<std::uint8_t>(stored >> 8);
    }
    for (std::int64_t done = 0; done < frames;) {
        const auto n = std::min(sliceFrames, frames - done);
        if (!writeAll(slice.data(), static_cast<std::size_t>(n * m_params.Channels * 2)))
            return;
        done += n;
    }
}
