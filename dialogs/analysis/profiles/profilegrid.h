#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "widgets/controls/numericeditmodel.h"
#include "foundation/colortable.h"

// The seven string grids of the analysis-profile dialog as plain tables of cell texts and colour
// values, and the rules of their in-cell editors: which cell can be edited, which editor serves it
// with which bounds, what the editor shows when it opens, and the range tables whose condition
// words follow their bounds. The window draws these tables and places its editors over them.
//
// Rows count from 0, the header row; data rows from 1. Colour cells hold the text "C" and the
// colour as a TColor, kept byte for byte (stored files may hold system colours).

enum class TProfileGridId
{
    GridEcg,
    GridQt,
    GridSplits,
    GridSvvrs,
    GridLevels,
    GridBreak,
    GridNotes,
};

struct TGridCell
{
    std::string Text;
    TColor Color = 0;
    bool HasColor = false; // the cell holds a colour object
};

class TProfileGrid
{
public:
    explicit TProfileGrid(TProfileGridId id);

    TProfileGridId Id() const { return m_id; }
    int ColumnCount() const { return m_columns; }
    int RowCount() const { return m_rows; } // the header row included
    int LastRow() const { return m_rows - 1; }

    // Cells outside the grid read empty and ignore writes.
    const std::string& Text(int column, int row) const;
    void SetText(int column, int row, std::string_view text);
    TColor Color(int column, int row) const;
    bool HasColor(int column, int row) const;
    void SetColor(int column, int row, TColor color);
    // Empties a cell: its text and its colour object.
    void ClearCell(int column, int row);
    void ClearRow(int row);
    void ClearDataRows();

private:
    const TGridCell* cell(int column, int row) const;
    TGridCell* cell(int column, int row);

    TProfileGridId m_id;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<TGridCell> m_cells;
};

// The grade colours of the colour editor's items "0" to "7": black, blue, red, lime, purple, teal,
// fuchsia, green.
inline constexpr std::array<TColor, 8> kGradePalette = {
    RgbColor(0, 0, 0),
    RgbColor(0, 0, 255),
    RgbColor(255, 0, 0),
    RgbColor(0, 255, 0),
    RgbColor(128, 0, 128),
    RgbColor(0, 128, 128),
    RgbColor(255, 0, 255),
    RgbColor(0, 128, 0),
};

// The palette item nearest to the colour (system colours resolved to their RGB value): the least
// sum of squared channel differences, the first of equal ones.
int NearestPaletteColor(TColor color);
// The palette colour of an editor item: above 7 counts as 7, no item (negative) as 0.
TColor PaletteColorOfItem(int item);

// The number of consecutive non-empty cells of the column from row 1.
int CountFilledRows(const TProfileGrid& grid, int column);

// Whether a cell can be selected and edited:
// GridEcg, GridQt, GridLevels, GridBreak: every data cell of column 1 and above;
// GridSplits: with n filled rows of column 1, the bound (column 2) in rows up to n and 15, the
// weight (column 3) in rows up to n; GridSvvrs, GridNotes: with n filled rows of column 0, the
// bound (column 1) in rows up to n and 3, columns 2 and 3 in rows up to n.
bool IsCellEditable(const TProfileGrid& grid, int column, int row);

enum class TCellEditor
{
    FloatSpin, // numeric edit
    FloatEdit, // conclusion text
    FloatColor, // palette items "0" to "7"
    FloatYesNo, // "Нет", "Да"
    FloatQtAlg, // "Базетт", "Фредерик", "Фрамингем"
};
TCellEditor EditorFor(TProfileGridId grid, int column, int row);

// The items of the two choice editors.
inline constexpr std::array<const char*, 2> kYesNoItems = { "Нет", "Да" };
inline constexpr std::array<const char*, 3> kQtFormulaItems = { "Базетт", "Фредерик", "Фрамингем" };

struct TSpinBounds
{
    double Min = 0;
    double Max = 0;
};
// The bounds of the numeric editor over a cell.
TSpinBounds SpinBounds(TProfileGridId grid, int column, int row);

struct TSpinFormat
{
    int Decimals = 0;
    double Step = 1;
};
// GridNotes: 1 decimal, step 0.1; the weights of GridSplits (column 3): 2 decimals, step 0.01;
// all others whole numbers.
TSpinFormat SpinFormat(TProfileGridId grid, int column);

// Rows 13 to 15 of GridEcg: chosen by the analysis when empty or 0 ("Авто"); their editor shows a
// hint.
bool IsRhythmDependentCell(TProfileGridId grid, int row);
inline constexpr const char* kAutoText = "Авто";
inline constexpr const char* kRhythmDependentHint
    = "Этот параметр является ритмозависимым. Задавать его вручную не рекомендуется";

// The numeric editor over a cell: its bounds and decimals, zero shown as an empty text.
NumericEditModel SpinModel(TProfileGridId grid, int column, int row);
// The text of the numeric editor when it opens on a cell: the cell's number held within the
// bounds, with the editor's decimals; empty for a cell that is not a number ("Авто", empty) and for
// 0, which the editor does not show.
std::string SpinOpenText(TProfileGridId grid, int column, int row, std::string_view cellText);
// The text the numeric editor shows when it loses the focus: the typed number held within the
// bounds, with its decimals; empty for an empty text, one that is not a number and for 0.
std::string SpinExitText(TProfileGridId grid, int column, int row, std::string_view typed);

// The range tables: the bound column, its decimals, and whether the grid is one.
bool IsRangeTable(TProfileGridId grid);
int RangeBoundColumn(TProfileGridId grid);
int RangeBoundDecimals(TProfileGridId grid);

// Rewrites the condition words of a range table from its bounds (column `boundColumn`, the
// condition column before it): "ниже" for row 1, "от <previous> до" while the bounds rise; the
// first bound that does not rise (an empty one counts as 0) ends the table with "выше <previous>"
// ("выше" after 0, which also empties the cells right of the bound column in that row and the row
// above) and an empty bound; every row after it is emptied. Empty weight cells of GridSplits
// receive "1,00" and their row number; empty colour cells of the other tables "C" and black.
void RebuildRangeLabels(TProfileGrid& grid, int boundColumn, int decimals);

// Writes the rows of a range table from a list of ranges: "ниже <upper>" style conditions and
// bounds (`bounds` ascending, one fewer than the ranges), each range's other cells by `fill`.
struct TRangeRow
{
    double Upper = 0; // unused for the last range
    std::string Other; // the cell after the bound: a weight text or a conclusion text
    TColor Color = 0; // the colour of the colour column (not for GridSplits)
};
void FillRangeTable(TProfileGrid& grid, const std::vector<TRangeRow>& ranges, int decimals);
