#include "study/import/studyprefixdata.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "abpm/pcpprotocol.h"
#include "foundation/datapaths.h"
#include "foundation/profileheader.h"
#include "core/bytes.h"
#include "core/datetime.h"
#include "core/format.h"
#include "core/recordfields.h"
#include "study/import/importrecord.h"
#include "study/research/research.h"
#include "study/research/studytexts.h"

namespace {

constexpr std::uint8_t kCp1251UpperEm = 0xCC; // М
constexpr std::uint8_t kCp1251LowerEm = 0xEC; // м
constexpr std::uint8_t kCp1251UpperZhe = 0xC6; // Ж
constexpr std::uint8_t kCp1251LowerZhe = 0xE6; // ж
constexpr std::uint8_t kCp1251UpperEl = 0xCB; // Л
constexpr std::uint8_t kCp1251LowerEl = 0xEB; // л
constexpr std::uint8_t kCp1251UpperPe = 0xCF; // П
constexpr std::uint8_t kCp1251LowerPe = 0xEF; // п

constexpr int kMinutesPerDay = 1440;

double timeOfDay(TDateTime value)
{
    return value - std::trunc(value);
}

// A stored date-time that decodes to a calendar date, else 0.
TDateTime validDateTime(double value)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    if (!std::isfinite(value) || !core::DecodeDateTime(value, y, mo, d, h, mi, s, ms))
        return 0;
    return value;
}

std::string joinName(std::initializer_list<std::string> parts)
{
    std::string name;
    for (const std::string& part : parts) {
        if (part.empty())
            continue;
        if (!name.empty())
            name += ' ';
        name += part;
    }
    return name;
}

class PrefixFields
{
public:
    explicit PrefixFields(std::span<const std::uint8_t> prefix)
        : m_bytes(reinterpret_cast<const char*>(prefix.data()), prefix.size())
    {
    }

    std::string text(std::size_t offset, int size) const { return PrefixText(from(offset), size); }
    std::int32_t number(std::size_t offset, int size) const { return PrefixInt(from(offset), size); }
    TDateTime date(std::size_t offset, int size) const { return PrefixDate(from(offset), size); }
    TDateTime dateTime(std::size_t offset, int size) const { return PrefixDateTime(from(offset), size); }
    bool time(std::size_t offset, int size, TDateTime& out) const
    {
        return core::TryStrToTime(text(offset, size), out);
    }
    std::uint8_t byte(std::size_t offset) const
    {
        return offset < m_bytes.size() ? static_cast<std::uint8_t>(m_bytes[offset]) : 0;
    }

private:
    std::string_view from(std::size_t offset) const
    {
        return offset < m_bytes.size() ? m_bytes.substr(offset) : std::string_view();
    }

    std::string_view m_bytes;
};

bool isPrefixMagic(const std::string& text)
{
    constexpr std::string_view magic = "QOR Prefix";
    if (text.size() != magic.size())
        return false;
    return std::equal(text.begin(), text.end(), magic.begin(), [](char a, char b) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(a) == lower(b);
    });
}

std::int32_t sexFromLetter(std::uint8_t letter)
{
    switch (letter) {
    case 'F':
    case 'f':
    case kCp1251UpperZhe:
    case kCp1251LowerZhe:
        return 2;
    case 'M':
    case 'm':
    case kCp1251UpperEm:
    case kCp1251LowerEm:
        return 1;
    default:
        return 0;
    }
}

std::int32_t siteFromLetters(std::uint8_t first, std::uint8_t second)
{
    switch (first) {
    case 'L':
    case 'l':
    case kCp1251UpperEl:
    case kCp1251LowerEl:
        return 1;
    case 'R':
    case 'r':
    case kCp1251UpperPe:
    case kCp1251LowerPe:
        return 2;
    case 'F':
    case 'f':
        return 3;
    case 'H':
    case 'h':
        return second == 'F' || second == 'f' ? 5 : 1;
    default:
        return 0;
    }
}

// The time of day of a minute count; false when it is none (1,440 or more).
bool minutesToTime(std::uint16_t minutes, TDateTime& out)
{
    if (minutes >= kMinutesPerDay)
        return false;
    out = core::EncodeTime(minutes / 60, minutes % 60, 0, 0);
    return true;
}

std::int32_t truncatedQuantity(double value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<std::int32_t>(std::clamp<double>(
        std::trunc(value), std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The protocol's texts that the study keeps as they stand.
constexpr std::pair<std::string TPatient::*, TPcpTextField> kPcpPatientTexts[] = {
    { &TPatient::Address, TPcpProtocol::Address },
    { &TPatient::Phone, TPcpProtocol::Telephone },
    { &TPatient::Insurance, TPcpProtocol::InsuranceCompany },
    { &TPatient::Policy, TPcpProtocol::InsurancePolicy },
};
constexpr std::pair<std::string TJournal::*, TPcpTextField> kPcpJournalTexts[] = {
    { &TJournal::Identifier, TPcpProtocol::PatientId },
    { &TJournal::MedCard, TPcpProtocol::MedicalCard },
    { &TJournal::Palate, TPcpProtocol::Ward },
    { &TJournal::Department, TPcpProtocol::Department },
    { &TJournal::Doctor, TPcpProtocol::AttendingDoctor },
    { &TJournal::Diagnost, TPcpProtocol::Diagnostician },
    { &TJournal::Assistant, TPcpProtocol::Assistant },
};

void applyPcpDrugs(TJournal& journal, const TPcpProtocol& protocol)
{
    TDateTime time = 0;
    for (std::size_t k = 0; k < 8; ++k) {
        const std::size_t at = TPcpProtocol::DrugsOffset + TPcpProtocol::DrugSize * k;
        const std::string name = protocol.Text({ at, 30 });
        if (name.empty())
            continue;
        minutesToTime(protocol.U16(at + 30), time);
        journal.AddDrug(TDrugs { name, truncatedQuantity(protocol.F64(at + 32)), time });
    }
}

void applyPcpIntervals(TJournal& journal, const TPcpProtocol& protocol)
{
    TDateTime begin = 0;
    TDateTime end = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t at = TPcpProtocol::AnalysisIntervalsOffset + TPcpProtocol::AnalysisIntervalSize * k;
        const std::uint16_t beginMinutes = protocol.U16(at);
        const std::uint16_t endMinutes = protocol.U16(at + 2);
        if (beginMinutes == endMinutes)
            continue;
        minutesToTime(beginMinutes, begin);
        minutesToTime(endMinutes, end);
        journal.AddInterval(TInterval { begin, end, protocol.U16(at + 4) });
    }
}

// Recording start from the preparation time and the start minute count.
TDateTime pcpRecordingStart(TDateTime prepared, std::uint16_t startMinutes)
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (prepared != 0)
        core::DecodeTime(prepared, hour, minute, second, msec);
    std::int32_t minutes = startMinutes;
    int days = minutes < hour * 60 + minute ? 1 : 0;
    while (minutes >= kMinutesPerDay) {
        minutes -= kMinutesPerDay;
        ++days;
    }
    TDateTime start = std::trunc(prepared) + days + core::EncodeTime(minutes / 60, minutes % 60, second, 0);
    if (std::trunc(start) == 0)
        start += core::Date();
    return start;
}

// The day the protocol's measurement minutes count from: the recording start moved on by a whole
// day for each 1,440 minutes of the first measurement, so the minutes must not add them again.
TDateTime pcpFirstDay(const TResearch& study, const TPcpProtocol& protocol)
{
    return std::trunc(study.StartTime) - protocol.U16(TPcpProtocol::FirstMeasurementOffset) / kMinutesPerDay;
}

bool hasBpData(const TResearch& study)
{
    return (study.Kind & StudyKindBp) != 0;
}

void setMethodBits(TResearch& study)
{
    if (study.Pressure->HasOscillometric())
        study.Kind |= StudyKindOscillometric;
    if (study.Pressure->HasAuscultatory())
        study.Kind |= StudyKindAuscultatory;
}

} // namespace

bool ReadPrefix(TImportRecord& record, std::span<const std::uint8_t> prefix)
{
    if (prefix.size() < 1024)
        return false;
    const PrefixFields f(prefix);
    if (!isPrefixMagic(f.text(0, 11)))
        return false;

    TPatient& patient = record.Patient;
    TJournal& journal = record.Journal;
    patient.SetName(joinName({ f.text(56, 20), f.text(76, 20), f.text(96, 20) }));
    patient.SetSex(sexFromLetter(f.byte(116)));
    patient.BirthDate = f.dateTime(117, 19);
    patient.SetHeight(f.number(414, 4));
    patient.SetWeight(f.number(418, 4));
    patient.Insurance = f.text(374, 20);
    patient.Policy = f.text(394, 20);
    journal.Identifier = f.text(294, 20);
    journal.MedCard = f.text(450, 20);
    journal.Palate = f.text(422, 8);
    journal.Department = f.text(430, 20);
    journal.Doctor = f.text(314, 20);
    journal.Diagnost = f.text(334, 20);
    journal.Assistant = f.text(354, 20);
    journal.SetSiteCode(siteFromLetters(f.byte(470), f.byte(471)));
    journal.OptionValue = f.number(202, 4);
    journal.RecorderWord
        = (journal.RecorderWord & 0xFFFF0000u) | (static_cast<std::uint32_t>(f.number(166, 8)) & 0xFFFFu);
    journal.SerialNumber = f.text(158, 8);

    const TDateTime date = f.date(140, 10);
    TDateTime time = 0;
    f.time(150, 8, time);
    TDateTime start = std::trunc(date) + time;
    if (std::trunc(start) == 0)
        start = core::Now() - 1;
    record.StartTime = start;

    TDateTime sleep = 0;
    if (f.time(500, 8, sleep))
        record.SleepStart = sleep;
    if (f.time(508, 8, sleep))
        record.SleepEnd = sleep;
    if (const std::int32_t day = f.number(496, 4); day > 0)
        journal.DayFreq = day;
    if (const std::int32_t night = f.number(516, 4); night > 0)
        journal.NightFreq = night;
    patient.SetNote(f.text(564, 460));
    return true;
}

bool ApplyPrefix(TResearch& study, std::span<const std::uint8_t> prefix)
{
    TImportRecord record = RecordFieldsOf(study);
    if (!ReadPrefix(record, prefix))
        return false;
    ApplyRecordFields(study, record);
    return true;
}

core::ByteFault PrefixFault(std::span<const std::uint8_t> head)
{
    if (head.size() < 1024)
        return { core::ByteError::Truncated, 0, "signal file prefix" };
    return { core::ByteError::Invalid, 0, "prefix signature" };
}

bool ReadRawFileName(TImportRecord& record, const std::string& fileName, std::span<const std::uint8_t> head)
{
    if (head.size() < 4)
        return false;
    core::ByteReader in(head);
    if (in.u32("raw signal mark") != 2)
        return false;
    record.StartTime = core::Date();
    std::string name = fileName.substr(fileName.find_last_of('/') + 1);
    if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    record.Patient.SetName(name);
    return true;
}

bool ApplyRawFileName(TResearch& study, const std::string& fileName, std::span<const std::uint8_t> head)
{
    TImportRecord record = RecordFieldsOf(study);
    if (!ReadRawFileName(record, fileName, head))
        return false;
    ApplyRecordFields(study, record);
    return true;
}

void ApplyBpInfoBlock(TResearch& study, std::span<const std::uint8_t> block, const std::string& pfmPath)
{
    std::vector<std::uint8_t> bytes(block.begin(), block.end());
    bytes.resize(std::max<std::size_t>(bytes.size(), 1024), 0);

    ProfileHeader key {};
    if (core::GetU16(bytes, 2) == 0x55AA) {
        key.SetupC = core::GetU16(bytes, 55);
        key.SetupD = bytes[57];
        key.SetupE = core::GetU16(bytes, 58);
        key.SetupF = bytes[61];
        key.SetupA = bytes[64];
        key.SetupB = bytes[65];
        key.Byte46 = (bytes[66] & 0x01) != 0 ? 0x80 : 0x00;
    }
    ProfileHeader found {};
    LookupProfileHeader(key, found, pfmPath);
    std::vector<std::uint8_t> encoded;
    EncodeProfileHeader(found, encoded);
    std::copy_n(
        encoded.begin(), std::min(encoded.size(), study.Journal->Profile.size()), study.Journal->Profile.begin());

    SYSTEMTIME prepared {};
    prepared.wYear = core::GetU16(bytes, 39);
    prepared.wMonth = core::GetU16(bytes, 41);
    prepared.wDayOfWeek = core::GetU16(bytes, 43);
    prepared.wDay = core::GetU16(bytes, 45);
    prepared.wHour = core::GetU16(bytes, 47);
    prepared.wMinute = core::GetU16(bytes, 49);
    prepared.wSecond = core::GetU16(bytes, 51);
    prepared.wMilliseconds = core::GetU16(bytes, 53);
    study.Journal->InitTime = core::SystemTimeToDateTime(prepared);
}

void ApplyBpInfoBlock(TResearch& study, std::span<const std::uint8_t> block)
{
    ApplyBpInfoBlock(study, block, CommonDataFileName(".pfm", false));
}

void ApplyPcpProtocol(TResearch& study, const TPcpProtocol& p)
{
    TPatient& patient = *study.Patient;
    TJournal& journal = *study.Journal;
    patient.SetName(
        joinName({ p.Text(TPcpProtocol::Surname), p.Text(TPcpProtocol::FirstName), p.Text(TPcpProtocol::Patronymic) }));
    const std::uint8_t sex = p.U8(TPcpProtocol::SexOffset);
    patient.SetSex(sex == 1 || sex == 2 ? sex : 0);
    patient.BirthDate = validDateTime(p.F64(TPcpProtocol::BirthDateOffset));
    patient.SetHeight(p.U16(TPcpProtocol::HeightOffset));
    patient.SetWeight(p.U16(TPcpProtocol::WeightOffset));
    patient.SetNote(p.Text(TPcpProtocol::Note));
    for (const auto& [field, place] : kPcpPatientTexts)
        patient.*field = p.Text(place);
    for (const auto& [field, place] : kPcpJournalTexts)
        journal.*field = p.Text(place);

    applyPcpDrugs(journal, p);
    applyPcpIntervals(journal, p);

    journal.DayFreq = p.U16(TPcpProtocol::DayIntervalOffset);
    journal.NightFreq = p.U16(TPcpProtocol::NightIntervalOffset);
    const std::uint8_t side = p.U8(TPcpProtocol::CuffArmOffset);
    journal.SetSiteCode(side == 1 || side == 2 ? side : 0);
    journal.OptionValue = p.U8(TPcpProtocol::JournalValueOffset);
    journal.SetOptionCode(p.U8(TPcpProtocol::JournalCodeOffset));
    journal.SleepQuality = p.U8(TPcpProtocol::SleepQualityOffset);
    journal.RecorderWord = (journal.RecorderWord & 0xFFFF0000u) | p.U8(TPcpProtocol::MonitorTypeOffset);
    journal.SerialNumber = p.Text(TPcpProtocol::MonitorSerial);
    journal.InitTime = validDateTime(p.F64(TPcpProtocol::StartOffset));

    TDateTime sleepStart = 0;
    TDateTime sleepEnd = 0;
    if (!minutesToTime(p.U16(TPcpProtocol::SleepStartOffset), sleepStart)
        || !minutesToTime(p.U16(TPcpProtocol::SleepEndOffset), sleepEnd)) {
        sleepStart = study.Pressure->Options().BegSleep;
        sleepEnd = study.Pressure->Options().EndSleep;
    }
    study.SetSleepStart(sleepStart);
    study.SetSleepEnd(sleepEnd);

    study.Conclusion = p.Text(TPcpProtocol::Conclusion);
    study.SetStartTime(pcpRecordingStart(journal.InitTime, p.U16(TPcpProtocol::FirstMeasurementOffset)));
}

void BuildFromPcpProtocol(TResearch& study, const TPcpProtocol& protocol)
{
    if (study.Loaded)
        study.Clear();
    ApplyPcpProtocol(study, protocol);
    TBpAnalysis& pressure = *study.Pressure;
    pressure.Reset(study.StartTime);
    const TDateTime firstDay = pcpFirstDay(study, protocol);
    const int count = protocol.RecordCount();
    for (int i = 0; i < count; ++i)
        pressure.AddDeviceMeasurement(protocol.Record(i), {}, firstDay);
    pressure.CompleteImport({});
    setMethodBits(study);
    if (!hasBpData(study)) {
        study.LastError = StudyErrorFormat;
        return;
    }
    study.LastError = StudyOk;
    pressure.SetNightStart(timeOfDay(study.SleepStart));
    pressure.SetNightEnd(timeOfDay(study.SleepEnd));
    study.Loaded = true;
}

void ApplyPcpChoices(TResearch& study, const TPcpProtocol& p)
{
    if (!hasBpData(study))
        return;
    TBpAnalysis& pressure = *study.Pressure;
    constexpr std::size_t block = TPcpProtocol::MeasureBlockOffset;
    if (const std::uint8_t method = p.U8(block + TPcpMeasureBlock::StudyMethodOffset); method >= 1 && method <= 3)
        pressure.SetMethod(method);
    pressure.SetAutoSwitch(p.U8(block + TPcpMeasureBlock::AutoSwitchOffset) != 0);
    const double weight = p.F64(block + TPcpMeasureBlock::WeightOffset);
    pressure.SetMethodWeight(std::isfinite(weight) ? truncatedQuantity(weight * 50) : 0);
    pressure.SetCorrection(p.U8(block + TPcpMeasureBlock::ReferenceCorrectionOffset) != 0);

    // Built rows repeat the study method in every row: only a row that differs from it is a choice.
    const std::uint8_t studyMethod = pressure.StudyMethod();
    const int count = p.RecordCount();
    for (int r = 0; r < count; ++r) {
        const int i = pressure.MeasureOfRecord(r);
        if (i < 0)
            continue; // the record was dropped, and its row with it
        const TPcpMeasureRow row = p.Row(r);
        if (row.Method >= 1 && row.Method <= 3 && row.Method != studyMethod)
            pressure.SetMeasureMethod(i, row.Method);
        if (row.Excluded != 0)
            pressure.SetExcluded(i, true);
        if (!row.Comment.empty())
            pressure.SetComment(i, row.Comment);
        if (row.HasReference != 0)
            pressure.SetReference(i, true, row.ReferenceSbp, row.ReferenceDbp);
    }
    pressure.Recalculate();
}
