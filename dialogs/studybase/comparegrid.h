#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "dialogs/studybase/compareresults.h"
#include "reports/forms/compare/comparetable.h"

// The table of the study comparison window without the window: the cell texts, the section
// marks and the reference column, built from the columns' records. The comparison printout reads
// the same table (Table).
//
// Layout: row 0 the column titles ("Показатель" over the labels); then, when any record has ECG
// figures, the ECG title row and its 16 value rows; then, when any has blood-pressure figures,
// the BP title row and its 14 value rows; at least 2 rows. A value cell is the value alone or
// "value| (difference)" against the reference record (the first with IsCurrent) when that one has
// the block's figures.
class TCompareGrid
{
public:
    static constexpr int EcgRows = 1 + TCompareResults::EcgValueCount;
    static constexpr int BpRows = 1 + TCompareResults::BpValueCount;

    TCompareTable Table;
    int CurrentColumn = -1; // the reference record's column; -1 none

    // `studyMode`: saved studies (titles from their dates), else periods (their own titles).
    void Build(const std::vector<std::unique_ptr<TCompareResults>>& records, bool studyMode);

    // The row labels of the two blocks.
    static const QStringList& EcgLabels();
    static const QStringList& BpLabels();
};

// "—" without ECG figures, else the count, with "| (±d)" appended when it differs from the reference.
QString FormatCountCell(const TCompareResults& record, int value, int reference);
// "—" without pressure figures or for NaN, else "%1.*f" with the decimal comma, with
// "| (±d)" appended when the difference is at least 1 / 10^decimals.
QString FormatBpCell(const TCompareResults& record, double value, double reference, int decimals = 1);

// The key of a cell: its text up to the first "|".
QString CompareCellKey(const QString& text);
// The first and last columns of the span of equal keys (letter case ignored) around a cell of
// a row.
std::pair<int, int> MergedColumns(const TCompareTable& table, int column, int row);

// How much of a grid is shown before it scrolls: at most `maxRows` rows and `maxColumns`
// columns; the height is the sum of (height + 1) less 1; the width the sum of (width + 1), less 1
// only when no column is cut off.
struct TCompareViewSize
{
    int Rows = 0;
    int Columns = 0;
    int Width = 0;
    int Height = 0;
};
TCompareViewSize CompareViewSize(
    const std::vector<int>& rowHeights, const std::vector<int>& columnWidths, int maxRows, int maxColumns);
