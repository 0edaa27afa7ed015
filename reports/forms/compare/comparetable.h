#pragma once

#include <array>
#include <vector>

#include <QString>
#include <QStringList>

// The table of the study comparison window as its printout reads it: the window fills it (row 0
// the column titles, column 0 the index names, a heading mark per row), the comparison report
// prints it. No widget crosses into the report.
struct TCompareTable
{
    int Columns = 0;
    std::vector<QStringList> Rows; // cell texts, row 0 the titles; a short row reads as empty cells
    std::vector<bool> Heading; // per row: a heading row (bit 0 of the row's mark)

    int RowCount() const { return static_cast<int>(Rows.size()); }
    // The text of a cell; empty outside the table.
    QString Cell(int column, int row) const;
};

// The title of a value column: empty outside the table; the part after the first "|" of its
// title cell, then the part after the first line feed.
QString ColumnTitle(const TCompareTable& table, int column);

// The text of a value cell: empty outside the table; "short|long" reads "short long".
QString CellText(const TCompareTable& table, int column, int row);

// The printout's band items: "H" for a heading row, "D" for a data row, one per row after the
// titles.
QStringList CompareItems(const TCompareTable& table);

// The value columns of the printout for a table of `columns` columns (held in 2..5: the label
// column and up to four value columns), in the report's native units: with the separator width s
// and W = the title frame's width less its frame less the label column's width, every value
// column is c = (W - n x s) / (n - 1) wide; the first starts s right of the label column, each
// next one c + s further; a separator stands s left of each column but the first.
struct TCompareColumns
{
    int Count = 0; // value columns printed (1..4)
    double Width = 0; // c
    std::array<double, 4> Lefts {}; // of value columns 1..4
    std::array<double, 4> SeparatorLefts {}; // s left of columns 2..4 ([0]: right of the label column)
};
TCompareColumns LayoutCompareColumns(
    int columns, double frameWidth, double frameLine, double labelLeft, double labelWidth, double separator);
