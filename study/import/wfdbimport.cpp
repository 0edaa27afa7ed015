#include "study/import/wfdbimport.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "foundation/fileutils.h"
#include "foundation/loaders/wfdblibrary.h"
#include "foundation/textutils.h"
#include "core/bytes.h"
#include "core/datetime.h"
#include "core/format.h"
#include "core/mappedfile.h"
#include "study/import/ecgconversion.h"
#include "study/import/ecgset.h"
#include "study/import/importroutes.h"
#include "study/research/research.h"
#include "formats/signalview.h"

namespace {

// The formats TEcgCreator decodes: the only ones whose bytes can be handed over unchanged.
constexpr std::array<int, 6> kCreatorFormats { EcgFormatInt16, EcgFormatInt32, EcgFormatInt16BigEndian,
    EcgFormatOffset8, EcgFormatOffset16, EcgFormatPacked12 };

constexpr std::int32_t kStatusNoSignals = -11;
constexpr std::size_t kNoteLimit = 460;
// Far above any ECG recorder; a header claiming more is not trusted to size the blocks.

bool isMillivolts(const char* units)
{
    if (units == nullptr || *units == '\0')
        return true;
    const std::string_view u(units);
    return u.size() == 2 && (u[0] == 'm' || u[0] == 'M') && (u[1] == 'v' || u[1] == 'V');
}

std::int32_t headerStatus(int signals)
{
    switch (signals) {
    case -2:
        return StudyErrorFormat;
    case -1:
        return StudyErrorOpen;
    case 0:
        return kStatusNoSignals;
    default:
        return StudyErrorSection;
    }
}

std::int32_t refusalStatus(const wfdb::ImportCheck& check)
{
    switch (check.Refusal) {
    case wfdb::ImportRefusal::None:
        return StudyOk;
    case wfdb::ImportRefusal::Unreadable:
        return StudyErrorOpen;
    case wfdb::ImportRefusal::NoSignals:
        return kStatusNoSignals;
    default:
        return StudyErrorFormat;
    }
}

// The header's info lines, each trimmed and ended by CR LF, as long as the note has room.
std::string infoNote(TWFDB& library, const std::string& record)
{
    std::string note;
    for (const char* text = library.getinfo(record.c_str()); text != nullptr; text = library.getinfo(nullptr)) {
        const std::string line = TrimText(text);
        if (note.size() + line.size() + 2 >= kNoteLimit)
            break;
        note += line + "\r\n";
    }
    return note;
}

// Every block of the record's samples on its way to the writer, as signed 32-bit little-endian
// values:
// - channels in millivolts whose gain or baseline differ from the first signal's are brought to
//   its scale (the writer takes one gain and one offset for every channel, so such a lead would
//   otherwise be stored with a wrong amplitude);
// - a sample holding the format's invalid code (a gap in the recording) is written as the last
//   valid value of its channel, before the first one as the channel's rest level (its baseline),
//   never as the code itself, which would draw a deep dip; the frames of every gap are kept.
class TSampleRewriter
{
public:
    // A gap: source frames [First, End).
    struct TGap
    {
        std::int64_t First = 0;
        std::int64_t End = 0;
    };

    // False when the blocks cannot be cut at whole frames.
    bool Prepare(const std::vector<WfdbSignalInfo>& signals)
    {
        const WfdbSignalInfo& first = signals[0];
        const bool scaled = isMillivolts(first.Units) && first.Gain > 0;
        for (const WfdbSignalInfo& s : signals) {
            wfdb::SignalInfo info;
            info.Format = s.Format;
            m_signals.push_back(info);
            const bool own = scaled && isMillivolts(s.Units) && s.Gain > 0;
            m_factors.push_back(own ? first.Gain / s.Gain : 1.0);
            m_from.push_back(own ? s.Baseline : 0);
            m_to.push_back(own ? first.Baseline : 0);
            m_last.push_back(scale(m_signals.size() - 1, s.Baseline));
        }
        m_invalid = wfdb::InvalidCode(first.Format);
        std::int64_t bits = static_cast<std::int64_t>(wfdb::FormatBits(first.Format)) * std::ssize(signals);
        while (bits % 8 != 0)
            bits *= 2;
        m_sourceAlign = static_cast<std::int32_t>(std::min<std::int64_t>(bits / 8, 1 << 20));
        return m_sourceAlign > 0;
    }

    TBlockTransform Transform()
    {
        return { m_sourceAlign, [this](std::span<const std::uint8_t> block) { return apply(block); } };
    }

    const std::vector<TGap>& Gaps() const { return m_gaps; }
    // The whole frames rewritten so far (a part frame at the end of the file is not read).
    std::int64_t Frames() const { return m_frames; }

private:
    std::int32_t scale(std::size_t channel, double value) const
    {
        const double scaled = std::round((value - m_from[channel]) * m_factors[channel]) + m_to[channel];
        return static_cast<std::int32_t>(std::clamp(scaled, double { std::numeric_limits<std::int32_t>::min() },
            double { std::numeric_limits<std::int32_t>::max() }));
    }

    void noteGap(std::int64_t frame)
    {
        if (!m_gaps.empty() && m_gaps.back().End == frame)
            m_gaps.back().End = frame + 1;
        else
            m_gaps.push_back({ frame, frame + 1 });
    }

    std::span<const std::uint8_t> apply(std::span<const std::uint8_t> block)
    {
        m_out.clear();
        if (!wfdb::DecodeSignalFile(block, m_signals, -1, m_samples).Ok())
            return m_out;
        m_out.reserve(static_cast<std::size_t>(m_samples.Frames) * m_signals.size() * 4);
        core::ByteWriter out(m_out);
        for (std::int64_t f = 0; f < m_samples.Frames; ++f) {
            bool gap = false;
            for (std::size_t c = 0; c < m_signals.size(); ++c) {
                const std::int32_t v = m_samples.Signals[c][static_cast<std::size_t>(f)];
                if (v == m_invalid)
                    gap = true;
                else
                    m_last[c] = scale(c, v);
                out.i32(m_last[c]);
            }
            if (gap)
                noteGap(m_frames + f);
        }
        m_frames += m_samples.Frames;
        return m_out;
    }

    std::vector<wfdb::SignalInfo> m_signals;
    std::vector<double> m_factors;
    std::vector<std::int32_t> m_from, m_to;
    std::vector<std::int32_t> m_last; // per channel, at the first signal's scale
    std::int32_t m_invalid = 0;
    std::int32_t m_sourceAlign = 1;
    std::int64_t m_frames = 0; // source frames rewritten before this block
    std::vector<TGap> m_gaps;
    wfdb::RecordSamples m_samples;
    std::vector<std::uint8_t> m_out;
};

// The pieces of `text` between the separators, empty ones included.
std::vector<std::string_view> pieces(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (std::size_t from = 0;;) {
        const std::size_t to = text.find(separator, from);
        parts.push_back(text.substr(from, to == std::string_view::npos ? text.size() - from : to - from));
        if (to == std::string_view::npos)
            return parts;
        from = to + 1;
    }
}

bool wholeNumber(std::string_view text, int& out)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// "hh:mm:ss" (also "mm:ss" or "ss", seconds with a fraction) into the time of day.
bool parseBaseTime(std::string_view text, int& hour, int& minute, int& second, int& msec)
{
    std::vector<std::string_view> parts = pieces(text, ':');
    if (parts.size() > 3)
        return false;
    parts.insert(parts.begin(), 3 - parts.size(), "0");
    double seconds = 0;
    if (!wholeNumber(parts[0], hour) || !wholeNumber(parts[1], minute) || !core::TryStrToFloat(parts[2], seconds)
        || !(seconds >= 0 && seconds < 60))
        return false;
    second = static_cast<int>(seconds);
    msec = std::min(999, static_cast<int>(std::lround((seconds - second) * 1000)));
    TDateTime check = 0;
    return core::TryEncodeTime(hour, minute, second, msec, check);
}

// The recording's start from the header's base date ("dd/mm/yyyy") and time. A header without a
// date leaves the start unset (the writer dates the file today), with its time of day when it
// gives one; an unreadable date or time counts as not given.
SYSTEMTIME recordStart(const wfdb::Header& header)
{
    SYSTEMTIME start {};
    int hour = 0, minute = 0, second = 0, msec = 0;
    const bool timeGiven = !header.BaseTime.empty() && parseBaseTime(header.BaseTime, hour, minute, second, msec);
    if (!timeGiven)
        hour = minute = second = msec = 0;
    int day = 0, month = 0, year = 0;
    TDateTime date = 0;
    const std::vector<std::string_view> d = pieces(header.BaseDate, '/');
    const bool dateGiven = d.size() == 3 && wholeNumber(d[0], day) && wholeNumber(d[1], month)
        && wholeNumber(d[2], year) && core::TryEncodeDate(year, month, day, date);
    if (!dateGiven && !timeGiven)
        return start;
    TDateTime day0 = dateGiven ? date : core::Date();
    TDateTime at = 0;
    if (core::TryEncodeTime(hour, minute, second, msec, at) && !core::DateTimeToSystemTime(day0 + at, start))
        start = {};
    return start;
}

// Reads the header and describes the samples for the creator (the library's record is closed
// again); the status of the header. `declaredFrames` is the header's length (0 when none).
std::int32_t readHeader(TWFDB& library, const std::string& record, TEcgCreatorParams& params, double& rate,
    TSampleRewriter& rewriter, std::int64_t& declaredFrames)
{
    const int count = library.isigopen(record.c_str(), nullptr, 0);
    if (count < 1)
        return headerStatus(count);
    if (count > wfdb::MaxSignals)
        return StudyErrorFormat;
    std::vector<WfdbSignalInfo> signals(static_cast<std::size_t>(count));
    if (library.isigopen(record.c_str(), signals.data(), count) != count)
        return StudyErrorFormat;
    rate = library.sampfreq(nullptr);

    // The samples go to the creator as they lie in the file: a record laid out otherwise would be
    // decoded wrongly, so it is refused here, before anything is written.
    const wfdb::ImportCheck check = wfdb::CheckImportableRecord(record, kCreatorFormats);
    if (!check.Ok())
        return refusalStatus(check);
    if (!IsImportableRate(rate))
        return StudyErrorFormat;
    const std::int32_t bits = WfdbSourceBits(signals[0].Format, signals[0].AdcResolution);
    if (bits < 1 || bits > 32)
        return StudyErrorFormat;

    WfdbCreatorParams(signals[0], count, rate, params);
    params.Note = infoNote(library, record);
    declaredFrames = signals[0].SampleCount;
    if (!rewriter.Prepare(signals))
        return StudyErrorFormat;
    params.SampleFormat = EcgFormatInt32;
    wfdb::Header header;
    if (wfdb::ReadHeaderFile(record + ".hea", header).Ok())
        params.StartTime = recordStart(header);
    return StudyOk;
}

// The sentence of the note for the gaps of the recording (its invalid samples), at `rate`.
std::string gapsText(const std::vector<TSampleRewriter::TGap>& gaps, double rate)
{
    std::int64_t frames = 0;
    for (const TSampleRewriter::TGap& gap : gaps)
        frames += gap.End - gap.First;
    const auto seconds = static_cast<long long>(std::trunc(static_cast<double>(gaps.front().First) / rate));
    return core::Format("Участков без сигнала в записи (недопустимые отсчёты): %lld, всего %.1f с, первый с "
                        "%02lld:%02lld:%02lld; на них сохранено последнее допустимое значение, комплексы в них "
                        "отмечены как артефакты. ",
        static_cast<long long>(gaps.size()), static_cast<double>(frames) / rate, seconds / 3600, seconds / 60 % 60,
        seconds % 60);
}

// The beat class of an annotation code; 0 for codes that give no beat.
char beatClass(int code)
{
    if (!wfdb::IsQrs(code))
        return 0;
    if (code == wfdb::Pace)
        return 'P';
    if (code == wfdb::Unknown)
        return 'U';
    switch (wfdb::Map1(code)) {
    case wfdb::Normal:
        return 'N';
    case wfdb::Pvc:
        return 'V';
    case wfdb::Fusion:
        return 'F';
    case wfdb::Learn:
        return 'U';
    default:
        return 0;
    }
}

// Whether source frame `frame` lies in one of the gaps (in frame order).
bool inGap(const std::vector<TSampleRewriter::TGap>& gaps, std::int64_t frame)
{
    const auto after = std::upper_bound(gaps.begin(), gaps.end(), frame,
        [](std::int64_t f, const TSampleRewriter::TGap& gap) { return f < gap.First; });
    return after != gaps.begin() && frame < std::prev(after)->End;
}

// The reference beats; one that falls in a gap of the recording is an artefact, the only mark of a
// signal without ECG that the study's beats can hold.
void readBeats(TImportRecord& record, TWFDB& library, const std::string& recordName, double rate,
    const std::vector<TSampleRewriter::TGap>& gaps)
{
    const WfdbAnnotatorInfo reference { "atr", WfdbRead };
    if (library.annopen(recordName.c_str(), &reference, 1) != 0)
        return;
    record.AnnotationsRead = true;
    WfdbAnnotation annotation {};
    while (library.getann(0, &annotation) == 0) {
        const char cls = beatClass(annotation.Type);
        if (cls == 0)
            continue;
        // Multiplied before dividing, so that a time on a whole output sample stays on it.
        const double position = std::trunc(static_cast<double>(annotation.Time) * kSamplesPerSecond / rate);
        if (!(position >= 0 && position <= std::numeric_limits<std::int32_t>::max()))
            continue;
        record.Beats.push_back({ static_cast<std::int64_t>(position),
            inGap(gaps, annotation.Time) ? formats::ComplexClassArtefact : cls, annotation.Type == wfdb::Pace });
    }
}

} // namespace

std::int32_t WfdbSourceBits(std::int32_t format, std::int32_t adcResolution)
{
    return adcResolution != 0 ? adcResolution : EcgFormatValueBits(format);
}

void WfdbCreatorParams(const WfdbSignalInfo& first, std::int32_t signals, double rate, TEcgCreatorParams& params)
{
    params.SourceRate = rate;
    params.SourceBits = WfdbSourceBits(first.Format, first.AdcResolution);
    params.SampleFormat = first.Format;
    params.Channels = signals;
    params.AuxChannels = 0;
    params.Offset = -first.Baseline;
    if (isMillivolts(first.Units) && first.Gain > 1) {
        const int shift = params.SourceBits - 10;
        const double scale
            = shift >= 0 ? std::ldexp(100.0, std::min(shift, 62)) : std::ldexp(100.0, std::max(shift, -62));
        params.Gain = scale / first.Gain;
        if (params.Gain > 1 && params.SourceBits == 16) {
            // The bits the gain adds, taken off the output so that the values keep their range.
            auto whole = static_cast<std::int64_t>(std::min(params.Gain, 1e18));
            int halvings = 0;
            while (whole > 0 && halvings < 6) {
                whole >>= 1;
                ++halvings;
            }
            params.OutputBits = 16 - halvings;
        }
    }
}

TImportRecord ReadWfdb(IProgress* progress, const std::string& fileName, std::int32_t progressCode)
{
    TImportRecord failed;
    failed.Status = StudyCancelled;
    TWFDB library;
    if (library.Module() == nullptr)
        return failed;
    const std::string recordName = ChangeFileExt(fileName, "");
    TEcgCreatorParams params;
    params.Surname = ExtractFileName(recordName);
    double rate = 0;
    TSampleRewriter rewriter;
    std::int64_t declaredFrames = 0;
    failed.Status = readHeader(library, recordName, params, rate, rewriter, declaredFrames);
    library.wfdbquit();
    if (failed.Status != StudyOk)
        return failed;

    core::MappedFile samples;
    if (samples.Open(recordName + ".dat") != 0) {
        failed.Status = StudyErrorSection;
        return failed;
    }
    // Blocks of whole alignment units (which keep packed 12-bit groups whole), a minute of them.
    const TBlockTransform transform = rewriter.Transform();
    TImportRecord record = ConvertSignal(progress, samples.Data(), params,
        static_cast<std::int64_t>(std::trunc(rate * 60)), progressCode, {}, &transform);
    samples.Close();
    if (record.Status != StudyOk)
        return record;
    readBeats(record, library, recordName, rate, rewriter.Gaps());
    library.wfdbquit();
    if (declaredFrames > rewriter.Frames())
        record.Note += ShortRecordingNote(
            static_cast<double>(rewriter.Frames()) / rate, static_cast<double>(declaredFrames) / rate);
    if (!rewriter.Gaps().empty())
        record.Note += gapsText(rewriter.Gaps(), rate);
    return record;
}

void ImportWfdb(TResearch& study, const std::string& fileName, std::int32_t progressCode)
{
    AdoptImport(study, ReadWfdb(study.Progress(), fileName, progressCode));
}

std::string WfdbRefusalText(const std::string& fileName)
{
    const std::string record = ChangeFileExt(fileName, "");
    const wfdb::ImportCheck check = wfdb::CheckImportableRecord(record, kCreatorFormats);
    if (check.Refusal == wfdb::ImportRefusal::Unreadable || check.Refusal == wfdb::ImportRefusal::Malformed)
        return {};
    if (!check.Ok())
        return check.Message;
    wfdb::Header header;
    if (wfdb::ReadHeaderFile(record + ".hea", header).Ok() && !IsImportableRate(header.SamplingFrequency))
        return RateRefusalText(header.SamplingFrequency);
    return {};
}

void RegisterWfdbImport(TImportRoutes& routes)
{
    routes.Set(TForeignFormat::Wfdb, &ImportWfdb);
    // A refused record says why, so that the doctor is not left guessing at a damaged file.
    routes.SetMessage(TForeignFormat::Wfdb, [](std::int32_t status, const std::string& fileName) -> std::string {
        if (status != StudyErrorFormat)
            return {};
        const std::string reason = WfdbRefusalText(fileName);
        if (reason.empty())
            return {};
        return "Файл " + ExtractFileName(fileName) + " не импортирован. " + reason;
    });
}
