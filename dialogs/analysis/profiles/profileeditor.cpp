/*
 * Links the dialog's ECG, variability and blood-pressure pages to the profile currently selected
 * in the model. Loading copies the record into the pages and storing copies it back, both only
 * when the record and its norm list exist. Cell edits go through a single open cell: OpenEditor
 * sets it, the Float handlers write to it, and ControlsChange follows a written value. Actions
 * that switch or rebuild the profile close that cell first and reload the pages afterwards.
 */
#include "dialogs/analysis/profiles/profileeditor.h"

#include "dialogs/analysis/profiles/criteriavalues.h"

TProfileEditor::TProfileEditor(TProfileModel& profiles, const TPercentiles& tables)
    : Profiles(profiles)
    , m_tables(tables)
{
}

// Points into the page members, so the grid lives as long as the editor object. Other methods
// dereference the result untested, so a new grid id needs a case here.
TProfileGrid* TProfileEditor::Grid(TProfileGridId id)
{
    switch (id) {
    case TProfileGridId::GridEcg:
        return &Ecg.GridEcg;
    case TProfileGridId::GridQt:
        return &Ecg.GridQt;
    case TProfileGridId::GridSplits:
        return &Var.GridSplits;
    case TProfileGridId::GridSvvrs:
        return &Var.GridSvvrs;
    case TProfileGridId::GridLevels:
        return &Bp.GridLevels;
    case TProfileGridId::GridBreak:
        return &Bp.GridBreak;
    case TProfileGridId::GridNotes:
        return &Bp.GridNotes;
    }
    return nullptr;
}

void TProfileEditor::LoadProfileToControls()
{
    TProfileV27* profile = Profiles.CurrentProfile();
    TProfileEx* norms = Profiles.CurrentNorms();
    // Both are required because the blood-pressure page works on the norm list as well as on the
    // record; with either one absent the pages stay as they were.
    if (!profile || !norms)
        return;
    Title = profile->NameText();
    LoadEcgCriteria(*profile, Ecg);
    LoadVarCriteria(*profile, Var);
    LoadBpCriteria(*profile, *norms, m_tables, Bp);
}

void TProfileEditor::StoreControlsToProfile()
{
    TProfileV27* profile = Profiles.CurrentProfile();
    TProfileEx* norms = Profiles.CurrentNorms();
    if (!profile || !norms)
        return;
    Profiles.SetCurrentName(Title);
    StoreEcgCriteria(Ecg, *profile);
    StoreVarCriteria(Var, *profile);
    StoreBpCriteria(Bp, *profile, *norms);
}

void TProfileEditor::SelectProfile(int index)
{
    // Closed before the selection moves, so that no cell is still open when the pages are filled
    // with another profile's values.
    CloseEditor();
    Profiles.Select(index);
    LoadProfileToControls();
}

bool TProfileEditor::OpenEditor(TProfileGridId grid, int column, int row, TEditorOpening* opening)
{
    const TProfileGrid& cells = *Grid(grid);
    // Runs before the checks, so a click on a cell that cannot be edited still ends the previous
    // edit.
    CloseEditor();
    if (!Profiles.Editable() || !IsCellEditable(cells, column, row))
        return false;
    EditCell = { grid, column, row };
    // A caller that needs no editor details may pass null; the cell is open by then all the same.
    if (!opening)
        return true;
    *opening = TEditorOpening();
    opening->Editor = EditorFor(grid, column, row);
    const std::string& text = cells.Text(column, row);
    switch (opening->Editor) {
    case TCellEditor::FloatSpin:
        opening->Text = SpinOpenText(grid, column, row, text);
        opening->RhythmHint = IsRhythmDependentCell(grid, row);
        break;
    case TCellEditor::FloatEdit:
        opening->Text = text;
        break;
    case TCellEditor::FloatColor:
        opening->Item = NearestPaletteColor(cells.Color(column, row));
        break;
    case TCellEditor::FloatYesNo:
    case TCellEditor::FloatQtAlg: {
        const bool yesNo = opening->Editor == TCellEditor::FloatYesNo;
        const int count = yesNo ? 2 : 3;
        for (int i = 0; i < count; ++i) {
            // Items are matched by exact text; with no match the default item of TEditorOpening
            // remains.
            if (text
                == (yesNo ? kYesNoItems[static_cast<std::size_t>(i)] : kQtFormulaItems[static_cast<std::size_t>(i)]))
                opening->Item = i;
        }
        break;
    }
    }
    return true;
}

// Brings dependent parts up to date after a text change. The range labels are derived from the
// bounds, so only a change in the bound column rebuilds them, and the split grid also refreshes
// its standard-split checks. ControlsChange comes last so that it runs with the cells and checks
// already consistent.
void TProfileEditor::followUps(const TEditCell& cell)
{
    TProfileGrid& grid = *Grid(cell.Grid);
    if (IsRangeTable(cell.Grid) && cell.Column == RangeBoundColumn(cell.Grid))
        RebuildRangeLabels(grid, cell.Column, RangeBoundDecimals(cell.Grid));
    if (cell.Grid == TProfileGridId::GridSplits)
        UpdateStandardSplitChecks(Var);
    ControlsChange();
}

void TProfileEditor::FloatsChange(std::string_view text)
{
    if (!EditCell.Open())
        return;
    Grid(EditCell.Grid)->SetText(EditCell.Column, EditCell.Row, text);
    followUps(EditCell);
}

void TProfileEditor::FloatsExit(std::string_view text)
{
    // Copied before closing, so the rest of the method still knows which cell the text belongs to.
    const TEditCell cell = EditCell;
    CloseEditor();
    if (!cell.Open())
        return;
    TProfileGrid& grid = *Grid(cell.Grid);
    const TCellEditor editor = EditorFor(cell.Grid, cell.Column, cell.Row);
    // Colour and choice cells are written by their own handlers, and text equal to the cell needs
    // no further work.
    if ((editor != TCellEditor::FloatSpin && editor != TCellEditor::FloatEdit)
        || grid.Text(cell.Column, cell.Row) == text)
        return;
    std::string written(text);
    if (IsRhythmDependentCell(cell.Grid, cell.Row) && (written.empty() || written == "0"))
        written = kAutoText;
    grid.SetText(cell.Column, cell.Row, written);
    followUps(cell);
}

void TProfileEditor::FloatColorChange(int item)
{
    if (!EditCell.Open())
        return;
    Grid(EditCell.Grid)->SetColor(EditCell.Column, EditCell.Row, PaletteColorOfItem(item));
    // Called directly instead of through followUps, because a colour affects neither range labels
    // nor split checks.
    ControlsChange();
}

void TProfileEditor::FloatChoiceChange(int item)
{
    if (!EditCell.Open())
        return;
    const bool yesNo = EditorFor(EditCell.Grid, EditCell.Column, EditCell.Row) == TCellEditor::FloatYesNo;
    const int last = yesNo ? 1 : 2;
    // An item outside the list becomes 0: -1 for no selection, or 2 for a yes/no cell, writes the
    // first text.
    const auto chosen = static_cast<std::size_t>(item < 0 || item > last ? 0 : item);
    Grid(EditCell.Grid)->SetText(EditCell.Column, EditCell.Row, yesNo ? kYesNoItems[chosen] : kQtFormulaItems[chosen]);
    ControlsChange();
}

void TProfileEditor::CheckStdClick(bool eightRanges)
{
    CloseEditor();
    ApplyStandardSplit(Var, eightRanges);
    ControlsChange();
}

void TProfileEditor::ListAgesClick(int index)
{
    CloseEditor();
    if (const TProfileV27* profile = Profiles.CurrentProfile()) {
        // An index outside the age list is kept as -1, meaning no category is chosen. Choosing one
        // only changes what is shown, so ControlsChange is not called.
        Var.AgeIndex = index >= 0 && index < static_cast<int>(Var.Ages.size()) ? index : -1;
        ShowAgeCategory(*profile, Var);
    }
}

bool TProfileEditor::CanAddAge() const
{
    const TProfileV27* profile = Profiles.CurrentProfile();
    return Profiles.Editable() && profile && CanAddAgeCategory(*profile);
}

bool TProfileEditor::AddAge(int newAge)
{
    CloseEditor();
    TProfileV27* profile = Profiles.CurrentProfile();
    // AddAgeCategory stands last because it changes the record; short-circuiting keeps it from
    // running on a profile that is absent or not editable.
    if (!Profiles.Editable() || !profile || !AddAgeCategory(*profile, newAge))
        return false;
    LoadProfileToControls();
    return true;
}

void TProfileEditor::DeleteAge()
{
    CloseEditor();
    TProfileV27* profile = Profiles.CurrentProfile();
    if (!CanDeleteAge() || !profile)
        return;
    DeleteLastAgeCategory(*profile);
    // The pages hold copies of the record's values, so they are filled again once the category is
    // gone.
    LoadProfileToControls();
}

void TProfileEditor::QtLevelsExit(bool leavingLong)
{
    // The `::` selects the free function; without it the member of the same name would hide it.
    // ControlsChange runs only if a level was really moved.
    if (::QtLevelsExit(Ecg, leavingLong))
        ControlsChange();
}

void TProfileEditor::ListCategoryClick(int category)
{
    TProfileV27* profile = Profiles.CurrentProfile();
    TProfileEx* norms = Profiles.CurrentNorms();
    if (profile && norms)
        SelectBpCategory(*profile, *norms, Bp, category);
}

// Keeps the current period and lets ListPeriodClick do the refresh, so both lists share one path
// to ShowBpNorm.
void TProfileEditor::ListParamsClick(int param)
{
    Bp.Param = param;
    ListPeriodClick(Bp.Period);
}

void TProfileEditor::ListPeriodClick(int period)
{
    Bp.Period = period;
    TProfileV27* profile = Profiles.CurrentProfile();
    TProfileEx* norms = Profiles.CurrentNorms();
    if (profile && norms)
        ShowBpNorm(*profile, *norms, Bp);
}

void TProfileEditor::PercentileChange(int item)
{
    Bp.Percentile = item;
    // The hint is kept on the page, so it has to be renewed together with the chosen item.
    Bp.PercentileHint = PercentileHint(m_tables, item);
    ControlsChange();
}

void TProfileEditor::CreateProfile(std::string_view title, std::string_view baseName)
{
    CloseEditor();
    // Runs before the new profile is made, while the pages still hold the values of the former
    // one.
    ControlsChange();
    Profiles.CreateProfile(title, baseName);
    LoadProfileToControls();
}

bool TProfileEditor::DeleteProfile(const TProfileAsk& ask)
{
    CloseEditor();
    // A refused deletion leaves the pages untouched, although the open cell has already been
    // closed.
    if (!Profiles.Delete(ask))
        return false;
    LoadProfileToControls();
    return true;
}
