/*
 * Holds each grid as a bounds-checked cell table and works out from its contents how a cell may be
 * edited. A new grid takes its size and header texts from a fixed shape table, and FillRangeTable
 * then lays out stored ranges in the range tables. IsCellEditable reads the condition words as the
 * mark of a row in use, so RebuildRangeLabels, by writing or clearing those words, also decides
 * which rows can be edited next. For numeric cells, SpinBounds and SpinFormat feed SpinModel,
 * through which both SpinOpenText and SpinExitText pass their numbers. Apart from constant tables,
 * all state lives in the grid passed in.
 */
#include "dialogs/analysis/profiles/profilegrid.h"

#include <algorithm>
#include <climits>

#include <QString>

#include "dialogs/analysis/profiles/criteriavalues.h"
#include "gui/paint/colormath.h"
#include "core/format.h"

namespace {

struct TGridShape
{
    // Leaves out the header row, which the TProfileGrid constructor adds: 15 here gives a grid of
    // 16 rows.
    int dataRows;
    std::vector<const char*> headers;
};

// The grid id is used directly as an index, so the entries must stay in the order of
// TProfileGridId, and a new id needs an entry at the same position.
const TGridShape& shapeOf(TProfileGridId id)
{
    static const TGridShape shapes[] = {
        { 15, { "Параметр", "Значение" } },
        { 4, { "Параметр", "Значение" } },
        { 16, { "№", "Границы диапазонов, мс", "Границы диапазонов, мс", "Вес" } },
        { 4, { "СВВР, мс", "СВВР, мс", "Заключение", "Цвет" } },
        { 4, { "Пороговые значения артериального давления", "День", "Ночь" } },
        { 4, { "Границы автоматической выбраковки АД", "Мин", "Макс" } },
        { 4, { "Условие", "Условие", "Заключение", "Цвет" } },
    };
    return shapes[static_cast<int>(id)];
}

// Text returns a reference, so a cell outside the grid needs a string that outlives the call.
const std::string kEmpty;

} // namespace

TProfileGrid::TProfileGrid(TProfileGridId id)
    : m_id(id)
{
    // The sizes are set and the cells allocated before the first SetText, because cell() checks
    // against m_columns and m_rows and would drop the header texts while they are still 0.
    const TGridShape& shape = shapeOf(id);
    m_columns = static_cast<int>(shape.headers.size());
    m_rows = shape.dataRows + 1;
    m_cells.resize(static_cast<std::size_t>(m_columns * m_rows));
    for (int c = 0; c < m_columns; ++c)
        SetText(c, 0, shape.headers[static_cast<std::size_t>(c)]);
}

const TGridCell* TProfileGrid::cell(int column, int row) const
{
    if (column < 0 || column >= m_columns || row < 0 || row >= m_rows)
        return nullptr;
    // Cells are stored row by row: in a grid of 4 columns, column 2 of row 3 is element 3 * 4 + 2
    // = 14.
    return &m_cells[static_cast<std::size_t>(row * m_columns + column)];
}

TGridCell* TProfileGrid::cell(int column, int row)
{
    // Reuses the const lookup so that the bounds check exists once; the cast only gives back the
    // write access this non-const object already has.
    return const_cast<TGridCell*>(static_cast<const TProfileGrid*>(this)->cell(column, row));
}

const std::string& TProfileGrid::Text(int column, int row) const
{
    const TGridCell* c = cell(column, row);
    return c ? c->Text : kEmpty;
}

void TProfileGrid::SetText(int column, int row, std::string_view text)
{
    if (TGridCell* c = cell(column, row))
        c->Text = std::string(text);
}

TColor TProfileGrid::Color(int column, int row) const
{
    const TGridCell* c = cell(column, row);
    return c ? c->Color : 0;
}

bool TProfileGrid::HasColor(int column, int row) const
{
    const TGridCell* c = cell(column, row);
    return c && c->HasColor;
}

// HasColor is set as well because black has the value 0, the same as a cell without a colour. The
// text is left alone, so a colour cell also needs its "C" from SetText.
void TProfileGrid::SetColor(int column, int row, TColor color)
{
    if (TGridCell* c = cell(column, row)) {
        c->Color = color;
        c->HasColor = true;
    }
}

void TProfileGrid::ClearCell(int column, int row)
{
    if (TGridCell* c = cell(column, row))
        *c = TGridCell();
}

void TProfileGrid::ClearRow(int row)
{
    for (int c = 0; c < m_columns; ++c)
        ClearCell(c, row);
}

// Starts at row 1 so that the header texts written by the constructor survive.
void TProfileGrid::ClearDataRows()
{
    for (int r = 1; r < m_rows; ++r)
        ClearRow(r);
}

// For example, RgbColor(0, 0, 200) is 55 * 55 = 3025 away from blue but 40000 from black, so the
// result is item 1.
int NearestPaletteColor(TColor color)
{
    const auto channels = [](TColor c) {
        const TColor rgb = ColorToRGB(c);
        return std::array<int, 3> { static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
            static_cast<int>((rgb >> 16) & 0xFF) };
    };
    const auto wanted = channels(color);
    int best = 0;
    long long bestDistance = LLONG_MAX;
    for (int i = 0; i < static_cast<int>(kGradePalette.size()); ++i) {
        const auto have = channels(kGradePalette[static_cast<std::size_t>(i)]);
        long long distance = 0;
        for (int k = 0; k < 3; ++k)
            distance += static_cast<long long>(wanted[k] - have[k]) * (wanted[k] - have[k]);
        // The strict comparison keeps the earlier item on a tie: RgbColor(0, 64, 0) is 4096 away
        // from both black and green, and black, item 0, wins.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

TColor PaletteColorOfItem(int item)
{
    return kGradePalette[static_cast<std::size_t>(std::clamp(item, 0, 7))];
}

// Counting stops at the first empty cell, so filled cells below a gap do not count. The n + 1
// skips the header and keeps the last look inside the grid.
int CountFilledRows(const TProfileGrid& grid, int column)
{
    int n = 0;
    while (n + 1 < grid.RowCount() && !grid.Text(column, n + 1).empty())
        ++n;
    return n;
}

bool IsCellEditable(const TProfileGrid& grid, int column, int row)
{
    if (row < 1 || row > grid.LastRow() || column < 0 || column >= grid.ColumnCount())
        return false;
    switch (grid.Id()) {
    case TProfileGridId::GridSplits: {
        const int n = CountFilledRows(grid, 1);
        // The closing "выше" row is among the n rows, so its empty bound can be edited, and that
        // is how a further range is added. Row 16 has no editable bound because no row would be
        // left below it for the closing range.
        return (column == 2 && row <= n && row <= 15) || (column == 3 && row <= n);
    }
    case TProfileGridId::GridSvvrs:
    case TProfileGridId::GridNotes: {
        const int n = CountFilledRows(grid, 0);
        // The same rule as for GridSplits with 4 data rows: the bound of row 4 stays closed, while
        // its conclusion and colour can still be edited.
        return (column == 1 && row <= n && row <= 3) || ((column == 2 || column == 3) && row <= n);
    }
    default:
        return column >= 1;
    }
}

TCellEditor EditorFor(TProfileGridId grid, int column, int row)
{
    switch (grid) {
    case TProfileGridId::GridEcg:
        return row == 3 || row == 9 ? TCellEditor::FloatYesNo : TCellEditor::FloatSpin;
    case TProfileGridId::GridQt:
        return row == 4 ? TCellEditor::FloatQtAlg : TCellEditor::FloatSpin;
    case TProfileGridId::GridSvvrs:
    case TProfileGridId::GridNotes:
        if (column == 2)
            return TCellEditor::FloatEdit;
        return column == 3 ? TCellEditor::FloatColor : TCellEditor::FloatSpin;
    default:
        return TCellEditor::FloatSpin;
    }
}

// Cells served by a choice editor, such as rows 3 and 9 of GridEcg, simply fall into a default
// here. The rhythm-dependent rows 13 to 15 also take the default, whose minimum of 0 leaves room
// for "no value".
TSpinBounds SpinBounds(TProfileGridId grid, int column, int row)
{
    switch (grid) {
    case TProfileGridId::GridEcg:
        switch (row) {
        case 1:
        case 2:
            return { 1, 50 };
        case 4:
            return { 1, 3600 };
        case 5:
        case 6:
            return { 20, 300 };
        case 7:
        case 8:
            return { 0, 300 };
        case 10:
        case 11:
            return { 0, 50000 };
        case 12:
            return { 20, 5000 };
        default:
            return { 0, 1000 };
        }
    case TProfileGridId::GridQt:
        if (row == 1)
            return { 1, 100 };
        if (row == 2)
            return { 2, 8 };
        return { 20, 2000 };
    case TProfileGridId::GridSplits:
        return column == 3 ? TSpinBounds { 1, 10 } : TSpinBounds { 0, 5000 };
    case TProfileGridId::GridSvvrs:
        return { 0, 5000 };
    case TProfileGridId::GridNotes:
        return { 0, 10000 };
    default:
        return { 0, 300 };
    }
}

TSpinFormat SpinFormat(TProfileGridId grid, int column)
{
    if (grid == TProfileGridId::GridNotes)
        return { 1, 0.1 };
    if (grid == TProfileGridId::GridSplits && column == 3)
        return { 2, 0.01 };
    return { 0, 1 };
}

bool IsRhythmDependentCell(TProfileGridId grid, int row)
{
    return grid == TProfileGridId::GridEcg && row >= 13 && row <= 15;
}

NumericEditModel SpinModel(TProfileGridId grid, int column, int row)
{
    const TSpinBounds bounds = SpinBounds(grid, column, row);
    const TSpinFormat format = SpinFormat(grid, column);
    NumericEditModel model;
    model.MinValue = bounds.Min;
    model.MaxValue = bounds.Max;
    model.Precision = format.Decimals;
    model.Increment = format.Step;
    model.ShowZero = false;
    return model;
}

// The cell text itself is not changed, so a stored number outside the bounds differs from what the
// editor shows until something is written back.
std::string SpinOpenText(TProfileGridId grid, int column, int row, std::string_view cellText)
{
    double value = 0;
    if (!CellNumber(cellText, value))
        return {};
    return SpinModel(grid, column, row).TextFor(value, false).toStdString();
}

std::string SpinExitText(TProfileGridId grid, int column, int row, std::string_view typed)
{
    return SpinModel(grid, column, row).TextOnExit(QString::fromStdString(std::string(typed))).toStdString();
}

bool IsRangeTable(TProfileGridId grid)
{
    return grid == TProfileGridId::GridSplits || grid == TProfileGridId::GridSvvrs || grid == TProfileGridId::GridNotes;
}

// Grids that are not range tables also get 1 here, so the answer has a meaning only where
// IsRangeTable is true.
int RangeBoundColumn(TProfileGridId grid)
{
    return grid == TProfileGridId::GridSplits ? 2 : 1;
}

int RangeBoundDecimals(TProfileGridId grid)
{
    return grid == TProfileGridId::GridNotes ? 1 : 0;
}

// With GridSplits bounds 100, 200 and empty, the rows read "ниже", "от 100 до" and "выше 200", and
// row 4 onwards is cleared. With 100, 50, 300, row 2 becomes "выше 100" and loses its 50, and the
// 300 in row 3 goes too.
void RebuildRangeLabels(TProfileGrid& grid, int boundColumn, int decimals)
{
    const bool splits = grid.Id() == TProfileGridId::GridSplits;
    const int conditionColumn = boundColumn - 1;
    // Lies below the bounds the editors accept, so row 1 counts as rising even when its bound is
    // empty and reads as 0.
    double previous = -2147483648.0;
    int end = grid.LastRow();
    for (int row = 1; row <= grid.LastRow(); ++row) {
        const double value = CellValue(grid.Text(boundColumn, row));
        // Defaults are filled in before the bound is tested, so a row that has just come into use,
        // the closing one included, gets its weight or colour at once.
        if (splits && grid.Text(3, row).empty()) {
            grid.SetText(3, row, DecimalText(1.0, 2));
            grid.SetText(0, row, std::to_string(row));
        } else if (!splits && grid.Text(3, row).empty()) {
            grid.SetText(3, row, "C");
            grid.SetColor(3, row, kGradePalette[0]);
        }
        if (value > previous) {
            grid.SetText(conditionColumn, row, row == 1 ? "ниже" : core::Format("от %1.*f до", decimals, previous));
            previous = value;
            continue;
        }
        grid.SetText(conditionColumn, row, previous == 0 ? "выше" : core::Format("выше %1.*f", decimals, previous));
        grid.ClearCell(boundColumn, row);
        // previous can be 0 only after a row was accepted, so row - 1 is at least 1 and the header
        // is not touched. This also takes back the defaults written above for this row.
        if (previous == 0) {
            for (int r = row - 1; r <= row; ++r) {
                for (int c = boundColumn + 1; c < grid.ColumnCount(); ++c)
                    grid.ClearCell(c, r);
            }
        }
        end = row;
        break;
    }
    // When every row rises, end keeps its initial value LastRow and nothing is cleared.
    for (int row = end + 1; row <= grid.LastRow(); ++row)
        grid.ClearRow(row);
}

// Upper bounds 100 and 200 followed by a last range give "ниже" with 100, "от 100 до" with 200,
// and "выше 200" with an empty bound. An empty list leaves only the header.
void FillRangeTable(TProfileGrid& grid, const std::vector<TRangeRow>& ranges, int decimals)
{
    const bool splits = grid.Id() == TProfileGridId::GridSplits;
    const int boundColumn = RangeBoundColumn(grid.Id());
    // Ranges beyond the grid's data rows are dropped, and the last one kept is then written as the
    // open "выше" range, without its own Upper.
    const int count = std::min(static_cast<int>(ranges.size()), grid.LastRow());
    grid.ClearDataRows();
    for (int i = 0; i < count; ++i) {
        const int row = i + 1;
        const TRangeRow& range = ranges[static_cast<std::size_t>(i)];
        if (i == 0) {
            grid.SetText(boundColumn - 1, row, "ниже");
            // A single range has no upper limit, so its bound cell stays empty.
            if (count > 1)
                grid.SetText(boundColumn, row, DecimalText(range.Upper, decimals));
        } else {
            const double lower = ranges[static_cast<std::size_t>(i - 1)].Upper;
            if (i == count - 1) {
                grid.SetText(boundColumn - 1, row, "выше " + DecimalText(lower, decimals));
            } else {
                grid.SetText(boundColumn - 1, row, "от " + DecimalText(lower, decimals) + " до");
                grid.SetText(boundColumn, row, DecimalText(range.Upper, decimals));
            }
        }
        if (splits) {
            grid.SetText(0, row, std::to_string(row));
            grid.SetText(3, row, range.Other);
        } else {
            grid.SetText(2, row, range.Other);
            grid.SetText(3, row, "C");
            grid.SetColor(3, row, range.Color);
        }
    }
}
