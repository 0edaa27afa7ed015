#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "study/recordingjournal/journal.h"
#include "study/research/studytexts.h"

class TResearch;

// The rules of the patient and study data dialog without its form: what the dialog loads from the
// open study, the summary of the recording, the choice lists with their placeholders, the checks
// and the warning of Ok, the store into the study, the interval rows and the collapse animation.

// ---- Summary of the recording ---------------------------------------------------------------------

inline constexpr int kPatSummaryRows = 8;
using TPatSummary = std::array<std::string, kPatSummaryRows>;

// The row captions of the summary, in order.
const TPatSummary& PatSummaryTitles();

// The ECG leads of the study: the converted source's lead count, else the signal's channels less
// its auxiliary channels.
std::int32_t PatLeadCount(const TResearch& study);

// "Нет" without ECG bits (kind & 0xF00F); otherwise the lead count, a blank and the lead system
// named by the first of the bits 1, 2, 0x1000, 4 that is set ("3 грудных отведения",
// "1 ортогональное отведение", "12 отведений в системе EASI"), the noun alone for the others. The
// noun is "отведение" below 2 leads (0 included), "отведения" below 5, else "отведений": not the
// Russian plural, so 21 leads read "отведений".
std::string LeadSystemText(std::uint32_t kind, std::int32_t leads);
// "Нет" without auxiliary channels; otherwise "Есть, <a> канал" with "а" appended for a >= 2,
// a = the source's auxiliary channels, 1 when the source reports none.
std::string PacerChannelText(std::int32_t auxChannels, std::int32_t sourceAuxChannels);
// The recordings beside the ECG, joined by ", " in the order BP, screening, rheogram, respiration,
// motion, SpO2; each named shorter the more there are. "Нет" when there is none.
std::string OtherSignalsText(std::uint32_t kind, bool screening);
// How the recording ended: the high 16 bits of the recorder word through RecordingEndText.
std::string EndStatusText(std::uint32_t recorderWord, bool ecgStudy);
// The recorder's initialisation as short date and long time; "Не выполнялась" without a day.
std::string InitTimeText(TDateTime initTime);

// The eight values of the summary for the study, row 0 of `kind` (the study's own flags by
// default; the form passes the lead system being chosen).
TPatSummary PatSummaryTexts(const TResearch& study, std::uint32_t kind);
TPatSummary PatSummaryTexts(const TResearch& study);

// ---- Choice lists ---------------------------------------------------------------------------------

// A drop-down list's items with their values and the selected item (-1: none).
struct TChoiceList
{
    std::vector<TCodedText> Items;
    int Selected = -1;

    // The selected item's value, or `none` when nothing is selected.
    std::int32_t SelectedValue(std::int32_t none) const;
    // Selects the first item of the value; nothing when none has it.
    void SelectValue(std::int32_t value);
    int IndexOf(std::int32_t value) const;

    bool operator==(const TChoiceList&) const = default;
};

inline constexpr std::int32_t kLeadSystemPlaceholder = 8;
inline constexpr std::int32_t kPacingPlaceholder = -1;
inline const char* const kLeadSystemPlaceholderText = "Уточните тип отведений...";
inline const char* const kPacingPlaceholderText = "Есть, уточните тип стимуляции...";
inline const char* const kUndefinedText = "Не определено";

// The lead systems a signal of `leads` leads may have, the one of `kind` selected; the placeholder
// (value 8) added and selected when none matches kind & 0xF007.
TChoiceList LeadSystemChoices(std::uint32_t kind, std::int32_t leads);
// The pacing types of FillPacingTypes; a type outside 0..22 adds and selects the placeholder
// (value -1).
TChoiceList PacingChoices(std::int32_t pacingType);
// The three ECG qualities, min(quality, 2) selected (item 0 for a negative one).
TChoiceList EcgQualityChoices(std::int32_t quality);
// The four sleep qualities (values 1..4), quality v selecting item min(v, 4) - 1; nothing for 0
// and below.
TChoiceList SleepQualityChoices(std::int32_t quality);

// A placeholder is never a choice: on drop-down it leaves the list (nothing selected when it was);
// on close-up without a selection it comes back at the end, selected.
void PlaceholderDropDown(TChoiceList& list, std::int32_t placeholder);
void PlaceholderCloseUp(TChoiceList& list, std::int32_t placeholder, const std::string& text);
// "Не определено" of the sleep quality works the other way: added (value 0) on drop-down; on
// close-up removed again, and the selection cleared when it was the chosen item.
void UndefinedDropDown(TChoiceList& list);
void UndefinedCloseUp(TChoiceList& list);

// ---- What the dialog edits ------------------------------------------------------------------------

struct TPatDataValues
{
    std::string Name;
    std::int32_t Sex = 0; // 0 none, 1 "Муж", 2 "Жен"
    TDateTime BirthDate = 0;
    double Height = 0; // the numeric edits' values
    double Weight = 0;
    std::string MedCard;
    std::string Address;
    std::string Phone;
    std::string Palate;
    std::string Department;
    std::string Insurance;
    std::string InsureNo;
    std::string Note;
    TChoiceList EcgType; // empty without ECG
    TChoiceList Pace; // empty without ECG
    TChoiceList EcgQuality; // nothing selected without ECG
    TDateTime StartTime = 0;
    TDateTime SleepStart = 0; // time of day
    TDateTime SleepEnd = 0; // time of day
    TChoiceList SleepQuality;
    std::vector<TInterval> Intervals; // the dialog's working copy
    std::string Identifier;
    std::string Doctor;
    std::string Diagnost;
    std::string Assistant;

    bool operator==(const TPatDataValues&) const = default;
};

// The values of the open study, as the dialog shows them.
TPatDataValues LoadPatData(const TResearch& study);

// The study has an ECG (kind & 0xF00F).
bool PatHasEcg(const TResearch& study);

// The message that keeps the dialog open on Ok: "Введите фамилию пациента" for a name that is
// empty after trimming, "Некорректная фамилия пациента" for one TPatient::IsValidName refuses;
// empty when the name may be stored.
std::string PatNameError(const std::string& name);

// The one warning of Ok on a study that holds complexes: the re-analysis the changed pacing type
// and ECG quality call for; empty when neither changed, without complexes or without ECG.
std::string ReanalysisWarning(const TResearch& study, const TPatDataValues& values);

// Stores the values into the study in the dialog's order: name, sex, birth date, height, weight,
// medical card, address, phone, ward, department, insurance company and policy, note; for an ECG
// study the lead system (8 when nothing is selected), the pacing type (-1 when nothing is
// selected) and the quality; start time; sleep start and end (their time of day); sleep quality;
// the intervals (the journal's list replaced); identifier, doctor, diagnostician, assistant. True
// when the birth date differs from the stored one.
bool StorePatData(const TPatDataValues& values, TResearch& study);

// ---- Interval grid --------------------------------------------------------------------------------

inline constexpr int kIntervalGridMinRows = 8;

// The rows of the grid after a fill: it grows to the interval count, never shrinks.
int IntervalGridRows(int currentRows, std::size_t intervals);
// Column 1 of an interval row: begin " - " end as long times.
std::string IntervalText(const TInterval& interval);
// The row holds an interval the user may delete (one of the recorder's, Frequency not 0, never).
bool IntervalDeletable(const std::vector<TInterval>& intervals, int row);
// Deletes the interval of the row when it is deletable and returns the current row afterwards
// (moved back to the last interval when past it, 0 when none is left); -1 when nothing was
// deleted.
int DeleteIntervalAt(std::vector<TInterval>& intervals, int row);

// ---- Collapse of the patient box ------------------------------------------------------------------

inline constexpr int kPatExpandedHeight = 531;
inline constexpr int kPatCollapsedHeight = 414;
inline constexpr int kPatCollapseStep = 16; // pixels per tick
inline constexpr int kPatCollapseTickMs = 16;

// One tick of the animation from `height` in `direction` (-1 collapse, +1 expand), the limits
// grown by `extra` (the status bar's height); `done` tells that a limit was reached.
int CollapseTick(int height, int direction, int extra, bool& done);
// The same between the client heights of another form with a folding box.
int CollapseTick(int height, int direction, int expanded, int collapsed, bool& done);

// ---- The dialog's state over the open study ----------------------------------------------------------

// What the form edits, over the study it was made for: loaded at construction, written back by
// Store.
class TPatDataModel
{
public:
    explicit TPatDataModel(TResearch& study);

    TResearch& Study;
    const bool HasEcg;
    const std::int32_t LeadCount;
    TPatDataValues Values;

    // Row 0 of the summary for the lead system being chosen (8 when nothing is), with the study's
    // other kind bits.
    std::string LeadSystemSummary() const;
    // StorePatData: true when the birth date changed.
    bool Store();
};
