/*
 * Draws a TThumbGrid in a scroll area and turns mouse and key input into calls on it. The grid
 * keeps the marks and the current item; the view keeps the cell size, the scroll position in whole
 * rows and the last press. Relayout sets the cell size on which painting, hit tests and scrolling
 * depend, and runs on each resize and column change. Input stores the Shift state in the grid
 * before it selects; a successful selection scrolls the item into view, repaints and calls
 * OnSelected.
 */
#include "widgets/pagepieces/thumbgridview.h"

#include <algorithm>
#include <optional>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include "widgets/kit/controlutils.h"
#include "widgets/pagepieces/gridpaint.h"

namespace {

// Frames drawn inward from the cell's edge, `width` pixels of one colour.
void frameCell(QPainter& painter, const QRect& cell, int inset, int width, const QColor& colour)
{
    // Ring i lies `inset` + i pixels in from the edge, so an inner frame starts where the outer
    // one's width ends.
    for (int i = 0; i < width; ++i)
        OutlineCell(painter, cell.adjusted(inset + i, inset + i, -(inset + i), -(inset + i)), colour);
}

std::optional<thumbs::TGridMove> moveOf(int key, bool ctrl)
{
    switch (key) {
    case Qt::Key_Left:
        return thumbs::TGridMove::Left;
    case Qt::Key_Right:
        return thumbs::TGridMove::Right;
    case Qt::Key_Up:
        return thumbs::TGridMove::Up;
    case Qt::Key_Down:
        return thumbs::TGridMove::Down;
    case Qt::Key_PageUp:
        return thumbs::TGridMove::PageUp;
    case Qt::Key_PageDown:
        return thumbs::TGridMove::PageDown;
    case Qt::Key_Home:
        return ctrl ? thumbs::TGridMove::First : thumbs::TGridMove::Home;
    case Qt::Key_End:
        return ctrl ? thumbs::TGridMove::Last : thumbs::TGridMove::End;
    default:
        return std::nullopt;
    }
}

} // namespace

TThumbGridView::TThumbGridView(thumbs::TThumbGrid& grid, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_grid(grid)
{
    SetUpRowGrid(*this);
}

void TThumbGridView::SetColumns(int columns)
{
    m_grid.SetColumns(columns);
    Relayout();
}

void TThumbGridView::SetCount(int count)
{
    m_grid.SetCount(count);
    updateScrollRange();
    viewport()->update();
}

void TThumbGridView::Reload()
{
    updateScrollRange();
    // The range must be updated first, since the scroll bar clamps the value set here.
    EnsureVisible(m_grid.Current());
    viewport()->update();
}

bool TThumbGridView::SelectIndex(int index)
{
    if (!m_grid.Select(index))
        return false;
    EnsureVisible(index);
    changed();
    return true;
}

void TThumbGridView::ResetTo(int index)
{
    m_grid.ResetTo(index);
    EnsureVisible(m_grid.Current());
    changed();
}

void TThumbGridView::SelectAll()
{
    m_grid.SelectAll();
    changed();
}

void TThumbGridView::changed()
{
    viewport()->update();
    if (OnSelected)
        OnSelected();
}

int TThumbGridView::VisibleRows() const
{
    // Whole rows only, less the header pixel, and at least 1 so that paging moves: a height of 331
    // and rows of 66 give 5.
    return m_size.Height > 0 ? std::max((viewport()->height() - 1) / m_size.Height, 1) : 1;
}

void TThumbGridView::EnsureVisible(int index)
{
    if (index < 0)
        return;
    // The scroll value counts item rows from 0. With 5 rows visible from 0, row 7 sets the bar to
    // 3, which shows rows 3 to 7.
    const int row = m_grid.CellOf(index).Row - 1;
    QScrollBar* bar = verticalScrollBar();
    if (row < bar->value())
        bar->setValue(row);
    else if (row >= bar->value() + VisibleRows())
        bar->setValue(row - VisibleRows() + 1);
}

QRect TThumbGridView::CellRect(int index) const
{
    const thumbs::TCell cell = m_grid.CellOf(index);
    const int left = m_grid.Shape().FirstColumn + (cell.Column - m_grid.Shape().FirstColumn) * m_size.Width;
    const int top = 1 + (cell.Row - 1 - verticalScrollBar()->value()) * m_size.Height;
    return QRect(left, top, m_size.Width, m_size.Height);
}

int TThumbGridView::IndexAtPoint(const QPoint& point) const
{
    const int first = m_grid.Shape().FirstColumn;
    // Points before the first cell are turned away here, because integer division would round a
    // small negative offset to 0 and hit the first cell.
    if (m_size.Width <= 0 || m_size.Height <= 0 || point.x() < first || point.y() < 1)
        return -1;
    const int column = (point.x() - first) / m_size.Width + first;
    const int row = (point.y() - 1) / m_size.Height + 1 + verticalScrollBar()->value();
    return m_grid.IndexAt({ column, row });
}

void TThumbGridView::Relayout()
{
    // The bar's width is subtracted from the whole widget's width whether or not the bar shows, so
    // its coming and going does not resize the cells.
    const int bar = verticalScrollBar()->sizeHint().width();
    const thumbs::TCellSize size = m_grid.CellSizeFor(width(), bar);
    const bool resized = size.Width != m_size.Width || size.Height != m_size.Height;
    m_size = size;
    updateScrollRange();
    // Called after m_size and the scroll range are set, so that a listener sees the new layout,
    // and only when the size differs.
    if (resized && OnLayout)
        OnLayout(m_size);
    viewport()->update();
}

void TThumbGridView::updateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    const int itemRows = m_grid.RowCount() - 1;
    bar->setPageStep(VisibleRows());
    bar->setRange(0, std::max(itemRows - VisibleRows(), 0));
}

void TThumbGridView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void TThumbGridView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
}

void TThumbGridView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QColor window = palette().color(QPalette::Window);
    const QColor base = palette().color(QPalette::Base);
    const QColor highlight = palette().color(QPalette::Highlight);
    const QRect area = event->rect();
    painter.fillRect(area, window);
    if (m_size.Width <= 0 || m_size.Height <= 0)
        return;
    const int firstRow = verticalScrollBar()->value() + 1;
    // One row more than fits whole, so that a partly visible row at the bottom is painted too.
    const int lastRow = std::min(firstRow + VisibleRows(), m_grid.RowCount() - 1);
    const int firstColumn = m_grid.Shape().FirstColumn;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column < firstColumn + m_grid.Columns(); ++column) {
            const QRect cell(firstColumn + (column - firstColumn) * m_size.Width, 1 + (row - firstRow) * m_size.Height,
                m_size.Width, m_size.Height);
            if (!cell.intersects(area))
                continue;
            const int index = m_grid.IndexAt({ column, row });
            if (index < 0) {
                painter.fillRect(cell, base);
                continue;
            }
            const QImage* thumb = Thumb ? Thumb(index) : nullptr;
            if (thumb != nullptr)
                painter.drawImage(cell.left() + 2, cell.top() + 2, *thumb);
            if (m_grid.IsMarked(index)) {
                frameCell(painter, cell, 0, Frames.MarkedOuter, window);
                frameCell(painter, cell, Frames.MarkedOuter, Frames.MarkedInner, highlight);
            } else {
                frameCell(painter, cell, 0, Frames.UnmarkedWidth, window);
            }
        }
    }
}

void TThumbGridView::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    // A handler replaces the grid's own select-all, and the stored Shift state stays as it was.
    if (ctrl && event->key() == Qt::Key_A && OnSelectAll) {
        OnSelectAll();
        return;
    }
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    // Navigation keys clear the state, so that Shift with an arrow marks the target alone instead
    // of a range.
    m_grid.SetShift(IsNavigationQtKey(event->key()) ? thumbs::TShift::None : thumbs::ShiftOf(shift, ctrl));
    if (ctrl && event->key() == Qt::Key_A) {
        SelectAll();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && OnEnter) {
        OnEnter();
        return;
    }
    if (const auto move = moveOf(event->key(), ctrl)) {
        const int target = m_grid.MoveTarget(*move, VisibleRows());
        // A move that goes nowhere is still used up here and does not reach the parent.
        if (target >= 0)
            SelectIndex(target);
        return;
    }
    event->ignore();
}

void TThumbGridView::keyReleaseEvent(QKeyEvent* event)
{
    // Nothing is lost for the mouse: a press sets the state again from its own modifiers.
    m_grid.SetShift(thumbs::TShift::None);
    event->ignore();
}

void TThumbGridView::mousePressEvent(QMouseEvent* event)
{
    m_pressButton = event->button();
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    m_grid.SetShift(thumbs::ShiftOf(shift, ctrl));
    m_pressPoint = event->position().toPoint();
    m_pressIndex = IndexAtPoint(m_pressPoint);
    // The right button keeps the marks for the context menu, which moves a single mark itself.
    if (m_pressIndex >= 0 && event->button() == Qt::LeftButton)
        SelectIndex(m_pressIndex);
    // Gets -1 for a press outside the items, and runs after the selection has moved.
    if (OnPress)
        OnPress(m_pressIndex);
}

void TThumbGridView::mouseReleaseEvent(QMouseEvent*)
{
    m_grid.SetShift(thumbs::TShift::None);
    m_pressIndex = -1;
}

void TThumbGridView::mouseMoveEvent(QMouseEvent* event)
{
    if (OnHover)
        OnHover(IndexAtPoint(event->position().toPoint()));
    if (DragMimeType.isEmpty())
        return;
    const QPoint d = event->position().toPoint() - m_pressPoint;
    const bool held = (event->buttons() & (Qt::LeftButton | Qt::RightButton)) != 0;
    if (!thumbs::TThumbGrid::DragStarts(held, m_pressIndex, d.x(), d.y(), QApplication::startDragDistance()))
        return;
    auto* data = new QMimeData;
    // The payload is the pressed item's index as decimal text, such as "12"; it must be taken
    // before m_pressIndex is reset below.
    data->setData(DragMimeType, QByteArray::number(m_pressIndex));
    // The drag takes over the mime data and Qt deletes the drag itself, so neither is deleted
    // here.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (!DragCursor.isNull())
        drag->setDragCursor(DragCursor, Qt::MoveAction);
    // Reset before exec, which returns only when the drag is over: the button's release goes to
    // the drag and not to mouseReleaseEvent.
    m_pressIndex = -1;
    m_grid.SetShift(thumbs::TShift::None);
    drag->exec(Qt::MoveAction);
}

void TThumbGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_pressButton = event->button();
    const int index = IndexAtPoint(event->position().toPoint());
    if (index >= 0 && OnDoubleClick)
        OnDoubleClick(index);
}

void TThumbGridView::contextMenuEvent(QContextMenuEvent* event)
{
    // With several marks no click is made, so the menu opens on the whole group.
    if (m_grid.MarkedCount() == 1)
        ClickAtPopupPoint(viewport(), event->globalPos());
    if (OnContextMenu)
        OnContextMenu(event->globalPos());
}

bool TThumbGridView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && HintOf) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = IndexAtPoint(help->pos());
        const QString hint = index >= 0 ? HintOf(index) : QString();
        // A hint may be a pair, short|long; the tip shows the part before the bar.
        const QString shortHint = hint.section(QLatin1Char('|'), 0, 0);
        // An empty hint, also for a point outside the items, hides a tip left from another cell.
        if (shortHint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), shortHint, viewport(), CellRect(index));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}
