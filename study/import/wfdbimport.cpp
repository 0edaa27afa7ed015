#include "study/import/wfdbimport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "foundation/fileutils.h"
#include "foundation/textutils.h"
#include "platform/core/mappedfile.h"
#include "study/import/ecgconversion.h"
#include "study/import/importhub.h"
#include "study/research/research.h"
#include "formats/signalview.h"

namespace {

// The formats TEcgCreator decodes: the only ones whose bytes can be handed over unchanged.
constexpr std::array<int, 6> kCreatorFormats { EcgFormatInt16, EcgFormatInt32, EcgFormatInt16BigEndian,
    EcgFormatOffset8, EcgFormatOffset16, EcgFormatPacked12 };

constexpr std::int32_t kStatusNoSignals = -11;
constexpr std::size_t kNoteLimit = 460;
// Far above any ECG recorder; a header claiming more is not trusted to size the blocks.
constexpr double kMaxSourceRate = 1'000'000;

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

// Channels in millivolts whose gain or baseline differ from the first signal's. The writer takes
// one gain and one offset for every channel, so their samples are brought to the first signal's
// scale before it gets them; otherwise such a lead would be stored with a wrong amplitude.
class TScaleEqualizer
{
public:
    // False when every channel already shares the first signal's scale (or has none to share).
    bool Prepare(const std::vector<WfdbSignalInfo>& signals)
    {
        const WfdbSignalInfo& first = signals[0];
        if (!isMillivolts(first.Units) || !(first.Gain > 0))
            return false;
        bool needed = false;
        for (const WfdbSignalInfo& s : signals) {
            wfdb::SignalInfo info;
            info.Format = s.Format;
            m_signals.push_back(info);
            const bool scaled = isMillivolts(s.Units) && s.Gain > 0;
            m_factors.push_back(scaled ? first.Gain / s.Gain : 1.0);
            m_from.push_back(scaled ? s.Baseline : 0);
            m_to.push_back(scaled ? first.Baseline : 0);
            needed = needed || (scaled && (s.Gain != first.Gain || s.Baseline != first.Baseline));
        }
        std::int64_t bits = static_cast<std::int64_t>(wfdb::FormatBits(first.Format)) * std::ssize(signals);
        while (bits % 8 != 0)
            bits *= 2;
        m_sourceAlign = static_cast<std::int32_t>(std::min<std::int64_t>(bits / 8, 1 << 20));
        return needed && m_sourceAlign > 0;
    }

    TBlockTransform Transform()
    {
        return { m_sourceAlign, [this](std::span<const std::uint8_t> block) { return apply(block); } };
    }

private:
    // The block's frames as signed 32-bit little-endian values at the first signal's scale.
    std::span<const std::uint8_t> apply(std::span<const std::uint8_t> block)
    {
        wfdb::RecordSamples samples;
        m_out.clear();
        if (!wfdb::DecodeSignalFile(block, m_signals, -1, samples).Ok())
            return m_out;
        m_out.reserve(static_cast<std::size_t>(samples.Frames) * m_signals.size() * 4);
        for (std::int64_t f = 0; f < samples.Frames; ++f) {
            for (std::size_t c = 0; c < m_signals.size(); ++c) {
                const double v = samples.Signals[c][static_cast<std::size_t>(f)];
                const double scaled = std::round((v - m_from[c]) * m_factors[c]) + m_to[c];
                const auto value = static_cast<std::uint32_t>(
                    static_cast<std::int32_t>(std::clamp(scaled, double { std::numeric_limits<std::int32_t>::min() },
                        double { std::numeric_limits<std::int32_t>::max() })));
                for (int k = 0; k < 4; ++k)
                    m_out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
            }
        }
        return m_out;
    }

    std::vector<wfdb::SignalInfo> m_signals;
    std::vector<double> m_factors;
    std::vector<std::int32_t> m_from, m_to;
    std::int32_t m_sourceAlign = 1;
    std::vector<std::uint8_t> m_out;
};

// Reads the header and describes the samples for the creator (the library's record is closed
// again); the status of the header.
std::int32_t readHeader(TWFDB& library, const std::string& record, TEcgCreatorParams& params, double& rate,
    TScaleEqualizer& equalizer, bool& equalize)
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
    if (!(rate > 0 && rate <= kMaxSourceRate))
        return StudyErrorFormat;
    const std::int32_t bits = WfdbSourceBits(signals[0].Format, signals[0].AdcResolution);
    if (bits < 1 || bits > 32)
        return StudyErrorFormat;

    WfdbCreatorParams(signals[0], count, rate, params);
    params.Note = infoNote(library, record);
    equalize = equalizer.Prepare(signals);
    if (equalize)
        params.SampleFormat = EcgFormatInt32;
    return StudyOk;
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

void appendBeats(TResearch& study, TWFDB& library, const std::string& record, double rate)
{
    const WfdbAnnotatorInfo reference { "atr", WfdbRead };
    if (library.annopen(record.c_str(), &reference, 1) != 0)
        return;
    const double last = static_cast<double>(
        std::min<std::int64_t>(study.Signal->SampleCount, std::numeric_limits<std::int32_t>::max()) - 1);
    TComplex beat {};
    WfdbAnnotation annotation {};
    while (library.getann(0, &annotation) == 0) {
        const char cls = beatClass(annotation.Type);
        if (cls == 0)
            continue;
        // Multiplied before dividing, so that a time on a whole output sample stays on it.
        const double position = std::trunc(static_cast<double>(annotation.Time) * kSamplesPerSecond / rate);
        if (!(position >= 0 && position <= last))
            continue;
        beat.Position = static_cast<std::int32_t>(position);
        beat.Class = cls;
        study.Results->AppendComplex(beat);
        if (annotation.Type == wfdb::Pace)
            study.PacingType = -1;
    }
    FinishImportedBeats(study);
}

} // namespace

TWFDB::TWFDB()
    : TDllWrapper("wfdb.dll")
{
    BindAll();
}

void TWFDB::BindEntries()
{
    BindEntry(annopen, "annopen");
    BindEntry(getann, "getann");
    BindEntry(isigopen, "isigopen");
    BindEntry(sampfreq, "sampfreq");
    BindEntry(getinfo, "getinfo");
    BindEntry(setwfdb, "setwfdb");
    BindEntry(wfdbquit, "wfdbquit");
}

void TWFDB::ResetEntries()
{
    annopen = nullptr;
    getann = nullptr;
    isigopen = nullptr;
    sampfreq = nullptr;
    getinfo = nullptr;
    setwfdb = nullptr;
    wfdbquit = nullptr;
}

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

void ImportWfdb(TResearch& study, const std::string& fileName, std::int32_t progressCode)
{
    study.LastError = StudyCancelled;
    TWFDB library;
    if (library.Module() == nullptr)
        return;
    const std::string record = ChangeFileExt(fileName, "");
    TEcgCreatorParams params;
    params.Surname = ExtractFileName(record);
    double rate = 0;
    TScaleEqualizer equalizer;
    bool equalize = false;
    study.LastError = readHeader(library, record, params, rate, equalizer, equalize);
    library.wfdbquit();
    if (study.LastError != StudyOk)
        return;

    core::MappedFile samples;
    if (samples.Open(record + ".dat") != 0) {
        study.LastError = StudyErrorSection;
        return;
    }
    // Blocks of whole alignment units (which keep packed 12-bit groups whole), a minute of them.
    const TBlockTransform transform = equalizer.Transform();
    ImportConvertedSignal(study, samples.Data(), params, static_cast<std::int64_t>(std::trunc(rate * 60)), progressCode,
        {}, equalize ? &transform : nullptr);
    samples.Close();
    if (study.LastError != StudyOk)
        return;
    appendBeats(study, library, record, rate);
    library.wfdbquit();
}

std::string WfdbRefusalText(const std::string& fileName)
{
    const wfdb::ImportCheck check = wfdb::CheckImportableRecord(ChangeFileExt(fileName, ""), kCreatorFormats);
    if (check.Refusal == wfdb::ImportRefusal::Unreadable || check.Refusal == wfdb::ImportRefusal::Malformed)
        return {};
    return check.Message;
}

void RegisterWfdbImport(TImportRoutes& routes)
{
    routes.Set(TForeignFormat::Wfdb,
        [](TResearch& study, const std::string& fileName, std::int32_t progressCode, std::string_view) {
            ImportWfdb(study, fileName, progressCode);
        });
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
