/*
 * Builds the fixed-size prefix at the head of a signal file from the study and writes it over the
 * head of a file on disk. ReadPrefixValues takes the numbers describing the signal from a file's
 * present prefix, and BuildStudyPrefix prefers those marked as given to the study's own. The
 * remaining fields come from the patient, the journal, the sleep times and the settings. A file's
 * own numbers have to be read before RewritePrefix replaces its head, because it does not read
 * them itself.
 */
#include "study/research/prefixrewrite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "core/codepage.h"
#include "study/research/research.h"
#include "study/research/studyfileops.h"
#include "study/research/studytexts.h"
#include "formats/signalview.h"

namespace {


// The view runs from `offset` to the end of the head, not to the end of the field, so the reader
// passes the field's width separately. It points into `head`, which must outlive it.
std::string_view prefixField(const std::array<std::uint8_t, formats::StudyFilePrefixSize>& head, std::size_t offset)
{
    return std::string_view(reinterpret_cast<const char*>(head.data()) + offset, head.size() - offset);
}

// The date and the milliseconds are dropped: 22:30:15 on any day gives 81015. A moment that cannot
// be decoded gives no value rather than midnight.
std::optional<long long> secondsOfDay(TDateTime value)
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (!core::DecodeTime(value, hour, minute, second, msec))
        return std::nullopt;
    return hour * 3600LL + minute * 60LL + second;
}

// "%02d%02d" pairs of the BP settings: the first 1 when the setting is 0 or 1, the second when
// it is 0 or 2.
std::array<int, 2> bpPair(std::int32_t setting)
{
    // Setting 0 gives {1, 1}, 1 gives {1, 0}, 2 gives {0, 1}, and any other value {0, 0}.
    return { setting == 0 || setting == 1 ? 1 : 0, setting == 0 || setting == 2 ? 1 : 0 };
}

// Joins the parts in a fixed order, so ECG with chest leads plus oscillometric BP reads "ЭКГ
// (Груд), АД (Осц)". Lead and method flags count only under their own ECG or BP flag; with neither
// the text is empty.
std::string channelSetText(const TResearch& study)
{
    std::string text;
    const std::uint32_t kind = study.Kind;
    if ((kind & StudyKindEcg) != 0) {
        text = "ЭКГ";
        if ((kind & StudyKindChest) != 0)
            text += " (Груд)";
        if ((kind & StudyKindOrthogonal) != 0)
            text += " (Орт)";
        if ((kind & StudyKindEasi) != 0)
            text += " (EASI)";
        if ((kind & StudyKindTwelveLeads) != 0)
            text += " (12)";
        // The comma is added inside the ECG branch, so a BP-only text starts directly with its own
        // name.
        if ((kind & StudyKindBp) != 0)
            text += ", ";
    }
    if ((kind & StudyKindBp) != 0) {
        text += "АД";
        const bool osc = (kind & StudyKindOscillometric) != 0;
        const bool aus = (kind & StudyKindAuscultatory) != 0;
        if (osc && aus)
            text += " (О+А)";
        else if (osc)
            text += " (Осц)";
        else if (aus)
            text += " (Аус)";
    }
    return text;
}

// An ECG study is measured by its signal even when it also has BP readings; those count only
// without ECG.
int recordedMinutes(const TResearch& study)
{
    // Both divisions drop the remainder: at 250 samples a second, 44,999 samples make 179 seconds
    // and so 2 minutes. The clamp comes before the cast to keep the value within int.
    if ((study.Kind & StudyKindEcg) != 0)
        return static_cast<int>(std::clamp<std::int64_t>(study.Signal->SampleCount / kSamplesPerSecond / 60, 0, 1 << 30));
    const int count = study.Pressure->Count();
    if ((study.Kind & StudyKindBp) != 0 && count > 0) {
        const double days = study.Pressure->Measure(count - 1)->Time - study.Pressure->Measure(0)->Time;
        // Day fractions are inexact, so the small addition keeps a span that falls just under a
        // whole second from losing it. A span that is not finite counts as zero.
        double seconds = std::isfinite(days) ? std::floor(days * 86400.0 + 1e-6) : 0.0;
        // A single reading spans no time and is entered as one minute.
        if (count == 1)
            seconds += 60;
        // Clamping precedes the cast because converting an out-of-range double to int is
        // undefined; readings out of time order give 0 instead of a negative length.
        return static_cast<int>(std::clamp(seconds, 0.0, 2.0e9) / 60);
    }
    return 0;
}

} // namespace

bool ReadPrefixValues(const std::string& path, PrefixSignalValues& values, TStudyFileOps& files)
{
    // Clearing the flags first keeps a failed read from passing off values of an earlier file as
    // given. StartGiven is cleared too, so a caller sets its start after this call, as
    // SaveFragmentAsStudy does.
    values.RateGiven = values.ChannelsGiven = values.AuxGiven = values.AdcBitsGiven = values.StartGiven = false;
    if (!files.Exists(path))
        return false;
    std::array<std::uint8_t, formats::StudyFilePrefixSize> head {};
    const std::size_t got = files.ReadHead(path, head);
    if (got == 0)
        return false;
    values.Rate = PrefixInt(prefixField(head, 17), 4);
    values.Channels = PrefixInt(prefixField(head, 21), 4);
    values.AuxChannels = PrefixInt(prefixField(head, 25), 4);
    values.AdcBits = PrefixInt(prefixField(head, 53), 2);
    // A file shorter than the prefix still has its numbers parsed from the zero-filled head, but
    // they stay unmarked and the call answers false.
    const bool ok = got == head.size();
    values.RateGiven = values.ChannelsGiven = values.AuxGiven = ok;
    // Bits outside 9..16 are not marked as given, yet the read still succeeds and the other
    // numbers hold.
    values.AdcBitsGiven = ok && values.AdcBits >= 9 && values.AdcBits <= 16;
    return ok;
}

bool ReadPrefixValues(const std::string& path, PrefixSignalValues& values)
{
    return ReadPrefixValues(path, values, SystemStudyFileOps());
}

// Each number falls back to the study on its own: a file whose ADC bits were rejected still keeps
// its own rate and channels. With null `values` everything comes from the study.
formats::TStudyFilePrefix BuildStudyPrefix(
    const TResearch& study, const PrefixSignalValues* values, const PrefixSettings& settings)
{
    PrefixSignalValues v;
    if (values != nullptr)
        v = *values;
    const std::int32_t rate = v.RateGiven ? v.Rate : kSamplesPerSecond;
    const std::int32_t channels = v.ChannelsGiven ? v.Channels : study.Signal->Channels;
    const std::int32_t aux = v.AuxGiven ? v.AuxChannels : study.Signal->AuxChannels;
    const std::int32_t adcBits = v.AdcBitsGiven ? v.AdcBits : study.Signal->AdcBits;
    const TDateTime start = v.StartGiven ? v.Start : study.StartTime;
    const TPatient& patient = *study.Patient;
    const TJournal& journal = *study.Journal;

    formats::StudyPrefixContent c;
    c.Rate = rate;
    c.Channels = channels;
    c.AuxChannels = aux;
    // The last letter that applies stays: EASI, then restored leads, then the signal's letter A.
    if ((study.Kind & StudyKindEasi) != 0)
        c.LeadSystem = 'E';
    if ((study.Kind & StudyKindRestored) != 0)
        c.LeadSystem = 'C';
    if (study.Signal->IsLeadSystemA())
        c.LeadSystem = 'A';
    // Auxiliary channels are not counted as leads: 12 channels with 1 auxiliary give 11.
    c.LeadsTextCount = channels - aux;
    c.AdcBits = adcBits;
    c.Surname = patient.GetSurname();
    c.FirstName = patient.GetFirstName();
    c.Patronymic = patient.GetPatronymic();
    if (patient.Sex == 1)
        c.SexLetter = "М";
    else if (patient.Sex == 2)
        c.SexLetter = "Ж";
    // Zero stands for no birth date, and the field then keeps its default.
    if (patient.BirthDate != 0)
        c.BirthDate = patient.BirthDate;
    c.Age = patient.GetAge();
    c.Start = start;
    c.SerialNumber = journal.SerialNumber;
    // Only the low 16 bits go into the prefix: a word of 0x00020005 gives 5.
    c.RecorderType = static_cast<int>(journal.RecorderWord & 0xFFFF);
    c.DurationMinutes = recordedMinutes(study);
    c.ChannelSet = channelSetText(study);
    c.OptionValue = journal.OptionValue;
    c.BpSignal = bpPair(settings.BpSignal);
    c.BpIndicate = bpPair(settings.BpIndicate);
    // Bounded by both lists: surplus drugs are left out and unused places keep their default.
    for (std::size_t i = 0; i < c.Drugs.size() && i < journal.Drugs.size(); ++i)
        c.Drugs[i] = journal.Drugs[i].Name;
    c.Identifier = journal.Identifier;
    c.Doctor = journal.Doctor;
    c.Diagnostician = journal.Diagnost;
    c.Assistant = journal.Assistant;
    c.InsuranceCompany = patient.Insurance;
    c.InsurancePolicy = patient.Policy;
    c.Height = patient.Height;
    c.Weight = patient.Weight;
    c.Ward = journal.Palate;
    c.Department = journal.Department;
    c.MedicalCard = journal.MedCard;
    switch (journal.SiteCode) {
    case 1:
    case 2:
        c.Site = "H";
        break;
    case 3:
    case 4:
        c.Site = "F";
        break;
    case 5:
        c.Site = "HF";
        break;
    default:
        break;
    }
    // The day runs from the end of the sleep to its start, the night the other way round.
    c.DayStart = secondsOfDay(study.SleepEnd);
    c.DayEnd = secondsOfDay(study.SleepStart);
    c.DayInterval = journal.DayFreq;
    c.NightStart = secondsOfDay(study.SleepStart);
    c.NightEnd = secondsOfDay(study.SleepEnd);
    c.NightInterval = journal.NightFreq;
    // The prefix has room for two extra intervals; a third or later one in the journal is not
    // written.
    if (!journal.Intervals.empty()) {
        c.Extra1Start = secondsOfDay(journal.Intervals[0].Begin);
        c.Extra1End = secondsOfDay(journal.Intervals[0].End);
        c.Extra1Interval = journal.Intervals[0].Frequency;
    }
    if (journal.Intervals.size() >= 2) {
        c.Extra2Start = secondsOfDay(journal.Intervals[1].Begin);
        c.Extra2End = secondsOfDay(journal.Intervals[1].End);
        c.Extra2Interval = journal.Intervals[1].Frequency;
    }
    c.Note = core::CutToCp1251Bytes(patient.Note, formats::prefixfield::Note.Size);
    // Counted on the text already cut, and in CP1251 bytes: "АД" counts 2 although it takes 4
    // bytes in UTF-8.
    c.NoteLength = static_cast<int>(core::Utf8ToCp1251(c.Note).size());
    return formats::WriteStudyPrefix(c, formats::RewritePrefixOptions());
}

// A missing file is answered with false and not created. With null `values` the study's signal
// numbers are written, so a file with its own rate or channels needs them read beforehand.
bool RewritePrefix(const TResearch& study, const std::string& path, const PrefixSignalValues* values,
    const PrefixSettings& settings, TStudyFileOps& files)
{
    if (!files.Exists(path))
        return false;
    const formats::TStudyFilePrefix prefix = BuildStudyPrefix(study, values, settings);
    return static_cast<bool>(files.WriteHead(path, prefix.Bytes()));
}
