/*
 * Turns the patient, journal and signal data of a study into the values and texts of a form, and
 * writes the edited values back. TPatDataModel loads Values when constructed, the form works on
 * them, and Store puts them into the study. A choice travels as a TChoiceList: Selected is an
 * index, -1 means no choice, and Code is the number that stands for the item in the study.
 * ReanalysisWarning compares the values with the study, so it has to be asked before Store makes
 * them equal.
 */
#include "dialogs/studybase/patdatamodel.h"

#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "foundation/textutils.h"
#include "study/patient/patient.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"

namespace {

constexpr const char* kNo = "Нет";

// Keeps the fraction of the day: 45000.25 gives 0.25, which is 06:00. With floor the result is
// never negative, even for a value below zero.
TDateTime timeOfDay(TDateTime value)
{
    return value - std::floor(value);
}

// Codes count up from firstValue in the order of the texts, so changing the order of the texts
// changes what the stored numbers mean.
TChoiceList listOf(std::initializer_list<const char*> texts, std::int32_t firstValue)
{
    TChoiceList list;
    std::int32_t value = firstValue;
    for (const char* text : texts)
        list.Items.push_back({ text, value++ });
    return list;
}

// Keeps Selected on the same item: with 3 selected, erasing item 1 makes it 2, and erasing item 3
// itself makes it -1. The index must be valid.
void eraseItem(TChoiceList& list, int index)
{
    if (list.Selected == index)
        list.Selected = -1;
    else if (list.Selected > index)
        --list.Selected;
    list.Items.erase(list.Items.begin() + index);
}

// A text field the form shows and stores as it is, with where it lives in the study.
template <class Owner> struct TStudyText
{
    std::string Owner::*Study;
    std::string TPatDataValues::*Form;
};
// LoadPatData and StorePatData both walk these tables, so a field entered here is loaded and
// stored without further code.
constexpr TStudyText<TPatient> kPatientTexts[] = {
    { &TPatient::Address, &TPatDataValues::Address },
    { &TPatient::Phone, &TPatDataValues::Phone },
    { &TPatient::Insurance, &TPatDataValues::Insurance },
    { &TPatient::Policy, &TPatDataValues::InsureNo },
};
constexpr TStudyText<TJournal> kJournalTexts[] = {
    { &TJournal::MedCard, &TPatDataValues::MedCard },
    { &TJournal::Palate, &TPatDataValues::Palate },
    { &TJournal::Department, &TPatDataValues::Department },
    { &TJournal::Identifier, &TPatDataValues::Identifier },
    { &TJournal::Doctor, &TPatDataValues::Doctor },
    { &TJournal::Diagnost, &TPatDataValues::Diagnost },
    { &TJournal::Assistant, &TPatDataValues::Assistant },
};

} // namespace

// The titles stand in the same order as the texts that PatSummaryTexts returns; a line added or
// moved in one has to be added or moved in the other.
const TPatSummary& PatSummaryTitles()
{
    static const TPatSummary titles = { "Регистрация ЭКГ", "Канал стимулятора", "Другие исследования", "Инициализация",
        "Продолжительность", "Статус завершения", "Монитор", "Серийный номер" };
    return titles;
}

// A source lead count of 0 means there is none to use, and the leads are then the channels without
// the auxiliary ones: 4 channels with 1 auxiliary give 3.
std::int32_t PatLeadCount(const TResearch& study)
{
    const std::int32_t source = study.Signal->GetSourceLeadCount();
    return source != 0 ? source : study.Signal->Channels - study.Signal->AuxChannels;
}

// The noun follows the Russian plural for 1, for 2 to 4 and for 5 upwards: 3 leads with the EASI
// bit give "3 отведения в системе EASI", 12 standard ones "12 стандартных отведений". When several
// system bits are set, the first test that fits wins. The spaces belong to the adjective and the
// suffix, so leaving one out leaves no gap.
std::string LeadSystemText(std::uint32_t kind, std::int32_t leads)
{
    if ((kind & StudyKindEcg) == 0)
        return kNo;
    const bool one = leads < 2;
    const char* noun = one ? "отведение" : leads < 5 ? "отведения" : "отведений";
    const char* adjective = "";
    const char* after = "";
    if ((kind & StudyKindChest) != 0)
        adjective = one ? "грудное " : "грудных ";
    else if ((kind & StudyKindOrthogonal) != 0)
        adjective = one ? "ортогональное " : "ортогональных ";
    else if ((kind & StudyKindEasi) != 0)
        after = " в системе EASI";
    else if ((kind & StudyKindTwelveLeads) != 0)
        adjective = one ? "стандартное " : "стандартных ";
    return core::Format("%d %s%s%s", leads, adjective, noun, after);
}

// auxChannels decides whether there is a pacer channel at all, and the source count gives the
// number shown, with 0 taken as 1: "Есть, 1 канал", or "Есть, 2 канала" for two.
std::string PacerChannelText(std::int32_t auxChannels, std::int32_t sourceAuxChannels)
{
    if (auxChannels <= 0)
        return kNo;
    const std::int32_t a = sourceAuxChannels != 0 ? sourceAuxChannels : 1;
    return core::Format("Есть, %d канал%s", a, a < 2 ? "" : "а");
}

// The more signals there are, the shorter their names. Blood pressure alone gives "Мониторирование
// АД"; with a rheogram and respiration k is 3 and the text is "АД, Реограмма, Дыхание".
std::string OtherSignalsText(std::uint32_t kind, bool screening)
{
    const bool bp = (kind & StudyKindBp) != 0;
    const bool rheogram = (kind & StudyKindRheogram) != 0;
    const bool respiration = (kind & StudyKindRespiration) != 0;
    const bool motion = (kind & StudyKindMotion) != 0;
    const bool spo2 = (kind & StudyKindSpO2) != 0;
    const int k = bp + screening + rheogram + respiration + motion + spo2;
    std::vector<std::string> parts;
    if (bp)
        parts.push_back(k < 2 ? "Мониторирование АД" : "АД");
    if (screening)
        parts.push_back(k < 2 ? "Скрининг-диагностика" : "Скрининг");
    if (rheogram)
        parts.push_back(k <= 2 ? "Реопневмограмма" : k == 3 ? "Реограмма" : "Рео");
    if (respiration)
        parts.push_back("Дыхание");
    if (motion)
        parts.push_back(k < 2 ? "Движение пациента" : "Движение");
    if (spo2)
        parts.push_back("SpO2");
    if (parts.empty())
        return kNo;
    std::string text = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i)
        text += ", " + parts[i];
    return text;
}

// The end status sits in the upper 16 bits of the recorder word: 0x00030001 yields 3.
std::string EndStatusText(std::uint32_t recorderWord, bool ecgStudy)
{
    return RecordingEndText(static_cast<std::uint16_t>(recorderWord >> 16), ecgStudy);
}

// A value without a whole day, such as 0.5, has no date and counts as not initialised.
std::string InitTimeText(TDateTime initTime)
{
    if (std::trunc(initTime) == 0)
        return "Не выполнялась";
    return core::FormatDateTime("ddddd tt", initTime);
}

// kind affects only the lead system line, so a lead system other than the study's own can be
// shown; the other lines come from the study.
TPatSummary PatSummaryTexts(const TResearch& study, std::uint32_t kind)
{
    const TJournal& journal = *study.Journal;
    return { LeadSystemText(kind, PatLeadCount(study)),
        PacerChannelText(study.Signal->AuxChannels, study.Signal->GetSourceAuxChannels()),
        OtherSignalsText(study.Kind, study.Screening != 0), InitTimeText(journal.InitTime), study.GetDurationText(),
        EndStatusText(journal.RecorderWord, PatHasEcg(study)), journal.GetDeviceName(), journal.SerialNumber };
}

TPatSummary PatSummaryTexts(const TResearch& study)
{
    return PatSummaryTexts(study, study.Kind);
}

// ---- Choice lists ---------------------------------------------------------------------------------

std::int32_t TChoiceList::SelectedValue(std::int32_t none) const
{
    return Selected >= 0 && Selected < static_cast<int>(Items.size()) ? Items[static_cast<std::size_t>(Selected)].Code
                                                                      : none;
}

int TChoiceList::IndexOf(std::int32_t value) const
{
    const auto it
        = std::find_if(Items.begin(), Items.end(), [value](const TCodedText& item) { return item.Code == value; });
    return it == Items.end() ? -1 : static_cast<int>(it - Items.begin());
}

// A value that is not in the list clears the choice, which PlaceholderCloseUp can then fill.
void TChoiceList::SelectValue(std::int32_t value)
{
    Selected = IndexOf(value);
}

// The lead count limits the choice: 12 leads offer the standard system only, 6 to 9 the standard
// and chest ones, and 3 the chest, EASI, orthogonal and Einthoven ones.
TChoiceList LeadSystemChoices(std::uint32_t kind, std::int32_t leads)
{
    TChoiceList list;
    if (leads > 5)
        list.Items.push_back({ "Стандартные отведения", static_cast<std::int32_t>(StudyKindTwelveLeads) });
    if (leads <= 9)
        list.Items.push_back({ "Грудные отведения", static_cast<std::int32_t>(StudyKindChest) });
    if (leads == 3) {
        list.Items.push_back({ "Отведения в системе EASI", static_cast<std::int32_t>(StudyKindEasi) });
        list.Items.push_back({ "Ортогональные отведения", static_cast<std::int32_t>(StudyKindOrthogonal) });
    }
    if (leads == 2 || leads == 3)
        list.Items.push_back({ "Отведения Эйнтховена", 8192 });
    // IndexOf compares whole codes, so the bits of kind outside the mask have to go first or they
    // would prevent a match.
    list.SelectValue(static_cast<std::int32_t>(kind & 0xF007));
    if (list.Selected < 0)
        PlaceholderCloseUp(list, kLeadSystemPlaceholder, kLeadSystemPlaceholderText);
    return list;
}

// A type outside 0 to MaxPacingType is shown by the placeholder, not by the nearest known type.
TChoiceList PacingChoices(std::int32_t pacingType)
{
    TChoiceList list;
    FillPacingTypes(list.Items, false);
    if (pacingType < 0 || pacingType > TResearch::MaxPacingType)
        PlaceholderCloseUp(list, kPacingPlaceholder, kPacingPlaceholderText);
    else
        list.SelectValue(pacingType);
    return list;
}

// Here the code equals the index. Out-of-range values are brought in: 7 selects item 2, and a
// negative value item 0.
TChoiceList EcgQualityChoices(std::int32_t quality)
{
    TChoiceList list = listOf({ "Удовлетворительное", "Шумы или перепады изолинии", "Низкая амплитуда сигнала" }, 0);
    list.Selected = quality >= 0 ? std::min(quality, 2) : 0;
    return list;
}

// Stored values start at 1, so the index is one less: 4 selects item 3, and 0 gives -1, no choice.
// StorePatData turns that back into 0.
TChoiceList SleepQualityChoices(std::int32_t quality)
{
    TChoiceList list = listOf({ "Полноценный сон", "Беспокойный сон", "Частые пробуждения", "Бессоница" }, 1);
    list.Selected = quality >= 0 ? std::min(quality, 4) - 1 : -1;
    return list;
}

// While the list is open the placeholder is not offered. If it was selected, Selected becomes -1,
// and PlaceholderCloseUp brings it back unless another item was chosen.
void PlaceholderDropDown(TChoiceList& list, std::int32_t placeholder)
{
    if (const int index = list.IndexOf(placeholder); index >= 0)
        eraseItem(list, index);
}

// Acts only when nothing is selected. A placeholder still in the list is used again, so it is not
// added twice.
void PlaceholderCloseUp(TChoiceList& list, std::int32_t placeholder, const std::string& text)
{
    if (list.Selected >= 0)
        return;
    list.Selected = list.IndexOf(placeholder);
    if (list.Selected < 0) {
        list.Items.push_back({ text, placeholder });
        list.Selected = static_cast<int>(list.Items.size()) - 1;
    }
}

// Offers "undefined" only while the list is open, the reverse of the placeholder. It uses code 0,
// so it does not suit a list where 0 is a real item, such as that of EcgQualityChoices.
void UndefinedDropDown(TChoiceList& list)
{
    if (list.IndexOf(0) < 0)
        list.Items.push_back({ kUndefinedText, 0 });
}

// Choosing "undefined" ends as no choice, because erasing the selected item sets Selected to -1;
// any other choice stays selected.
void UndefinedCloseUp(TChoiceList& list)
{
    if (const int index = list.IndexOf(0); index >= 0)
        eraseItem(list, index);
}

// ---- Load, checks and store -----------------------------------------------------------------------

bool PatHasEcg(const TResearch& study)
{
    return (study.Kind & StudyKindEcg) != 0;
}

// A sex code other than 1 or 2 becomes 0. Without an ECG the lead system and pacing lists are not
// filled, and the quality list has its items but no choice.
TPatDataValues LoadPatData(const TResearch& study)
{
    const TPatient& patient = *study.Patient;
    const TJournal& journal = *study.Journal;
    TPatDataValues v;
    v.Name = patient.Name;
    v.Sex = patient.Sex == 1 || patient.Sex == 2 ? patient.Sex : 0;
    v.BirthDate = patient.BirthDate;
    v.Height = patient.Height;
    v.Weight = patient.Weight;
    for (const auto& text : kPatientTexts)
        v.*text.Form = patient.*text.Study;
    for (const auto& text : kJournalTexts)
        v.*text.Form = journal.*text.Study;
    v.Note = patient.Note;
    if (PatHasEcg(study)) {
        v.EcgType = LeadSystemChoices(study.Kind, PatLeadCount(study));
        v.Pace = PacingChoices(study.PacingType);
        v.EcgQuality = EcgQualityChoices(study.EcgQuality);
    } else {
        v.EcgQuality = EcgQualityChoices(0);
        v.EcgQuality.Selected = -1;
    }
    v.StartTime = study.StartTime;
    v.SleepStart = timeOfDay(study.SleepStart);
    v.SleepEnd = timeOfDay(study.SleepEnd);
    v.SleepQuality = SleepQualityChoices(journal.SleepQuality);
    v.Intervals = journal.Intervals;
    return v;
}

// An empty result means that the name is accepted. Blank names are caught first, so they get the
// request to enter one and not the message about a bad name.
std::string PatNameError(const std::string& name)
{
    if (TrimText(name).empty())
        return "Введите фамилию пациента";
    if (!TPatient::IsValidName(name))
        return "Некорректная фамилия пациента";
    return {};
}

// There is nothing to warn about without an ECG or while the results hold no complexes. If both
// the pacing type and the quality differ, the second reason is appended to the first sentence.
std::string ReanalysisWarning(const TResearch& study, const TPatDataValues& values)
{
    if (!PatHasEcg(study) || study.Results->Complexes.Count() == 0)
        return {};
    const bool pacing = values.Pace.SelectedValue(kPacingPlaceholder) != study.PacingType;
    const bool quality = values.EcgQuality.Selected != study.EcgQuality;
    std::string text;
    if (pacing)
        text = "Вы должны провести повторный анализ ЭКГ для учета особенностей кардиостимулятора";
    if (quality)
        text = pacing ? text + " и качества записи ЭКГ"
                      : "Вы должны провести повторный анализ ЭКГ для учета качества записи ЭКГ";
    return text;
}

// Returns whether the birth date changed, so the comparison has to come before the assignment.
bool StorePatData(const TPatDataValues& values, TResearch& study)
{
    TPatient& patient = *study.Patient;
    TJournal& journal = *study.Journal;
    patient.SetName(values.Name);
    patient.SetSex(values.Sex);
    const bool birthDateChanged = values.BirthDate != patient.BirthDate;
    patient.BirthDate = values.BirthDate;
    patient.SetHeight(static_cast<std::int32_t>(values.Height));
    patient.SetWeight(static_cast<std::int32_t>(values.Weight));
    for (const auto& text : kPatientTexts)
        patient.*text.Study = values.*text.Form;
    for (const auto& text : kJournalTexts)
        journal.*text.Study = values.*text.Form;
    patient.SetNote(values.Note);
    // A study without an ECG keeps its lead system, pacing type and quality, since the form had no
    // real choice for them.
    if (PatHasEcg(study)) {
        study.SetEcgType(static_cast<std::uint32_t>(values.EcgType.SelectedValue(kLeadSystemPlaceholder)));
        study.PacingType = values.Pace.SelectedValue(kPacingPlaceholder);
        // No choice, -1, is stored as 0, the first item.
        study.EcgQuality = std::max(values.EcgQuality.Selected, 0);
    }
    study.SetStartTime(values.StartTime);
    study.SetSleepStart(timeOfDay(values.SleepStart));
    study.SetSleepEnd(timeOfDay(values.SleepEnd));
    journal.SleepQuality = values.SleepQuality.SelectedValue(0);
    // The old intervals go first; otherwise AddInterval would add the form's list to them.
    journal.Intervals.clear();
    for (const TInterval& interval : values.Intervals)
        journal.AddInterval(interval);
    return birthDateChanged;
}

// ---- Interval grid --------------------------------------------------------------------------------

int IntervalGridRows(int currentRows, std::size_t intervals)
{
    return std::max({ currentRows, kIntervalGridMinRows, static_cast<int>(intervals) });
}

std::string IntervalText(const TInterval& interval)
{
    return core::FormatDateTime("tt", interval.Begin) + " - " + core::FormatDateTime("tt", interval.End);
}

// The grid can have more rows than there are intervals, so an empty row fails the range test. Only
// intervals with a Frequency of 0 may be deleted.
bool IntervalDeletable(const std::vector<TInterval>& intervals, int row)
{
    return row >= 0 && row < static_cast<int>(intervals.size())
        && intervals[static_cast<std::size_t>(row)].Frequency == 0;
}

// Returns the row to select next, or -1 if nothing was deleted. Deleting row 2 of three gives 1;
// deleting the only interval gives 0, a row that is then empty.
int DeleteIntervalAt(std::vector<TInterval>& intervals, int row)
{
    if (!IntervalDeletable(intervals, row))
        return -1;
    intervals.erase(intervals.begin() + row);
    return std::max(0, std::min(row, static_cast<int>(intervals.size()) - 1));
}

// ---- Collapse ---------------------------------------------------------------------------------------

int CollapseTick(int height, int direction, int extra, bool& done)
{
    return CollapseTick(height, direction, kPatExpandedHeight + extra, kPatCollapsedHeight + extra, done);
}

// One animation step, with direction 1 to expand and -1 to collapse. The clamp makes the last step
// land on the limit: a next height of 310 against an expanded height of 300 returns 300 and sets
// done. collapsed must not exceed expanded.
int CollapseTick(int height, int direction, int expanded, int collapsed, bool& done)
{
    const int next = height + kPatCollapseStep * direction;
    done = next >= expanded || next <= collapsed;
    return std::clamp(next, collapsed, expanded);
}

// ---- The dialog's state -----------------------------------------------------------------------------

TPatDataModel::TPatDataModel(TResearch& study)
    : Study(study)
    , HasEcg(PatHasEcg(study))
    , LeadCount(PatLeadCount(study))
    , Values(LoadPatData(study))
{
}

std::string TPatDataModel::LeadSystemSummary() const
{
    // A study without an ECG has no lead system to choose: the placeholder's value (an ECG bit)
    // must not make one up.
    if (!PatHasEcg(Study))
        return LeadSystemText(Study.Kind, LeadCount);
    // The chosen system replaces all ECG bits of the study's kind. Keeping the old ones could let
    // an earlier test in LeadSystemText win over the new choice.
    const auto chosen = static_cast<std::uint32_t>(Values.EcgType.SelectedValue(kLeadSystemPlaceholder));
    return LeadSystemText(chosen | (Study.Kind & ~StudyKindEcg), LeadCount);
}

bool TPatDataModel::Store()
{
    return StorePatData(Values, Study);
}
