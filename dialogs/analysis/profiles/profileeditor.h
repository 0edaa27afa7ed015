#pragma once

#include <string>
#include <string_view>

#include "dialogs/analysis/profiles/bpcriteria.h"
#include "dialogs/analysis/profiles/ecgcriteria.h"
#include "dialogs/analysis/profiles/profilegrid.h"
#include "dialogs/analysis/profiles/profilemodel.h"
#include "dialogs/analysis/profiles/varcriteria.h"

class TPercentiles;

// The analysis-profile dialog's controls as plain state over its profiles: the name box, the three
// pages, and the in-cell editor that serves one grid cell at a time. Loading fills the controls
// from the selected profile; every change stores all controls back into it at once, so nothing is
// stored on leaving a profile. The window mirrors this state and forwards the user's input.
class TProfileEditor
{
public:
    TProfileEditor(TProfileModel& profiles, const TPercentiles& tables);

    TProfileModel& Profiles;
    std::string Title; // EditTitle
    TEcgCriteriaPage Ecg;
    TVarCriteriaPage Var;
    TBpCriteriaPage Bp;

    TProfileGrid* Grid(TProfileGridId id);
    const TPercentiles& PercentileTables() const { return m_tables; }

    // LoadProfileToControls / StoreControlsToProfile of the selected profile; the store names the
    // profile from the name box too.
    void LoadProfileToControls();
    void StoreControlsToProfile();
    // ControlsChange: stores when a profile is selected.
    void ControlsChange() { StoreControlsToProfile(); }
    // ListExistsClick: selects the entry and loads its controls.
    void SelectProfile(int index);

    // The cell the visible in-cell editor serves.
    struct TEditCell
    {
        TProfileGridId Grid = TProfileGridId::GridEcg;
        int Column = -1;
        int Row = -1;
        bool Open() const { return Row >= 0; }
    };
    TEditCell EditCell;

    // What an editor shows when it opens over a cell.
    struct TEditorOpening
    {
        TCellEditor Editor = TCellEditor::FloatSpin;
        std::string Text; // FloatSpin and FloatEdit
        int Item = -1; // the choice or palette item, -1 none
        bool RhythmHint = false; // FloatSpin's hint is shown
    };
    // GridsSelectCell: false for a cell that is not editable (or a read-only profile); otherwise the
    // editor serves the cell from now on.
    bool OpenEditor(TProfileGridId grid, int column, int row, TEditorOpening* opening = nullptr);
    // HideCellEditors.
    void CloseEditor() { EditCell = TEditCell(); }

    // FloatsChange: the text typed so far becomes the cell text; range labels, standard-split
    // checks and the store follow.
    void FloatsChange(std::string_view text);
    // FloatsExit: the editor's final text (FloatSpin: as it shows after leaving) replaces a
    // differing cell text, "Авто" for an empty text or "0" in the rhythm-dependent rows; then as
    // FloatsChange. The editor closes.
    void FloatsExit(std::string_view text);
    // FloatColorChange: the palette item's colour (above 7 counts as 7, none as 0).
    void FloatColorChange(int item);
    // FloatChoiceChange: the choice's text (none: item 0).
    void FloatChoiceChange(int item);

    // Page commands.
    void CheckStdClick(bool eightRanges);
    void ListAgesClick(int index);
    // AddAgeButtonClick after the age dialog: false when the age is refused.
    bool AddAge(int newAge);
    bool CanAddAge() const;
    void DeleteAge();
    bool CanDeleteAge() const { return Profiles.Editable() && Var.AgeIndex >= 0; }
    // EditQtLevelsExit.
    void QtLevelsExit(bool leavingLong);
    // ListBpmsClick: of ListCategory, ListParams or ListPeriod.
    void ListCategoryClick(int category);
    void ListParamsClick(int param);
    void ListPeriodClick(int period);
    void PercentileChange(int item);

    // ButtonNewClick after the new-profile dialog; ButtonDeleteClick.
    void CreateProfile(std::string_view title, std::string_view baseName);
    bool DeleteProfile(const TProfileAsk& ask);

private:
    void followUps(const TEditCell& cell);

    const TPercentiles& m_tables;
};
