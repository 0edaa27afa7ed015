/*
 * Keeps a study's journal in memory and moves it to and from its binary section. The reader, the
 * writer and the size calculation each spell out the same field order and record sizes, so a
 * layout change has to be made in all three. Diary lists and labels stay sorted by time or
 * position, which the binary-search insertion and the cutting of fragments rely on. Reading fills
 * the lists in local vectors and moves them into the journal once the whole section has passed. A
 * fragment is a filtered copy of the journal that goes through the ordinary writer.
 */
#include "study/recordingjournal/journal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "core/codepage.h"
#include "core/format.h"
#include "study/recordingjournal/devicename.h"
#include "study/patient/sectiontext.h"

namespace {

// Each size includes the 4-byte length in front of the text: 4 + 4 (Quantity) + 8 (Time) = 16.
constexpr std::size_t kDrugSize = 16; // plus the name's bytes
// 4 for the text length, 8 + 8 for the two times and 1 for Kind.
constexpr std::size_t kActivitySize = 21; // plus the description's bytes
// 4 for the text length, 4 for Value, 8 for Time and 1 for Kind.
constexpr std::size_t kSymptomSize = 17; // plus the description's bytes
constexpr std::size_t kIntervalSize = 20;
// 4 for the position and 4 for the text length.
constexpr std::size_t kLabelSize = 8; // plus the text's bytes

// A strict weak order on date-times that a NaN read from a damaged file cannot break: NaN goes last.
bool timeBefore(double a, double b)
{
    // Two NaNs are before each other in neither direction and so count as equal. With a plain a <
    // b a NaN would count as equal to every number, and sorting and binary search would lose their
    // ordering rule.
    if (std::isnan(a))
        return false;
    return std::isnan(b) || a < b;
}

// The binary search needs a list that is already sorted. upper_bound finds the place behind all
// equal keys, so records with the same time or position keep the order in which they were added.
template <class T, class Less> void insertSorted(std::vector<T>& list, T item, Less less)
{
    const auto at = std::upper_bound(list.begin(), list.end(), item, less);
    list.insert(at, std::move(item));
}

const auto drugLess = [](const TDrugs& a, const TDrugs& b) { return timeBefore(a.Time, b.Time); };
const auto activityLess = [](const TActivity& a, const TActivity& b) { return timeBefore(a.Begin, b.Begin); };
const auto symptomLess = [](const TSymptom& a, const TSymptom& b) { return timeBefore(a.Time, b.Time); };
const auto labelLess = [](const TPatientLabel& a, const TPatientLabel& b) { return a.Position < b.Position; };

// A list of records that each open with a text: the least size of a record (for the count), the
// bytes of numbers behind the text, and the name the fields are reported under.
struct TTextRecordLayout
{
    std::size_t RecordSize;
    // RecordSize less the 4-byte text length, for drugs 16 - 4 = 12; the two must change together.
    std::size_t NumberBytes;
    std::string_view Name;
    std::string_view TextName;
};

std::string cutLabelText(std::string_view text)
{
    return core::CutToCp1251Bytes(text, TJournal::MaxLabelTextSize);
}

// Reads a record count that must fit the block with records of at least `recordSize` bytes each.
std::size_t readCount(core::ByteReader& in, std::size_t blockEnd, std::size_t recordSize, std::string_view field)
{
    if (!study::FitsInBlock(in, blockEnd, 4, field))
        return 0;
    const std::int32_t count = in.i32(field);
    if (!in.ok())
        return 0;
    // Tested before the cast to an unsigned type, where -1 would become a huge number and be
    // reported as Truncated instead of Invalid.
    if (count < 0) {
        in.fail(core::ByteError::Invalid, field);
        return 0;
    }
    // Bounds the count before the caller allocates that many records. With 40 bytes left and
    // records of at least 16, 40 / 16 allows 2 and a count of 3 fails. Dividing avoids the
    // overflow that count * recordSize could run into.
    if (static_cast<std::size_t>(count) > (blockEnd - in.position()) / recordSize) {
        in.fail(core::ByteError::Truncated, field);
        return 0;
    }
    return static_cast<std::size_t>(count);
}

// The count, then each record's text and, while the block holds them, its numbers through
// `readNumbers`.
template <typename T, typename ReadNumbers>
std::vector<T> readTextRecords(core::ByteReader& in, std::size_t blockEnd, std::string T::*text,
    const TTextRecordLayout& layout, ReadNumbers readNumbers)
{
    const std::string name(layout.Name);
    // All records are created up front, so after a fault the rest stay in the list with default
    // values; the caller must check the reader before using the result.
    std::vector<T> records(readCount(in, blockEnd, layout.RecordSize, name + " count"));
    for (T& record : records) {
        record.*text = study::ReadSectionText(in, blockEnd, layout.TextName);
        if (study::FitsInBlock(in, blockEnd, layout.NumberBytes, name))
            readNumbers(record);
    }
    return records;
}

// The counterpart of readTextRecords.
template <typename T, typename WriteNumbers>
void writeTextRecords(
    core::ByteWriter& out, const std::vector<T>& records, const std::string T::*text, WriteNumbers writeNumbers)
{
    out.i32(static_cast<std::int32_t>(records.size()));
    for (const T& record : records) {
        study::WriteSectionText(out, record.*text);
        writeNumbers(record);
    }
}

} // namespace

TJournal::TJournal()
{
    Clear();
}

void TJournal::Clear()
{
    // The settings are asked for anew on each call, so a journal cleared after the source was
    // replaced takes the new source's values.
    const TJournalSettings settings = CurrentJournalSettings();
    Identifier.clear();
    MedCard.clear();
    Palate.clear();
    Department.clear();
    Doctor.clear();
    Diagnost.clear();
    Assistant.clear();
    Drugs.clear();
    Activities.clear();
    Symptoms.clear();
    Intervals.clear();
    Labels.clear();
    DayFreq = settings.DayFreq;
    NightFreq = settings.NightFreq;
    SiteCode = 0;
    OptionValue = 0;
    OptionCode = 0;
    SleepQuality = 0;
    RecorderWord = 0;
    SerialNumber.clear();
    InitTime = 0;
    Profile = settings.Profile;
}

void TJournal::Assign(const TJournal& other)
{
    // Without this test, assigning a journal to itself would clear the very data it is about to
    // copy.
    if (this == &other)
        return;
    Clear();
    Identifier = other.Identifier;
    MedCard = other.MedCard;
    Palate = other.Palate;
    Department = other.Department;
    Doctor = other.Doctor;
    Diagnost = other.Diagnost;
    Assistant = other.Assistant;
    // Adding one by one sorts the lists even if the other journal's public vectors were filled out
    // of order, and cuts its long label texts. The compiler's own copy, which fragment uses, takes
    // them as they are.
    for (const TDrugs& d : other.Drugs)
        AddDrug(d);
    for (const TActivity& a : other.Activities)
        AddActivity(a);
    for (const TSymptom& s : other.Symptoms)
        AddSymptom(s);
    for (const TPatientLabel& l : other.Labels)
        AddLabel(l);
    Intervals = other.Intervals;
    DayFreq = other.DayFreq;
    NightFreq = other.NightFreq;
    SiteCode = other.SiteCode;
    OptionValue = other.OptionValue;
    OptionCode = other.OptionCode;
    SleepQuality = other.SleepQuality;
    RecorderWord = other.RecorderWord;
    SerialNumber = other.SerialNumber;
    InitTime = other.InitTime;
    Profile = other.Profile;
}

void TJournal::AddDrug(const TDrugs& drug)
{
    insertSorted(Drugs, drug, drugLess);
}

void TJournal::AddActivity(const TActivity& activity)
{
    insertSorted(Activities, activity, activityLess);
}

void TJournal::AddSymptom(const TSymptom& symptom)
{
    insertSorted(Symptoms, symptom, symptomLess);
}

void TJournal::AddInterval(const TInterval& interval)
{
    Intervals.push_back(interval);
}

void TJournal::DeleteInterval(std::int32_t index)
{
    // The sign is tested first because a negative index cast to size_t would turn into a large
    // positive one.
    if (index >= 0 && static_cast<std::size_t>(index) < Intervals.size())
        Intervals.erase(Intervals.begin() + index);
}

void TJournal::AddLabel(const TPatientLabel& label)
{
    // The cut is made on a copy, so the caller's label keeps its full text.
    TPatientLabel copy { cutLabelText(label.Text), label.Position };
    insertSorted(Labels, std::move(copy), labelLess);
}

void TJournal::DeleteLabel(std::int32_t index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < Labels.size())
        Labels.erase(Labels.begin() + index);
}

void TJournal::SetSiteCode(std::int32_t value)
{
    SiteCode = std::clamp(value, 0, 5);
}

void TJournal::SetOptionCode(std::int32_t value)
{
    OptionCode = std::clamp(value, 0, 3);
}

std::string TJournal::GetDeviceName() const
{
    // A RecorderWord of 0x00070112 asks for type 0x12: the end reason in the high half and the
    // second byte are masked off.
    return DvxDeviceNameText(static_cast<std::uint8_t>(RecorderWord & 0xFF));
}

std::int32_t TJournal::GetSectionSize() const
{
    // 88 is the block with all texts and lists empty: T 4, seven text lengths 28, three diary
    // counts 12, two frequencies 8, the interval count 4, five recorder fields 20, the serial's
    // length 4 and InitTime 8. Only text bytes and list records are added to it.
    std::size_t size = MinMainBlockSize;
    for (const std::string* text :
        { &Identifier, &MedCard, &Palate, &Department, &Doctor, &Diagnost, &Assistant, &SerialNumber })
        size += study::SectionTextSize(*text);
    for (const TDrugs& d : Drugs)
        size += kDrugSize + study::SectionTextSize(d.Name);
    for (const TActivity& a : Activities)
        size += kActivitySize + study::SectionTextSize(a.Description);
    for (const TSymptom& s : Symptoms)
        size += kSymptomSize + study::SectionTextSize(s.Description);
    size += kIntervalSize * Intervals.size();
    // Labels and the profile reference are not counted, since they lie behind the main block. A
    // larger sum is capped at the int32 maximum instead of turning negative in the cast.
    return static_cast<std::int32_t>(std::min<std::size_t>(size, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t TJournal::GetSectionSize(std::int32_t first, std::int32_t last, const TTimeBase& study) const
{
    // Builds the whole fragment just to measure it, so the size always follows the same filtering
    // and cutting as the written section.
    return fragment(first, last, study).GetSectionSize();
}

bool TJournal::WriteToFile(core::ByteWriter& out) const
{
    const std::size_t start = out.size();
    out.u32(0); // T, patched below with the length actually built
    // SerialNumber is missing here because its place is behind RecorderWord; GetSectionSize can
    // list it with the others, as only the sum matters there.
    for (const std::string* text : { &Identifier, &MedCard, &Palate, &Department, &Doctor, &Diagnost, &Assistant })
        study::WriteSectionText(out, *text);
    writeTextRecords(out, Drugs, &TDrugs::Name, [&](const TDrugs& d) {
        out.i32(d.Quantity);
        out.f64(d.Time);
    });
    writeTextRecords(out, Activities, &TActivity::Description, [&](const TActivity& a) {
        out.f64(a.Begin);
        out.f64(a.End);
        out.u8(a.Kind);
    });
    writeTextRecords(out, Symptoms, &TSymptom::Description, [&](const TSymptom& s) {
        out.i32(s.Value);
        out.f64(s.Time);
        out.u8(s.Kind);
    });
    out.i32(DayFreq);
    out.i32(NightFreq);
    out.i32(static_cast<std::int32_t>(Intervals.size()));
    for (const TInterval& i : Intervals) {
        out.f64(i.Begin);
        out.f64(i.End);
        out.i32(i.Frequency);
    }
    out.i32(SiteCode);
    out.i32(OptionValue);
    out.i32(OptionCode);
    out.i32(SleepQuality);
    out.u32(RecorderWord);
    study::WriteSectionText(out, SerialNumber);
    out.f64(InitTime);
    // Taken before the profile and the labels are appended, because T covers the main block alone.
    const std::size_t length = out.size() - start;
    // For a block too long for an int32 the patch is not tried: T stays 0 and the result is false,
    // though the rest of the section is still appended.
    const bool whole = length <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
        && out.patchU32(start, static_cast<std::uint32_t>(length));

    out.i32(static_cast<std::int32_t>(ProfileRefSize));
    out.bytes(Profile);
    out.i32(static_cast<std::int32_t>(Labels.size()));
    for (const TPatientLabel& l : Labels) {
        out.i32(l.Position);
        // Cut again because Labels is public and can hold texts that never passed through
        // AddLabel.
        study::WriteSectionText(out, cutLabelText(l.Text));
    }
    out.zeros(ReservedSize);
    return whole;
}

TJournal TJournal::fragment(std::int32_t first, std::int32_t last, const TTimeBase& study) const
{
    // Starting from a full copy carries over every field that is not filtered below. The filtered
    // lists are refilled in their old order, so plain push_back keeps them sorted.
    TJournal part(*this);
    const auto inStretch = [&](TDateTime t) {
        // Compared as sample indexes, so a time belongs to the stretch by the sample it converts
        // to; both ends are included.
        const std::int32_t n = DateTimeToSample(study, t);
        return n >= first && n <= last;
    };
    part.Drugs.clear();
    for (const TDrugs& d : Drugs)
        if (inStretch(d.Time))
            part.Drugs.push_back(d);
    part.Symptoms.clear();
    for (const TSymptom& s : Symptoms)
        if (inStretch(s.Time))
            part.Symptoms.push_back(s);

    part.Activities.clear();
    const TDateTime firstTime = SampleToDateTime(study, first);
    const TDateTime lastTime = SampleToDateTime(study, last);
    for (const TActivity& a : Activities) {
        // Skips instead of stopping, because the list is sorted by Begin and a later activity may
        // still end inside the stretch.
        if (DateTimeToSample(study, a.End) < first)
            continue;
        // Every later activity begins no earlier, so the walk can end. For the stretch 1000..2000
        // an activity beginning at sample 2000 is left out, while a drug taken at 2000 is kept.
        if (DateTimeToSample(study, a.Begin) >= last)
            break;
        TActivity cut = a;
        // Raising early begins to the same firstTime cannot put the list out of order.
        if (cut.Begin < firstTime)
            cut.Begin = firstTime;
        if (cut.End > lastTime)
            cut.End = lastTime;
        part.Activities.push_back(std::move(cut));
    }

    part.Labels.clear();
    // In the stretch 1000..2000 a label at 1500 comes out at 500. The subtraction is done in 64
    // bits because a strongly negative first could overflow 32.
    for (const TPatientLabel& l : Labels)
        if (l.Position >= first && l.Position <= last)
            part.Labels.push_back({ l.Text, static_cast<std::int32_t>(static_cast<std::int64_t>(l.Position) - first) });
    return part;
}

bool TJournal::WriteFragmentToFile(
    core::ByteWriter& out, std::int32_t first, std::int32_t last, const TTimeBase& study) const
{
    return fragment(first, last, study).WriteToFile(out);
}

bool TJournal::ReadFromFile(core::ByteReader& in)
{
    // Texts and single numbers are read straight into the members, so old contents must go first
    // and a failed read has to clear again at the end.
    Clear();
    const std::size_t start = in.position();
    const std::int32_t length = in.i32("journal section length");
    // Besides refusing a block too short for its fixed fields, this rules out negative lengths, so
    // the cast and the subtraction of 4 in the next test cannot wrap.
    if (in.ok() && length < MinMainBlockSize)
        in.fail(core::ByteError::Invalid, "journal section length");
    // T counts its own 4 bytes, which are already read: a length of 88 needs 84 more.
    if (in.ok() && static_cast<std::size_t>(length) - 4 > in.remaining())
        in.fail(core::ByteError::Truncated, "journal section");
    // After a bad length the block is taken as empty, ending where it starts, so the unchecked
    // length is never used as a bound.
    const std::size_t end = in.ok() ? start + static_cast<std::size_t>(length) : start;

    std::string* const texts[] = { &Identifier, &MedCard, &Palate, &Department, &Doctor, &Diagnost, &Assistant };
    // Fills the members in the order WriteToFile writes them; swapping two names would exchange
    // their texts without any fault.
    for (std::string* text : texts)
        *text = study::ReadSectionText(in, end, "journal text");

    auto drugs = readTextRecords(
        in, end, &TDrugs::Name, { kDrugSize, 12, "journal drug", "journal drug name" }, [&](TDrugs& d) {
            d.Quantity = in.i32("journal drug quantity");
            d.Time = in.f64("journal drug time");
        });
    auto activities = readTextRecords(in, end, &TActivity::Description,
        { kActivitySize, 17, "journal activity", "journal activity text" }, [&](TActivity& a) {
            a.Begin = in.f64("journal activity begin");
            a.End = in.f64("journal activity end");
            a.Kind = in.u8("journal activity kind");
        });
    auto symptoms = readTextRecords(in, end, &TSymptom::Description,
        { kSymptomSize, 13, "journal symptom", "journal symptom text" }, [&](TSymptom& s) {
            s.Value = in.i32("journal symptom value");
            s.Time = in.f64("journal symptom time");
            s.Kind = in.u8("journal symptom kind");
        });
    if (study::FitsInBlock(in, end, 8, "journal measurement intervals")) {
        DayFreq = in.i32("journal day interval");
        NightFreq = in.i32("journal night interval");
    }
    std::vector<TInterval> intervals(readCount(in, end, kIntervalSize, "journal interval count"));
    for (TInterval& i : intervals) {
        if (study::FitsInBlock(in, end, kIntervalSize, "journal interval")) {
            i.Begin = in.f64("journal interval begin");
            i.End = in.f64("journal interval end");
            i.Frequency = in.i32("journal interval frequency");
        }
    }
    if (study::FitsInBlock(in, end, 20, "journal recorder fields")) {
        SiteCode = in.i32("journal site code");
        OptionValue = in.i32("journal option value");
        OptionCode = in.i32("journal option code");
        SleepQuality = in.i32("journal sleep quality");
        RecorderWord = in.u32("journal recorder word");
    }
    SerialNumber = study::ReadSectionText(in, end, "journal serial number");
    if (study::FitsInBlock(in, end, 8, "journal initialisation time"))
        InitTime = in.f64("journal initialisation time");
    // The profile is read from the current position, not from the block's end, so leftover bytes
    // would be taken for its length.
    if (in.ok() && in.position() != end)
        in.fail(core::ByteError::Invalid, "journal section end");

    // A header of another length than 48 is not read: the default reference stays.
    if (in.i32("journal profile length") == static_cast<std::int32_t>(ProfileRefSize) && in.ok()) {
        // Read into a local first, so that an incomplete header does not replace the default one.
        TProfileRef profile {};
        if (in.bytes(profile, "journal profile"))
            Profile = profile;
    }
    const std::int32_t labelCount = in.i32("journal label count");
    if (in.ok() && labelCount < 0)
        in.fail(core::ByteError::Invalid, "journal label count");
    // Labels lie outside the main block, so the bound is what remains in the whole input: 80 bytes
    // allow at most 10 labels of 8 bytes or more.
    if (in.ok() && static_cast<std::size_t>(labelCount) > in.remaining() / kLabelSize)
        in.fail(core::ByteError::Truncated, "journal label count");
    std::vector<TPatientLabel> labels(in.ok() ? static_cast<std::size_t>(labelCount) : 0);
    for (TPatientLabel& l : labels) {
        l.Position = in.i32("journal label position");
        l.Text = study::ReadSectionText(in, "journal label text", MaxLabelTextSize);
    }
    in.skip(ReservedSize, "journal reserved words");
    // Tested once for all reads above; the lists are still local here, and Clear takes back the
    // fields already stored.
    if (!in.ok()) {
        Clear();
        return false;
    }

    // The lists come out as the Add operations would leave them.
    std::stable_sort(drugs.begin(), drugs.end(), drugLess);
    // The stable sort leaves records with equal keys in file order, matching insertion behind
    // equals.
    std::stable_sort(activities.begin(), activities.end(), activityLess);
    std::stable_sort(symptoms.begin(), symptoms.end(), symptomLess);
    std::stable_sort(labels.begin(), labels.end(), labelLess);
    Drugs = std::move(drugs);
    Activities = std::move(activities);
    Symptoms = std::move(symptoms);
    Intervals = std::move(intervals);
    Labels = std::move(labels);
    return true;
}

// Expects the reason already shifted down from RecorderWord's high half. Only 0 and 255 depend on
// ecgStudy. A code without a case is shown by number, so 10 gives "Код 10" and 65535 gives "Код
// 65535".
std::string RecordingEndText(std::uint16_t code, bool ecgStudy)
{
    switch (code) {
    case 0:
    case 255:
        return ecgStudy ? "Неизвестно" : "Штатное завершение";
    case 1:
        return "Отключение кабеля пациента";
    case 2:
        return "Истечение времени";
    case 3:
        return "Отключение питания";
    case 4:
        return "Разряд элементов питания";
    case 5:
        return "Сбой синхронизации";
    case 6:
        return "Сбой в канале DMA";
    case 7:
        return "По кнопке или через меню";
    case 8:
        return "Извлечение карты памяти";
    case 9:
        return "Сбой записи на карту памяти";
    case 16:
        return "Заполнение памяти";
    default:
        return "Код " + core::IntToText(code);
    }
}
