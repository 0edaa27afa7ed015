/*
 * Puts the page's closures in charge of a plain table's painting and input. Cells are painted
 * through a delegate that calls OnDrawCell, and the overlay follows once the table has drawn them.
 * Presses, moves and keys reach their closures before the table's own handling, while double
 * clicks, resizes and scrolls reach them after it. Closures may stay unset, since they are tested
 * before the call.
 */
#include "pages/navigator/navgrid.h"

#include <algorithm>

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Hands every cell to the grid's drawing closure.
class CellDelegate : public QStyledItemDelegate
{
public:
    explicit CellDelegate(TNavGrid* grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Base painting is not called here, so without a closure the cell's content stays blank.
        if (!m_grid->OnDrawCell)
            return;
        // One painter serves many cells; save and restore keep a pen, font or clip set by the
        // closure out of the next cell.
        painter->save();
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        m_grid->OnDrawCell(*painter, index.row(), index.column(), option.rect, selected);
        painter->restore();
    }

private:
    TNavGrid* m_grid;
};

} // namespace

TNavGrid::TNavGrid(int rows, int columns, QWidget* parent)
    : QTableWidget(rows, columns, parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, Qt sends move events only while a button is held, and plain hovering would
    // not reach OnMouseMove.
    setMouseTracking(true);
    setItemDelegate(new CellDelegate(this));
}

int TNavGrid::ClientWidth() const
{
    return viewport()->width();
}

void TNavGrid::paintEvent(QPaintEvent* event)
{
    QTableWidget::paintEvent(event);
    if (OnDrawOverlay) {
        QPainter painter(viewport());
        OnDrawOverlay(painter);
    }
}

void TNavGrid::mousePressEvent(QMouseEvent* event)
{
    // The click selects its row first, so that the page reads the row it was made on.
    const int row = rowAt(event->position().toPoint().y());
    // rowAt gives -1 below the last row, which leaves the current cell alone. currentColumn() is
    // -1 while no cell is current, hence the clamp to 0.
    if (row >= 0 && event->button() == Qt::LeftButton)
        setCurrentCell(row, std::max(currentColumn(), 0));
    if (OnMouseDown && OnMouseDown(event))
        return;
    QTableWidget::mousePressEvent(event);
}

void TNavGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove)
        OnMouseMove(event);
    // Dragging with the button down would select other rows; the grid selects by click only.
    if (event->buttons() == Qt::NoButton)
        QTableWidget::mouseMoveEvent(event);
}

void TNavGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableWidget::mouseDoubleClickEvent(event);
    if (OnDblClick)
        OnDblClick(event);
}

void TNavGrid::keyPressEvent(QKeyEvent* event)
{
    if (OnKeyDown && OnKeyDown(event))
        return;
    QTableWidget::keyPressEvent(event);
}

void TNavGrid::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    if (OnResize)
        OnResize();
}

void TNavGrid::scrollContentsBy(int dx, int dy)
{
    // The table scrolls first, so the closure sees the new top row.
    QTableWidget::scrollContentsBy(dx, dy);
    if (OnTopLeftChanged)
        OnTopLeftChanged();
}
