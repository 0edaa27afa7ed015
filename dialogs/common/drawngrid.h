#pragma once

#include <functional>

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;
class QPalette;
class QTableWidget;
class TCollapsePanel;

// Grids whose every cell the form draws, as the classic owner-drawn string grids of the dialogs
// are: the toolkit draws no headings and no lines; row 0 is the heading row, drawn raised, and each
// other cell carries its grid lines to its right and below.

inline constexpr int kDrawnGridLine = 1;
// A cell without its grid lines to the right and below.
inline QRect DrawnGridCell(const QRect& section)
{
    return section.adjusted(0, 0, -kDrawnGridLine, -kDrawnGridLine);
}
// The current row of a grid, across its cells.
inline const QColor kDrawnGridCurrentRow(200, 230, 255);

using TDrawGridCell = std::function<void(QPainter& painter, const QRect& section, int row, int column)>;

// No headers, rows of `rowHeight` plus the grid line, no lines or scroll bars of the toolkit, one
// cell selected at a time, no editing, no tab navigation; `draw` paints every cell.
void SetUpDrawnGrid(QTableWidget* grid, int rowHeight, TDrawGridCell draw);

// The rows of `grid` as tall as the design's `rowHeight` or, where the grid's font needs more, as
// its line, each with its grid line below; then the grid as tall as its rows and its frame, so
// that every row shows its text whole. Call it once the grid has its font; returns its height.
int FitDrawnGridRows(QTableWidget* grid, int rowHeight);

// FitDrawnGridRows for a grid on a console that scrolls in a control column: what stands below
// the grid on the console moves down by what the grid grows, and the console grows with it.
void FitDrawnGridRowsInConsole(TCollapsePanel* console, QTableWidget* grid, int rowHeight);

// A cell of the heading row: raised over the button face, its text centred.
void DrawGridHeading(QPainter& painter, const QRect& section, const QString& text, const QPalette& colors);

// A cell below the headings: its lines in the button face, then the cell filled with the
// highlight when it is `selected` (the current cell of the focused grid), the pale blue of the
// current row when `currentRow`, else the base colour; the pen is set to the matching text colour.
// Returns the cell without its lines.
QRect DrawGridCellBody(QPainter& painter, const QRect& section, bool selected, bool currentRow, const QPalette& colors);
