/*
 * Shows a TTrendGrid through a picture kept between paints and turns scrolling, mouse and key
 * input into changes of that grid. The grid owns the current and top rows; syncScrollBar copies
 * its state to the scroll bar, and scrollContentsBy copies the bar's value back. Changes mark the
 * picture stale, and the next paint or call of Picture renders it again through the owner's
 * callbacks. The grid is held by reference, so it must outlive the view.
 */
#include "pages/trends/trendgridview.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "gui/paint/drawutils.h"
#include "pages/trends/trendgrid.h"

TTrendGridView::TTrendGridView(TTrendGrid& grid, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_grid(grid)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is held, and OnMouseMove would
    // miss plain hovering.
    viewport()->setMouseTracking(true);
    // paintEvent covers the viewport with the picture, so Qt need not erase the background first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setTracking(true);
}

void TTrendGridView::RowsChanged()
{
    syncScrollBar();
    Invalidate();
}

void TTrendGridView::Invalidate()
{
    m_stale = true;
    viewport()->update();
}

void TTrendGridView::syncScrollBar()
{
    const int height = viewport()->height();
    int fixedHeight = 0;
    for (int row = 0; row < m_grid.FixedRows(); ++row)
        fixedHeight += m_grid.HeightOf(row);
    // The same whole-row count as in TTrendGrid::ScrollIntoView; the two must agree, or the bar's
    // range would not match the top rows that the grid chooses.
    const int fit = std::max((height - fixedHeight) / std::max(m_grid.RowHeight(), 1), 1);
    const int scrolled = m_grid.RowCount() - m_grid.FixedRows();
    // Changing the range or value can call scrollContentsBy, which would write a half-updated
    // position back to the grid and report a scroll that the user did not make. The flag makes it
    // return at once.
    m_syncing = true;
    verticalScrollBar()->setRange(0, std::max(scrolled - fit, 0));
    verticalScrollBar()->setPageStep(fit);
    // Value 0 stands for the first scrolled row: with 2 fixed rows, top row 5 is value 3, and
    // scrollContentsBy adds the 2 back.
    verticalScrollBar()->setValue(m_grid.TopRow() - m_grid.FixedRows());
    m_syncing = false;
}

void TTrendGridView::scrollContentsBy(int, int)
{
    if (m_syncing)
        return;
    m_grid.SetTopRow(m_grid.FixedRows() + verticalScrollBar()->value());
    if (OnTopLeftChanged)
        OnTopLeftChanged();
    Invalidate();
}

QRect TTrendGridView::CellRect(int row) const
{
    for (const TTrendGrid::TShownRow& shown : m_grid.Shown(viewport()->height()))
        if (shown.Row == row)
            return QRect(0, shown.Top, viewport()->width(), m_grid.HeightOf(row));
    return {};
}

void TTrendGridView::render()
{
    // At least 1 by 1 pixel, because a painter cannot work on an empty image. Picture compares
    // against the same expanded size, otherwise an empty viewport would be rendered again on each
    // call.
    const QSize size = viewport()->size().expandedTo(QSize(1, 1));
    if (m_picture.size() != size)
        m_picture = QImage(size, QImage::Format_RGB32);
    m_picture.fill(palette().color(QPalette::Base));
    if (OnRepaint)
        OnRepaint();
    if (OnDrawCell) {
        QPainter painter(&m_picture);
        for (const TTrendGrid::TShownRow& shown : m_grid.Shown(size.height())) {
            painter.save();
            OnDrawCell(painter, shown.Row, QRect(0, shown.Top, size.width(), m_grid.HeightOf(shown.Row)));
            painter.restore();
        }
    }
    m_stale = false;
}

const QImage& TTrendGridView::Picture()
{
    if (m_stale || m_picture.size() != viewport()->size().expandedTo(QSize(1, 1)))
        render();
    return m_picture;
}

void TTrendGridView::XorMark(const QRect& rect)
{
    if (m_picture.isNull())
        return;
    // The mark goes into the kept picture, not straight to the screen, so ordinary paint events
    // show it again without calling OnDrawCell. The area updated is one pixel larger on each side.
    XorFocusRect(m_picture, rect);
    viewport()->update(rect.adjusted(-1, -1, 1, 1));
}

void TTrendGridView::paintEvent(QPaintEvent*)
{
    const QImage& picture = Picture();
    QPainter painter(viewport());
    painter.drawImage(0, 0, picture);
}

void TTrendGridView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    syncScrollBar();
    // Setting the flag is enough here, since Qt repaints the viewport after a resize.
    m_stale = true;
}

void TTrendGridView::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove)
        OnMouseMove(event->position().toPoint());
}

void TTrendGridView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    const int row = m_grid.RowAt(at.y(), viewport()->height());
    // The row is selected before OnMousePress runs, so the owner's handler already sees the new
    // current row. Other buttons leave the current row alone.
    if (row >= 0 && event->button() == Qt::LeftButton)
        SelectRow(row);
    if (OnMousePress)
        OnMousePress(at, event->button());
}

void TTrendGridView::SelectRow(int row)
{
    // Choosing the row that is already current does nothing, so OnSelectCell reports real changes
    // only.
    if (!m_grid.Selectable(row) || row == m_grid.Row())
        return;
    m_grid.SetRow(row);
    m_grid.ScrollIntoView(row, viewport()->height());
    // ScrollIntoView may have moved the grid's top row without the scroll bar knowing.
    syncScrollBar();
    Invalidate();
    if (OnSelectCell)
        OnSelectCell(row);
}

void TTrendGridView::keyPressEvent(QKeyEvent* event)
{
    if (OnKey && OnKey(event))
        return;
    int target = -1;
    const int fit = std::max(verticalScrollBar()->pageStep(), 1);
    switch (event->key()) {
    case Qt::Key_Up:
        target = m_grid.Row() - 1;
        break;
    case Qt::Key_Down:
        target = m_grid.Row() + 1;
        break;
    case Qt::Key_PageUp:
        target = std::max(m_grid.Row() - fit, m_grid.FixedRows());
        break;
    case Qt::Key_PageDown:
        target = std::min(m_grid.Row() + fit, m_grid.RowCount() - 1);
        break;
    case Qt::Key_Home:
        target = m_grid.FixedRows();
        break;
    case Qt::Key_End:
        target = m_grid.RowCount() - 1;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Up from the first scrolled row gives a fixed row as target and is dropped here. A target
    // that holds no kind is refused by SelectRow, and no further row is tried. The key counts as
    // handled in both cases.
    if (target >= m_grid.FixedRows() && target < m_grid.RowCount())
        SelectRow(target);
    event->accept();
}

void TTrendGridView::contextMenuEvent(QContextMenuEvent* event)
{
    if (OnContextMenu)
        OnContextMenu(event->globalPos());
}
