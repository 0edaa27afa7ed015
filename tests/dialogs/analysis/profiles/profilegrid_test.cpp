/*
 * Checks the tables of the profile dialog at three levels: the labels of a range table, the rules
 * for a single cell, and the whole path of an edit. In that path OpenEditor() picks an editor and
 * its text, changes are announced while typing, and FloatsExit() leaves the shown value in the
 * cell and in the profile. The range tables are rebuilt after a bound changes, since their labels
 * and number of rows depend on the bounds. The editor tests also make sure that the built-in
 * profile is never altered.
 */
#include "dialogs/analysis/profiles/profilegrid.h"

#include <string>

#include <QString>

#include <gtest/gtest.h>

#include "dialogs/analysis/profiles/criteriavalues.h"
#include "dialogs/analysis/profiles/profileeditor.h"
#include "foundation/normitems.h"
#include "foundation/percentiles.h"

namespace {

// A range table with these bounds (as shown) and one more open range; conclusion tables get
// texts and colours, GridSplits weights.
TProfileGrid rangeTable(TProfileGridId id, const std::vector<double>& bounds)
{
    TProfileGrid grid(id);
    std::vector<TRangeRow> ranges;
    for (const double b : bounds)
        ranges.push_back({ b, id == TProfileGridId::GridSplits ? "2,00" : "текст", kGradePalette[2] });
    // The open range comes last and has a bound of 0, which leaves its bound cell empty.
    ranges.push_back({ 0, id == TProfileGridId::GridSplits ? "1,50" : "последний", kGradePalette[3] });
    FillRangeTable(grid, ranges, RangeBoundDecimals(id));
    return grid;
}

std::vector<std::string> column(const TProfileGrid& grid, int c)
{
    std::vector<std::string> texts;
    for (int row = 1; row <= grid.LastRow(); ++row)
        texts.push_back(grid.Text(c, row));
    // Empty cells at the end are dropped and those in between kept, so the length of the result
    // tells how many rows are filled.
    while (!texts.empty() && texts.back().empty())
        texts.pop_back();
    return texts;
}

using Texts = std::vector<std::string>;

TEST(ProfileGrid, RangeLabelsFollowTheBounds)
{
    // 700 typed into the open range above 648: a range from 648 to 700 and a new open range.
    TProfileGrid splits = rangeTable(TProfileGridId::GridSplits, { 648 });
    splits.SetText(2, 2, "700");
    RebuildRangeLabels(splits, 2, 0);
    EXPECT_EQ(column(splits, 1), (Texts { "ниже", "от 648 до", "выше 700" }));
    EXPECT_EQ(column(splits, 2), (Texts { "648", "700" }));
    // Row 2 keeps its weight of 1,50 when it gets a bound; the row added below it starts with
    // 1,00.
    EXPECT_EQ(column(splits, 3), (Texts { "2,00", "1,50", "1,00" }));
    EXPECT_EQ(column(splits, 0), (Texts { "1", "2", "3" }));

    // Emptying the bound of row 2 of four ranges: row 2 becomes the open range, rows 3 and 4 go.
    TProfileGrid notes = rangeTable(TProfileGridId::GridNotes, { 120, 140.5, 160 });
    notes.SetText(1, 2, "");
    RebuildRangeLabels(notes, 1, 1);
    EXPECT_EQ(column(notes, 0), (Texts { "ниже", "выше 120,0" }));
    EXPECT_EQ(column(notes, 1), (Texts { "120,0" }));
    // The former row 2 keeps its own text as the open range, and "последний" disappears with the
    // old row 4.
    EXPECT_EQ(column(notes, 2), (Texts { "текст", "текст" }));
    EXPECT_FALSE(notes.HasColor(3, 3));

    // A first bound of 0: "ниже" and "выше", the cells right of the bound emptied in both rows.
    TProfileGrid svvrs = rangeTable(TProfileGridId::GridSvvrs, { 100 });
    svvrs.SetText(1, 1, "0");
    RebuildRangeLabels(svvrs, 1, 0);
    EXPECT_EQ(column(svvrs, 0), (Texts { "ниже", "выше" }));
    EXPECT_EQ(column(svvrs, 1), (Texts { "0" }));
    EXPECT_TRUE(column(svvrs, 2).empty());
    EXPECT_TRUE(column(svvrs, 3).empty());
    EXPECT_FALSE(svvrs.HasColor(3, 1));
    EXPECT_FALSE(svvrs.HasColor(3, 2));
    // A bound of 0 still leaves two labelled rows, unlike a table without ranges, which has none.
    EXPECT_EQ(CountFilledRows(svvrs, 0), 2);

    // A new row of a conclusion table gets a black colour cell.
    TProfileGrid added = rangeTable(TProfileGridId::GridSvvrs, { 100 });
    added.SetText(1, 2, "300");
    RebuildRangeLabels(added, 1, 0);
    // A colour cell is marked by this text and keeps the colour itself apart from it, so both have
    // to be set for a new row.
    EXPECT_EQ(added.Text(3, 3), "C");
    EXPECT_EQ(added.Color(3, 3), kGradePalette[0]);
    EXPECT_TRUE(added.HasColor(3, 3));
}

TEST(ProfileGrid, EditableCellsEditorsAndBounds)
{
    // Two bounds make three ranges here. The bound cell of row 3 can be edited, as a number there
    // adds a range, but the row below is not in use yet.
    const TProfileGrid splits = rangeTable(TProfileGridId::GridSplits, { 100, 200 });
    // With three bounds this table is full: row 4 still takes a text and a colour, but no further
    // bound.
    const TProfileGrid notes = rangeTable(TProfileGridId::GridNotes, { 1, 2, 3 });
    const TProfileGrid ecg(TProfileGridId::GridEcg);
    const struct
    {
        const TProfileGrid& grid;
        int column;
        int row;
        bool editable;
    } cases[] = {
        { ecg, 0, 1, false },
        { ecg, 1, 1, true },
        { ecg, 1, 15, true },
        { ecg, 1, 0, false },
        { splits, 1, 1, false },
        { splits, 2, 3, true },
        { splits, 3, 3, true },
        { splits, 2, 4, false },
        { notes, 0, 1, false },
        { notes, 1, 3, true },
        { notes, 1, 4, false },
        { notes, 2, 4, true },
        { notes, 3, 4, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsCellEditable(c.grid, c.column, c.row), c.editable) << c.column << "," << c.row;

    // Rows 3 and 9 of this table hold yes or no, so a numeric editor would not fit them although
    // the rest of the column has one.
    EXPECT_EQ(EditorFor(TProfileGridId::GridEcg, 1, 3), TCellEditor::FloatYesNo);
    EXPECT_EQ(EditorFor(TProfileGridId::GridEcg, 1, 9), TCellEditor::FloatYesNo);
    EXPECT_EQ(EditorFor(TProfileGridId::GridEcg, 1, 4), TCellEditor::FloatSpin);
    EXPECT_EQ(EditorFor(TProfileGridId::GridQt, 1, 4), TCellEditor::FloatQtAlg);
    EXPECT_EQ(EditorFor(TProfileGridId::GridNotes, 2, 1), TCellEditor::FloatEdit);
    EXPECT_EQ(EditorFor(TProfileGridId::GridSvvrs, 3, 1), TCellEditor::FloatColor);
    EXPECT_EQ(EditorFor(TProfileGridId::GridSplits, 3, 1), TCellEditor::FloatSpin);

    EXPECT_EQ(SpinFormat(TProfileGridId::GridNotes, 1).Decimals, 1);
    EXPECT_EQ(SpinFormat(TProfileGridId::GridSplits, 3).Decimals, 2);
    EXPECT_EQ(SpinFormat(TProfileGridId::GridSplits, 2).Decimals, 0);
    EXPECT_EQ(SpinBounds(TProfileGridId::GridEcg, 1, 12).Min, 20);
    EXPECT_EQ(SpinBounds(TProfileGridId::GridQt, 1, 2).Max, 8);
    EXPECT_EQ(SpinBounds(TProfileGridId::GridNotes, 1, 1).Max, 10000);
}

TEST(ProfileGrid, WhatTheNumericEditorShowsOpeningAndLeaving)
{
    const struct
    {
        TProfileGridId grid;
        int column;
        int row;
        const char* cell;
        const char* opened;
    } opening[] = {
        { TProfileGridId::GridEcg, 1, 5, "10", "20" }, // brought within the bounds
        { TProfileGridId::GridEcg, 1, 14, "Авто", "" },
        { TProfileGridId::GridBreak, 1, 1, "0", "" }, // zero is not shown
        { TProfileGridId::GridBreak, 1, 1, "", "" },
        { TProfileGridId::GridSvvrs, 1, 1, "7000", "5000" },
        { TProfileGridId::GridSplits, 3, 1, "1,234", "1,23" },
        { TProfileGridId::GridNotes, 1, 1, "135,27", "135,3" },
    };
    // A text that is not a number opens as an empty editor, and so does a zero in the break table.
    // Other values are first brought within the cell's bounds and then shown with its number of
    // decimals.
    for (const auto& c : opening)
        EXPECT_EQ(SpinOpenText(c.grid, c.column, c.row, c.cell), c.opened) << c.cell;

    // Leaving applies the same bounds as opening, so a number typed too large does not stay in the
    // cell.
    EXPECT_EQ(SpinExitText(TProfileGridId::GridSvvrs, 1, 1, "7000"), "5000");
    EXPECT_EQ(SpinExitText(TProfileGridId::GridSplits, 3, 2, "1,234"), "1,23");
    EXPECT_EQ(SpinExitText(TProfileGridId::GridEcg, 1, 14, ""), "");
}

TEST(ProfileGrid, PaletteColours)
{
    EXPECT_EQ(NearestPaletteColor(normcolor::WindowText), 0);
    EXPECT_EQ(NearestPaletteColor(normcolor::Red), 2);
    EXPECT_EQ(NearestPaletteColor(normcolor::Teal), 5);
    EXPECT_EQ(NearestPaletteColor(RgbColor(0, 100, 0)), 7);
    EXPECT_EQ(NearestPaletteColor(RgbColor(64, 0, 64)), 0); // as near black as purple: the first
    // An item outside the palette is brought to the nearest end: 9 to the last colour, index 7,
    // and -1 to the first.
    EXPECT_EQ(PaletteColorOfItem(9), kGradePalette[7]);
    EXPECT_EQ(PaletteColorOfItem(-1), kGradePalette[0]);
}

TEST(CriteriaValues, HundredthsAsTheValueShows)
{
    const struct
    {
        double value;
        int32_t hundredths;
    } cases[] = { { 0.29, 29 }, { 1.15, 115 }, { 1.234, 123 }, { -0.25, -25 }, { 0.1, 10 }, { 3.04, 304 }, { 0.0, 0 },
        { 1.0, 100 }, { 2.999, 299 } };
    // 0.29 and 1.15 times 100 come out just below 29 and 115, yet must give those numbers. 2.999
    // must still be cut to 299 and not rounded to 300.
    for (const auto& c : cases)
        EXPECT_EQ(TruncatedHundredths(c.value), c.hundredths) << c.value;
    EXPECT_EQ(-TruncatedHundredths(0.25), -25);
    EXPECT_EQ(TruncatedHundredths(CellValue("1,15")), 115);
}

// The editing flow on a user profile made from the built-in one.
class ProfileEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Taken before the editor does anything, so TearDown() compares with an untouched state.
        EncodeProfile(BuiltInProfile(), m_builtInBefore);
        // With paths that don't exist no profile is read from disk, and a test depends only on the
        // built-in one, which is entry 0.
        m_profiles.Open({ "/nonexistent/holter.pfa", "/nonexistent/holter.pfx", "" });
        m_editor.SelectProfile(0);
        // The new profile starts from the built-in one and becomes the current one, so what
        // follows edits a profile that may be changed.
        m_editor.CreateProfile("Мой", "Стандартный");
    }
    TProfileV27& profile() { return *m_profiles.CurrentProfile(); }
    // Opens the editor over a cell, optionally types, and leaves it with what it then shows.
    void edit(TProfileGridId grid, int column, int row, const char* typed)
    {
        TProfileEditor::TEditorOpening opening;
        // A failed ASSERT leaves only this helper, and the calling test goes on to its own checks.
        ASSERT_TRUE(m_editor.OpenEditor(grid, column, row, &opening));
        std::string text = opening.Text;
        if (typed) {
            text = typed;
            // The numeric edit announces only texts that read as numbers within its bounds.
            if (opening.Editor != TCellEditor::FloatSpin
                || SpinModel(grid, column, row).IsValidText(QString::fromStdString(text)))
                m_editor.FloatsChange(text);
        }
        if (opening.Editor == TCellEditor::FloatSpin)
            text = SpinExitText(grid, column, row, text);
        // Runs whether or not something was typed, so merely opening and leaving a cell can change
        // the stored value.
        m_editor.FloatsExit(text);
    }

    // Whatever the dialog does, the program's own built-in profile stays as it was: the dialog
    // shows and stores a working copy of it.
    void TearDown() override
    {
        std::vector<uint8_t> after;
        EncodeProfile(BuiltInProfile(), after);
        EXPECT_EQ(after, m_builtInBefore);
    }

    std::vector<uint8_t> m_builtInBefore;
    TProfileModel m_profiles;
    TPercentiles m_tables;
    // Declared after the model and the tables it is built with, because members are constructed in
    // the order of their declaration.
    TProfileEditor m_editor { m_profiles, m_tables };
};

TEST_F(ProfileEditorTest, LeavingCellsStoresWhatTheyShow)
{
    TProfileGrid& ecg = m_editor.Ecg.GridEcg;
    // Written straight into the grid, past the editor. 10 lies below the cell's minimum of 20, so
    // opening raises it and leaving stores it.
    ecg.SetText(1, 5, "10"); // row 5 from 10 to 20 without typing
    edit(TProfileGridId::GridEcg, 1, 5, nullptr);
    EXPECT_EQ(ecg.Text(1, 5), "20");
    EXPECT_EQ(profile().TachyHr, 20);

    edit(TProfileGridId::GridEcg, 1, 14, "300");
    EXPECT_EQ(profile().RonTRr, 300);
    edit(TProfileGridId::GridEcg, 1, 14, ""); // emptied: "Авто", chosen by the analysis
    EXPECT_EQ(ecg.Text(1, 14), "Авто");
    EXPECT_EQ(profile().RonTRr, 0);
    // A typed 0 means the same as an emptied cell in this row.
    edit(TProfileGridId::GridEcg, 1, 15, "0");
    EXPECT_EQ(ecg.Text(1, 15), "Авто");

    // An emptied zero: the break limit takes the built-in value.
    TProfileGrid& limits = m_editor.Bp.GridBreak;
    // The editor opens empty because zero is not shown here, and leaving it empties the cell.
    // Column 2 of row 1 is limit 1.
    limits.SetText(2, 1, "0");
    edit(TProfileGridId::GridBreak, 2, 1, nullptr);
    EXPECT_EQ(limits.Text(2, 1), "");
    EXPECT_EQ(profile().BreakLimits[1], BuiltInProfile().BreakLimits[1]);

    // 7000 shows as 5000 once left.
    m_editor.ListAgesClick(0);
    // At least two ranges are needed for row 1 to have a bound that can be edited.
    ASSERT_GE(CountFilledRows(m_editor.Var.GridSvvrs, 0), 2);
    edit(TProfileGridId::GridSvvrs, 1, 1, "7000");
    EXPECT_EQ(m_editor.Var.GridSvvrs.Text(1, 1), "5000");
    // 7000 is out of bounds, so it is not announced while typing, and only leaving the cell brings
    // it to 5000. The profile holds a quarter of that, 1250.
    EXPECT_EQ(profile().SvvrNorms[0].Thresholds[0], 1250.0f);
}

TEST_F(ProfileEditorTest, ChoicesColoursAndTheReadOnlyBuiltInProfile)
{
    TProfileEditor::TEditorOpening opening;
    ASSERT_TRUE(m_editor.OpenEditor(TProfileGridId::GridQt, 1, 4, &opening));
    EXPECT_EQ(opening.Editor, TCellEditor::FloatQtAlg);
    m_editor.FloatChoiceChange(2);
    EXPECT_EQ(m_editor.Ecg.GridQt.Text(1, 4), "Фрамингем");
    EXPECT_EQ(profile().QtFormula, 2);
    // No choice at all counts as the first formula, 0.
    m_editor.FloatChoiceChange(-1);
    EXPECT_EQ(profile().QtFormula, 0);

    ASSERT_TRUE(m_editor.OpenEditor(TProfileGridId::GridEcg, 1, 3, &opening));
    EXPECT_EQ(opening.Item, profile().RrInClustering ? 1 : 0);
    m_editor.FloatChoiceChange(1);
    EXPECT_EQ(profile().RrInClustering, 1);

    m_editor.ListAgesClick(0);
    // The window text colour matches the first palette entry best, so the list has to open at item
    // 0.
    m_editor.Var.GridSvvrs.SetColor(3, 1, normcolor::WindowText);
    ASSERT_TRUE(m_editor.OpenEditor(TProfileGridId::GridSvvrs, 3, 1, &opening));
    EXPECT_EQ(opening.Editor, TCellEditor::FloatColor);
    EXPECT_EQ(opening.Item, 0);
    // Item 12 lies past the end of the palette and gives its last colour.
    m_editor.FloatColorChange(12);
    EXPECT_EQ(profile().SvvrNorms[0].Colors[0], kGradePalette[7]);

    ASSERT_TRUE(m_editor.OpenEditor(TProfileGridId::GridEcg, 1, 13, &opening));
    EXPECT_TRUE(opening.RhythmHint);
    // Column 0 holds the names of the parameters and never opens an editor.
    EXPECT_FALSE(m_editor.OpenEditor(TProfileGridId::GridEcg, 0, 13, &opening));

    // Back to the built-in profile, where a cell that could be edited before must refuse and no
    // edit may be left open.
    m_editor.SelectProfile(0);
    EXPECT_FALSE(m_editor.OpenEditor(TProfileGridId::GridEcg, 1, 1, &opening));
    EXPECT_FALSE(m_editor.EditCell.Open());
}

} // namespace
