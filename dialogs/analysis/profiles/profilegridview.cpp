/*
 * Shows a TProfileGrid in a QTableWidget that supplies only geometry, scrolling and the current
 * cell, while texts and colours are read from the grid during painting. The widget counts data
 * rows from 0 and the grid from 1, so rows are shifted by one wherever the two meet. Mouse and
 * keyboard moves are first checked with CanSelectCell; a change of the current cell then arrives
 * in currentChanged, which reports it through OnSelectCell. Code that moves the current cell
 * without wanting a report raises m_quiet around the move. The other callbacks tell the owner
 * about layout, scrolling and loss of focus, and each may be unset.
 */
#include "dialogs/analysis/profiles/profilegridview.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "widgets/controls/classicpaint.h"
#include "gui/paint/drawutils.h"

namespace {

// The header row: raised cells over the cell and its lines, a shared cell drawn across both of
// its columns.
class THeader : public QHeaderView
{
public:
    explicit THeader(TProfileGridView& grid)
        : QHeaderView(Qt::Horizontal, &grid)
        , m_grid(grid)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        setSectionResizeMode(QHeaderView::Fixed);
        // Lets columns be narrower than the minimum the style would otherwise impose.
        setMinimumSectionSize(1);
        setFixedHeight(TProfileGridView::kRowHeight + 1);
    }

protected:
    // Either section of a shared pair paints the whole joined cell, so the result is the same
    // whichever of them Qt repaints.
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        QRect cell = rect;
        // Column 0 is a valid start of a pair, so "not shared" is tested as a negative value and
        // not as 0.
        const int first = m_grid.SpanStart(logicalIndex);
        if (first >= 0) {
            const int left = sectionViewportPosition(first);
            cell = QRect(left, rect.y(), sectionSize(first) + sectionSize(first + 1), rect.height());
        }
        m_grid.DrawHeader(*painter, cell, first >= 0 ? first : logicalIndex);
    }

private:
    TProfileGridView& m_grid;
};

class TCellPainter : public QStyledItemDelegate
{
public:
    explicit TCellPainter(TProfileGridView& grid)
        : QStyledItemDelegate(&grid)
        , m_grid(grid)
    {
    }

    // Takes only the position from the index and asks the model for no data, which is why the
    // table needs no items.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_grid.DrawCell(*painter, option.rect, index.column(), index.row() + 1);
    }

private:
    TProfileGridView& m_grid;
};

} // namespace

// The row count is LastRow because the grid's row 0 is drawn by the header view and is not a table
// row.
TProfileGridView::TProfileGridView(TProfileGrid& cells, QWidget* parent)
    : QTableWidget(cells.LastRow(), cells.ColumnCount(), parent)
    , m_cells(cells)
{
    setHorizontalHeader(new THeader(*this));
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(kRowHeight + 1); // the grid line below the cell
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own item editors stay closed; editing starts from OnSelectCell instead.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next widget instead of the next cell.
    setTabKeyNavigation(false);
    setWordWrap(false);
    // The view does not take ownership of a delegate; the painter is freed because it is created
    // as a child of this widget.
    setItemDelegate(new TCellPainter(*this));
}

// Expects the widget's row, counted from 0, and passes on the grid's row. Without a CanSelect
// callback every cell is accepted.
bool TProfileGridView::CanSelectCell(int column, int row)
{
    return !CanSelect || CanSelect(column, row + 1);
}

void TProfileGridView::SetCurrentDataCell(int column, int dataRow)
{
    // setCurrentCell calls currentChanged before it returns, so the flag has to cover exactly this
    // call to keep OnSelectCell from running.
    m_quiet = true;
    setCurrentCell(dataRow - 1, column);
    m_quiet = false;
}

// Needed after a range table shrinks and the current cell may lie in an emptied row. The target in
// row 1 is not checked, so the caller must pass a column that is editable there.
void TProfileGridView::KeepEditableCurrent(int column)
{
    if (!IsCellEditable(m_cells, currentColumn(), CurrentDataRow()))
        SetCurrentDataCell(column, 1);
}

// Gives the place for an editor that is a sibling of this widget, not its child. The widget must
// have a parent, as mapTo needs an ancestor to map to.
QRect TProfileGridView::CellRectInParent(int column, int dataRow) const
{
    const QRect inViewport(
        columnViewportPosition(column), rowViewportPosition(dataRow - 1), columnWidth(column), rowHeight(dataRow - 1));
    // Qt draws the grid line inside the cell, at its right and bottom.
    const QRect cell = inViewport.adjusted(0, 0, -1, -1);
    return QRect(viewport()->mapTo(parentWidget(), cell.topLeft()), cell.size());
}

void TProfileGridView::updateGeometries()
{
    // The base class goes first so that Layout finds the scroll bar and header already placed.
    QTableWidget::updateGeometries();
    if (Layout)
        Layout();
}

// Returns the first column of a pair whose header is drawn as one cell, or -1. The pairs are the
// condition and bound columns of the range tables, whose header texts are equal.
int TProfileGridView::SpanStart(int column) const
{
    switch (Id()) {
    case TProfileGridId::GridSvvrs:
    case TProfileGridId::GridNotes:
        return column <= 1 ? 0 : -1;
    case TProfileGridId::GridSplits:
        return column == 1 || column == 2 ? 1 : -1;
    default:
        return -1;
    }
}

bool TProfileGridView::leftAligned(int column) const
{
    switch (Id()) {
    case TProfileGridId::GridSvvrs:
    case TProfileGridId::GridNotes:
        return column == 2;
    case TProfileGridId::GridSplits:
        return false;
    default:
        return column == 0;
    }
}

bool TProfileGridView::isColourCell(int column) const
{
    return column == 3 && (Id() == TProfileGridId::GridSvvrs || Id() == TProfileGridId::GridNotes);
}

void TProfileGridView::DrawHeader(QPainter& painter, const QRect& rect, int column) const
{
    const QPalette& colors = palette();
    painter.save();
    // Every column but the first starts one pixel further left, so that its frame covers the line
    // of the column before it.
    QRect frame = rect.adjusted(column > 0 ? -1 : 0, 0, 0, 0);
    painter.fillRect(frame, colors.color(QPalette::Button));
    Frame3D(painter, frame, colors.color(QPalette::Light), colors.color(QPalette::Dark), 1);
    painter.setPen(colors.color(QPalette::Active, QPalette::WindowText));
    DrawTextInRect(painter, frame, QString::fromStdString(m_cells.Text(column, 0)), kAlignCenter);
    painter.restore();
}

void TProfileGridView::DrawCell(QPainter& painter, const QRect& rect, int column, int dataRow) const
{
    const QPalette& colors = palette();
    painter.save();
    // The grid line takes the last pixel column and row of the rectangle.
    const QRect cell = rect.adjusted(0, 0, -1, -1);
    painter.fillRect(cell, colors.color(QPalette::Active, QPalette::Base));
    // Only editable cells turn grey when the widget is disabled; labels keep their normal colour.
    // The Active group is named so that the text does not change when the window becomes inactive.
    const QColor text = !isEnabled() && IsCellEditable(m_cells, column, dataRow)
        ? colors.color(QPalette::Disabled, QPalette::Text)
        : colors.color(QPalette::Active, QPalette::Text);
    // An emptied colour cell has no "C" and takes the text branch, which leaves it blank instead
    // of showing a black swatch.
    if (isColourCell(column) && m_cells.Text(column, dataRow) == "C") {
        const QRect swatch = cell.adjusted(4, 4, -4, -4);
        painter.fillRect(swatch, ToQColor(m_cells.Color(column, dataRow)));
        painter.setPen(colors.color(QPalette::Active, QPalette::WindowText));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel outline covers one pixel more than the size given, so the size is reduced: a
        // swatch 52 wide is outlined with a width of 51.
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    } else {
        painter.setPen(text);
        DrawTextInRect(painter, cell, QString::fromStdString(m_cells.Text(column, dataRow)),
            leftAligned(column) ? kAlignLeft : kAlignCenter);
    }
    painter.restore();
}

QModelIndex TProfileGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex target = QTableWidget::moveCursor(action, modifiers);
    // A refused move leaves the cursor where it is; it does not search on for the next selectable
    // cell.
    if (target.isValid() && target != currentIndex() && !CanSelectCell(target.column(), target.row()))
        return currentIndex();
    return target;
}

// The base handler is not called, so Qt starts no selection or drag of its own. Focus is taken
// first, so the widget that had it handles its focus loss before the clicked cell is judged.
void TProfileGridView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton || !index.isValid() || !CanSelectCell(index.column(), index.row()))
        return;
    if (index == currentIndex()) {
        // A click on the current cell opens its editor again, as selecting it did.
        if (OnSelectCell && !m_quiet)
            OnSelectCell(index.column(), index.row() + 1);
        return;
    }
    // Nothing is reported here, because a move of the current cell reaches currentChanged.
    SelectGridCell(this, index.column(), index.row(), false);
}

void TProfileGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableWidget::currentChanged(current, previous);
    if (m_quiet || !current.isValid() || !OnSelectCell)
        return;
    // Checked again because the current cell can also be set from code, which passes through
    // neither moveCursor nor mousePressEvent.
    if (CanSelectCell(current.column(), current.row()))
        OnSelectCell(current.column(), current.row() + 1);
}

void TProfileGridView::scrollContentsBy(int dx, int dy)
{
    // Scrolling is done before the callback, so CellRectInParent already gives the new positions
    // there.
    QTableWidget::scrollContentsBy(dx, dy);
    if (OnTopLeftChanged)
        OnTopLeftChanged();
}

// Runs for every loss of focus, including when an editor over the grid takes it or the window is
// deactivated, so OnExit must not assume that the user has left the table.
void TProfileGridView::focusOutEvent(QFocusEvent* event)
{
    QTableWidget::focusOutEvent(event);
    if (OnExit)
        OnExit();
}
