#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "formats/violate.h"
#include "foundation/colortable.h"
#include "study/recognize/beats/complexlist.h"

// The rhythm events of a study: what the rhythm library reports over the beats, what the program
// derives from them and what the physician changes, in five lists of TViolate records.
//
// Contract:
// - Every list is sorted by Start and its records do not overlap, except while a rhythm analysis
//   fills them (AddAnalysisViolate / AddBaseRhythm append unsorted; FinishRhythmAnalysis sorts).
// - The combined order is: all single events, then all group events, then all
//   tachycardia/bradycardia events. A combined index addresses an event in that order.
// - Every user edit is written to the installed journal (IViolateJournal) with the record as the
//   edit kinds below describe; the journals replay kinds 3 and 5 after every new analysis. A
//   replacement in place is journalled as the removal of the old record (5) followed by the
//   addition of the new one (3), so that the replay reproduces the replacement.
// - RhythmVersion is the rhythm library's version, read once at start-up; it decides how pauses
//   are re-spanned, whether base-rhythm edits are journalled (below 2 only) and whether exact
//   duplicates are removed at the end of an analysis (exactly 2).
// - User-interface thread only.

// Edit kinds of the rhythm events (0-2 are the beats', editjournal.h).
inline constexpr std::uint8_t EditViolateAdded = 3; // event or base-rhythm segment added
inline constexpr std::uint8_t EditViolateReplaced = 4; // event replaced in place (stored journals of
                                                       // older files only: the record before)
inline constexpr std::uint8_t EditViolateDeleted = 5; // event or base-rhythm segment deleted
inline constexpr std::uint8_t EditCorrectionAdded = 6; // base-rhythm correction added (or split off)
inline constexpr std::uint8_t EditCorrectionChanged = 7; // correction shortened: the one before
inline constexpr std::uint8_t EditCorrectionRemoved = 8; // correction removed

// One journalled edit of an event (kinds 3-8) with its record.
struct TViolateEdit
{
    std::uint8_t Kind = 0;
    TViolate Record;
};

// Where the event edits go (the edit journal).
class IViolateJournal
{
public:
    virtual ~IViolateJournal() = default;
    virtual void JournalViolate(std::uint8_t kind, const TViolate& record) = 0;
};

enum class TViolateList : int
{
    None = -1,
    Single = 0,
    Group = 1,
    TachyBrady = 2,
    BaseRhythm = 3,
    Corrections = 4,
};

// A record touches the stretch [from, to] when either end of it lies inside the stretch or the
// stretch lies inside it.
bool ViolateTouches(const TViolate& record, std::int32_t from, std::int32_t to);

// The name of an event type; "Другие эпизоды" for a type without one.
std::string ViolateName(int type);
// The name of a base-rhythm kind; "Неопределенный ритм" outside 0-13.
std::string RhythmName(int kind);
// The colour of a base-rhythm kind from the colour table (entries 5-17, 18 for the rest).
TColor RhythmColor(int kind, const TColorTable& table = ColorTable());

// One row of the episode settings: 12 bytes in the stored form (i32 type, i32 episodes-per-hour
// threshold, u8 include-in-report flag, 3 bytes padding).
struct TViolateTypeRow
{
    std::int32_t Type = 0;
    std::int32_t Threshold = 2;
    std::uint8_t Include = 0;
};

inline constexpr std::size_t ViolateTypeRowCount = 20;
inline constexpr std::size_t EpisodeParamsSize = 240; // the setting "EpisodeParams"
using TViolateTypeTable = std::array<TViolateTypeRow, ViolateTypeRowCount>;

// The built-in rows in display order.
TViolateTypeTable DefaultViolateTypeTable();
// The program's one table, built-in until the settings are read.
TViolateTypeTable& ViolateTypeTable();
// The 240 bytes of the setting, little-endian, padding zero.
std::array<std::uint8_t, EpisodeParamsSize> EncodeEpisodeParams(const TViolateTypeTable& table);
// False (table untouched) unless exactly 240 bytes are given.
bool DecodeEpisodeParams(std::span<const std::uint8_t> bytes, TViolateTypeTable& table);
// The row of a type (514, 515, 516 as 258, 263, 266); 20 when absent.
std::int32_t ViolateTypeIndex(int type, const TViolateTypeTable& table = ViolateTypeTable());
// The row's threshold and include flag; 0 when the type has no row.
std::int32_t ViolateTypeThreshold(int type, const TViolateTypeTable& table = ViolateTypeTable());
std::int32_t ViolateTypeInclude(int type, const TViolateTypeTable& table = ViolateTypeTable());

class TViolateLists
{
public:
    // The beats (not owned) re-span the library's pauses and place the corrections' ends.
    explicit TViolateLists(const TComplexList& beats)
        : m_beats(beats)
    {
    }
    TViolateLists(const TViolateLists&) = delete;
    TViolateLists& operator=(const TViolateLists&) = delete;

    std::vector<TViolate> Single;
    std::vector<TViolate> Group;
    std::vector<TViolate> TachyBrady;
    std::vector<TViolate> BaseRhythms;
    std::vector<TViolate> Corrections;

    std::int32_t RhythmVersion = 2;
    // The pause test of the library's pauses, samples; 0 = no limit (the profile's MinPause and
    // MaxPause).
    std::int32_t MinPause = 350;
    std::int32_t MaxRr = 2500;

    void SetJournal(IViolateJournal* journal) { m_journal = journal; }

    static TViolateList ListForType(int type);
    std::vector<TViolate>* List(TViolateList list);
    const std::vector<TViolate>* List(TViolateList list) const;
    std::int32_t CombinedCount() const;

    // Library feed.
    std::int32_t AddAnalysisViolate(const TViolate& record, bool fromLibrary);
    std::int32_t AddBaseRhythm(const TViolate& record);
    // Empties the event and base-rhythm lists (not the corrections).
    void ClearViolates();
    // Clear: every list, corrections included.
    void Clear();

    // The steps of the end of an analysis that belong to others.
    struct TFinishSteps
    {
        std::function<void()> FindTachyBrady; // fills TachyBrady
        std::function<void()> FindGroupPatterns; // fills Group
        std::span<const TViolateEdit> Stored; // the stored journal, in order
        std::span<const TViolateEdit> Undo; // the undo journal's event edits, in order
    };
    // Sorts, derives, replays the journals: the events and base rhythm of the analysis just run
    // become what the physician left them as. Group edits are replayed after the group events
    // are rebuilt. `replayOnly` skips both derivations (screening studies).
    void FinishRhythmAnalysis(bool replayOnly, const TFinishSteps& steps);
    // Applies one journalled edit after an analysis (kinds 3, 4, 5; others ignored).
    void ReplayEdit(const TViolateEdit& edit);
    static void RemoveDuplicates(std::vector<TViolate>& list);

    // Lookups.
    TViolate* FindViolate(std::int32_t sample);
    std::int32_t FindViolateIndex(std::int32_t sample) const;
    TViolate* FindBaseRhythm(std::int32_t sample);
    std::int32_t FindBaseRhythmIndex(std::int32_t sample) const;
    static std::int32_t FindCoveringIndexInList(const std::vector<TViolate>& list, std::int32_t sample);
    static TViolate* FindCoveringInList(std::vector<TViolate>& list, std::int32_t sample);
    static std::int32_t FindInsertIndex(const std::vector<TViolate>& list, std::int32_t start, bool& found);
    std::int32_t CombinedViolateIndex(int type, std::int32_t listIndex) const;
    // The index within its list of a combined index; -1 beyond the end (or below 0).
    std::int32_t ListIndexOfCombined(std::int32_t combined) const;
    // The list holding a combined index; None beyond the end.
    TViolateList ListOfCombined(std::int32_t combined) const;
    TViolate* ViolateAt(std::int32_t combined);

    // User edits.
    void SetViolate(const TViolate& record);
    void DeleteViolate(std::int32_t combined);
    void DeleteViolatesInRange(const TViolate& range);
    // Deletes every event of the single, group and tachy/brady lists that `which` picks, journalled
    // in combined order as one DeleteViolate after another would be; one pass over each list.
    void DeleteViolatesIf(const std::function<bool(const TViolate&)>& which);
    std::int32_t SetBaseRhythm(const TViolate& record);
    void ReplaceBaseRhythm(std::int32_t index, const TViolate& record);
    void DeleteBaseRhythm(std::int32_t index);
    void AddRhythmCorrection(const TViolate& record);
    static void FixViolateBounds(std::vector<TViolate>& list, std::int32_t index);

    // Takes back one journalled edit of kinds 3-8 with its saved record; returns the position to
    // show (an event's midpoint, a correction's start).
    std::int32_t UndoEdit(std::uint8_t kind, const TViolate& saved);

private:
    bool pauseFails(std::int32_t start, std::int32_t end) const;
    void journal(std::uint8_t kind, const TViolate& record);

    const TComplexList& m_beats;
    IViolateJournal* m_journal = nullptr;
};
