#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pages/hrv/varperiods.h"
#include "pages/hrv/varsettings.h"
#include "pages/varreportdialogs.h"

class TResearch;
struct TVrsDiagram;

// Texts of the report list's popup, short|long as the menus take them.
inline constexpr const char* ReportEditItem = "Изменить...|Изменить выделенный элемент отчета";
inline constexpr const char* ReportDeleteItem = "Удалить|Удалить выделенный элемент из отчета";
inline constexpr const char* ReportDeleteAllItem = "Удалить все|Удалить все элементы из отчета";

// One entry of the report list: its text and the index of its item in the form's list.
struct TVarReportEntry
{
    std::string Text;
    int Item = -1;
    bool operator==(const TVarReportEntry&) const = default;
};

// The page's report list: the report items of the current sub-page (rhythmogram fragments on 0,
// distributions on 4 and differential distributions on 5, spectra on 6), kept in the study's item
// lists, which own them and store them with the study. No widgets: the frame draws Entries, shows
// Selected and fires its modification closure whenever an operation answers true.
class TVarReport
{
public:
    // `periods` gives the sub-page, the period and the rhythmogram selection; both outlive the list.
    TVarReport(TResearch& study, const TVarPeriods& periods);

    // What the page's controls hold when an item is made: NN-only, histogram ranges, 3-D view and
    // its detail (TVrsControls) and the spectrum's scale (ScaleSlider).
    TVrsControls Controls;
    std::int32_t Scale = 0;

    std::vector<TVarReportEntry> Entries;
    int Selected = -1; // entry index, -1 none

    // Sub-pages 0, 4, 5 and 6 keep report items.
    bool HasReportList() const;
    // Without beats the list is disabled.
    bool Enabled() const;
    // Sub-page 0 and 6 items are fragments and need a selection.
    bool CanAdd() const;
    bool HasSelectedEntry() const;

    // The current sub-page's items; nothing selected afterwards.
    void RefillReportList();

    // Asks for the note of the item the page shows now (the equal item already in the list
    // selected and its note preset) and, on Ok, puts it in place of the equal one. False when
    // nothing changed.
    bool AddToReport(IVarReportDialogs& dialogs);
    // Asks for a new note of the selected entry's item. False when nothing changed.
    bool EditSelected(IVarReportDialogs& dialogs);
    bool DeleteSelected();
    // Deletes every listed item (asking first when there is more than one). On sub-pages 0 and 6
    // the whole form's list is cleared, listed or not; on 4 and 5 only the listed distributions go.
    bool DeleteAll(IVarReportDialogs& dialogs);

    // The hint of an entry whose text (textWidth wide) does not fit the list's client width: the
    // whole text as its long part; empty when it fits or there is no such entry.
    std::string EntryHint(int entry, int textWidth, int clientWidth) const;

private:
    int subPage() const;
    bool listsComplexes(std::int32_t first, std::int32_t last) const;
    std::string complexTimes(std::int32_t first, std::int32_t last) const;
    std::string diagramText(const TVrsDiagram& item) const;
    bool makeDiagram(TVrsDiagram& item) const;
    TPairNoteFields noteFields(int kind) const;
    void selectItem(int item);
    int selectedItem() const;

    TResearch& m_study;
    const TVarPeriods& m_periods;
};
