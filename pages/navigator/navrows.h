#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

struct TEventViewItem;
class TResearch;

// The 22 event rows of the navigator: one kind of finding a row, each occurrence an item with a
// position on the study's time scale. Rows, in order:
//   0      base-rhythm segments (index in the segment list)
//   1-18   rhythm events of one type each (index in the combined event order)
//   19     ST episodes (index in the ST episode list)
//   20     paced complexes (index in the complex list)
//   21     patient marks: the measurements the patient started (their index) and, in a study
//          without blood pressure, the journal's labels inside the recording (label index + 65536)
// Rhythm events of any other type belong to no row. The lists are read where they are, so an
// index taken earlier may no longer name an item (NavItemAt answers none then).

inline constexpr int NavRowCount = 22;
inline constexpr int NavBaseRhythmRow = 0;
inline constexpr int NavStRow = 19;
inline constexpr int NavPacedRow = 20;
inline constexpr int NavMarksRow = 21;
inline constexpr std::int32_t NavLabelIndexBase = 65536;

// Row captions (the grid's first column) and the name of one occurrence (hints); UTF-8.
extern const std::array<std::string_view, NavRowCount> NavEventRowNames;
extern const std::array<std::string_view, NavRowCount> NavEventNames;
// Captions of the eight statistics rows.
extern const std::array<std::string_view, 8> NavStatNames;

// The event type of rows 1-18; 0 for the other rows.
int NavRowType(int row);
// The row of an event type; -1 when no row shows it.
int NavRowOfType(int type);

// One occurrence of a row. Position is the moment that stands for it (a segment's or event's
// middle, an ST episode's largest deviation, a complex's or mark's sample); Start and End bound
// it (an ST episode ends at start + length; a complex and a mark are their sample alone).
struct TNavItem
{
    std::int32_t Index = -1;
    std::int32_t Position = 0;
    std::int32_t Start = 0;
    std::int32_t End = 0;
    bool operator==(const TNavItem&) const = default;
};

// The items of a row in the row's order; nothing without a loaded study.
void ForEachNavItem(const TResearch& study, int row, const std::function<void(const TNavItem&)>& visit);
// The item a row's index names now; none for an index outside its list's current length.
std::optional<TNavItem> NavItemAt(const TResearch& study, int row, std::int32_t index);

// The position of the last item wholly before `sample` (End < sample) and of the first item that
// starts after it (Start > sample); -1 when there is none or the row is no row. Row 21 looks at
// the patient's measurements in a study with blood pressure, else at the journal's labels.
std::int32_t FindPrevNavItem(const TResearch& study, int row, std::int32_t sample);
std::int32_t FindNextNavItem(const TResearch& study, int row, std::int32_t sample);

// One record of the event review window per item of the row, in the row's order: the item's
// position, the class of the complex covering it (none when no complex does), the onset (the
// start), the heart rate (of the event for rows 1-18, of the slice holding the position
// otherwise) and the duration (End - Start + 1 for segments and events, the episode's length for
// ST, 0 for complexes and marks).
std::vector<TEventViewItem> NavEventViewItems(const TResearch& study, int row);
