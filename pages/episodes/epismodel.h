#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "widgets/pagepieces/thumbgrid.h"

struct TEpisode;
class TResearch;
class TSettingsStore;

// The rules of the episodes page without a widget: the study's episode list (TRecognize::Episodes)
// shown as thumbnails, its selection, the statistics per kind, and every command of the page. The
// study belongs to the caller; every command works on its list at once, so that a save writes
// what the page shows. The page (episframe.h) paints, asks the questions and fires its closures.
//
// Cells: with C thumbnail columns episode i lies in column i mod C + 1, row i div C + 1; the grid
// has N div C + 2 rows (so a last full row is followed by an empty one). The marks are the
// selection; a cell without an episode is never current and never marked.
class TEpisModel
{
public:
    explicit TEpisModel(TResearch& study);
    TEpisModel(const TEpisModel&) = delete;
    TEpisModel& operator=(const TEpisModel&) = delete;

    TResearch& Study() const { return m_study; }

    thumbs::TThumbGrid Grid { thumbs::EpisodesPageShape() };
    // The sort order of the page's box: 0 position, 1 type, 2 significance (the episode set-up's
    // row order); ties by position.
    int SortOrder = 0;

    int Count() const;
    const TEpisode& Episode(int index) const;
    bool IsEpisode(int index) const { return index >= 0 && index < Count(); }
    // The positions in list order, as of the last LoadEpisodes (the strip's ticks).
    std::span<const std::int32_t> Positions() const { return m_positions; }

    // --- texts ---
    // "•" and the comment when the episode has one, else its type's short name.
    std::string EpisodeLabel(int index) const;
    // The label without its leading "•": the name the physician sees and edits.
    std::string EpisodeName(int index) const;
    std::string TimeLabel(int index) const; // the position's time of day, long format
    std::string HrLabel(int index) const; // "ЧСС " + the episode's heart rate
    // The grid's hint over an episode (status line only).
    std::string EpisodeHint(int index) const;
    // The strip's hint at a moment (status line only): date and time when a study is loaded.
    std::string PointerHint(std::int32_t sample) const;
    // The header's left label: "Эпизоды" without episodes, else the current episode's label and
    // time.
    std::string ActiveText() const;

    // --- the page protocol ---
    // A study opened, closed or re-analysed: the first cell becomes current, the list is sorted in
    // SortOrder, then Rebuild.
    void Update();
    // The list follows the corrections made since it was built (RefreshEpisodes), then
    // LoadEpisodes keeping the current cell.
    void Rebuild();
    // Loads the grid: N items, one marked. The target is the current cell's episode, or with
    // `atPosition` the first episode less than 4 samples from `position` (else episode 0); clamped
    // into the list. The statistics are counted again.
    void LoadEpisodes(bool atPosition, std::int32_t position = 0);

    // --- selection ---
    // The report box of the selection: k of the n marked episodes included gives checked for
    // k = n, grey (allowed) for 0 < k < n, unchecked for k = 0; disabled without episodes.
    struct TReportBox
    {
        bool Enabled = false;
        bool Checked = false;
        bool Grey = false;
    };
    TReportBox ReportBox() const;

    // --- commands; each answers whether the study changed ---
    // The report box's state applied to every marked episode.
    bool ApplyReport(bool include);
    // Toggles the current episode's report flag; the new flag (false without a current episode).
    bool ToggleCurrentReport();
    // What the rename dialog is given: one line per marked episode in grid order (its time, two
    // spaces, its name), the line of the current episode (-1: none), and the name to start with:
    // the current episode's label with one episode marked, else empty.
    struct TRenameInput
    {
        std::vector<std::string> Lines;
        int CurrentLine = -1;
        std::string Name;
    };
    TRenameInput RenameInput() const;
    // Gives every marked episode whose name differs from `name` (letter case ignored) the name as
    // its comment, cut to what the study file keeps; an empty name gives back the type names.
    bool Rename(const std::string& name);
    // Deletes the marked episodes from the highest index down; the lowest deleted index becomes
    // current (or the current cell, clamped, when the list is now shorter) and the grid is loaded.
    bool DeleteMarked();
    // Sorts in `order` and loads the grid at the episode at `position`.
    void Sort(int order, std::int32_t position);
    // The list built anew from the events and heart rates (MakeAutoEpisodes), then Rebuild.
    void MakeAuto();
    // The violation type the current episode is found under: 514, 515, 516 as 258, 263, 266, the
    // types below 514 as they are; -1 above 516 or without a current episode.
    int ViolationType() const;

    // --- statistics ---
    struct TStatRow
    {
        int Total = 0;
        int Report = 0;
    };
    // Counts per row (index = table row 1-19; index 0 unused) and the included episodes.
    void FillStatistics();
    const std::array<TStatRow, 20>& Stats() const { return m_stats; }
    int ReportCount() const { return m_reportCount; }
    // The table's text: row 0 the headings, column 0 the captions, columns 1 and 2 the counts with
    // "—" for 0 when episodes exist and empty without.
    std::string StatText(int row, int column) const;
    // A row can be selected, shows a hint and steps through its kind only when its total is a
    // number.
    bool StatRowActive(int row) const;
    // The episode a click on the row steps to: the first of the row's kind after the current one,
    // wrapping to the list's start, never the current one; -1 when there is none. Rows 1-18 match
    // through EpisodeTypeMatches with the row's first type, row 19 takes every type above 516.
    int StepInRow(int row) const;

    // --- the popup menu ---
    struct TMenuState
    {
        bool InReport = false;
        bool InReportChecked = false;
        bool Episodes = false; // delete, rename, sort, select all
        bool SortTimeChecked = false;
        bool SortNameChecked = false;
        bool GotoVio = false;
        bool Rebuild = false; // the study has complexes
    };
    TMenuState MenuState() const;

private:
    TEpisode& episode(int index);
    std::int32_t hr(int index) const;

    TResearch& m_study;
    std::vector<std::int32_t> m_positions;
    std::array<TStatRow, 20> m_stats {};
    int m_reportCount = 0;
};

// "EpisodeSort" of section "Preference": read as 0..2 (0 when missing or out of range) without
// creating the section; written with the section created when missing.
int ReadEpisodeSort(TSettingsStore& store);
void WriteEpisodeSort(TSettingsStore& store, int order);
