#pragma once

#include <array>
#include <string>

#include "dialogs/common/floateditkeys.h"
#include "study/recognize/events/violatelists.h"

class TSettingsStore;
struct TAppSettings;

// The state and rules of the episode set-up dialog, without widgets: a working copy of the
// episode table, the grid's current cell, and what the user's moves, toggles, typed values and
// keys do to them. The window (TEpisodeSetupWnd) mirrors this state and forwards the user's input.
//
// The grid shows a heading row and the first 18 records (rows 1..18 = records 0..17); the last two
// records, minimum and maximum heart rate, are never shown, never moved and keep their values
// through every edit but "Сброс", which restores the whole built-in table.
class TEpisodeSetupModel
{
public:
    static constexpr int ColumnCount = 3;
    static constexpr int RowCount = 19;
    static constexpr int LastRow = RowCount - 1;
    static constexpr int NameColumn = 0;
    static constexpr int CountColumn = 1;
    static constexpr int IncludeColumn = 2;
    static constexpr int MinCount = 0;
    static constexpr int MaxCount = 100;
    static const std::array<const char*, ColumnCount> Headings;

    TViolateTypeTable Working {};
    int CurrentRow = 1;
    int CurrentColumn = 0;

    void Load(const TViolateTypeTable& current) { Working = current; }

    // Row 0: the headings; data rows: the event name, the episodes per hour as a decimal number,
    // nothing in the include column (drawn as a check box). Empty outside the grid.
    std::string CellText(int column, int row) const;
    // The include flag of a data row's record; false elsewhere.
    bool Included(int row) const;
    static bool IsDataRow(int row) { return row >= 1 && row <= LastRow; }

    // The buttons are enabled on a data row with a row above it (up) or below it (down) in the
    // grid. A move swaps the current record with its neighbour and follows it with the current
    // row; nothing happens where the button would be disabled.
    bool CanMoveUp() const { return IsDataRow(CurrentRow) && CurrentRow > 1; }
    bool CanMoveDown() const { return IsDataRow(CurrentRow) && CurrentRow < LastRow; }
    void MoveUp();
    void MoveDown();
    // "Сброс": the working copy becomes the built-in table.
    void Reset() { Working = DefaultViolateTypeTable(); }
    // Flips the include flag of a data row's record.
    void ToggleInclude(int row);
    // The value of the in-place edit, truncated toward zero and held in 0..100, becomes the data
    // row's episodes per hour.
    void SetEpisodesPerHour(int row, double value);

    // ButtonOkClick: stores the working copy through StoreEpisodeParams (which compares the 240
    // bytes, and only when they differ replaces `current`, writes "EpisodeParams" of section
    // "Preference", creating it, and updates `settings`). The dialog's result: 1 when the table
    // was stored, 2 otherwise (confirming without a change counts as cancelling).
    int Ok(TSettingsStore& store, TAppSettings& settings, TViolateTypeTable& current) const;

    // Keys pressed in the in-place edit, and the rules of the floating edit (floateditkeys.h) with
    // the grid's last row.
    using TKey = TFloatEditKey;
    using TKeyAction = TFloatEditAction;
    static TKeyAction EditKeyAction(TKey key, int caret, int textLength, int row);
};
