#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "widgets/pagepieces/navstrip.h"
#include "widgets/pagepieces/thumbgrid.h"
#include "study/recognize/events/viohours.h"
#include "pages/violations/viokinds.h"

struct TViolate;
class TResearch;
class TSettingsStore;

// The rules of the violations page without a widget: the study's rhythm events sorted into the 19
// violation kinds (viokinds.h), the events of the current kind as thumbnails with their marks, and
// the hourly rhythm table (viohours.h). The page (vioframe.h) paints what this class holds and
// forwards the user's actions to it. The study belongs to the caller and outlives the model.
//
// Kind lists hold combined event indexes (single, then group, then tachycardia/bradycardia events
// of TViolateLists) and are resolved at each use: an entry that no longer resolves is skipped.
// An event is placed by its middle, (start + end) / 2 rounded toward zero.
//
// Thumbnails: list position p of the current kind lies in column p mod C + 1, row p div C + 1;
// the grid has n div C + 2 rows. The grid's marks are the selection. User-interface thread only.
class TVioModel
{
public:
    explicit TVioModel(TResearch& study);
    TVioModel(const TVioModel&) = delete;
    TVioModel& operator=(const TVioModel&) = delete;

    TResearch& Study() const { return m_study; }
    thumbs::TThumbGrid Grid { thumbs::ShortRowsPageShape() };

    bool HasComplexes() const;

    // ---- kinds ----
    // One pass over the study, hour slice by hour slice from its start, the last slice ending at
    // the end of the last complex: fills the kind lists, the counts and the hourly table together.
    // An event counts in the slice of its middle; an event whose middle lies after the end of the
    // last complex is in no list, no count and no row. Without complexes everything is empty and
    // the table holds only its headings.
    void BuildKindLists();
    const std::vector<std::int32_t>& KindList(int kind) const;
    int KindCount(int kind) const;
    // The kinds grid's count cell: the number; "—" for an empty kind of a study with complexes;
    // empty without complexes.
    std::string CountText(int kind) const;
    // A row whose count is no number is disabled: grey and not selectable.
    bool KindEnabled(int kind) const { return KindCount(kind) > 0; }

    enum class TRowStyle
    {
        DropTarget, // window text on RGB (200, 230, 255)
        Grey, // disabled
        Current, // highlight colours, while the kinds grid is enabled
        Normal,
    };
    int DropRow = -1; // the kinds-grid row under a drag; -1 none
    TRowStyle RowStyle(int kind, bool gridEnabled) const;

    int CurrentKind() const { return m_currentKind; } // -1: none
    // Makes the kind of an event type current, at the event holding `position`: a kind without
    // events gives way to the first kind with events after the current one, then from kind 0;
    // none left, or a type of no kind, leaves no kind current. Then ShowCurrentKind(true).
    void ShowKindAt(int type, std::int32_t position);
    // Loads the thumbnails of the current kind: n items with one marked, the one at `position`
    // (the first event holding it, else the first) with `fromPosition`, else the current cell's
    // (clamped into the list). The strip's ticks follow.
    void ShowCurrentKind(bool fromPosition, std::int32_t position);

    // ---- the page protocol ----
    // The study changed as a whole: the first cell current, the lists built, the ventricular
    // extrasystoles shown (or the next kind with events after the one shown before).
    void Update(std::int32_t position);
    // The lists built again; a current kind that lost its events moves on to the next with events,
    // no kind current takes the ventricular extrasystoles when there are complexes, otherwise the
    // current cell is kept (clamped).
    void Rebuild(std::int32_t position);

    // ---- the events of the current kind ----
    int Count() const; // n, 0 without a current kind
    // The event at a list position of the current kind; null outside the list or when the entry no
    // longer resolves.
    const TViolate* EventAt(int index) const;
    std::int32_t MiddleAt(int index) const; // -1 when EventAt is null
    // The combined event index at a list position of the current kind; -1 outside the list.
    std::int32_t CombinedAt(int index) const;
    // Takes a list position out of the current kind's list (a correction removed its event); the
    // thumbnails follow at the next ShowCurrentKind.
    void RemoveListEntry(int index);
    bool HasEpisode(int index) const;
    // The header's name: the current kind's long name, else "Нарушения ритма".
    std::string ActiveText() const;
    std::string TimeLabel(int index) const; // the middle's time of day, long format
    // The status-line hint over a thumbnail: its moment and the selection keys, and the quick menu
    // key when the thumbnail is marked; empty for no event.
    std::string EventHint(int index) const;
    // The strip's hint at a moment: date and time when a study is loaded, else the time of day.
    std::string PointerHint(std::int32_t sample) const;

    // "Добавить в «Эпизоды»" for the marks: e of m marked events in the episode list gives checked
    // for e = m, grey (allowed) for 0 < e < m, unchecked for e = 0; disabled without a current
    // kind.
    struct TEpisodBox
    {
        bool Enabled = false;
        bool Checked = false;
        bool Grey = false;
    };
    TEpisodBox EpisodBox() const;

    // ---- the strip ----
    // The middles of the current kind's resolvable events in list order.
    std::span<const std::int32_t> StripPositions() const { return m_stripMiddles; }
    // A strip item to its list position and back; -1 / an invalid item for none.
    int ListIndexOf(thumbs::TStripItem item) const;
    thumbs::TStripItem StripItemOf(int index) const;

    // ---- the hourly table ----
    const TVioHourTable& Hours() const { return m_hours; }
    // The sample a click on a cell moves to; -1 where a click does nothing.
    std::int32_t HourTarget(int column, int row) const;
    // The hint over a cell: over columns 2-5 of a row with a position above 0 and a text, the
    // moment ("ddddd t" for the heart rates, "ddddd tt" for the RR columns), then
    // "|Позиция по ячейке таблицы: " and the moment "ddddd tt"; empty elsewhere.
    std::string HourHint(int column, int row) const;

private:
    std::string momentText(std::string_view format, std::int32_t sample) const;

    TResearch& m_study;
    std::array<std::vector<std::int32_t>, vio::kKindCount> m_lists;
    std::array<int, vio::kKindCount> m_counts {};
    int m_currentKind = -1;
    TVioHourTable m_hours;
    std::vector<std::int32_t> m_stripMiddles;
    std::vector<int> m_stripIndexes; // list position of each strip tick
};

// "VioControls" of section "Preference": the trend parameters' check box (0/1), averaging item,
// averaging seconds and row-height slider, four int32 in 16 bytes. Taken only at exactly 16
// bytes, else the defaults (unchecked, 2, 120, 109).
struct TVioControls
{
    std::int32_t FixHrt = 0;
    std::int32_t MeanIndex = 2;
    std::int32_t MeanSeconds = 120;
    std::int32_t Scale = 109;
};
TVioControls ReadVioControls(TSettingsStore& store);
void WriteVioControls(TSettingsStore& store, const TVioControls& controls);
