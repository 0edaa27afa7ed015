/*
 * Lays out, paints and scrolls the three-column summary table of the conclusion page. Pixel
 * positions come from one geometry record counted from FirstRow, so painting and hit testing agree
 * on where a cell lies. Relayout derives the scroll range, FirstRow and the last column's width,
 * and has to run after the row count changes, because the grid does not notify the view. Mouse
 * moves turn a point into a cell and offer its text as a tool tip when the column cuts it.
 */
#include "pages/conclusion/summarygridview.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include "gui/paint/drawutils.h"
#include "pages/conclusion/summarygrid.h"

int TSummaryGeometry::ColumnLeft(int column) const
{
    int left = 0;
    for (int c = 0; c < column; ++c)
        left += Widths[c] + 1;
    return left;
}

int TSummaryGeometry::RowTop(int row) const
{
    return (row - FirstRow) * (RowHeight + 1);
}

QRect TSummaryGeometry::CellRect(int column, int row) const
{
    return QRect(ColumnLeft(column), RowTop(row), Widths[column], RowHeight);
}

// The grid line right of a column counts as part of it: with widths 148, 36 and 100, x 148 still
// gives column 0 and x 149 gives column 1.
int TSummaryGeometry::ColumnAt(int x) const
{
    for (int c = 0; c < 3; ++c)
        if (x >= ColumnLeft(c) && x < ColumnLeft(c) + Widths[c] + 1)
            return c;
    return -1;
}

// A negative y is tested first because integer division rounds toward zero and would turn -5 into
// FirstRow. There is no upper bound, so the caller compares the result with the row count.
int TSummaryGeometry::RowAt(int y) const
{
    return y < 0 ? -1 : FirstRow + y / (RowHeight + 1);
}

// Walks left along the given row, then up, and from that corner right along the top row and down
// the left column. Only these edges are tested, so cells sharing an identifier have to form a full
// rectangle for each to yield the same block.
QRect SummaryBlock(const TSummaryGrid& grid, int column, int row)
{
    const std::uint32_t id = grid.Cell(column, row).Merge();
    if (id == 0)
        return QRect(column, row, 1, 1);
    int left = column;
    while (left > 0 && grid.Cell(left - 1, row).Merge() == id)
        --left;
    int top = row;
    while (top > 0 && grid.Cell(left, top - 1).Merge() == id)
        --top;
    int right = left;
    while (right + 1 < TSummaryGrid::ColumnCount && grid.Cell(right + 1, top).Merge() == id)
        ++right;
    int bottom = top;
    while (bottom + 1 < grid.RowCount() && grid.Cell(left, bottom + 1).Merge() == id)
        ++bottom;
    return QRect(left, top, right - left + 1, bottom - top + 1);
}

void PaintSummaryGrid(QPainter& painter, const QRect& target, const TSummaryGrid& grid,
    const TSummaryGeometry& geometry, const TSummaryColors& colors, bool enabled)
{
    painter.save();
    painter.setClipRect(target);
    painter.translate(target.topLeft());
    painter.fillRect(QRect(QPoint(0, 0), target.size()), colors.Line);
    const int step = geometry.RowHeight + 1;
    // A partly visible bottom row counts too: 100 pixels at a step of 13 reach FirstRow + 7, of
    // which 9 pixels show.
    const int lastRow = std::min(grid.RowCount() - 1, geometry.FirstRow + target.height() / step);
    for (int row = std::max(0, geometry.FirstRow); row <= lastRow; ++row) {
        for (int column = 0; column < TSummaryGrid::ColumnCount; ++column) {
            const QRect block = SummaryBlock(grid, column, row);
            // A block is drawn by its top-left cell, or by its first visible row when scrolled.
            const int drawRow = std::max(block.top(), geometry.FirstRow);
            if (block.left() != column || drawRow != row)
                continue;
            const TSummaryCell& cell = grid.Cell(block.left(), block.top());
            // The rectangle spans the whole block with the grid lines inside it; when its top rows
            // are scrolled away it starts at a negative y and the clip cuts it.
            QRect rect = geometry.CellRect(block.left(), block.top());
            rect.setRight(geometry.CellRect(block.right(), block.top()).right());
            rect.setBottom(geometry.CellRect(block.left(), block.bottom()).bottom());
            const std::uint32_t flags = cell.Flags();
            if ((flags & SummaryHeading) != 0) {
                // A heading grows over the grid lines around it and, past column 0, over the last
                // pixel of the cell to its left, which is already painted because columns run left
                // to right.
                rect.adjust(block.left() != 0 ? -2 : -1, -1, 1, 1);
                painter.fillRect(rect, colors.Face);
                painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), colors.Light);
                painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), colors.Light);
                painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), colors.Shadow);
                painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), colors.Shadow);
                painter.setPen(colors.Text);
            } else {
                painter.fillRect(rect, (flags & SummaryHighlight) != 0 ? colors.Highlight : colors.Window);
                painter.setPen(enabled ? colors.Text : colors.GrayText);
            }
            DrawTextInRect(painter, rect, QString::fromStdString(cell.Text),
                (flags & SummaryCentred) != 0 ? kAlignCenter : kAlignLeft);
        }
    }
    const int bottom = geometry.RowTop(lastRow + 1);
    if (bottom < target.height())
        painter.fillRect(QRect(0, bottom, target.width(), target.height() - bottom), colors.Window);
    painter.restore();
}

TSummaryGridView::TSummaryGridView(const TSummaryGrid& grid, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_grid(grid)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    QFont small(QStringLiteral("MS Sans Serif"));
    small.setPixelSize(11);
    setFont(small);
}

void TSummaryGridView::SetColumnWidths(int column0, int column1)
{
    m_geometry.Widths[0] = column0;
    m_geometry.Widths[1] = column1;
    Relayout();
}

void TSummaryGridView::SetColors(const TSummaryColors& colors)
{
    m_colors = colors;
    viewport()->update();
}

void TSummaryGridView::Relayout()
{
    const int step = m_geometry.RowHeight + 1;
    const int rows = m_grid.RowCount();
    const bool scrolls = step * rows >= height();
    // The policy is set before the viewport is measured, because the bar takes its width from
    // column 2. With 31 rows of 13 pixels in a height of 200, 15 whole rows are visible and the
    // range is 0 to 16.
    setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int visible = std::max(1, viewport()->height() / step);
    verticalScrollBar()->setRange(0, scrolls ? std::max(0, rows - visible) : 0);
    verticalScrollBar()->setPageStep(visible);
    // Setting the range can clamp the scroll value, so it is read back only now.
    m_geometry.FirstRow = verticalScrollBar()->value();
    m_geometry.Widths[2] = std::max(0, viewport()->width() - m_geometry.Widths[0] - m_geometry.Widths[1] - 2);
    viewport()->update();
}

QString TSummaryGridView::HintAt(const QPoint& at) const
{
    const int column = m_geometry.ColumnAt(at.x());
    const int row = m_geometry.RowAt(at.y());
    if (row < 1 || row >= m_grid.RowCount() || (column != 1 && column != 2))
        return {};
    const QString text = QString::fromStdString(m_grid.Text(column, row));
    if (QFontMetrics(font()).horizontalAdvance(text) <= m_geometry.Widths[column])
        return {};
    return text + QLatin1Char('|');
}

void TSummaryGridView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setFont(font());
    PaintSummaryGrid(painter, viewport()->rect(), m_grid, m_geometry, m_colors, isEnabled());
}

void TSummaryGridView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
}

void TSummaryGridView::mouseMoveEvent(QMouseEvent* event)
{
    const QString hint = HintAt(event->position().toPoint());
    // The trailing bar sign of HintAt is cut off; for an empty hint indexOf gives -1, which is
    // raised to 0 and leaves the tip empty.
    const QString shown = hint.left(std::max<qsizetype>(0, hint.indexOf(QLatin1Char('|'))));
    if (shown != viewport()->toolTip()) {
        QToolTip::hideText();
        viewport()->setToolTip(shown);
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

// The scroll bar counts rows, not pixels, so its value serves directly as the first row.
void TSummaryGridView::scrollContentsBy(int, int)
{
    m_geometry.FirstRow = verticalScrollBar()->value();
    viewport()->update();
}
