#pragma once

#include <functional>

#include <QTableWidget>

#include "dialogs/analysis/profiles/profilegrid.h"
#include "widgets/kit/controlutils.h"

class QPainter;

// One of the seven grids of the analysis-profile dialog on screen: it draws the cells of a
// TProfileGrid (header row as raised cells, data rows owner-drawn, colour cells as swatches), has
// no editing of its own, and lets a cell become current only when CanSelect allows it: the user's
// clicks and arrow keys, and SelectGridCell, are refused on any other cell.
//
// The grid's header row is the view's horizontal header; the view's row r is the data row r + 1
// of the TProfileGrid. Row height 15.
class TProfileGridView : public QTableWidget, public GridCellGuard
{
public:
    static constexpr int kRowHeight = 15;

    TProfileGridView(TProfileGrid& cells, QWidget* parent);

    TProfileGrid& Cells() const { return m_cells; }
    TProfileGridId Id() const { return m_cells.Id(); }

    // Asked before a data cell (grid row, from 1) becomes current; every cell when not set.
    std::function<bool(int column, int row)> CanSelect;
    // GridsSelectCell: after a data cell became current by the user's move.
    std::function<void(int column, int row)> OnSelectCell;
    // GridsTopLeftChanged: the grid scrolled.
    std::function<void()> OnTopLeftChanged;
    // GridsExit: the grid lost the focus.
    std::function<void()> OnExit;

    // GridCellGuard, in the view's rows (data row - 1).
    bool CanSelectCell(int column, int row) override;

    // The current data cell (row from 1; 0 when there is none) and making one current without
    // asking and without OnSelectCell.
    int CurrentDataRow() const { return currentRow() + 1; }
    void SetCurrentDataCell(int column, int dataRow);
    // After a page was loaded: a current cell that is not editable gives way to (column, row 1),
    // without opening an editor.
    void KeepEditableCurrent(int column);

    // The data cell's rectangle in the grid's parent (CellRectInParent).
    QRect CellRectInParent(int column, int dataRow) const;
    // Lays the columns out whenever the grid lays itself out (its client width is known only
    // then): the widest column takes what the others leave.
    std::function<void()> Layout;

    // GridsDrawCell of a data cell.
    void DrawCell(QPainter& painter, const QRect& rect, int column, int dataRow) const;
    // The header cell of a column, spanning the shared header cells.
    void DrawHeader(QPainter& painter, const QRect& rect, int column) const;
    // The header cells of columns (first, first + 1) drawn as one, or -1.
    int SpanStart(int column) const;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusOutEvent(QFocusEvent* event) override;
    void updateGeometries() override;

private:
    bool leftAligned(int column) const;
    bool isColourCell(int column) const;

    TProfileGrid& m_cells;
    bool m_quiet = false;
};
