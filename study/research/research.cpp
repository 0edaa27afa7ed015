/*
 * Keeps the open study's fields and its member objects in step. The constructor builds the
 * members, gives the blood-pressure part callbacks that read the study at the moment they are
 * called, and ends in Clear, which defines the empty state. Setters store a value in the study and
 * pass it on to the signal, results, patient or blood-pressure object that also needs it. In the
 * other direction, the end time, duration and time base are derived on request from what those
 * members hold.
 */
#include "study/research/research.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/appsettings.h"
#include "foundation/percentiles.h"
#include "foundation/loaders/recogcorrection.h"
#include "study/research/studytexts.h"

namespace {

// A plain pointer without ownership: setting another study does not delete the previous one.
TResearch* g_currentResearch = nullptr;

// The time of day of a date-time (the value less its whole days).
double timeOfDay(TDateTime value)
{
    return value - std::trunc(value);
}

} // namespace

TResearch* CurrentResearch()
{
    return g_currentResearch;
}

void SetCurrentResearch(TResearch* study)
{
    g_currentResearch = study;
}

TResearch::TResearch()
    : TResearch(Defaults(), AppSettings(), &RecogCorrection())
{
    // The program's study (and the read-only ones) measure ST and QT with the linked libraries.
    Results->StLibrary = &SegmonApi();
    Results->QtLibrary = &IntervoApi();
}

// Results is built on Signal, and Selection on Results, so their declaration order in the class
// matters. The defaults and settings are held by reference and must outlive the study.
TResearch::TResearch(const TDefaults& defaults, const TAppSettings& settings, TRecogCorrection* correction)
    : Patient(std::make_unique<TPatient>())
    , Journal(std::make_unique<TJournal>())
    , Signal(std::make_unique<TEcgSource>())
    , Results(std::make_unique<TRecognize>(Signal.get(), defaults, settings, correction))
    , Pressure(std::make_unique<TBpAnalysis>())
    , Report(std::make_unique<TReportItems>())
    , Selection(std::make_unique<TSelector>(*Results))
    , Callbacks(std::make_unique<TCallbacks>())
    , m_defaults(defaults)
    , m_settings(settings)
{
    TBpStudyLink link;
    // The callbacks capture this, which stays valid because the study cannot be copied and its
    // members are never replaced.
    link.TimeBase = [this] { return TimeBase(); };
    link.FromSourceRate = [this](std::int64_t count) { return Signal->FromSourceRate(count); };
    link.Profile = [this] { return &m_defaults.CurrentProfile; };
    link.Percentiles = [] { return &Percentiles(); };
    link.Patient = [this] {
        TBpPatient patient;
        patient.Sex = Patient->Sex;
        patient.Age = Patient->GetAge();
        patient.Height = Patient->Height;
        return patient;
    };
    m_bpLibrary = TBpLibraryBridge::Load();
    m_bpLibrary->SetPatient([this] {
        TBpLibraryPatient patient;
        patient.Category = Journal->SiteCode;
        patient.Age = Patient->GetAge();
        patient.Setup = Journal->Profile;
        return patient;
    });
    LinkBpLibrary(link, *m_bpLibrary, *Pressure);
    // The link is moved away here, so every callback, including those LinkBpLibrary adds, has to
    // be in place before this line.
    Pressure->SetLink(std::move(link));
    Clear();
}

TResearch::~TResearch()
{
    // The members free themselves; Clear is needed for an open study because it also deletes a
    // marked temporary signal.
    if (Loaded)
        Clear();
}

void TResearch::SetProgress(IProgress* progress)
{
    Callbacks->Progress = progress;
    Signal->Progress = progress;
    Results->SetProgress(progress);
}

// LastError, LastFault and LastWriteFault are left out, so a failed operation can empty the study
// and still report its cause.
void TResearch::resetFields()
{
    Loaded = false;
    Kind = 0;
    PacingType = 0;
    EcgQuality = 0;
    Lead1Quality = Lead2Quality = Lead3Quality = 0;
    SkipPacing = 0;
    PartialAnalysis = false;
    StartTime = 0;
    SleepStart = m_defaults.BegSleep;
    SleepEnd = m_defaults.EndSleep;
    Conclusion.clear();
    DerivedStale = false;
    LeadingLead = LeadingLeadNone;
    Lead1Used = Lead2Used = Lead3Used = false;
    AnalysisTime = 0;
    SignalFlags = 0;
    ConversionChoice = 0;
    ClearEventThresholds(Thresholds);
    Screening = 0;
    ModifiedTime = 0;
    ExportTime = 0;
    CableAttachments = 0;
    PacingChannelRate = 0;
    EmiasSession = 0;
    ReservedWord = 0;
    StudyUuid = NewStudyUuid();
    ReservedBlock.fill(0);
}

void TResearch::Clear()
{
    FileName.clear();
    OpenedFiles.clear();
    Patient->Clear();
    Journal->Clear();
    resetFields();

    // The name is read before Close and used after it, so that the deletion does not meet a file
    // the signal still has open.
    const std::string source = Signal->TempFlags != 0 ? Signal->SourceFileName : Signal->FileName;
    Signal->Close();
    // Only a temporary signal file that an importer wrote and marked goes, with every companion
    // of its name; the name alone never decides, since a user's own file may hold the text.
    if (!source.empty() && IsTemporaryFile(source) && source.find(TemporaryMarker) != std::string::npos) {
        // For "/tmp/Remove_Me1.ecg" the base is "/tmp/Remove_Me1" and the name "Remove_Me1".
        const std::string base = ChangeFileExt(source, "");
        const std::size_t slash = base.find_last_of('/');
        const std::string_view name
            = slash == std::string::npos ? std::string_view(base) : std::string_view(base).substr(slash + 1);
        // An empty name, or one with a wildcard, could match files that do not belong to this
        // signal, so nothing is deleted then.
        if (!name.empty() && name.find_first_of("*?") == std::string_view::npos)
            DeleteFilesByMask(base, "");
    }
    // The marks go only now, since the check above depends on them.
    m_temporaryFiles.clear();

    Results->Clear();
    // The blood-pressure part takes the settings as they are now, as the study's own fields do.
    TBpOptions options;
    options.DebugMode = m_settings.DebugMode;
    options.BpmAutoCorr = m_settings.BpmAutoCorr;
    options.BegSleep = m_defaults.BegSleep;
    options.EndSleep = m_defaults.EndSleep;
    Pressure->SetOptions(options);
    Pressure->Clear();
    Report->ClearItems();
    Selection->Clear();
}

void TResearch::MarkTemporaryFile(const std::string& path)
{
    if (!path.empty())
        m_temporaryFiles.insert(path);
}

bool TResearch::IsTemporaryFile(const std::string& path) const
{
    // The text is compared exactly, so a path must be marked in the same spelling the signal
    // reports, or Clear leaves the file in place.
    return m_temporaryFiles.contains(path);
}

void TResearch::SetEcgType(std::uint32_t value)
{
    // Bits outside the lead system survive: Kind 0x0114 with value 0x1000 becomes 0x1110.
    Kind = (Kind & ~StudyKindEcg) | (value & StudyKindEcg);
    if (Signal->Data != nullptr) {
        // The whole value is compared, so the two interpretations exclude each other, and a value
        // such as 0x0004 switches both off.
        Signal->SetEasi(value == StudyKindEasi);
        Signal->SetRestoredLeads(value == StudyKindRestored);
    }
}

// The measurements must already be in Pressure when this is called. With oscillometric ones only,
// flags 0x0031 become 0x0011.
void TResearch::SetKind(std::uint32_t flags)
{
    Kind = flags;
    if (!Pressure->HasOscillometric())
        Kind &= ~StudyKindOscillometric;
    if (!Pressure->HasAuscultatory())
        Kind &= ~StudyKindAuscultatory;
}

void TResearch::SetStartTime(TDateTime value)
{
    StartTime = value;
    SYSTEMTIME st;
    if (core::DateTimeToSystemTime(value, st))
        Signal->SetStartTime(&st);
    else
        Signal->SetStartTime(nullptr);
    // Pressure and the patient take the value even when it did not convert for the signal.
    Pressure->SetStartTime(value);
    Patient->StudyDate = value;
}

TDateTime TResearch::GetEndTime() const
{
    // The ECG decides alone when a study has both parts; its end never falls through to the
    // blood-pressure measurements. With 1000 samples the last index is 999.
    if ((Kind & StudyKindEcg) != 0) {
        SYSTEMTIME st;
        TDateTime end = 0;
        if (Signal->SampleCount > 0 && Signal->SampleToSystemTime(Signal->SampleCount - 1, st)
            && core::TrySystemTimeToDateTime(st, end))
            return end;
        return StartTime;
    }
    if ((Kind & StudyKindBp) != 0 && Pressure->Count() > 0)
        return Pressure->LastMeasurementTime();
    return StartTime;
}

std::string TResearch::GetDurationText() const
{
    const int bpCount = Pressure->Count();
    // Without measurements there is no first one to read, so its time is given as 0.
    return StudyDurationText({ Kind, Signal->SampleCount, bpCount, bpCount > 0 ? Pressure->Measure(0)->Time : 0,
        Pressure->LastMeasurementTime() });
}

void TResearch::SetSleepStart(TDateTime value)
{
    SleepStart = value;
    // The study keeps the full date-time, while the night boundary is only the fraction:
    // 45000.9375 gives 0.9375, that is 22:30.
    Pressure->SetNightStart(timeOfDay(value));
}

void TResearch::SetSleepEnd(TDateTime value)
{
    SleepEnd = value;
    Pressure->SetNightEnd(timeOfDay(value));
}

std::int32_t TResearch::GetAnalysedLeadCount() const
{
    return (Lead1Used ? 1 : 0) + (Lead2Used ? 1 : 0) + (Lead3Used ? 1 : 0);
}

std::int32_t TResearch::EcgLeadCount() const
{
    // Eight channels with two auxiliary ones give six leads; the lower bound keeps the count from
    // going negative.
    return Signal->Data != nullptr ? std::max(Signal->Channels - Signal->AuxChannels, 0) : 0;
}

void TResearch::descriptorLeadsChanged()
{
    Results->SetDescriptorLeads(Lead1Used, Lead2Used, Lead3Used);
}

void TResearch::SetLead1Used(bool value)
{
    Lead1Used = value;
    descriptorLeadsChanged();
}

void TResearch::SetLead2Used(bool value)
{
    // Without a mapped signal the lead count is 0 and the flag keeps its present value, so the
    // signal has to be open before this is set.
    if (EcgLeadCount() >= 2)
        Lead2Used = value;
    descriptorLeadsChanged();
}

void TResearch::SetLead3Used(bool value)
{
    if (EcgLeadCount() >= 3)
        Lead3Used = value;
    descriptorLeadsChanged();
}

bool TResearch::SetSignalFilter(std::int32_t flags)
{
    SignalFlags = flags;
    const bool wanted = (flags & 1) != 0;
    if (Signal->Data == nullptr || wanted == Signal->Filtered)
        return false;
    const bool before = Signal->Filtered;
    Signal->SetFiltered(wanted);
    // The view may refuse the switch. If flags is 1 and Filtered stays false, bit 0 is cleared
    // again and the result is false.
    SignalFlags = Signal->Filtered ? (SignalFlags | 1) : (SignalFlags & ~1);
    return Signal->Filtered != before;
}

TTimeBase TResearch::TimeBase() const
{
    TTimeBase base;
    base.Start = StartTime;
    base.End = GetEndTime();
    base.Kind = Kind;
    // The 64-bit count is limited before the cast, so 3000000000 samples become 2147483647 instead
    // of wrapping to a negative number.
    base.SampleCount = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        Signal->Data != nullptr ? Signal->SampleCount : 0, 0, std::numeric_limits<std::int32_t>::max()));
    base.BpCount = Pressure->Count();
    return base;
}
